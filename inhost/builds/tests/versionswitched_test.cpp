// The 11.1 build's recolouring of hosts from 11.2, on small host classes of the test's own: the
// dynamic mixer scale images by node name, and the mixer legend items the contents controller
// hands out.

#include "buildtables.h"
#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "themeutility.h"
#include "versionswitched.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// The keys below are used only by address, and their value of 0 is never read. Each one is a
// separate object with its own address, so several values can hang on one host object without
// clashing.
const char kContentsKey = 0;
const char kNameKey = 0;
const char kHighlightKey = 0;
const char kImageKey = 0;
const char kTextKey = 0;
// Counts calls that reach the host's own update method. SetUp zeroes it for each test, and a test
// that updates several nodes zeroes it again between cases.
int g_hostUpdates = 0;
// The item that the host's controller hands out. A test sets it before asking the controller, and
// an empty value stands for a host that has no such item.
hk::Obj g_item;

rt::Id contents(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kContentsKey);
}
// The node holds its image through a retained association, so the image stays alive as long as the
// node does. The cache test depends on this: dropping the node is what lets go of its image.
void setContents(rt::Id self, rt::Sel, rt::Id image)
{
    rt::setAssociatedObject(self, &kContentsKey, image, rt::AssociationPolicy::Retain);
}
rt::Id nodeName(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kNameKey);
}
// Only the presence of a value counts, not what it holds: a stored false would still read as 1.
// That is why scaleNode stores something only for highlighted nodes.
std::int64_t highlightState(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kHighlightKey) ? 1 : 0;
}
// The host's part only counts and leaves the contents alone, so any change of image seen after an
// update comes from the installed method and not from here.
void hostUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{
    ++g_hostUpdates;
}
rt::Id itemImage(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kImageKey);
}
void setItemImage(rt::Id self, rt::Sel, rt::Id image)
{
    rt::setAssociatedObject(self, &kImageKey, image, rt::AssociationPolicy::Retain);
}
rt::Id itemText(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTextKey);
}
void setItemText(rt::Id self, rt::Sel, rt::Id text)
{
    rt::setAssociatedObject(self, &kTextKey, text, rt::AssociationPolicy::Retain);
}
// The identifier is ignored and the same item comes back for each request. A difference in outcome
// between two identifiers is therefore the work of the installed method alone.
rt::Id legendItem(rt::Id, rt::Sel, rt::Id)
{
    return g_item.get();
}

// A scale node of a type and its large ticks, each with a type, a position and its two colours.
const char kTypeKey = 0;
const char kTicksKey = 0;
const char kTickTypeKey = 0;
const char kTickYKey = 0;
const char kTickColourKey = 0;
const char kTickHighlightKey = 0;
int g_hostSetTypes = 0;

// A key that was never set reads as 0, so an object fresh from createInstance has type 0 without
// any setup.
std::int64_t integerAt(rt::Id self, const void *key)
{
    const rt::Id value = rt::associatedObject(self, key);
    return value ? rt::send<std::int64_t>(value, "longLongValue"_sel) : 0;
}
// Used by the setters of the fake classes and also by the tests directly, to put values on an
// object for which the host class has only a getter, such as a tick's type and position.
void setObjectAt(rt::Id self, const void *key, rt::Id value)
{
    rt::setAssociatedObject(self, key, value, rt::AssociationPolicy::Retain);
}
std::int64_t scaleType(rt::Id self, rt::Sel)
{
    return integerAt(self, &kTypeKey);
}
// Stores the type as well as counting the call, so that "type" answers with the new value once the
// host's part has run: after setType: with 2, scaleType returns 2.
void hostSetType(rt::Id self, rt::Sel, std::int64_t type)
{
    ++g_hostSetTypes;
    setObjectAt(self, &kTypeKey, hk::number(qint64(type)).get());
}
rt::Id largeScaleTicks(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTicksKey);
}
std::int64_t tickType(rt::Id self, rt::Sel)
{
    return integerAt(self, &kTickTypeKey);
}
// Reads the number as a double, because one of the cases turns on a half: 100.5 against 101.
double tickY(rt::Id self, rt::Sel)
{
    const rt::Id value = rt::associatedObject(self, &kTickYKey);
    return value ? rt::send<double>(value, "doubleValue"_sel) : 0;
}
// Keeps the colour object exactly as it was passed in. An association that is still empty
// afterwards shows that no colour was set, which the last part of the setType test checks.
void setTickColour(rt::Id self, rt::Sel, rt::Id c)
{
    setObjectAt(self, &kTickColourKey, c);
}
void setTickHighlight(rt::Id self, rt::Sel, rt::Id c)
{
    setObjectAt(self, &kTickHighlightKey, c);
}

