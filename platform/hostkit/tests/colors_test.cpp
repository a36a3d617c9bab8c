// Colours: the spaces components are kept in, conversions through sRGB and the calibrated space,
// equality, and named colours resolved from a bundle's asset catalogue.

#include "hostkit/coregraphics.h"
#include "testsupport/hostkitfixtures.h"

#include <array>
#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// Sends a class message to NSColor with the selector and arguments chosen at run time, so a table
// row can name its own constructor. The values have to match the selector's colons in number and
// order; alpha comes last.
Obj color(const char *selector, std::vector<Value> args)
{
    return sendArgs<Obj>(cls("NSColor"), sel(selector), Args(args));
}

// The reply is read as a double, so the selector has to be a component getter and not, say,
// numberOfComponents.
double component(rt::Id c, const char *selector)
{
    return send<double>(c, sel(selector));
}

} // namespace

// Each row builds a colour through one constructor and checks what it reports about itself. The
// white rows matter most: {0.4, 0.5} gives two components, and redComponent then answers the white
// value 0.4.
TEST(Colors, modelsAndComponents_table)
{
    struct Case
    {
        const char *selector;
        // The first value is red or white and the last is alpha; the checks reach them through
        // front() and back(), so a new row must keep that order.
        std::vector<Value> args;
        // Alpha is counted: 4 for red, green, blue and alpha, 2 for white and alpha.
        std::int64_t components;
        const char *spaceName;
    };
    const Case cases[] = {
        {"colorWithRed:green:blue:alpha:", {1.0, 0.5, 0.0, 1.0}, 4, "NSCustomColorSpace"},
        {"colorWithCalibratedRed:green:blue:alpha:", {1.0, 0.5, 0.0, 1.0}, 4, "NSCalibratedRGBColorSpace"},
        {"colorWithDeviceRed:green:blue:alpha:", {1.0, 0.5, 0.0, 1.0}, 4, "NSDeviceRGBColorSpace"},
        {"colorWithWhite:alpha:", {0.4, 0.5}, 2, "NSCalibratedWhiteColorSpace"},
        {"colorWithDeviceWhite:alpha:", {0.4, 0.5}, 2, "NSDeviceWhiteColorSpace"},
    };
    for (const Case &c : cases) {
        const Obj col = color(c.selector, c.args);
        EXPECT_EQ(send<std::int64_t>(col, "numberOfComponents"_sel), c.components) << c.selector;
        EXPECT_EQ(hk::qstr(send<Obj>(col, "colorSpaceName"_sel)), c.spaceName) << c.selector;
        // Compared exactly, not within a tolerance: a getter that went through another space and
        // back would already fail here.
        EXPECT_EQ(component(col, "alphaComponent"), c.args.back().toReal()) << c.selector;
        // The components stay as given, in their own space.
        EXPECT_EQ(component(col, "redComponent"), c.args.front().toReal()) << c.selector;
    }
}

