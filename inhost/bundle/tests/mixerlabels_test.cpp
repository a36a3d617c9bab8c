// The mixer legend, contents background, glyphs, gain-reduction meter, level meter texture, fader
// knob images and the notes area on small host classes of the test's own.

#include "bundlefixture.h"
#include "categorytable.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "loaderclass.h"
#include "themeutility.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <map>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// Checks theme overrides by registering fake host classes, installing category rows over them and
// sending the overridden selectors as messages. A test writes a theme, sends, then reads the
// outcome from the returned object, from a layer or from g_host, which the fake methods fill.
// Colours are compared by key name: a theme key gets its own RGB, while the fake getters return
// kHost, which matches none of them and so reads as "host". Classes are registered once per
// process; g_host, g_strip and the theme are renewed before each test, because the fake methods
// are free functions and share that state.
const Color kHost = Color::srgb(0.1, 0.2, 0.3);

// Holds both directions of traffic with the fake classes: values their getters answer with, and
// calls and arguments that reached their methods. Assigning a fresh FakeHost() clears all of it at
// once, which the tests with case tables use between cases.
struct FakeHost
{
    // The counters rise only when a fake method itself runs, so they tell whether an override
    // called through to the host or took its place.
    int willMove = 0;
    int didMove = 0;
    int hostKnob = 0;
    int hostTexture = 0;
    int updates = 0;
    // What the host's setters finally received, that is, after an override had its chance to swap
    // the argument.
    hk::Obj symbolSet;
    hk::Obj foregroundSet;
    hk::Obj knobContents;
    // Answers for the fake getters. They are read at call time, so a test can change them between
    // two messages to the same object.
    std::int64_t state = 0;
    std::int64_t faderMode = 0;
    bool on = true;
    std::int64_t highlight = 0;
    std::int64_t trackType = 0;
    QString name;
};
FakeHost g_host;

// Serves as the getter for several classes and selectors, so an unthemed colour looks the same
// wherever it comes from.
hk::Obj hostColor(rt::Id, rt::Sel)
{
    return hk::makeColor(kHost);
}
void didMove(rt::Id, rt::Sel)
{
    ++g_host.didMove;
}
void willMove(rt::Id, rt::Sel, rt::Id)
{
    ++g_host.willMove;
}
hk::Obj nodeName(rt::Id, rt::Sel)
{
    return hk::str(g_host.name);
}
std::int64_t nodeState(rt::Id, rt::Sel)
{
    return g_host.state;
}
std::int64_t nodeHighlight(rt::Id, rt::Sel)
{
    return g_host.highlight;
}
bool nodeIsOn(rt::Id, rt::Sel)
{
    return g_host.on;
}
void setSymbol(rt::Id, rt::Sel, rt::Id s)
{
    g_host.symbolSet = hk::Obj(s);
}
void setForeground(rt::Id, rt::Sel, rt::Id c)
{
    g_host.foregroundSet = hk::Obj(c);
}
// A class method, hence the rt::Class receiver. It returns a string instead of an image, so a test
// recognises the host's answer by comparing text.
hk::Obj texture(rt::Class *, rt::Sel, rt::Id, rt::Size, double)
{
    ++g_host.hostTexture;
    return hk::str("host texture");
}
// The fader is its own strip's child: a strip whose data source answers the case's type.
hk::Obj g_strip;
// g_strip lives outside FakeHost, so resetting g_host in the middle of a test leaves the fader's
// parent in place.
hk::Obj faderParent(rt::Id, rt::Sel)
{
    return g_strip;
}
// Lets one strip node act as its own controller, data source and represented object, so a lookup
// through any of these ends at the same object and its typeOfStrip:.
hk::Obj selfObject(rt::Id self, rt::Sel)
{
    return hk::Obj(self);
}
// Ignores which strip is asked about; the case's trackType is the answer for any argument.
std::int64_t stripType(rt::Id, rt::Sel, rt::Id)
{
    return g_host.trackType;
}
hk::Obj emptyArray(rt::Id, rt::Sel)
{
    return hk::array();
}
std::int64_t faderMode(rt::Id, rt::Sel)
{
    return g_host.faderMode;
}
// The fader doubles as its own knob: asking for "fader knob" gives back the receiver, so contents
// set on the knob arrive in setContents below. Any other name finds nothing.
hk::Obj childNodeWithName(rt::Id self, rt::Sel, rt::Id name)
{
    return hk::qstr(name) == QLatin1String("fader knob") ? hk::Obj(self) : hk::Obj();
}
void setContents(rt::Id, rt::Sel, rt::Id contents)
{
    g_host.knobContents = hk::Obj(contents);
}
void updateFaderKnob(rt::Id, rt::Sel)
{
    ++g_host.hostKnob;
}
void hostUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{
    ++g_host.updates;
}
// The host's notes list fills itself grey.
void notesDrawRect(rt::Id, rt::Sel, rt::Rect dirty)
{
    // setFill makes the grey current, and NSRectFill paints with the current colour, so the order
    // of the two calls matters.
    rt::send(hk::makeColor(Color::srgb(0.5, 0.5, 0.5)), "setFill"_sel);
    NSRectFill(dirty);
}

