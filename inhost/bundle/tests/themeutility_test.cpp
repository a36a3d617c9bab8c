// The colour store: its own colour string reading, the defaults filter with its keep list, the
// shared panner and fader bits, the options and their defaults.

#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "themeutility.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace bundletest;

// An empty expected value means that the text must give no colour at all, as opposed to a default
// one.
struct ParseCase
{
    const char *name;
    const char *text;
    std::optional<Color> expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, onlyTheSRGBFormGivesAColour)
{
    hk::ensureRegistered();
    const ParseCase &c = GetParam();
    const hk::Obj color = ThemeUtility::shared().fromString(QString::fromUtf8(c.text));
    if (!c.expected) {
        EXPECT_FALSE(color);
        return;
    }
    // The assertions stop the case before an empty colour or optional is dereferenced further
    // down.
    ASSERT_TRUE(color);
    const std::optional<Color> got = hk::colorOf(color);
    ASSERT_TRUE(got);
    // The channels come from divisions by 255 and 100, so they are compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(got->r, c.expected->r, 1e-9);
    EXPECT_NEAR(got->g, c.expected->g, 1e-9);
    EXPECT_NEAR(got->b, c.expected->b, 1e-9);
    EXPECT_NEAR(got->a, c.expected->a, 1e-9);
    EXPECT_EQ(got->space, Color::Space::SRGB);
}