// Calibrated colours are Generic RGB (the Apple RGB primaries, D65 white, gamma 1.8). The expected
// sRGB values were worked out outside this code from published figures: Bruce Lindbloom's
// RGB-to-XYZ matrix of Apple RGB (D65) and XYZ-to-sRGB matrix (D65), and the sRGB transfer curve of
// IEC 61966-2-1; components outside sRGB are clipped. Our matrices come from the primaries'
// chromaticities, hence the tolerance of a few ten-thousandths.
TEST(Colors, calibratedConvertsToSRGB_asThePublishedMatricesGive)
{
    struct Case
    {
        std::array<double, 3> calibrated;
        std::array<double, 3> srgb;
    };
    // Worked through for the first row: 0.5 to the power 1.8 is about 0.2872 linear, and the sRGB
    // curve turns that into 1.055 * 0.2872^(1/2.4) - 0.055 = 0.5723. Greys keep equal channels
    // because both spaces share the white point.
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, {0.5723, 0.5723, 0.5723}}, // gamma 1.8 grey is lighter in sRGB
        {{1, 1, 1}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.2, 0.6, 0.4}, {0.1882, 0.6555, 0.4824}},
        {{0.8, 0.3, 0.1}, {0.8577, 0.3905, 0.1513}},
        {{0.25, 0.25, 0.75}, {0.3274, 0.3329, 0.7856}},
        {{1, 0, 0}, {1.0, 0.1684, 0.0224}}, // red lies outside sRGB: clipped
        {{0, 1, 0}, {0.0, 0.9822, 0.1889}},
        {{0, 0, 1}, {0.0991, 0.1325, 0.9860}},
    };
    const Obj srgbSpace = send<Obj>(cls("NSColorSpace"), "sRGBColorSpace"_sel);
    for (const Case &c : cases) {
        // Names the row's input in failures from this pass of the loop, since the assertions alone
        // would not tell which row they belong to.
        SCOPED_TRACE(testing::Message()
                     << c.calibrated[0] << " " << c.calibrated[1] << " " << c.calibrated[2]);
        // Alpha is 0.5 and not 1, so that a conversion which dropped alpha or bent it along the
        // gamma curve would show in the exact check below.
        const Obj calibrated = color("colorWithCalibratedRed:green:blue:alpha:",
                                     {c.calibrated[0], c.calibrated[1], c.calibrated[2], 0.5});
        const Obj srgb = send<Obj>(calibrated, "colorUsingColorSpace:"_sel, srgbSpace.get());
        EXPECT_NEAR(component(srgb, "redComponent"), c.srgb[0], 5e-4);
        EXPECT_NEAR(component(srgb, "greenComponent"), c.srgb[1], 5e-4);
        EXPECT_NEAR(component(srgb, "blueComponent"), c.srgb[2], 5e-4);
        EXPECT_EQ(component(srgb, "alphaComponent"), 0.5);
        // Drawing reads the colour in sRGB, and the model converts alike.
        for (const Color &read :
             {hk::srgbOf(calibrated),
              *Color::calibrated(c.calibrated[0], c.calibrated[1], c.calibrated[2]).toSRGB()}) {
            // Alpha is not compared here because the model's colour is built from three
            // components, without the 0.5 given to the other one.
            EXPECT_NEAR(read.r, c.srgb[0], 5e-4);
            EXPECT_NEAR(read.g, c.srgb[1], 5e-4);
            EXPECT_NEAR(read.b, c.srgb[2], 5e-4);
        }
    }
}

// The colour has to lie inside sRGB for this to hold. Calibrated pure red, for instance, is
// clipped on the way there and could not come back. With nothing clipped, 1e-9 demands that the
// two directions are true inverses, far tighter than the table's 5e-4.
TEST(Colors, calibratedRoundTripsThroughSRGB)
{
    const Obj calibrated = color("colorWithCalibratedRed:green:blue:alpha:", {0.5, 0.3, 0.7, 1.0});
    const Obj srgb = send<Obj>(calibrated, "colorUsingColorSpace:"_sel,
                               send<Obj>(cls("NSColorSpace"), "sRGBColorSpace"_sel).get());
    // The way back asks by space name where the way there passed a space object, so both forms of
    // the conversion are exercised.
    const Obj back =
        send<Obj>(srgb, "colorUsingColorSpaceName:"_sel, hk::str("NSCalibratedRGBColorSpace").get());
    EXPECT_NEAR(component(back, "redComponent"), 0.5, 1e-9);
    EXPECT_NEAR(component(back, "greenComponent"), 0.3, 1e-9);
    EXPECT_NEAR(component(back, "blueComponent"), 0.7, 1e-9);
}