// Builds the fake classes and installs the overrides on them. The static flag turns later calls
// into a plain return, so the classes are not registered again and the rows are not installed
// twice when the next test sets up.
void registerFakeHost()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    hk::ensureRegistered();
    bundle::registerLoaderClass();
    rt::ClassBuilder("MATextField", "NSTextField")
        .method(rt::def<&didMove>("viewDidMoveToWindow"))
        .registerClass();
    // Base classes come first: MANodeView names MAView as its superclass, and
    // CLgRupertContentsView in turn names MANodeView.
    rt::ClassBuilder("MAView", "NSView").registerClass();
    rt::ClassBuilder("MANodeView", "MAView").registerClass();
    rt::ClassBuilder("CLgRupertContentsView", "MANodeView")
        .method(rt::def<&hostColor>("backgroundColor"))
        .method(rt::def<&willMove>("viewWillMoveToWindow:"))
        .registerClass();
    rt::ClassBuilder("MixerLegendView", "MAView")
        .method(rt::def<&hostColor>("backgroundColor"))
        .registerClass();
    rt::ClassBuilder("MASymbolButtonNode", "NSObject")
        .method(rt::def<&nodeName>("name"))
        .method(rt::def<&nodeState>("state"))
        .method(rt::def<&setSymbol>("setSymbol:"))
        .method(rt::def<&setForeground>("setForegroundColor:"))
        .registerClass();
    rt::ClassBuilder("MAGainReductionMeterNode", "NSObject")
        .method(rt::def<&nodeIsOn>("isOn"))
        .method(rt::def<&nodeHighlight>("highlightState"))
        .method(rt::def<&hostColor>("backgroundFillColor"))
        .method(rt::def<&hostColor>("fillColor"))
        .registerClass();
    rt::ClassBuilder("MALevelNodeBackgroundTextureCache", "NSObject")
        .classMethod(rt::def<&texture>("backgroundTextureNamed:withSize:constentScale:"))
        .registerClass();
    rt::ClassBuilder("MAStripNode", "NSObject")
        .method(rt::def<&emptyArray>("childrenArray"))
        .method(rt::def<&selfObject>("controller"))
        .method(rt::def<&selfObject>("dataSource"))
        .method(rt::def<&stripType>("typeOfStrip:"))
        .method(rt::def<&selfObject>("representedObject"))
        .registerClass();
    rt::ClassBuilder("MAFaderNode", "NSObject")
        .method(rt::def<&faderParent>("parent"))
        .method(rt::def<&nodeHighlight>("highlightState"))
        .method(rt::def<&faderMode>("faderMode"))
        .method(rt::def<&childNodeWithName>("childNodeWithName:"))
        .method(rt::def<&setContents>("setContents:"))
        .method(rt::def<&updateFaderKnob>("updateFaderKnob"))
        .method(rt::def<&hostUpdate>("updatePresentationObject:view:"))
        .registerClass();
    rt::ClassBuilder("NotePadBackgroundView", "NSView")
        .method(rt::def<&hostColor>("backgroundColor"))
        .registerClass();
    rt::ClassBuilder("CLgDocwNotesListView", "NSView")
        .method(rt::def<&notesDrawRect>("drawRect:"))
        .registerClass();
    rt::ClassBuilder("NotePadDecorationView", "NSView").registerClass();

    bundle::registerRows(bundle::categoryTable());
    // Runs after the fake classes exist. Only rows whose category class is in the list below are
    // installed here. The list holds category classes, not every class under test:
    // NotePadBackgroundView, for one, is tested but not named. A test that relies on another
    // category class needs that name added.
    for (const bundle::CategoryRow &row : bundle::categoryTable()) {
        const QLatin1String name(row.categoryClass);
        for (const char *mine :
             {"MATextField", "MANodeView", "MASymbolButtonNode", "MAGainReductionMeterNode",
              "MALevelNodeBackgroundTextureCache", "MixerLegendView", "NSView", "MAFaderNode"})
            if (name == QLatin1String(mine))
                bundle::installRow(row, {});
    }
}