// Registers the host classes, then the switched methods, then the table's rows, and installs rows
// last. The classes have to exist with their own methods first, since the installed methods take
// the place of those and the tests expect the host's versions to be called as well. The once token
// lets each test's SetUp call this while the registration happens a single time.
void registerFakeHost()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition nodeMethods[] = {
            rt::def<&contents>("contents"), rt::def<&setContents>("setContents:"), rt::def<&nodeName>("name"),
            rt::def<&highlightState>("highlightState"),
            rt::def<&hostUpdate>("updatePresentationObject:view:")};
        rt::ClassBuilder("MAImageNode", "NSObject").methods(nodeMethods).registerClass();
        // Has no methods of its own: contents, name and the update method are inherited from
        // MAImageNode, so a node of this class also gets what is installed there.
        rt::ClassBuilder("MAGUI.MADynamicScaleNode", "MAImageNode").registerClass();
        static const rt::MethodDefinition itemMethods[] = {
            rt::def<&itemImage>("image"), rt::def<&setItemImage>("setImage:"),
            rt::def<&itemText>("attributedStringValue"), rt::def<&setItemText>("setAttributedStringValue:")};
        rt::ClassBuilder("LegendItem", "NSObject").methods(itemMethods).registerClass();
        static const rt::MethodDefinition controllerMethods[] = {
            rt::def<&legendItem>("legendItemForIdentifier:")};
        rt::ClassBuilder("CLgRupertContentsViewController", "NSViewController")
            .methods(controllerMethods)
            .registerClass();
        static const rt::MethodDefinition scaleMethods[] = {rt::def<&scaleType>("type"),
                                                            rt::def<&hostSetType>("setType:"),
                                                            rt::def<&largeScaleTicks>("largeScaleTicks")};
        rt::ClassBuilder("MAScaleNode", "NSObject").methods(scaleMethods).registerClass();
        static const rt::MethodDefinition tickMethods[] = {
            rt::def<&tickType>("type"), rt::def<&tickY>("defaultYPosition"),
            rt::def<&setTickColour>("setColor:"), rt::def<&setTickHighlight>("setHighlightedColor:")};
        rt::ClassBuilder("ScaleTick", "NSObject").methods(tickMethods).registerClass();
        helperbuilds::registerVersionSwitchedMethods();
        bundle::registerRows(helperbuilds::table11_1From11_2());
        // Picks out the rows of three categories, those for image nodes, view controllers and
        // scale nodes, and leaves the rest of the table uninstalled. A test of another category's
        // methods needs its name added here and a host class to go with it.
        for (const bundle::CategoryRow &row : helperbuilds::table11_1From11_2()) {
            const std::string_view name(row.categoryClass);
            if (name == "MAImageNode" || name == "NSViewController" || name == "MAScaleNode")
                bundle::installRow(row, {});
        }
    });
}

// The pixels and the size in points are given separately, so an image can be 100 pixels wide and
// still claim another width in points.
hk::Obj image(const QImage &pixels, rt::Size points)
{
    const hk::Obj cg = hk::makeCGImage(pixels);
    return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                             "initWithCGImage:size:"_sel, cg.get(), points);
}

// Converting to ARGB32 gives the checks one known layout with colours not multiplied by alpha, so
// a pixel at alpha 0.4 still shows its full colour.
QImage pixelsOf(rt::Id nsImage)
{
    const hk::Obj cg = rt::send<hk::Obj>(nsImage, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                         rt::Value(), rt::Value());
    return hk::imageOf(cg).convertToFormat(QImage::Format_ARGB32);
}

// Ten columns: the first eight opaque white, the last two white at alpha 0.4 (102 of 255).
QImage scalePixels()
{
    // The step in alpha falls at column 8, which is 80 % of ten columns and so also the boundary
    // of the level scale. Column 7 is the last one on the left and opaque; column 9 is on the
    // right and faint.
    QImage pixels(10, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 2; ++y)
            pixels.setPixelColor(x, y, x < 8 ? QColor(255, 255, 255, 255) : QColor(255, 255, 255, 102));
    return pixels;
}

