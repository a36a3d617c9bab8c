// The oldest build's differences from the base build in the mixer and arrange classes, on small
// host classes of the test's own: the darker normal peak colour, filled ring sectors, the slider
// knob, the scale's one tick list, the track headers' drawing taken at setWantsLayer:, and the
// mixer contents view swapped once at its first creation.

#include "buildtables.h"
#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "olderbuilds.h"
#include "olderhostviews.h"
#include "themeutility.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace olderbuildstest;

const char kNameKey = 0;
const char kTextColourKey = 0;
const char kTickColourKey = 0;
QStringList g_knobNamesAsked;
int g_hostHeaderDraws = 0;

rt::Id nodeName(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kNameKey);
}
rt::Id noObject(rt::Id, rt::Sel)
{
    return nullptr;
}
std::int64_t zero(rt::Id, rt::Sel)
{
    return 0;
}
void setTextColour(rt::Id self, rt::Sel, rt::Id c)
{
    rt::setAssociatedObject(self, &kTextColourKey, c, rt::AssociationPolicy::Retain);
}
rt::Id textColour(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTextColourKey);
}
// The host draws a ring as a full square in black.
void hostRing(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextFillRect(context, r);
}
rt::Id childNamed(rt::Id, rt::Sel, rt::Id name)
{
    g_knobNamesAsked << hk::qstr(name);
    return nullptr;
}
void noUpdate(rt::Id, rt::Sel)
{}
void noPresentationUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{}
void noScaleSetUp(rt::Id, rt::Sel, std::int64_t)
{}
rt::Ref<rt::Object> scaleTicks(rt::Id, rt::Sel);
std::int64_t tickType(rt::Id, rt::Sel)
{
    return 1;
}
double tickY(rt::Id, rt::Sel)
{
    return 101.0;
}
void setTickColour(rt::Id self, rt::Sel, rt::Id c)
{
    rt::setAssociatedObject(self, &kTickColourKey, c, rt::AssociationPolicy::Retain);
}
void hostHeaderDraw(rt::Id, rt::Sel, rt::Rect)
{
    ++g_hostHeaderDraws;
}
hk::Obj g_tick;
rt::Ref<rt::Object> scaleTicks(rt::Id, rt::Sel)
{
    return hk::array({g_tick});
}
void noWindowMove(rt::Id, rt::Sel, rt::Id)
{}
const char kHighlightedKey = 0;
bool dividerHighlighted(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kHighlightedKey) != nullptr;
}
// The host's divider colours: one grey for every getter.
hk::Obj hostDividerColour(rt::Id, rt::Sel)
{
    return colour(QColor(77, 77, 77));
}

// Registers the named host classes at their first use and installs the oldest build's row of each.
void useHostClasses()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        hk::ensureRegistered();
        static const rt::MethodDefinition display[] = {
            rt::def<&nodeName>("name"), rt::def<&noObject>("assetSetPath"),
            rt::def<&setTextColour>("setTextColor:"), rt::def<&textColour>("textColor")};
        rt::ClassBuilder("MADisplayNode", "NSObject").methods(display).registerClass();
        static const rt::MethodDefinition knob[] = {rt::def<&nodeName>("name"), rt::def<&noObject>("parent"),
                                                    rt::def<&zero>("highlightState"),
                                                    rt::def<&hostRing>("drawRect:inContext:")};
        rt::ClassBuilder("MAKnobNode", "NSObject").methods(knob).registerClass();
        static const rt::MethodDefinition slider[] = {
            rt::def<&childNamed>("childNodeWithName:"),
            rt::def<&zero>("faderMode"),
            rt::def<&noObject>("parent"),
            rt::def<&zero>("highlightState"),
            rt::def<&noUpdate>("updateFaderKnob"),
            rt::def<&noPresentationUpdate>("updatePresentationObject:view:")};
        rt::ClassBuilder("MASliderNode", "NSObject").methods(slider).registerClass();
        // The oldest scales have no large tick list: asking for one would raise.
        static const rt::MethodDefinition scale[] = {rt::def<&noScaleSetUp>("setUpFaderScale:"),
                                                     rt::def<&scaleTicks>("ticks")};
        rt::ClassBuilder("MAScaleNode", "NSObject").methods(scale).registerClass();
        static const rt::MethodDefinition tick[] = {
            rt::def<&tickType>("type"), rt::def<&tickY>("defaultYPosition"),
            rt::def<&setTickColour>("setColor:"), rt::def<&setTickColour>("setHighlightedColor:")};
        rt::ClassBuilder("OldestScaleTick", "NSObject").methods(tick).registerClass();
        rt::ClassBuilder("MAView", "NSView").registerClass();
        static const rt::MethodDefinition header[] = {rt::def<&hostHeaderDraw>("drawRect:")};
        rt::ClassBuilder("ArrangeTrackHeaderSectionView", "MAView").methods(header).registerClass();
        rt::ClassBuilder("MANodeView", "NSView").registerClass();
        static const rt::MethodDefinition contents[] = {rt::def<&noObject>("backgroundColor"),
                                                        rt::def<&noWindowMove>("viewWillMoveToWindow:")};
        rt::ClassBuilder("CLgRupertContentsView", "MANodeView").methods(contents).registerClass();
        static const rt::MethodDefinition dividerNode[] = {
            rt::def<&dividerHighlighted>("highlighted"), rt::def<&hostDividerColour>("dividerNodeGlyphColor"),
            rt::def<&hostDividerColour>("dividerNodeBackgroundColor"),
            rt::def<&hostDividerColour>("dividerNodeMouseoverBackgroundColor"),
            rt::def<&hostDividerColour>("dividerNodePressedStateBackgroundColor")};
        rt::ClassBuilder("MALiveLoopsDividerNode", "NSObject").methods(dividerNode).registerClass();
        static const rt::MethodDefinition utility[] = {rt::def<&hostDividerColour>("basicBackgroundColor"),
                                                       rt::def<&hostDividerColour>("glyphColor"),
                                                       rt::def<&hostDividerColour>("borderColor")};
        rt::ClassBuilder("LiveLoopsDividerColorUtility", "NSObject").classMethods(utility).registerClass();
        for (const bundle::CategoryRow &row : helperbuilds::oldestTable()) {
            const std::string_view name(row.categoryClass);
            if (name == "MADisplayNode" || name == "MAKnobNode" || name == "MASliderNode" ||
                name == "MAScaleNode" || name == "MAView" || name == "MANodeView" ||
                name == "MALiveLoopsDividerNode" || name == "NSObject")
                bundle::installRow(row, {});
        }
    });
}