// Gives the theme key at this index its colour; index 3, for example, is red 13, green 200, blue
// 40. It must agree with the text that setTheme writes, or keyOf would no longer recognise the
// key.
Color keyColor(int index)
{
    return Color::srgb((10 + index) / 255.0, 200 / 255.0, 40 / 255.0);
}

// The tolerance is half an 8-bit step. Keys 0 and 1 differ by 1/255 in red and stay distinct,
// while small rounding from colour conversion still matches. Alpha is not compared.
bool sameRGB(const Color &a, const Color &b)
{
    return std::abs(a.r - b.r) < 0.5 / 255 && std::abs(a.g - b.g) < 0.5 / 255 &&
           std::abs(a.b - b.b) < 0.5 / 255;
}

class MixerLabelsTest : public ::testing::Test
{
protected:
    // Registration has to come first, since MAStripNode is looked up by name right after it. The
    // empty theme at the end keeps the keys of an earlier test from leaking into this one.
    void SetUp() override
    {
        registerFakeHost();
        g_host = FakeHost();
        g_strip = rt::createInstance(rt::lookUpClass("MAStripNode"));
        setTheme({});
    }

    // Replaces the whole theme: the n-th key gets keyColor(n), and settings adds further entries
    // as they are. For {"A", "B"}, A is written as sRGBColor:{10, 200, 40, 100} and B with red 11.
    void setTheme(const std::vector<const char *> &keys,
                  std::vector<std::pair<QString, hk::Obj>> settings = {})
    {
        // Keys of the previous theme are forgotten, so a colour left over from it reads as "host"
        // and fails a check that expects a key.
        m_keys.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            m_keys[QLatin1String(keys[i])] = keyColor(int(i));
            settings.emplace_back(QLatin1String(keys[i]),
                                  hk::str(QStringLiteral("sRGBColor:{%1, 200, 40, 100}").arg(10 + int(i))));
        }
        // The settings are written before the reload is requested, so the next theme lookup finds
        // the new values.
        writePluginHelper(settings);
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // Turns a colour into a name that can be compared: "nil" for no object, the key whose RGB
    // matches, otherwise "host". The last covers any unmatched colour, not just kHost.
    QString keyOf(rt::Id c) const
    {
        if (!c)
            return QStringLiteral("nil");
        for (const auto &[key, value] : m_keys)
            if (sameRGB(hk::srgbOf(c), value))
                return key;
        return QStringLiteral("host");
    }
    // Layers hold a CGColor, which is wrapped in an NSColor so that keyOf can read it. Null is
    // answered first, so a layer without a background gives "nil".
    QString keyOfCG(rt::Id cg) const
    {
        return cg ? keyOf(rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCGColor:"_sel, cg))
                  : QStringLiteral("nil");
    }

    static hk::Obj makeView(const char *cls, const rt::Rect &frame)
    {
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(cls), "alloc"_sel), "initWithFrame:"_sel,
                                 frame);
    }

    // With a null colour the text carries no NSColor attribute at all, which is different from
    // carrying a default colour; the Glyph::None cases depend on this.
    static hk::Obj attributed(const QString &text, const hk::Obj &c)
    {
        std::vector<std::pair<hk::Obj, hk::Obj>> attributes;
        if (c)
            attributes.push_back({hk::str("NSColor"), c});
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                 "initWithString:attributes:"_sel, hk::str(text), hk::dictionary(attributes));
    }
    // The index must lie inside the text, as AppKit raises an exception beyond its end. The null
    // last argument says that the attribute's range is not wanted.
    static hk::Obj colourAt(rt::Id text, std::int64_t index)
    {
        return rt::send<hk::Obj>(text, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"), index,
                                 rt::Value());
    }

    // The current theme's keys and their colours, filled by setTheme and searched by keyOf.
    std::map<QString, Color> m_keys;
};

} // namespace