// Channels are divided by 255 and alpha by 100, so 51 gives 0.2 and 50 gives 0.5. NoAlpha expects
// 0.01 because a missing fourth number counts as 1, not as 100. The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Colors, ParseTest,
    ::testing::Values(ParseCase{"OpaqueRed", "sRGBColor:{255, 0, 0, 100}", Color::srgb(1, 0, 0, 1)},
                      ParseCase{"HalfRedCompact", "sRGBColor:{255,0,0,50}", Color::srgb(1, 0, 0, 0.5)},
                      ParseCase{"NoAlpha", "sRGBColor:{255, 0, 0}", Color::srgb(1, 0, 0, 0.01)},
                      ParseCase{"Spaces", "sRGBColor:{ 0 ,  51 , 255 , 100}", Color::srgb(0, 0.2, 1, 1)},
                      ParseCase{"Gray", "GrayColor:{128, 100}", std::nullopt},
                      ParseCase{"Lowercase", "srgbcolor:{255, 0, 0, 100}", std::nullopt},
                      ParseCase{"Plain", "red", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The option changes only the space in which the numbers are taken; the text keeps its sRGBColor
// prefix.
TEST(ThemeUtilityTest, calibratedWhenAsked)
{
    hk::ensureRegistered();
    writePluginHelper({{QStringLiteral("useCalibratedColor"), hk::number(true)}});
    const std::optional<Color> got =
        hk::colorOf(ThemeUtility::shared().fromString(QStringLiteral("sRGBColor:{0,0,0,100}")));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->space, Color::Space::Calibrated);
}

// Without a settings file the store must answer with its built-in values: no colours, options off,
// a corner radius of 4 and full opacity for each key in the list.
TEST(ThemeUtilityTest, defaultsWithoutSettingsFile)
{
    hk::ensureRegistered();
    const ThemeUtility &store = ThemeUtility::shared();
    EXPECT_FALSE(store.colorForKey(QStringLiteral("windowTitleColor")));
    EXPECT_FALSE(store.useImagesToDraw());
    EXPECT_FALSE(store.useTrackColorAsArrangeStripBackground());
    EXPECT_EQ(store.emptySlotCornerRadius(), 4u);
    for (const char *key : ThemeUtility::opacityKeys())
        EXPECT_EQ(store.opacity(QLatin1String(key)), 100u) << key;
    EXPECT_FALSE(store.useSharedPannerType(0));
    // Type 0 is in the table and its bit is clear, so the answer is false. A type with no bit of
    // its own counts as shared.
    EXPECT_TRUE(store.useSharedPannerType(5)); // not a type of the table
}

// TextColor has the same text in both files and is dropped. OtherColor differs, 30 against 10, and
// stays. ArrangeWorkspaceColor is equal too but is on the keep list, and NewColor has no default
// to compare with. The last two keys survive the filter but give no colour: one has another
// prefix, the other is not a string.
TEST(ThemeUtilityTest, equalToTheDefaultDroppedUnlessKept)
{
    hk::ensureRegistered();
    makeDefaultsBundle(
        {{QStringLiteral("TextColor"), QStringLiteral("sRGBColor:{10,10,10,100}")},
         {QStringLiteral("OtherColor"), QStringLiteral("sRGBColor:{10,10,10,100}")},
         {QStringLiteral("ArrangeWorkspaceColor"), QStringLiteral("sRGBColor:{20,20,20,100}")}});
    writePluginHelper({{QStringLiteral("TextColor"), hk::str("sRGBColor:{10,10,10,100}")},
                       {QStringLiteral("OtherColor"), hk::str("sRGBColor:{30,30,30,100}")},
                       {QStringLiteral("ArrangeWorkspaceColor"), hk::str("sRGBColor:{20,20,20,100}")},
                       {QStringLiteral("NewColor"), hk::str("sRGBColor:{40,40,40,100}")},
                       {QStringLiteral("GreyColor"), hk::str("GrayColor:{40,100}")},
                       {QStringLiteral("NumberKey"), hk::number(5)}});
    const ThemeUtility &store = ThemeUtility::shared();
    EXPECT_FALSE(store.colorForKey(QStringLiteral("TextColor")));
    EXPECT_TRUE(store.colorForKey(QStringLiteral("OtherColor")));
    EXPECT_TRUE(store.colorForKey(QStringLiteral("ArrangeWorkspaceColor")));
    EXPECT_TRUE(store.colorForKey(QStringLiteral("NewColor")));
    EXPECT_FALSE(store.colorForKey(QStringLiteral("GreyColor")));
    EXPECT_FALSE(store.colorForKey(QStringLiteral("NumberKey")));
}

// The same TextColor value is dropped in the case above; here there is nothing to compare it with,
// so it must stay.
TEST(ThemeUtilityTest, noDefaultResourceFiltersNothing)
{
    hk::ensureRegistered();
    writePluginHelper({{QStringLiteral("TextColor"), hk::str("sRGBColor:{10,10,10,100}")}});
    EXPECT_TRUE(ThemeUtility::shared().colorForKey(QStringLiteral("TextColor")));
}

// The suffix in a key selects the track type: folder is 100 and stereo_out is 7. Type 8 is in the
// table but has no key here, so it is not shared, and type 5 is shared because the table does not
// hold it. A key stored as false, such as the panner's audio, leaves its bit clear just as a
// missing key does.
TEST(ThemeUtilityTest, optionsAndSharedBits)
{
    hk::ensureRegistered();
    writePluginHelper({{QStringLiteral("useImagesToDrawKnob"), hk::number(true)},
                       {QStringLiteral("UseTrackColor_MixerOpacity"), hk::number(40)},
                       {QStringLiteral("emptySlotBGCornerRadius"), hk::number(7)},
                       {QStringLiteral("useSharedFader?folder"), hk::number(true)},
                       {QStringLiteral("useSharedPanner?stereo_out"), hk::number(true)},
                       {QStringLiteral("useSharedPanner?audio"), hk::number(false)}});
    const ThemeUtility &store = ThemeUtility::shared();
    EXPECT_TRUE(store.useImagesToDraw());
    EXPECT_EQ(store.opacity(QStringLiteral("UseTrackColor_MixerOpacity")), 40u);
    // An opacity key that is absent from the file keeps 100 even when others are set.
    EXPECT_EQ(store.opacity(QStringLiteral("UseTrackColor_MixerAuxOpacity")), 100u);
    EXPECT_EQ(store.emptySlotCornerRadius(), 7u);
    EXPECT_TRUE(store.useSharedFaderType(5));
    EXPECT_TRUE(store.useSharedFaderType(100));
    EXPECT_FALSE(store.useSharedFaderType(8));
    EXPECT_TRUE(store.useSharedPannerType(7));
    EXPECT_FALSE(store.useSharedPannerType(0));
}

// Each text under a name ending in Str is parsed and stored in the same entry under the name
// without that ending. An empty text and one with another prefix add no key, so a reader can tell
// a missing colour by the missing key.
TEST(ThemeUtilityTest, pluginGroupColoursParsed)
{
    hk::ensureRegistered();
    const hk::Obj entry =
        hk::mutableDictionary({{hk::str("onTextColorStr"), hk::str("sRGBColor:{255,0,0,100}")},
                               {hk::str("offTextColorStr"), hk::str("")},
                               {hk::str("dimTextColorStr"), hk::str("GrayColor:{1,1}")}});
    writePluginHelper(
        {{QStringLiteral("PluginGroupMapV2"), hk::dictionary({{hk::str("com.example.eq"), entry}})}});
    const hk::Obj group =
        hk::objectForKey(ThemeUtility::shared().pluginGroupsMap(), QStringLiteral("com.example.eq"));
    ASSERT_TRUE(group);
    EXPECT_TRUE(hk::objectForKey(group, QStringLiteral("onTextColor")));
    EXPECT_FALSE(hk::objectForKey(group, QStringLiteral("offTextColor")));
    EXPECT_FALSE(hk::objectForKey(group, QStringLiteral("dimTextColor")));
}

} // namespace