// Far apart, so that each stays recognisable through the bitmap's colour space.
const QColor kZero(200, 10, 10);
const QColor kZeroHighlight(200, 10, 200);
const QColor kTick(10, 200, 10);
const QColor kTickHighlight(10, 200, 200);
const QColor kNumber(10, 10, 200);
const QColor kNumberHighlight(200, 200, 10);
// Any two of these colours differ by more than the 45 that sameRGB allows in at least one channel.
// The closest case is this one against kZero, where red differs by 80. A new colour has to keep
// that distance, or a wrong choice could pass.
const QColor kLabel(120, 60, 30);

// Writes a colour in the text form used for the theme's values: kZero becomes "sRGBColor:{200, 10,
// 10, 100}".
QString colourText(const QColor &c)
{
    return QStringLiteral("sRGBColor:{%1, %2, %3, 100}").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Within the difference the recolouring's calibrated colour space makes.
bool sameRGB(const QColor &a, const QColor &b)
{
    // Alpha is left out of the comparison, so a pixel that was recoloured but kept an alpha of 0.4
    // still matches its opaque reference colour.
    return std::abs(a.red() - b.red()) <= 45 && std::abs(a.green() - b.green()) <= 45 &&
           std::abs(a.blue() - b.blue()) <= 45;
}

// Gives each test the fake host, a selected theme with seven known colours and a zeroed update
// counter, and drops the shared legend item afterwards.
class VersionSwitchedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFakeHost();
        g_hostUpdates = 0;
        writeSelectedTheme(QStringLiteral("Midnight"));
        writePluginHelper({
            {QStringLiteral("scale0DBTickMarkColor"), hk::str(colourText(kZero))},
            {QStringLiteral("scale0DBTickMarkHighlightColor"), hk::str(colourText(kZeroHighlight))},
            {QStringLiteral("scaleTickMarkColor"), hk::str(colourText(kTick))},
            {QStringLiteral("scaleTickMarkHighlightColor"), hk::str(colourText(kTickHighlight))},
            {QStringLiteral("scaleNumberColor"), hk::str(colourText(kNumber))},
            {QStringLiteral("scaleNumberHighlightColor"), hk::str(colourText(kNumberHighlight))},
            {QStringLiteral("componentsLabelColor"), hk::str(colourText(kLabel))},
        });
        // Has to come after the files are written: the next use of the theme then reads the
        // colours above instead of those loaded for an earlier test.
        ThemeUtility::reloadOnNextUseForTesting();
    }
    // The item is a global and would otherwise stay alive, with its image and text, into the next
    // test.
    void TearDown() override { g_item = hk::Obj(); }

    // Builds a node the way the installed method will find it: with a name, perhaps a highlight,
    // and an image already in place. Nothing is recoloured until the caller sends the update
    // message.
    static hk::Obj scaleNode(const char *name, bool highlighted, const hk::Obj &contents)
    {
        const hk::Obj node = rt::createInstance(rt::lookUpClass("MAGUI.MADynamicScaleNode"));
        rt::setAssociatedObject(node.get(), &kNameKey, hk::str(name).get(), rt::AssociationPolicy::Retain);
        if (highlighted)
            rt::setAssociatedObject(node.get(), &kHighlightKey, hk::number(true).get(),
                                    rt::AssociationPolicy::Retain);
        // Retains the image on the node, so the caller may pass a temporary.
        rt::send(node, "setContents:"_sel, contents.get());
        return node;
    }
};

} // namespace