// The first two constructors have to end in the same space, while the device colour has the same
// four numbers and still differs by its space alone.
TEST(Colors, equalityByComponentsAndSpace)
{
    const Obj a = color("colorWithRed:green:blue:alpha:", {1.0, 0.0, 0.0, 1.0});
    const Obj b = color("colorWithSRGBRed:green:blue:alpha:", {1.0, 0.0, 0.0, 1.0});
    const Obj device = color("colorWithDeviceRed:green:blue:alpha:", {1.0, 0.0, 0.0, 1.0});
    EXPECT_TRUE(send<bool>(a, "isEqual:"_sel, b.get()));
    EXPECT_FALSE(send<bool>(a, "isEqual:"_sel, device.get()));
    // Equal objects must hash alike or sets and dictionaries would miss them. Nothing is asked of
    // the device colour's hash, as unequal objects may collide.
    EXPECT_EQ(send<std::int64_t>(a, "hash"_sel), send<std::int64_t>(b, "hash"_sel));
    const Obj half = send<Obj>(a, "colorWithAlphaComponent:"_sel, 0.4);
    EXPECT_EQ(component(half, "alphaComponent"), 0.4);
    EXPECT_EQ(component(half, "redComponent"), 1.0);
}

// For 0.2, 0.6, 0.4 the usual formulas give brightness 0.6, saturation 0.4 / 0.6 = 0.667 and hue
// 2.5 / 6 = 0.417. The three components differ on purpose: a grey has no hue to carry through.
TEST(Colors, hueSaturationBrightnessRoundTrip)
{
    const Obj c = color("colorWithRed:green:blue:alpha:", {0.2, 0.6, 0.4, 1.0});
    const double h = component(c, "hueComponent"), s = component(c, "saturationComponent"),
                 v = component(c, "brightnessComponent");
    const Obj again = color("colorWithHue:saturation:brightness:alpha:", {h, s, v, 1.0});
    EXPECT_NEAR(component(again, "redComponent"), 0.2, 1e-12);
    EXPECT_NEAR(component(again, "greenComponent"), 0.6, 1e-12);
    EXPECT_NEAR(component(again, "blueComponent"), 0.4, 1e-12);
}

// A grey must stay a grey: two components, white then alpha, not widened to RGB on either side of
// the bridge.
TEST(Colors, cgColorKeepsComponents)
{
    const Obj c = color("colorWithWhite:alpha:", {0.25, 0.5});
    const Obj cg = send<Obj>(c, "CGColor"_sel);
    EXPECT_EQ(CGColorGetNumberOfComponents(cg), 2);
    EXPECT_EQ(CGColorGetComponents(cg), (std::vector<double>{0.25, 0.5}));
    const Obj back = send<Obj>(cls("NSColor"), "colorWithCGColor:"_sel, cg.get());
    // Equality covers the space as well as the numbers, so the way back has to recover both.
    EXPECT_TRUE(send<bool>(back, "isEqual:"_sel, c.get()));
}