namespace {

using rt::operator""_sel;

// The class is looked up by name at run time, so a host class must be registered before this is
// called with its name.
hk::Obj makeWindow(const char *className)
{
    const hk::Obj window = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(className), "alloc"_sel),
                                             "initWithContentRect:styleMask:backing:defer:"_sel,
                                             rt::Rect{{0, 0}, {300, 200}}, 15, 2, false);
    rt::send(window, "setTitle:"_sel, hk::str("Song"));
    return window;
}

// Goes from the content view up to the frame view and down to the title field, much as the store
// does, but takes the first field of the first bar without checking either class. Returns an empty
// string when the path breaks off, which makes a comparison with a real colour fail.
QString titleColor(rt::Id window)
{
    const hk::Obj frameView =
        rt::send<hk::Obj>(rt::send<hk::Obj>(window, "contentView"_sel), "superview"_sel);
    for (const hk::Obj &container : hk::items(rt::send<hk::Obj>(frameView, "subviews"_sel))) {
        if (!rt::respondsToSelector(container, "associatedThemeFrame"_sel))
            continue;
        for (const hk::Obj &bar : hk::items(rt::send<hk::Obj>(container, "subviews"_sel)))
            for (const hk::Obj &field : hk::items(rt::send<hk::Obj>(bar, "subviews"_sel))) {
                const Color c = hk::srgbOf(rt::send<hk::Obj>(field, "textColor"_sel));
                return QStringLiteral("%1,%2,%3,%4").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
            }
    }
    return {};
}

// Stand-alone classes under the host's names, derived from the system's window and panel, are
// enough for the store's class check. A class name stays taken for the life of the process, so
// each is registered only if an earlier case has not done so.
class WindowTitleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hk::ensureRegistered();
        if (!rt::lookUpClass("MAKitWindow"))
            rt::ClassBuilder("MAKitWindow", "NSWindow").registerClass();
        if (!rt::lookUpClass("MAKitPanel"))
            rt::ClassBuilder("MAKitPanel", "NSPanel").registerClass();
    }
};