const QColor kThemeNormalPeak(11, 200, 40);
const QColor kThemeWarningPeak(12, 200, 40);
const QColor kThemeRing(13, 200, 40);
const QColor kThemeZeroDB(14, 200, 40);
const QColor kThemeRTGlyph(15, 200, 40);
const QColor kThemeRTGlyphHighlight(16, 200, 40);
const QColor kThemeHnFBackground(17, 200, 40);
const QColor kHostDivider(77, 77, 77);

class OldestDifferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helperbuilds::registerOldestBuild(helperbuilds::oldestTable());
        writeSelectedTheme(QStringLiteral("Midnight"));
        writePluginHelper({
            {QStringLiteral("normalPeakLevelTitleColor"), hk::str(colourText(kThemeNormalPeak))},
            {QStringLiteral("warningPeakLevelTitleColor"), hk::str(colourText(kThemeWarningPeak))},
            {QStringLiteral("sendKnobMeterBackgroundColor"), hk::str(colourText(kThemeRing))},
            {QStringLiteral("scale0DBTickMarkColor"), hk::str(colourText(kThemeZeroDB))},
            {QStringLiteral("LiveLoopsRTGlyphColor"), hk::str(colourText(kThemeRTGlyph))},
            {QStringLiteral("LiveLoopsRTGlyphHighlightColor"), hk::str(colourText(kThemeRTGlyphHighlight))},
            {QStringLiteral("LiveLoopsDividerHnFBGColor"), hk::str(colourText(kThemeHnFBackground))},
        });
        ThemeUtility::reloadOnNextUseForTesting();
        useHostClasses();
    }
    void TearDown() override { g_tick = hk::Obj(); }

    static hk::Obj node(const char *className, const char *name)
    {
        const hk::Obj n = rt::createInstance(rt::lookUpClass(className));
        rt::setAssociatedObject(n.get(), &kNameKey, hk::str(name).get(), rt::AssociationPolicy::Retain);
        return n;
    }
};

} // namespace

TEST_F(OldestDifferencesTest, peakText_normalPeakRecognisedByTheOldestTriple)
{
    const struct
    {
        QColor given;
        QColor expected;
    } cases[] = {
        {QColor(90, 229, 113), kThemeNormalPeak},
        // The later hosts' normal peak colour is no peak colour here.
        {QColor(102, 255, 127), QColor(102, 255, 127)},
        {QColor(255, 214, 51), kThemeWarningPeak},
    };
    const hk::Obj peak = node("MADisplayNode", "peak");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.name().toStdString());
        rt::send(peak, "setTextColor:"_sel,
                 rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithDeviceRed:green:blue:alpha:"_sel,
                                   c.given.red() / 255.0, c.given.green() / 255.0, c.given.blue() / 255.0,
                                   1.0)
                     .get());
        EXPECT_EQ(rgbOf(rt::send<hk::Obj>(peak, "textColor"_sel)), c.expected);
    }
}