TEST_F(VersionSwitchedTest, dynamicScale_recolouredByNodeNameAndHighlight)
{
    // Volume: opaque white (alpha compared) takes the 0 dB colour, any other white the tick colour.
    // Level: alpha is not compared, so every white pixel takes the number colour left of 80 % of
    // the width and the tick colour right of it.
    const struct
    {
        const char *name;
        bool highlighted;
        QColor column0; // opaque white
        QColor column7; // opaque white, left of 80 %
        QColor column9; // white at 0.4, right of 80 %
    } cases[] = {
        {"volumeScale", false, kZero, kZero, kTick},
        {"volumeScale", true, kZeroHighlight, kZeroHighlight, kTickHighlight},
        {"levelScale", false, kNumber, kNumber, kTick},
        {"levelScale", true, kNumberHighlight, kNumberHighlight, kTickHighlight},
    };
    for (const auto &c : cases) {
        // Names the case in a failure message, as two cases share each node name.
        SCOPED_TRACE(std::string(c.name) + (c.highlighted ? " highlighted" : ""));
        const hk::Obj source = image(scalePixels(), {10, 2});
        const hk::Obj node = scaleNode(c.name, c.highlighted, source);
        rt::send(node, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
        // The host's own update must still run, and just once, when the method is replaced. The
        // counter is then zeroed by hand because SetUp does not run between the cases of a loop.
        EXPECT_EQ(g_hostUpdates, 1);
        g_hostUpdates = 0;
        const hk::Obj now = rt::send<hk::Obj>(node, "contents"_sel);
        // Stops the test if the node still holds the image it was given, since the pixel checks
        // would then only be looking at the untouched white source.
        ASSERT_NE(now.get(), source.get());
        const QImage pixels = pixelsOf(now.get());
        EXPECT_TRUE(sameRGB(pixels.pixelColor(0, 0), c.column0))
            << pixels.pixelColor(0, 0).name().toStdString();
        EXPECT_TRUE(sameRGB(pixels.pixelColor(7, 0), c.column7))
            << pixels.pixelColor(7, 0).name().toStdString();
        EXPECT_TRUE(sameRGB(pixels.pixelColor(9, 0), c.column9))
            << pixels.pixelColor(9, 0).name().toStdString();
    }
}

// A name that is neither of the two scales keeps the very same image object, not merely an equal
// one, and the host's update still runs once.
TEST_F(VersionSwitchedTest, dynamicScale_otherNamesKeepTheHostsImage)
{
    const hk::Obj source = image(scalePixels(), {10, 2});
    const hk::Obj node = scaleNode("panScale", false, source);
    rt::send(node, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
    EXPECT_EQ(rt::send<hk::Obj>(node, "contents"_sel).get(), source.get());
    EXPECT_EQ(g_hostUpdates, 1);
}

TEST_F(VersionSwitchedTest, dynamicScale_aNewImageIsNeverTakenForACachedOne)
{
    // The cache is keyed by image address: each new image, made after the last one was let go,
    // must be recoloured from its own pixels (white at 0.4 becomes the tick colour), not answered
    // with the recolouring of an earlier image (opaque white became the 0 dB colour).
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            // The inner block matters: at its end the node and its image are let go, so the next
            // image may be created at the same address. With both alive together the addresses
            // could never coincide, and the test would prove nothing. Reuse is up to the
            // allocator, hence the many rounds.
            QImage opaque(10, 2, QImage::Format_ARGB32);
            opaque.fill(Qt::white);
            const hk::Obj node = scaleNode("volumeScale", false, image(opaque, {10, 2}));
            rt::send(node, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
        }
        QImage faint(10, 2, QImage::Format_ARGB32);
        faint.fill(QColor(255, 255, 255, 102));
        const hk::Obj node = scaleNode("volumeScale", false, image(faint, {10, 2}));
        rt::send(node, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
        const QImage pixels = pixelsOf(rt::send<hk::Obj>(node, "contents"_sel).get());
        // An answer taken from the opaque image would show kZero here, which is 190 away from
        // kTick in both red and green and so far outside the tolerance.
        ASSERT_TRUE(sameRGB(pixels.pixelColor(0, 0), kTick)) << pixels.pixelColor(0, 0).name().toStdString();
    }
}

TEST_F(VersionSwitchedTest, legendVolumeScale_preparedImageBySizeElseRecolouredElseTheHosts)
{
    // The bundle has to be made before the image is saved, because QImage::save does not create
    // missing folders; it returns false, and the assertion stops the test.
    makeDefaultsBundle({});
    const QString resources =
        QDir::homePath() + QStringLiteral("/DefaultsBundle/TintoraHelper.bundle/Contents/Resources");
    QImage prepared(4, 4, QImage::Format_ARGB32);
    // A colour that is in none of the theme's values, so finding it later proves that the file was
    // used and that nothing was recoloured.
    prepared.fill(QColor(1, 2, 3));
    ASSERT_TRUE(prepared.save(resources + QStringLiteral("/FaderScale.png")));
    const hk::Obj controller = rt::createInstance(rt::lookUpClass("CLgRupertContentsViewController"));

    const struct
    {
        const char *what;
        rt::Size points;
        int pixelsWide;
        bool prepared;
        bool hostImageKept;
    } cases[] = {
        {"{134, 398} has a prepared image", {134, 398}, 134, true, false},
        {"{134, 598} has none in this bundle: recoloured", {134, 598}, 134, false, false},
        {"another size: recoloured", {100, 300}, 100, false, false},
        // Step 6 divides by the width in points: a zero width keeps the host's image.
        {"zero width: the host's image", {0, 300}, 100, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One pixel row per point of height, so the row numbers checked below are the same in
        // pixels and in points. The width comes from the table instead, as the last case needs
        // real pixels behind a width of zero points.
        QImage pixels(c.pixelsWide, int(c.points.height), QImage::Format_ARGB32);
        pixels.fill(Qt::white);
        const hk::Obj host = image(pixels, c.points);
        // A zero size at creation would mean the pixels' size.
        rt::send(host, "setSize:"_sel, c.points);
        // A new item for each case, so that no image from the case before can be mistaken for this
        // one's result.
        g_item = rt::createInstance(rt::lookUpClass("LegendItem"));
        rt::send(g_item, "setImage:"_sel, host.get());
        const hk::Obj item = rt::send<hk::Obj>(controller, "legendItemForIdentifier:"_sel,
                                               hk::str("MAMixerLegendVolumeScaleItem").get());
        // The controller must return the host's own item with its image exchanged, not a
        // replacement item.
        ASSERT_EQ(item.get(), g_item.get());
        const hk::Obj now = rt::send<hk::Obj>(item, "image"_sel);
        if (c.hostImageKept) {
            EXPECT_EQ(now.get(), host.get());
            continue;
        }
        ASSERT_NE(now.get(), host.get());
        const QImage result = pixelsOf(now.get());
        if (c.prepared) {
            // Compared exactly, without the tolerance: the prepared image is expected to arrive
            // with its pixels unchanged.
            EXPECT_EQ(result.pixelColor(0, 0), QColor(1, 2, 3));
        } else {
            // Rows 220 to 251 take the 0 dB colour, the others the number colour left of the last 23
            // points and the tick colour in them.
            const int right = result.width() - 1;
            // Row 225 lies inside 220 to 251 and must have the 0 dB colour at both ends; row 10
            // lies outside and must change colour across the width. At 134 points the last 23
            // start at column 111, so column 1 is on the number side and column 133 on the tick
            // side. At 100 points they start at 77, and the last column is 99.
            EXPECT_TRUE(sameRGB(result.pixelColor(1, 225), kZero))
                << result.pixelColor(1, 225).name().toStdString();
            EXPECT_TRUE(sameRGB(result.pixelColor(right, 225), kZero));
            EXPECT_TRUE(sameRGB(result.pixelColor(1, 10), kNumber));
            EXPECT_TRUE(sameRGB(result.pixelColor(right, 10), kTick));
        }
    }
}

TEST_F(VersionSwitchedTest, legendLabels_takeTheLabelColourOthersAreUntouched)
{
    const hk::Obj controller = rt::createInstance(rt::lookUpClass("CLgRupertContentsViewController"));
    // The text starts with no attributes at all, so a colour found on it later can only have been
    // added on the way through the controller.
    const auto attributed = [](const char *text) {
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                 "initWithString:attributes:"_sel, hk::str(text).get(),
                                 hk::dictionary({}).get());
    };
    // Both rounds use the same kind of item and the same text, and only the identifier differs.
    // This shows that the label colour is chosen by identifier and not by what the item contains.
    for (const char *identifier : {"MAMixerLegendInputItem", "OtherItem"}) {
        SCOPED_TRACE(identifier);
        g_item = rt::createInstance(rt::lookUpClass("LegendItem"));
        const hk::Obj text = attributed("Input");
        rt::send(g_item, "setAttributedStringValue:"_sel, text.get());
        const hk::Obj item =
            rt::send<hk::Obj>(controller, "legendItemForIdentifier:"_sel, hk::str(identifier).get());
        const hk::Obj now = rt::send<hk::Obj>(item, "attributedStringValue"_sel);
        // "NSColor" is the AppKit attribute name for the text's foreground colour. It is read at
        // the first character, and the null pointer says that the range it covers is not wanted.
        const hk::Obj colour = rt::send<hk::Obj>(now, "attribute:atIndex:effectiveRange:"_sel,
                                                 hk::str("NSColor").get(), std::int64_t(0), rt::Value());
        if (std::string_view(identifier) == "OtherItem") {
            // Checked as the same object: the text of another item must not even be replaced by an
            // equal copy.
            EXPECT_EQ(now.get(), text.get());
        } else {
            // Guards the conversion below, which needs a colour to work on.
            ASSERT_TRUE(colour);
            const Color c = hk::srgbOf(colour);
            EXPECT_TRUE(sameRGB(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)), kLabel));
        }
    }
    // No item: nothing.
    g_item = hk::Obj();
    // The host's answer is empty here although the identifier is one that gets recoloured, so the
    // installed method has to pass the empty result on without working on it.
    EXPECT_FALSE(rt::send<hk::Obj>(controller, "legendItemForIdentifier:"_sel,
                                   hk::str("MAMixerLegendInputItem").get()));
}