TEST_F(MixerLabelsTest, legendFields_volumeItemsGetBackgroundAndLabelColourOthersTheLabelOnly)
{
    setTheme({"componentsLabelColor", "componentsLabelBackgroundColor"});
    struct Case
    {
        const char *identifier;
        bool background;
        bool label;
    };
    // The trailing 3 shows that a volume item is recognised without its identifier having to equal
    // one fixed string; the loose field further down has no digit.
    const Case cases[] = {
        {"MAMixerLegendVolumeLabelItem3", true, true},
        {"MAMixerLegendInsertItem", false, true},
        {"SomeOtherField", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        g_host = FakeHost();
        const hk::Obj container = makeView("NSView", {{0, 0}, {100, 20}});
        // The legend background is read from the superview's layer, so the container needs one
        // before the field is told that it moved.
        rt::send(container, "setWantsLayer:"_sel, true);
        const hk::Obj field = makeView("MATextField", {{0, 0}, {100, 20}});
        rt::send(field, "setIdentifier:"_sel, hk::str(c.identifier));
        rt::send(field, "setAttributedStringValue:"_sel,
                 attributed(QStringLiteral("Sends"), hk::makeColor(kHost)));
        // The field must have its superview before viewDidMoveToWindow is sent. Neither view is in
        // a window, so the explicit send is the one call that didMove counts.
        rt::send(container, "addSubview:"_sel, field);
        rt::send(field, "viewDidMoveToWindow"_sel);
        EXPECT_EQ(g_host.didMove, 1);
        const hk::Obj layerBackground =
            rt::send<hk::Obj>(rt::send<hk::Obj>(container, "layer"_sel), "backgroundColor"_sel);
        EXPECT_EQ(keyOfCG(layerBackground), c.background ? "componentsLabelBackgroundColor" : "nil");
        const hk::Obj value = rt::send<hk::Obj>(field, "attributedStringValue"_sel);
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(value, "string"_sel)), QStringLiteral("Sends"));
        // Index 4 is the last letter of "Sends", so the label colour has to reach the end of the
        // text.
        EXPECT_EQ(keyOf(colourAt(value, 4)), c.label ? "componentsLabelColor" : "host");
    }
    // A volume item without a superview keeps going; an empty legend text is left alone.
    const hk::Obj loose = makeView("MATextField", {{0, 0}, {100, 20}});
    rt::send(loose, "setIdentifier:"_sel, hk::str("MAMixerLegendVolumeLabelItem"));
    rt::send(loose, "viewDidMoveToWindow"_sel);
    EXPECT_EQ(
        hk::qstr(rt::send<hk::Obj>(rt::send<hk::Obj>(loose, "attributedStringValue"_sel), "string"_sel)),
        QString());
}