TEST_F(OldestDifferencesTest, ring_isAFilledSectorFromTheCentre)
{
    const hk::Obj knob = node("MAKnobNode", "send");
    const hk::Obj context = CGBitmapContextCreate(40, 40);
    rt::send(knob, "drawRect:inContext:"_sel, rt::Rect{{0, 0}, {40, 40}}, context.get());
    const QImage drawn =
        hk::imageOf(CGBitmapContextCreateImage(context)).convertToFormat(QImage::Format_ARGB32);
    // The sector covers the inside as well as the rim, left and top; the 50 degree gap is at the
    // bottom; the corners stay outside the circle inset by 1.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2 && a.alpha() == 255;
    };
    for (const QPoint p : {QPoint(20, 14), QPoint(14, 20), QPoint(20, 3)})
        EXPECT_TRUE(near(drawn.pixelColor(p), kThemeRing)) << p.x() << ", " << p.y();
    EXPECT_EQ(drawn.pixelColor(20, 34).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
}

TEST_F(OldestDifferencesTest, sliderKnob_lookedUpByItsOwnName)
{
    g_knobNamesAsked.clear();
    const hk::Obj slider = rt::createInstance(rt::lookUpClass("MASliderNode"));
    rt::send(slider, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
    EXPECT_EQ(g_knobNamesAsked, QStringList{QStringLiteral("slider knob")});
}

TEST_F(OldestDifferencesTest, faderScale_zeroDBTickFoundInTheTickList)
{
    g_tick = rt::createInstance(rt::lookUpClass("OldestScaleTick"));
    const hk::Obj scale = rt::createInstance(rt::lookUpClass("MAScaleNode"));
    rt::send(scale, "setUpFaderScale:"_sel, std::int64_t(0));
    const rt::Id set = rt::associatedObject(g_tick.get(), &kTickColourKey);
    ASSERT_TRUE(set);
    EXPECT_EQ(rgbOf(hk::Obj(set)), kThemeZeroDB);
}

TEST_F(OldestDifferencesTest, trackHeaders_drawnByTheHostAloneUntilSetWantsLayer)
{
    const hk::Obj header = rt::createInstance(rt::lookUpClass("ArrangeTrackHeaderSectionView"));
    auto headerSwaps = [] {
        int count = 0;
        for (const QString &line : swaps())
            if (line.startsWith(QLatin1String("exchange -[ArrangeTrackHeaderSectionView drawRect:]")))
                ++count;
        return count;
    };
    EXPECT_EQ(headerSwaps(), 0);
    rt::send(header, "setWantsLayer:"_sel, true);
    EXPECT_TRUE(rt::send<bool>(header, "wantsLayer"_sel));
    EXPECT_EQ(headerSwaps(), 1);
    // A second view, or a second call, swaps nothing again.
    const hk::Obj other = rt::createInstance(rt::lookUpClass("ArrangeTrackHeaderSectionView"));
    rt::send(other, "setWantsLayer:"_sel, true);
    rt::send(header, "setWantsLayer:"_sel, false);
    EXPECT_EQ(headerSwaps(), 1);
}

TEST_F(OldestDifferencesTest, mixerContents_secondViewSwapsNothing)
{
    auto contentsSwaps = [] {
        int count = 0;
        for (const QString &line : swaps())
            if (line.startsWith(QLatin1String("exchange -[CLgRupertContentsView")))
                ++count;
        return count;
    };
    rt::Class *cls = rt::lookUpClass("CLgRupertContentsView");
    const hk::Obj first = rt::send<hk::Obj>(rt::send<hk::Obj>(cls, "alloc"_sel), "initWithFrame:"_sel,
                                            rt::Rect{{0, 0}, {10, 10}});
    ASSERT_TRUE(first);
    EXPECT_EQ(contentsSwaps(), 2);
    const hk::Obj second = rt::send<hk::Obj>(rt::send<hk::Obj>(cls, "alloc"_sel), "initWithFrame:"_sel,
                                             rt::Rect{{0, 0}, {10, 10}});
    ASSERT_TRUE(second);
    EXPECT_EQ(contentsSwaps(), 2);
}

TEST_F(OldestDifferencesTest, dividerNode_keyChosenByHighlight_hostColourWithoutKey)
{
    const hk::Obj divider = rt::createInstance(rt::lookUpClass("MALiveLoopsDividerNode"));
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeGlyphColor"_sel)), kThemeRTGlyph);
    // No background key in the theme: the host's colour.
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeBackgroundColor"_sel)), kHostDivider);
    rt::setAssociatedObject(divider.get(), &kHighlightedKey, hk::number(true).get(),
                            rt::AssociationPolicy::Retain);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeGlyphColor"_sel)), kThemeRTGlyphHighlight);
}

TEST_F(OldestDifferencesTest, dividerColorUtility_classGettersThemed_othersUntouched)
{
    rt::Class *utility = rt::lookUpClass("LiveLoopsDividerColorUtility");
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(utility, "basicBackgroundColor"_sel)), kThemeHnFBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(utility, "glyphColor"_sel)), kHostDivider);
    // The host lacks the other two getters: nothing was added for them, and no other class
    // answers the replacing getters.
    EXPECT_FALSE(rt::respondsToSelector(utility, "backgroundMouseoverColor"_sel));
    EXPECT_FALSE(rt::respondsToSelector(rt::lookUpClass("MAKnobNode"), "customBasicBackgroundColor"_sel));
}