TEST_F(VersionSwitchedTest, setType_colourTheZeroDBTickOfAFaderScaleOnlyAndTheOthersAsTicks)
{
    // The first case meets all three conditions for the 0 dB colour: node type 2, tick type 1 and
    // a position of 101. Each later case breaks just one of them, by node type 3, tick type 0 or
    // position 100.5, and must fall back to the plain tick colours.
    const struct
    {
        std::int64_t nodeType;
        std::int64_t tickType;
        double y;
        QColor colour;
        QColor highlight;
    } cases[] = {
        {2, 1, 101.0, kZero, kZeroHighlight},
        {3, 1, 101.0, kTick, kTickHighlight},
        {2, 0, 101.0, kTick, kTickHighlight},
        {2, 1, 100.5, kTick, kTickHighlight},
    };
    // The ticks are given CGColors, so the stored value is wrapped in an NSColor before its sRGB
    // parts are read. Those parts run from 0 to 1, as fromRgbF expects.
    const auto cgToQColor = [](rt::Id cg) {
        const Color c =
            hk::srgbOf(rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCGColor:"_sel, cg).get());
        return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("node %1, tick %2 at %3").arg(c.nodeType).arg(c.tickType).arg(c.y).toStdString());
        const hk::Obj tick = rt::createInstance(rt::lookUpClass("ScaleTick"));
        // The tick's type and position and the node's list of ticks must be in place before
        // setType: is sent, because the colouring happens during that call.
        setObjectAt(tick.get(), &kTickTypeKey, hk::number(qint64(c.tickType)).get());
        setObjectAt(tick.get(), &kTickYKey, hk::number(c.y).get());
        const hk::Obj node = rt::createInstance(rt::lookUpClass("MAScaleNode"));
        setObjectAt(node.get(), &kTicksKey, hk::array({tick}).get());
        g_hostSetTypes = 0;
        rt::send(node, "setType:"_sel, c.nodeType);
        // The host's setter must run exactly once.
        EXPECT_EQ(g_hostSetTypes, 1);
        // An empty colour stops the test here, before it could be handed to the conversion.
        ASSERT_TRUE(rt::associatedObject(tick.get(), &kTickColourKey));
        EXPECT_TRUE(sameRGB(cgToQColor(rt::associatedObject(tick.get(), &kTickColourKey)), c.colour));
        EXPECT_TRUE(sameRGB(cgToQColor(rt::associatedObject(tick.get(), &kTickHighlightKey)), c.highlight));
    }
    // A theme without tick keys leaves every tick as the host set it.
    writePluginHelper({});
    // Without the reload the colours written by SetUp could still be in use, and the ticks would
    // be coloured after all.
    ThemeUtility::reloadOnNextUseForTesting();
    // This tick has no type or position, so both read as 0. With the full theme such a tick would
    // get the plain tick colours, as the case with tick type 0 shows, so the empty results below
    // come from the missing keys.
    const hk::Obj tick = rt::createInstance(rt::lookUpClass("ScaleTick"));
    const hk::Obj node = rt::createInstance(rt::lookUpClass("MAScaleNode"));
    setObjectAt(node.get(), &kTicksKey, hk::array({tick}).get());
    rt::send(node, "setType:"_sel, std::int64_t(2));
    EXPECT_FALSE(rt::associatedObject(tick.get(), &kTickColourKey));
    EXPECT_FALSE(rt::associatedObject(tick.get(), &kTickHighlightKey));
}