TEST_F(MixerLabelsTest, legendAndContentsBackgrounds)
{
    const hk::Obj legend = makeView("MixerLegendView", {{0, 0}, {10, 10}});
    const hk::Obj contents = makeView("CLgRupertContentsView", {{0, 0}, {10, 10}});
    // Without a layer there would be nothing to carry the background that viewWillMoveToWindow: is
    // checked for.
    rt::send(contents, "setWantsLayer:"_sel, true);
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(legend, "backgroundColor"_sel)), "host");
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(contents, "backgroundColor"_sel)), "host");
    rt::send(contents, "viewWillMoveToWindow:"_sel, rt::Value());
    EXPECT_EQ(g_host.willMove, 1);
    // With no theme key the layer is left without a background; the host's own colour is not
    // copied into it.
    EXPECT_FALSE(rt::send<hk::Obj>(rt::send<hk::Obj>(contents, "layer"_sel), "backgroundColor"_sel));
    setTheme({"componentsLabelBackgroundColor", "mixerBackgroundColor"});
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(legend, "backgroundColor"_sel)), "componentsLabelBackgroundColor");
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(contents, "backgroundColor"_sel)), "mixerBackgroundColor");
    rt::send(contents, "viewWillMoveToWindow:"_sel, rt::Value());
    // The count rises with and without a theme, so the override adds to the host's method and does
    // not replace it.
    EXPECT_EQ(g_host.willMove, 2);
    EXPECT_EQ(keyOfCG(rt::send<hk::Obj>(rt::send<hk::Obj>(contents, "layer"_sel), "backgroundColor"_sel)),
              "mixerBackgroundColor");
}