TEST_F(WindowTitleTest, hostWindowsTakeTheTitleColour)
{
    writePluginHelper({{QStringLiteral("windowTitleColor"), hk::str("sRGBColor:{255,0,0,100}")}});
    // The first use creates the store and registers its observer; a window updated before that
    // would go unnoticed.
    ThemeUtility::shared();
    const hk::Obj host = makeWindow("MAKitWindow");
    const hk::Obj panel = makeWindow("MAKitPanel");
    const hk::Obj plain = makeWindow("NSWindow");
    const QString before = titleColor(plain);
    // Sending update makes a window post its did-update notification, which is what the store
    // listens to. The plain window goes through the same steps to show that only host classes are
    // coloured.
    for (const hk::Obj &w : {host, panel, plain})
        rt::send(w, "update"_sel);
    EXPECT_EQ(titleColor(host), QStringLiteral("1,0,0,1"));
    EXPECT_EQ(titleColor(panel), QStringLiteral("1,0,0,1"));
    EXPECT_EQ(titleColor(plain), before);
}

// Without a colour for the title the handler returns before it touches any view, so the field must
// read the same before and after.
TEST_F(WindowTitleTest, noTitleColourLeavesTheHostsOwn)
{
    ThemeUtility::shared();
    const hk::Obj host = makeWindow("MAKitWindow");
    const QString before = titleColor(host);
    rt::send(host, "update"_sel);
    EXPECT_EQ(titleColor(host), before);
}

} // namespace

namespace {

using rt::operator""_sel;

// Resources/<name>.png of the defaults bundle: the top row red, the bottom row blue.
void writeImage(const QString &name)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    // Saving does not create folders, so the defaults bundle has to exist first. A failed
    // assertion here leaves only this helper, and the calling case runs on.
    ASSERT_TRUE(image.save(QDir::homePath() +
                           QStringLiteral("/DefaultsBundle/TintoraHelper.bundle/Contents/Resources/") + name +
                           QStringLiteral(".png")));
}

// The colour of the image's top row, as its first representation holds it.
QString topRow(rt::Id image)
{
    // Going through the representation's own TIFF data checks the stored pixels rather than how
    // the image would be drawn.
    const hk::Obj rep = hk::items(rt::send<hk::Obj>(image, "representations"_sel)).front();
    const hk::Obj tiff = rt::send<hk::Obj>(rep, "TIFFRepresentation"_sel);
    const QImage decoded = QImage::fromData(hk::bytes(tiff));
    return decoded.pixelColor(0, 0).name();
}

// The second request asks for 30 x 30 but gets the very object made for 10 x 12, since the cache
// goes by name alone. The blue top row shows that a pointer image was flipped.
TEST(ImageCacheTest, pointerImagesComeFlippedAndCached)
{
    hk::ensureRegistered();
    makeDefaultsBundle({});
    writeImage(QStringLiteral("mixer_panner_pointer_audio"));
    writeImage(QStringLiteral("mixer_panner_knob_audio"));
    ThemeUtility &store = ThemeUtility::shared();
    const hk::Obj first = store.getImage(QStringLiteral("mixer_panner_pointer_audio"), 10, 12);
    ASSERT_TRUE(first);
    EXPECT_EQ(topRow(first), QStringLiteral("#0000ff"));
    const hk::Obj second = store.getImage(QStringLiteral("mixer_panner_pointer_audio"), 30, 30);
    EXPECT_EQ(second.get(), first.get());
    const rt::Size size = rt::send<rt::Size>(second, "size"_sel);
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 12);

    // A knob image lacks the pointer prefix, so it keeps its red top row and is loaded anew for
    // each request. Zero width and height leave its size as loaded.
    const hk::Obj knob = store.getImage(QStringLiteral("mixer_panner_knob_audio"), 0, 0);
    ASSERT_TRUE(knob);
    EXPECT_EQ(topRow(knob), QStringLiteral("#ff0000"));
    EXPECT_NE(store.getImage(QStringLiteral("mixer_panner_knob_audio"), 0, 0).get(), knob.get());
    EXPECT_FALSE(store.getImage(QStringLiteral("mixer_panner_pointer_bus"), 0, 0));
}

} // namespace