TEST(Colors, namedColorFromHostCatalog)
{
    // The directory is removed when the test ends, so the bundles written into it exist on disk
    // only until then.
    QTemporaryDir dir;
    const QString host = makeHost(dir.path());
    makeFramework(host, "MAResources", "com.apple.music.apps.MAResources",
                  {{"Colors/TrackHeader/Background", {0.2, 0.4, 0.6, 1.0}, 1},
                   {"Colors/Separator", {0.3, 0.8}, 2},
                   {"Colors/Wide", {1.0, 0.0, 0.0, 1.0}, 3}});
    writeCatalog(host + "/Contents/Resources/Assets.car",
                 {{"MainWindowBackground", {0.1, 0.1, 0.1, 1.0}, 1}});
    // Set once the catalogues are written, so a lookup through the main bundle finds finished
    // files.
    hk::setMainBundlePath(host);

    const Obj resources = send<Obj>(cls("NSBundle"), "bundleWithIdentifier:"_sel,
                                    hk::str("com.apple.music.apps.MAResources").get());
    ASSERT_TRUE(resources);
    const Obj named = send<Obj>(cls("NSColor"), "colorNamed:bundle:"_sel,
                                hk::str("Colors/TrackHeader/Background").get(), resources.get());
    ASSERT_TRUE(named);
    EXPECT_EQ(send<std::int64_t>(named, "type"_sel), 2); // a catalogue colour
    EXPECT_EQ(component(named, "blueComponent"), 0.6);
    EXPECT_EQ(hk::qstr(send<Obj>(named, "colorNameComponent"_sel)), "Colors/TrackHeader/Background");
    // Its catalogue name leads back to the same colour.
    const Obj again = send<Obj>(cls("NSColor"), "colorWithCatalogName:colorName:"_sel,
                                send<Obj>(named, "catalogNameComponent"_sel).get(),
                                send<Obj>(named, "colorNameComponent"_sel).get());
    // Catalogue name and colour name together are enough to find the colour again, without the
    // bundle object.
    EXPECT_TRUE(send<bool>(again, "isEqual:"_sel, named.get()));

    const Obj grey = send<Obj>(cls("NSColor"), "colorNamed:bundle:"_sel, hk::str("Colors/Separator").get(),
                               resources.get());
    EXPECT_EQ(send<std::int64_t>(grey, "numberOfComponents"_sel), 2);
    // The row {0.3, 0.8} holds white and then alpha, so 0.8 is the opacity and not a second colour
    // channel.
    EXPECT_EQ(component(grey, "alphaComponent"), 0.8);
    const Obj wide =
        send<Obj>(cls("NSColor"), "colorNamed:bundle:"_sel, hk::str("Colors/Wide").get(), resources.get());
    // In sRGB, P3 red comes to roughly 1.09 red and -0.23 green. Clipping brings these to 1 and 0,
    // which the one-sided bounds accept with a little room for rounding.
    EXPECT_GT(hk::srgbOf(wide).r, 1.0 - 1e-9); // P3 red lies beyond sRGB: clipped when drawn
    EXPECT_LT(hk::srgbOf(wide).g, 0.0 + 1e-9);

    // The main bundle's catalogue is "#$assets-mainBundleID".
    const Obj main = send<Obj>(cls("NSColor"), "colorWithCatalogName:colorName:"_sel,
                               hk::str("#$assets-mainBundleID").get(), hk::str("MainWindowBackground").get());
    ASSERT_TRUE(main);
    EXPECT_EQ(component(main, "redComponent"), 0.1);
    // Unknown names and catalogues answer nil.
    EXPECT_FALSE(send<Obj>(cls("NSColor"), "colorNamed:bundle:"_sel, hk::str("Nope").get(), resources.get()));
    // A catalogue that leads to no bundle gives nil even when the colour name is one AppKit itself
    // uses.
    EXPECT_FALSE(send<Obj>(cls("NSColor"), "colorWithCatalogName:colorName:"_sel, hk::str("System").get(),
                           hk::str("controlColor").get()));
}

namespace {
// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_messages;
// Ignores the message type, so a debug line counts as much as a warning. While installed it takes
// the place of the usual output.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}
} // namespace

TEST(Colors, namedColorOfThreeComponents_isAnOpaqueRGBColourReadQuietly)
{
    // Host catalogues from 10.7.8 carry one such rendition; every host start warned about it.
    QTemporaryDir dir;
    const QString host = makeHost(dir.path());
    // An identifier of its own: bundles are found by identifier for the rest of the process.
    makeFramework(host, "LegacyResources", "com.example.legacyresources",
                  {{"Colors/Internal/LegacyRGB", {0.5, 0.25, 0.75}, 1}});
    const QString framework = host + QStringLiteral("/Contents/Frameworks/LegacyResources.framework");
    const Obj resources = send<Obj>(cls("NSBundle"), "bundleWithPath:"_sel, hk::str(framework).get());
    ASSERT_TRUE(resources);

    g_messages.clear();
    // Installed after the bundle has been found, so that only messages from the colour lookup are
    // collected.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const Obj legacy = send<Obj>(cls("NSColor"), "colorNamed:bundle:"_sel,
                                 hk::str("Colors/Internal/LegacyRGB").get(), resources.get());
    // Put back before the checks: a failing ASSERT returns from the test at once and would
    // otherwise leave the recorder in place for the tests after it.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
    ASSERT_TRUE(legacy);
    EXPECT_EQ(component(legacy, "redComponent"), 0.5);
    EXPECT_EQ(component(legacy, "greenComponent"), 0.25);
    EXPECT_EQ(component(legacy, "blueComponent"), 0.75);
    // The rendition has no fourth value, so the opacity is filled in as 1 and 0.75 stays blue.
    EXPECT_EQ(component(legacy, "alphaComponent"), 1.0);
}