TEST_F(MixerLabelsTest, glyphs_byNameStateAndGrey)
{
    const std::vector<const char *> keys{"GlyphSymbolsColor",
                                         "MuteBlinkOnGlyphSymbolColor",
                                         "MuteBlinkOffGlyphSymbolColor",
                                         "SoloBlinkOnGlyphSymbolColor",
                                         "SoloBlinkOffGlyphSymbolColor",
                                         "InputMonitorBlinkOnGlyphSymbolColor",
                                         "InputMonitorBlinkOffGlyphSymbolColor",
                                         "RecordBlinkOnGlyphSymbolColor",
                                         "RecordBlinkOffGlyphSymbolColor"};
    setTheme(keys);
    // Made from white and alpha because the cases turn on the number of components. An sRGB colour
    // with equal red, green and blue would look grey but have more than two.
    const hk::Obj greyColour =
        rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.6, 1.0);
    // The glyph's own foreground colour: a grey (two components), a colour of more components, or
    // none at all (no components, which is not grey either).
    enum class Glyph { Grey, Coloured, None };
    struct Case
    {
        const char *name;
        std::int64_t state;
        Glyph glyph;
        const char *key;
    };
    // In the named cases, state 1 picks a blink key whatever the glyph's colour: Off for mute,
    // solo and monitoring, but On for record. In another state a grey glyph takes
    // GlyphSymbolsColor, while a coloured or colourless one takes the opposite blink key. So
    // record at 0 with a coloured glyph gives RecordBlinkOff, and with a grey one
    // GlyphSymbolsColor. A name outside the four, such as bounce, gets the plain key even at state
    // 1.
    const Case cases[] = {
        {"mute", 1, Glyph::Grey, "MuteBlinkOffGlyphSymbolColor"},
        {"mute", 0, Glyph::Coloured, "MuteBlinkOnGlyphSymbolColor"},
        {"mute", 0, Glyph::Grey, "GlyphSymbolsColor"},
        {"mute", 0, Glyph::None, "MuteBlinkOnGlyphSymbolColor"},
        {"solo", 1, Glyph::Coloured, "SoloBlinkOffGlyphSymbolColor"},
        {"solo", 2, Glyph::Coloured, "SoloBlinkOnGlyphSymbolColor"},
        {"monitoring", 1, Glyph::Grey, "InputMonitorBlinkOffGlyphSymbolColor"},
        {"monitoring", 0, Glyph::Coloured, "InputMonitorBlinkOnGlyphSymbolColor"},
        {"record", 1, Glyph::Grey, "RecordBlinkOnGlyphSymbolColor"},
        {"record", 0, Glyph::Coloured, "RecordBlinkOffGlyphSymbolColor"},
        {"record", 0, Glyph::Grey, "GlyphSymbolsColor"},
        {"record", 0, Glyph::None, "RecordBlinkOffGlyphSymbolColor"},
        {"bounce", 1, Glyph::Coloured, "GlyphSymbolsColor"},
    };
    // One button serves all cases, since its name and state come from g_host at the time of the
    // call.
    const hk::Obj button = rt::createInstance(rt::lookUpClass("MASymbolButtonNode"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 state %2 glyph %3")
                         .arg(QLatin1String(c.name))
                         .arg(c.state)
                         .arg(int(c.glyph))
                         .toStdString());
        g_host.name = QLatin1String(c.name);
        g_host.state = c.state;
        const hk::Obj glyph = c.glyph == Glyph::Grey       ? greyColour
                              : c.glyph == Glyph::Coloured ? hk::makeColor(kHost)
                                                           : hk::Obj();
        rt::send(button, "setSymbol:"_sel, attributed(QStringLiteral("MS"), glyph));
        EXPECT_EQ(keyOf(colourAt(g_host.symbolSet, 1)), QLatin1String(c.key));
    }
    // A state key the theme lacks gives no colour: the plain glyph key does not stand in.
    setTheme({"GlyphSymbolsColor"});
    g_host.name = QStringLiteral("mute");
    g_host.state = 1;
    const hk::Obj symbol = attributed(QStringLiteral("M"), hk::makeColor(kHost));
    rt::send(button, "setSymbol:"_sel, symbol);
    // Pointers are compared, not text: the host must receive the very object that was passed in,
    // not a recoloured copy.
    EXPECT_EQ(g_host.symbolSet.get(), symbol.get());
    // Plain and empty symbols pass unchanged; the foreground is the glyph colour.
    const hk::Obj plain = hk::str("M");
    rt::send(button, "setSymbol:"_sel, plain);
    EXPECT_EQ(g_host.symbolSet.get(), plain.get());
    const hk::Obj empty = attributed(QString(), hk::makeColor(kHost));
    rt::send(button, "setSymbol:"_sel, empty);
    EXPECT_EQ(g_host.symbolSet.get(), empty.get());
    // The name is still mute and the state still 1, yet the plain glyph key is expected: the
    // foreground colour does not follow the blink state.
    rt::send(button, "setForegroundColor:"_sel, hk::makeColor(kHost));
    EXPECT_EQ(keyOf(g_host.foregroundSet), "GlyphSymbolsColor");
    setTheme({});
    rt::send(button, "setForegroundColor:"_sel, hk::makeColor(kHost));
    EXPECT_EQ(keyOf(g_host.foregroundSet), "host");
}

TEST_F(MixerLabelsTest, gainReduction_byOnAndHighlight)
{
    const hk::Obj meter = rt::createInstance(rt::lookUpClass("MAGainReductionMeterNode"));
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(meter, "backgroundFillColor"_sel)), "host");
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(meter, "fillColor"_sel)), "host");
    setTheme({"GainReductionBackgroundColor", "GainReductionEmptyBackgroundColor",
              "SelectedGainReductionFillColor", "UnselectedGainReductionFillColor"});
    for (const bool on : {true, false}) {
        // 3 stands for any highlight other than 0, so an override that compared with 1 would fail
        // here.
        for (const std::int64_t highlight : {0, 3}) {
            // Labels the four combinations 10, 13, 0 and 3: the tens digit is on, the units digit
            // is the highlight.
            SCOPED_TRACE(on * 10 + highlight);
            g_host.on = on;
            g_host.highlight = highlight;
            EXPECT_EQ(keyOf(rt::send<hk::Obj>(meter, "backgroundFillColor"_sel)),
                      on ? "GainReductionBackgroundColor" : "GainReductionEmptyBackgroundColor");
            EXPECT_EQ(keyOf(rt::send<hk::Obj>(meter, "fillColor"_sel)),
                      highlight ? "SelectedGainReductionFillColor" : "UnselectedGainReductionFillColor");
        }
    }
}

// The size is given in points and multiplied by the scale, so 10 x 100 at 2 becomes 20 x 200
// pixels. Without the theme key, or with an empty size, the host's texture is returned.
TEST_F(MixerLabelsTest, levelTexture_10x100AtScale2Is20x200RoundedAndMadeEachTime)
{
    rt::Class *cache = rt::lookUpClass("MALevelNodeBackgroundTextureCache");
    const auto texture = [&](rt::Size size, double scale) {
        return rt::send<hk::Obj>(cache, "backgroundTextureNamed:withSize:constentScale:"_sel, hk::str("VU"),
                                 size, scale);
    };
    EXPECT_EQ(hk::qstr(texture({10, 100}, 2)), QStringLiteral("host texture"));
    setTheme({"VUMeterBackground"});
    const hk::Obj first = texture({10, 100}, 2);
    const QImage image = hk::imageOf(first).convertToFormat(QImage::Format_ARGB32);
    // An assertion that stops the test, because the pixel reads below rely on these dimensions.
    ASSERT_EQ(image.size(), QSize(20, 200));
    const QColor want(10, 200, 40);
    EXPECT_EQ(image.pixelColor(10, 100).rgb(), want.rgb());
    EXPECT_EQ(image.pixelColor(0, 100).rgb(), want.rgb()) << "the edges are covered";
    EXPECT_EQ(image.pixelColor(10, 0).rgb(), want.rgb());
    // The corner pixel's centre, (0.5, 0.5), is about 3.5 pixels from the arc's centre at (3, 3),
    // hence outside the radius and less than half covered. Pixel (10, 0) on the same edge lies
    // past the curve and is solid.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 128) << "a rounded corner of radius 3 pixels";
    EXPECT_NE(texture({10, 100}, 2).get(), first.get()) << "nothing is cached";
    EXPECT_EQ(hk::qstr(texture({0, 100}, 2)), QStringLiteral("host texture")) << "no bitmap of no pixels";
    // One call came before the theme was set and one had zero width; the themed calls never
    // reached the host.
    EXPECT_EQ(g_host.hostTexture, 2);
}

TEST_F(MixerLabelsTest, faderKnob_typeImageOrTheHostsKnob)
{
    // The bundle is made before the images, since QImage::save does not create missing folders.
    makeDefaultsBundle({});
    const QString resources =
        QDir::homePath() + QStringLiteral("/DefaultsBundle/TintoraHelper.bundle/Contents/Resources/");
    // There is deliberately no bus image, so that the type 3 case can show the fallback for a
    // known type without a file.
    for (const char *name :
         {"mixer_fader_audio", "mixer_fader_audio_sel", "mixer_fader_master", "mixer_fader_folder"}) {
        QImage image(8, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(resources + QLatin1String(name) + QStringLiteral(".png"));
    }
    struct Case
    {
        const char *name;
        std::int64_t mode;
        std::int64_t type;
        std::int64_t highlight;
        bool shared;
        bool image;
    };
    // Types 0, 8 and 100 find the audio, master and folder images, and modes 0 and 2 allow them.
    // Mode 1, type 5, a shared audio fader or an absent file each leave the knob to the host. The
    // shared case differs from the first one only in its setting.
    const Case cases[] = {
        {"audio, mode 0", 0, 0, 0, false, true}, {"audio selected, mode 2", 2, 0, 1, false, true},
        {"master", 0, 8, 0, false, true},        {"folder", 0, 100, 0, false, true},
        {"mode 1", 1, 0, 0, false, false},       {"type 5", 0, 5, 0, false, false},
        {"shared audio", 0, 0, 0, true, false},  {"image missing (bus)", 0, 3, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTheme({}, {{QStringLiteral("useSharedFader?audio"), hk::number(c.shared)}});
        // Clears the counters and knobContents, so the checks below see this case alone.
        g_host = FakeHost();
        g_host.faderMode = c.mode;
        g_host.trackType = c.type;
        g_host.highlight = c.highlight;
        const hk::Obj fader = rt::createInstance(rt::lookUpClass("MAFaderNode"));
        rt::send(fader, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
        EXPECT_EQ(g_host.updates, 1);
        // The two outcomes exclude each other: either an image is set as the knob's contents or
        // the host's updateFaderKnob runs once. The host's update method runs in both.
        EXPECT_EQ(g_host.hostKnob, c.image ? 0 : 1);
        EXPECT_EQ(bool(g_host.knobContents), c.image);
        if (c.image) {
            EXPECT_EQ(rt::send<rt::Size>(g_host.knobContents, "size"_sel).height, 16) << "not resized";
        }
    }
}

TEST_F(MixerLabelsTest, notePadBackground_setsTheLayerWhenWanted)
{
    const hk::Obj pad = makeView("NotePadBackgroundView", {{0, 0}, {10, 10}});
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(pad, "backgroundColor"_sel)), "host");
    setTheme({"ListArea_NotePad_BG"});
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(pad, "backgroundColor"_sel)), "ListArea_NotePad_BG");
    EXPECT_FALSE(rt::send<hk::Obj>(pad, "layer"_sel)) << "a view without a layer gets none";
    rt::send(pad, "setWantsLayer:"_sel, true);
    // Called for its side effect only: reading the colour also writes it to the layer, which now
    // exists.
    rt::send<hk::Obj>(pad, "backgroundColor"_sel);
    EXPECT_EQ(keyOfCG(rt::send<hk::Obj>(rt::send<hk::Obj>(pad, "layer"_sel), "backgroundColor"_sel)),
              "ListArea_NotePad_BG");
}

TEST_F(MixerLabelsTest, notesList_fillsTheDecorationViewOnlyWhenThereIsOne)
{
    // Draws a view off screen into a bitmap, so drawRect: runs without a window and the result can
    // be compared pixel by pixel.
    const auto render = [](rt::Id view) {
        const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
        const hk::Obj bitmap = rt::send<hk::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
        rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap);
        return hk::imageOf(rt::send<hk::Obj>(bitmap, "CGImage"_sel)).convertToFormat(QImage::Format_ARGB32);
    };
    const hk::Obj bare = makeView("CLgDocwNotesListView", {{0, 0}, {40, 40}});
    // Taken while the theme is still empty, as the reference for the later pictures.
    const QImage hostDrawing = render(bare);
    setTheme({"ListAreabuttonMatrixBackgroundColor"});
    EXPECT_EQ(render(bare), hostDrawing) << "no decoration view: as the host draws";
    const hk::Obj list = makeView("CLgDocwNotesListView", {{0, 0}, {40, 40}});
    // A plain subview at y 0..10, which is rows 30 to 39 of the picture. Row 35 below shows that
    // an ordinary subview's area is not filled.
    rt::send(list, "addSubview:"_sel, makeView("NSView", {{0, 0}, {40, 10}}));
    rt::send(list, "addSubview:"_sel, makeView("NotePadDecorationView", {{0, 30}, {40, 10}}));
    const QImage themed = render(list);
    // y runs down in the picture: the decoration view at y 30..40 is the top 10 rows.
    EXPECT_EQ(themed.pixelColor(20, 5), QColor(10, 200, 40));
    // Row 20 lies under neither subview, so the rest of the list must keep the host's grey.
    EXPECT_EQ(themed.pixelColor(20, 20), hostDrawing.pixelColor(20, 20));
    EXPECT_EQ(themed.pixelColor(20, 35), hostDrawing.pixelColor(20, 35));
}
