// The oldest build's differences from the base build in the mixer and arrange classes, on small
// host classes of the test's own: the darker normal peak colour, filled ring sectors, the slider
// knob, the scale's one tick list, the track headers' drawing taken at setWantsLayer:, and the
// mixer contents view swapped once at its first creation.

#include "buildtables.h"
#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "mixercolouring.h"
#include "olderbuilds.h"
#include "olderhostviews.h"
#include "themeutility.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <utility>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace olderbuildstest;

// Association keys, told apart by their addresses. They all hold 0, which does not matter, but
// each property needs a variable of its own or two properties would share one slot.
const char kNameKey = 0;
const char kTextColourKey = 0;
const char kTickColourKey = 0;
QStringList g_knobNamesAsked;
// Counts for the whole process and is not reset in TearDown, so a test must compare it with a
// value taken just before its own call.
int g_hostHeaderDraws = 0;

rt::Id nodeName(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kNameKey);
}
rt::Id noObject(rt::Id, rt::Sel)
{
    // One null answer shared by several getters, among them parent, assetSetPath and the node
    // view's backgroundColor.
    return nullptr;
}
std::int64_t zero(rt::Id, rt::Sel)
{
    return 0;
}
void setTextColour(rt::Id self, rt::Sel, rt::Id c)
{
    // Stores whatever arrives, so reading textColor back shows the colour the bundle passed on to
    // the host rather than the one the test sent.
    rt::setAssociatedObject(self, &kTextColourKey, c, rt::AssociationPolicy::Retain);
}
rt::Id textColour(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTextColourKey);
}
// The host draws a ring as a full square in black.
void hostRing(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    // Opaque black over the whole square: if this drawing reached the test's bitmap, the gap and
    // the corners would no longer have alpha 0.
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextFillRect(context, r);
}
rt::Id childNamed(rt::Id, rt::Sel, rt::Id name)
{
    // Records the name and finds nothing, so the test sees which child was asked for without
    // needing a knob node.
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
    // With type 1, this position makes the tick the one the test expects to be taken for the 0 dB
    // mark.
    return 101.0;
}
void setTickColour(rt::Id self, rt::Sel, rt::Id c)
{
    // Serves both setColor: and setHighlightedColor:, so the later of the two calls decides what
    // the test reads. It shows that a colour was set, not by which setter.
    rt::setAssociatedObject(self, &kTickColourKey, c, rt::AssociationPolicy::Retain);
}
void hostHeaderDraw(rt::Id, rt::Sel, rt::Rect)
{
    ++g_hostHeaderDraws;
}
hk::Obj g_tick;
rt::Ref<rt::Object> scaleTicks(rt::Id, rt::Sel)
{
    // The list is built at each call from g_tick, so the test must create the tick before it sets
    // up the scale.
    return hk::array({g_tick});
}
void noWindowMove(rt::Id, rt::Sel, rt::Id)
{}
const char kHighlightedKey = 0;
bool dividerHighlighted(rt::Id self, rt::Sel)
{
    // The presence of an object counts, not its value: even hk::number(false) under this key would
    // mean highlighted.
    return rt::associatedObject(self, &kHighlightedKey) != nullptr;
}
// The host's divider colours: one grey for every getter.
hk::Obj hostDividerColour(rt::Id, rt::Sel)
{
    return colour(QColor(77, 77, 77));
}

// The track header's surroundings for its column reading: every header element shown, and a
// control surface adapter that says which initialiser made it.
struct HeaderHost
{
    // Names of the initialisers in call order, so that a comparison with a one-entry list also
    // rules out a second adapter.
    QStringList adapterInitialisers;
    // Not retained and used for identity alone; the song it points to is a static of headerSong
    // and outlives the tests.
    rt::Id adapterSong = nullptr;
    int contentsDraws = 0;
    bool colourBarsShown = true;
};
HeaderHost g_header;
hk::Obj selfObject(rt::Id self, rt::Sel)
{
    // The header plays its own parent view, window object, document manager and document. A chain
    // of those getters therefore ends at the header again, which also answers song and songID.
    return hk::Obj(self);
}
hk::Obj headerSong(rt::Id, rt::Sel)
{
    // One object for the process, so the test can compare pointers to show that the adapter was
    // given this song.
    static const hk::Obj song = hk::str("the header's song");
    return song;
}
std::int64_t headerSongID(rt::Id, rt::Sel)
{
    return 7;
}
hk::Obj headerConfig(rt::Class *, rt::Sel, rt::Id)
{
    // All sixteen elements are shown except that entry 12 follows colourBarsShown. With the flag
    // false the array holds fifteen true values and one false, at index 12.
    std::vector<hk::Obj> shown(16, hk::number(true));
    shown[12] = hk::number(g_header.colourBarsShown);
    return hk::dictionary(
        {{hk::str("trackelemShow"), hk::array(shown)}, {hk::str("isshowtrnums"), hk::number(false)}});
}
rt::Value adapterInitWithSong(rt::Id self, rt::Sel, rt::Id song)
{
    g_header.adapterInitialisers << QStringLiteral("initWithSong:");
    g_header.adapterSong = song;
    return rt::Value(hk::Obj(self));
}
rt::Value adapterInitWithSongID(rt::Id self, rt::Sel, std::int64_t)
{
    // Works like the other initialiser apart from keeping no song, so taking it would not fail
    // here; the recorded name is what gives it away.
    g_header.adapterInitialisers << QStringLiteral("initWithSongID:");
    return rt::Value(hk::Obj(self));
}
std::int64_t adapterBars(rt::Id, rt::Sel)
{
    // At 5 points a bar these two account for 10 of the 11 points that the column test expects as
    // its offset.
    return 2;
}
// The host's arrange contents draw nothing: what is painted behind them is the bundle's.
void contentsDraw(rt::Id, rt::Sel, rt::Rect)
{
    ++g_header.contentsDraws;
}

// Caps: the host fills the whole square in black.
const char kParentKey = 0;
rt::Id nodeParent(rt::Id self, rt::Sel)
{
    // Unlike the nodes that answer null for parent, a cap needs a real one, because the name of
    // the parent is part of what the cap test varies.
    return rt::associatedObject(self, &kParentKey);
}
void hostCap(rt::Id, rt::Sel, rt::Rect r, rt::Id context, bool)
{
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextFillRect(context, r);
}

// Buttons: the host's image, titles and presentation update, and what the bundle asked of it.
struct ButtonHost
{
    int pathAsked = 0;
    // Raised by invalidateCache and by setNeedsUpdateContents: alike, so 0 means that neither way
    // of refreshing was used.
    int cacheInvalidated = 0;
    int presentationUpdates = 0;
    // Stays null until imageWithColor: is called, which is how a test tells that no tint was asked
    // for.
    hk::Obj tintedWith;
    hk::Obj title;
};
ButtonHost g_button;
const char kPathKey = 0;
const char kPlugInKey = 0;
rt::Id buttonPath(rt::Id self, rt::Sel)
{
    // Every read through the getter counts, whoever makes it. The fixture's button() writes the
    // association directly and so leaves the count alone.
    ++g_button.pathAsked;
    return rt::associatedObject(self, &kPathKey);
}
void buttonSetPath(rt::Id self, rt::Sel, rt::Id path)
{
    rt::setAssociatedObject(self, &kPathKey, path, rt::AssociationPolicy::Retain);
}
rt::Id buttonPlugIn(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kPlugInKey);
}
void buttonSetPlugIn(rt::Id self, rt::Sel, rt::Id plugIn)
{
    rt::setAssociatedObject(self, &kPlugInKey, plugIn, rt::AssociationPolicy::Retain);
}
std::int64_t one(rt::Id, rt::Sel)
{
    return 1;
}
void buttonSetForeground(rt::Id, rt::Sel, rt::Id)
{}
hk::Obj hostButtonImage()
{
    // A single image for the process, made at the first call. NSImage must be registered by then,
    // which useHostClasses sees to before a button can exist.
    static const hk::Obj image = rt::createInstance(rt::lookUpClass("NSImage"));
    return image;
}
hk::Obj buttonImage(rt::Id, rt::Sel, std::int64_t)
{
    return hostButtonImage();
}
hk::Obj buttonTitle(rt::Id, rt::Sel, std::int64_t)
{
    return g_button.title;
}
void buttonUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{
    ++g_button.presentationUpdates;
}
void buttonInvalidate(rt::Id, rt::Sel)
{
    ++g_button.cacheInvalidated;
}
void buttonSetNeedsUpdate(rt::Id, rt::Sel, bool)
{
    ++g_button.cacheInvalidated;
}
hk::Obj imageWithColor(rt::Id self, rt::Sel, rt::Id c)
{
    // Returns the same image after noting the colour. A tinted result is thus the same pointer as
    // the plain one, and only tintedWith tells the two apart.
    g_button.tintedWith = hk::Obj(c);
    return hk::Obj(self);
}
// A plug-in whose codes are 7, 8 and 0xABCDEF01.
std::int64_t plugInType(rt::Id, rt::Sel)
{
    return 7;
}
std::int64_t plugInSubType(rt::Id, rt::Sel)
{
    return 8;
}
std::int64_t plugInManufacturer(rt::Id, rt::Sel)
{
    // 0xABCDEF01 is 2882400001, above the largest signed 32-bit value. The 64-bit return type
    // keeps it positive, and it must equal the code that writeTheme puts into the plug-in's ID.
    return 0xABCDEF01;
}

// Registers the named host classes at their first use and installs the oldest build's row of each.
void useHostClasses()
{
    // SetUp calls this before each test, but classes and installed rows last for the process, so
    // the body must run once. A change to a class here therefore holds for all tests of the
    // binary.
    static rt::OnceToken token;
    rt::once(token, [] {
        // Comes first, because the classes below name NSObject and NSView as superclasses and the
        // category further down extends NSImage.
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
        // Registered before the header and contents section views, which name it as their
        // superclass. Since MAView is among the rows installed below, those two views inherit what
        // its row puts there.
        rt::ClassBuilder("MAView", "NSView").registerClass();
        static const rt::MethodDefinition header[] = {rt::def<&hostHeaderDraw>("drawRect:")};
        // The header has a drawRect: of its own, so a swap on this class is logged under its own
        // name and not under that of MAView.
        rt::ClassBuilder("ArrangeTrackHeaderSectionView", "MAView")
            .methods(header)
            .method(rt::def<&selfObject>("parentView"))
            .method(rt::def<&selfObject>("fenster"))
            .method(rt::def<&selfObject>("docManager"))
            .method(rt::def<&selfObject>("songDocument"))
            .method(rt::def<&headerSongID>("songID"))
            .method(rt::def<&headerSong>("song"))
            .registerClass();
        rt::ClassBuilder("ArrangeContentsSectionView", "MAView")
            .method(rt::def<&contentsDraw>("drawRect:"))
            .registerClass();
        // A class method, since the configuration is asked of the class itself and no controller
        // instance is made.
        rt::ClassBuilder("TrackHeaderConfigController", "NSObject")
            .classMethod(rt::def<&headerConfig>("createSaveConfigDict:"))
            .registerClass();
        // The later hosts' adapter initialiser is there too: the oldest build must not take it.
        rt::ClassBuilder("MAMixerModelAdapter", "NSObject")
            .method(rt::def<&adapterInitWithSong>("initWithSong:"))
            .method(rt::def<&adapterInitWithSongID>("initWithSongID:"))
            .method(rt::def<&adapterBars>("numberOfControlSurfaceBars"))
            .registerClass();
        // Both cap classes get the same host methods and differ in name alone, so any difference
        // in their insets comes from the class or the parent's name and not from the host's
        // drawing.
        for (const char *cap : {"_MACapNode", "_MAStereoPannerCapNode"})
            rt::ClassBuilder(cap, "NSObject")
                .method(rt::def<&nodeName>("name"))
                .method(rt::def<&nodeParent>("parent"))
                .method(rt::def<&zero>("highlightState"))
                .method(rt::def<&hostCap>("drawCapInRect:inContext:flipped:"))
                .registerClass();
        rt::ClassBuilder("OldestMixerNode", "NSObject").method(rt::def<&nodeName>("name")).registerClass();
        rt::ClassBuilder("MAButtonNode", "NSObject")
            .method(rt::def<&nodeName>("name"))
            .method(rt::def<&noObject>("parent"))
            .method(rt::def<&zero>("highlightState"))
            .method(rt::def<&buttonPath>("assetSetPath"))
            .method(rt::def<&buttonSetPath>("setAssetSetPath:"))
            .method(rt::def<&buttonPlugIn>("representedObject"))
            .method(rt::def<&buttonSetPlugIn>("setRepresentedObject:"))
            .method(rt::def<&one>("state"))
            .method(rt::def<&noObject>("foregroundColor"))
            .method(rt::def<&buttonSetForeground>("setForegroundColor:"))
            .method(rt::def<&one>("numberOfSegments"))
            .method(rt::def<&buttonImage>("imageForState:"))
            .method(rt::def<&buttonTitle>("attributedTitleForState:"))
            .method(rt::def<&buttonUpdate>("updatePresentationObject:view:"))
            .method(rt::def<&buttonInvalidate>("invalidateCache"))
            .method(rt::def<&buttonSetNeedsUpdate>("setNeedsUpdateContents:"))
            .registerClass();
        rt::ClassBuilder("OldestPlugIn", "NSObject")
            .method(rt::def<&plugInType>("type"))
            .method(rt::def<&plugInSubType>("subType"))
            .method(rt::def<&plugInManufacturer>("manufacturer"))
            .registerClass();
        // NSImage already exists in the host kit, so the host's tinting method is added to it as a
        // category instead of through a class builder.
        static const rt::MethodDefinition imageMethods[] = {rt::def<&imageWithColor>("imageWithColor:")};
        rt::addCategory({"NSImage", "OldestHostAdditions", imageMethods});
        // Superclass of the mixer contents view, so it has to be registered before it. The
        // contents view has no row in the list below and is reached through this class.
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
        // Three getters on purpose: the divider utility test checks that a getter the host does
        // not have, such as backgroundMouseoverColor, is not added.
        static const rt::MethodDefinition utility[] = {rt::def<&hostDividerColour>("basicBackgroundColor"),
                                                       rt::def<&hostDividerColour>("glyphColor"),
                                                       rt::def<&hostDividerColour>("borderColor")};
        rt::ClassBuilder("LiveLoopsDividerColorUtility", "NSObject").classMethods(utility).registerClass();
        // Runs last, when every class made above can be found. Rows of other classes in the table
        // are skipped because this host does not have their classes or the tests do not use them.
        // A test for a further class needs the class above and its name in this condition.
        for (const bundle::CategoryRow &row : helperbuilds::oldestTable()) {
            const std::string_view name(row.categoryClass);
            if (name == "MADisplayNode" || name == "MAKnobNode" || name == "MASliderNode" ||
                name == "MAScaleNode" || name == "MAView" || name == "MANodeView" ||
                name == "MALiveLoopsDividerNode" || name == "NSObject" || name == "_MACapNode" ||
                name == "_MAStereoPannerCapNode" || name == "MAButtonNode")
                bundle::installRow(row, {});
        }
    });
}

// The theme's colours share green 200 and blue 40 and count up in red from 11 to 21. An exact
// comparison therefore tells which theme key supplied a colour, even between neighbours such as 11
// for the normal peak and 12 for the warning peak.
const QColor kThemeNormalPeak(11, 200, 40);
const QColor kThemeWarningPeak(12, 200, 40);
const QColor kThemeRing(13, 200, 40);
const QColor kThemeZeroDB(14, 200, 40);
const QColor kThemeRTGlyph(15, 200, 40);
const QColor kThemeRTGlyphHighlight(16, 200, 40);
const QColor kThemeHnFBackground(17, 200, 40);
// Must stay equal to the grey that hostDividerColour returns, as the divider tests take it as the
// sign of an untouched getter.
const QColor kHostDivider(77, 77, 77);
const QColor kThemeWorkspace(18, 200, 40);
const QColor kThemePannerCap(19, 200, 40);
const QColor kThemeSendCap(20, 200, 40);
const QColor kThemeInputTitle(21, 200, 40);

class OldestDifferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The build is registered and the theme is on disk before useHostClasses installs the
        // rows, so nothing the rows run can meet an unset build or an old theme.
        helperbuilds::registerOldestBuild(helperbuilds::oldestTable());
        writeSelectedTheme(QStringLiteral("Midnight"));
        writeTheme();
        ThemeUtility::reloadOnNextUseForTesting();
        useHostClasses();
    }
    // The tests' theme, with the options given.
    static void writeTheme(std::vector<std::pair<QString, hk::Obj>> options = {})
    {
        std::vector<std::pair<QString, hk::Obj>> entries = {
            {QStringLiteral("normalPeakLevelTitleColor"), hk::str(colourText(kThemeNormalPeak))},
            {QStringLiteral("warningPeakLevelTitleColor"), hk::str(colourText(kThemeWarningPeak))},
            {QStringLiteral("sendKnobMeterBackgroundColor"), hk::str(colourText(kThemeRing))},
            {QStringLiteral("scale0DBTickMarkColor"), hk::str(colourText(kThemeZeroDB))},
            {QStringLiteral("LiveLoopsRTGlyphColor"), hk::str(colourText(kThemeRTGlyph))},
            {QStringLiteral("LiveLoopsRTGlyphHighlightColor"), hk::str(colourText(kThemeRTGlyphHighlight))},
            {QStringLiteral("LiveLoopsDividerHnFBGColor"), hk::str(colourText(kThemeHnFBackground))},
            {QStringLiteral("ArrangeWorkspaceColor"), hk::str(colourText(kThemeWorkspace))},
            {QStringLiteral("pannerKnobBackgroundColor"), hk::str(colourText(kThemePannerCap))},
            {QStringLiteral("sendKnobBackgroundColor"), hk::str(colourText(kThemeSendCap))},
            {QStringLiteral("inputButtonTitleColor"), hk::str(colourText(kThemeInputTitle))},
            // Plug-in 7's group has its own image set and icon colours.
            {QStringLiteral("PluginGroupMapV2"),
             hk::dictionary(
                 {{hk::str(bundle::makePluginID(7, 8, 0xABCDEF01)),
                   hk::dictionary({{hk::str("image"), hk::str("AudioPlugIn_Reverb")},
                                   {hk::str("onIconColor"), hk::str("sRGBColor:{1, 2, 3, 100}")},
                                   {hk::str("offIconColor"), hk::str("sRGBColor:{4, 5, 6, 100}")}})}})},
        };
        // Options follow the fixed entries. They are meant for keys that are not in the list
        // above, such as a switch that a single test needs.
        entries.insert(entries.end(), options.begin(), options.end());
        writePluginHelper(entries);
        // Lets a test write a second theme halfway through and have the next lookup read it, as
        // the track header column test does after SetUp has already written one.
        ThemeUtility::reloadOnNextUseForTesting();
    }

    void TearDown() override
    {
        // Puts the shared host state back to its defaults, so colourBarsShown is true again and
        // the counters are 0, and lets go of the objects held. The knob names and the header draw
        // count are left as they are; their tests deal with that themselves.
        g_tick = hk::Obj();
        g_header = HeaderHost();
        g_button = ButtonHost();
    }

    // A track header of that height. Only one test sends setWantsLayer:, since the first one of
    // the process gives the class the bundle's drawing.
    static hk::Obj header(double height)
    {
        const hk::Obj view = rt::createInstance(rt::lookUpClass("ArrangeTrackHeaderSectionView"));
        // The frame is set by message after creation, so a class that already has the bundle's
        // drawing gets its usual frame change. The bounds become 200 points wide and as high as
        // asked.
        rt::send(view, "setFrame:"_sel, rt::Rect{{0, 0}, {200, height}});
        return view;
    }
    static qint64 bitmapHeight(rt::Id view)
    {
        const hk::Obj bitmap = rt::send<hk::Obj>(view, "backupImageRep"_sel);
        // -1 stands for no bitmap, which keeps that case apart from any real height.
        return bitmap ? rt::send<qint64>(bitmap, "pixelsHigh"_sel) : -1;
    }
    static QImage render(rt::Id view)
    {
        const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
        // The bitmap is made for the same bounds that are then drawn into it. Pixels that nothing
        // paints keep alpha 0, and the contents test depends on that. The conversion to ARGB32
        // gives every caller the same pixel format.
        const hk::Obj bitmap = rt::send<hk::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
        rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap);
        return hk::imageOf(rt::send<hk::Obj>(bitmap, "CGImage"_sel)).convertToFormat(QImage::Format_ARGB32);
    }
    static hk::Obj button(const char *name, const char *path)
    {
        const hk::Obj b = node("MAButtonNode", name);
        // Set through the association and not through setAssetSetPath:, so neither the host's
        // setter nor a replacement of it runs while the button is being prepared.
        rt::setAssociatedObject(b.get(), &kPathKey, hk::str(path).get(), rt::AssociationPolicy::Retain);
        return b;
    }

    static hk::Obj node(const char *className, const char *name)
    {
        const hk::Obj n = rt::createInstance(rt::lookUpClass(className));
        // The host classes have no name setter; their name getter reads this key. Retained, since
        // the string is a temporary.
        rt::setAssociatedObject(n.get(), &kNameKey, hk::str(name).get(), rt::AssociationPolicy::Retain);
        return n;
    }
};

} // namespace

TEST_F(OldestDifferencesTest, peakText_normalPeakRecognisedByTheOldestTriple)
{
    // Each case sends one colour and reads what the host was given. (90, 229, 113) is swapped for
    // the theme's normal peak and (255, 214, 51) for its warning peak, while (102, 255, 127) must
    // arrive unchanged.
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
        // Components are given as 255ths, so 90 becomes about 0.353. The replacement has to
        // recognise the triple from these fractions, as it would from the host's own colours.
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
    // The colour expected in this test is the theme's sendKnobMeterBackgroundColor, which goes
    // with the name "send".
    const hk::Obj knob = node("MAKnobNode", "send");
    const hk::Obj context = CGBitmapContextCreate(40, 40);
    rt::send(knob, "drawRect:inContext:"_sel, rt::Rect{{0, 0}, {40, 40}}, context.get());
    const QImage drawn =
        hk::imageOf(CGBitmapContextCreateImage(context)).convertToFormat(QImage::Format_ARGB32);
    // The sector covers the inside as well as the rim, left and top; the 50 degree gap is at the
    // bottom; the corners stay outside the circle inset by 1.
    auto near = [](QColor a, QColor b) {
        // Two steps of difference per channel allow for rounding in drawing and conversion. Alpha
        // must be exactly 255, so a pixel that is only partly covered fails.
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2 && a.alpha() == 255;
    };
    // The centre is (20, 20) and the radius 19 after the inset. The first two points lie 6 from
    // the centre, where a thin ring would leave nothing, and the third lies 17 away, close to the
    // rim.
    for (const QPoint p : {QPoint(20, 14), QPoint(14, 20), QPoint(20, 3)})
        EXPECT_TRUE(near(drawn.pixelColor(p), kThemeRing)) << p.x() << ", " << p.y();
    // This point is 14 below the centre, well within the radius, so the gap alone can leave it
    // empty. The corner in the next check is about 28 away, outside the circle.
    EXPECT_EQ(drawn.pixelColor(20, 34).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
}

TEST_F(OldestDifferencesTest, sliderKnob_lookedUpByItsOwnName)
{
    // Emptied here because TearDown does not do it and a repeated run would otherwise add to the
    // old list.
    g_knobNamesAsked.clear();
    const hk::Obj slider = rt::createInstance(rt::lookUpClass("MASliderNode"));
    rt::send(slider, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
    // Comparing the whole list shows that the knob was asked for once and under no other name as
    // well.
    EXPECT_EQ(g_knobNamesAsked, QStringList{QStringLiteral("slider knob")});
}

TEST_F(OldestDifferencesTest, faderScale_zeroDBTickFoundInTheTickList)
{
    g_tick = rt::createInstance(rt::lookUpClass("OldestScaleTick"));
    const hk::Obj scale = rt::createInstance(rt::lookUpClass("MAScaleNode"));
    rt::send(scale, "setUpFaderScale:"_sel, std::int64_t(0));
    // The tick has no colour getter, so the stored object is read from its key. It is null if
    // neither setter was called, which means that the 0 dB tick was not found.
    const rt::Id set = rt::associatedObject(g_tick.get(), &kTickColourKey);
    ASSERT_TRUE(set);
    EXPECT_EQ(rgbOf(hk::Obj(set)), kThemeZeroDB);
}

TEST_F(OldestDifferencesTest, trackHeaders_drawnByTheHostAloneUntilSetWantsLayer)
{
    // This local hides the fixture's header(), which is why the call further down is written with
    // the class name.
    const hk::Obj header = rt::createInstance(rt::lookUpClass("ArrangeTrackHeaderSectionView"));
    // Counts in the log of swaps, which must show one entry however many header views exist. The
    // prefix names class and selector, so other swaps do not count.
    auto headerSwaps = [] {
        int count = 0;
        for (const QString &line : swaps())
            if (line.startsWith(QLatin1String("exchange -[ArrangeTrackHeaderSectionView drawRect:]")))
                ++count;
        return count;
    };
    // The swap lasts for the process: only its first run meets the class unswapped.
    static bool firstRun = true;
    // True once per process: a run with --gtest_repeat meets the class already swapped and skips
    // the check for 0, while the later check for 1 holds in every run.
    if (std::exchange(firstRun, false)) {
        EXPECT_EQ(headerSwaps(), 0);
    }
    rt::send(header, "setWantsLayer:"_sel, true);
    // The setter still does its ordinary work: the view reports the layer it was asked for.
    EXPECT_TRUE(rt::send<bool>(header, "wantsLayer"_sel));
    EXPECT_EQ(headerSwaps(), 1);
    // A second view, or a second call, swaps nothing again.
    const hk::Obj other = rt::createInstance(rt::lookUpClass("ArrangeTrackHeaderSectionView"));
    rt::send(other, "setWantsLayer:"_sel, true);
    // Sending false neither takes the swap back nor makes another one.
    rt::send(header, "setWantsLayer:"_sel, false);
    EXPECT_EQ(headerSwaps(), 1);

    // From then on the view's backup bitmap follows its frame, and drawing leaves it alone.
    const hk::Obj view = OldestDifferencesTest::header(40);
    rt::send(view, "setWantsLayer:"_sel, true);
    EXPECT_EQ(bitmapHeight(view), 40) << "setWantsLayer: makes the bitmap";
    // The frame changes while notifications are still posted, so the bitmap is remade at the new
    // height, 60 in place of 40.
    rt::send(view, "setFrame:"_sel, rt::Rect{{0, 0}, {200, 60}});
    EXPECT_EQ(bitmapHeight(view), 60) << "a frame change renews it";
    // With notifications off the next frame change goes unseen: the frame is 90 high and the
    // bitmap still 60. Only with such a mismatch can the last check show that drawing does not
    // renew the bitmap.
    rt::send(view, "setPostsFrameChangedNotifications:"_sel, false);
    rt::send(view, "setFrame:"_sel, rt::Rect{{0, 0}, {200, 90}});
    const int hostDraws = g_hostHeaderDraws;
    // Runs the swapped drawing, which must pass on to the host's exactly once.
    rt::send(view, "drawRect:"_sel, rt::Rect{{0, 0}, {200, 90}});
    EXPECT_EQ(g_hostHeaderDraws, hostDraws + 1);
    EXPECT_EQ(bitmapHeight(view), 60) << "drawing leaves the bitmap as it was";
}

TEST_F(OldestDifferencesTest, mixerContents_secondViewSwapsNothing)
{
    // The prefix stops before the selector, so swaps of any method of the class count. The host
    // class has two methods of its own.
    auto contentsSwaps = [] {
        int count = 0;
        for (const QString &line : swaps())
            if (line.startsWith(QLatin1String("exchange -[CLgRupertContentsView")))
                ++count;
        return count;
    };
    rt::Class *cls = rt::lookUpClass("CLgRupertContentsView");
    // Made by alloc and initWithFrame: messages and not by rt::createInstance, so that creation
    // takes the path a host takes and the swap at the first creation can happen on it.
    const hk::Obj first = rt::send<hk::Obj>(rt::send<hk::Obj>(cls, "alloc"_sel), "initWithFrame:"_sel,
                                            rt::Rect{{0, 0}, {10, 10}});
    ASSERT_TRUE(first);
    EXPECT_EQ(contentsSwaps(), 2);
    const hk::Obj second = rt::send<hk::Obj>(rt::send<hk::Obj>(cls, "alloc"_sel), "initWithFrame:"_sel,
                                             rt::Rect{{0, 0}, {10, 10}});
    ASSERT_TRUE(second);
    // Still 2: a second pass over the same pairs would exchange them back to the host's methods,
    // and the log would show 4.
    EXPECT_EQ(contentsSwaps(), 2);
}

TEST_F(OldestDifferencesTest, dividerNode_keyChosenByHighlight_hostColourWithoutKey)
{
    // A fresh node has nothing under kHighlightedKey and so is not highlighted.
    const hk::Obj divider = rt::createInstance(rt::lookUpClass("MALiveLoopsDividerNode"));
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeGlyphColor"_sel)), kThemeRTGlyph);
    // No background key in the theme: the host's colour.
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeBackgroundColor"_sel)), kHostDivider);
    // The same node is used again, which shows that the state is looked at in each call and the
    // first colour is not kept.
    rt::setAssociatedObject(divider.get(), &kHighlightedKey, hk::number(true).get(),
                            rt::AssociationPolicy::Retain);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(divider, "dividerNodeGlyphColor"_sel)), kThemeRTGlyphHighlight);
}

TEST_F(OldestDifferencesTest, dividerColorUtility_classGettersThemed_othersUntouched)
{
    rt::Class *utility = rt::lookUpClass("LiveLoopsDividerColorUtility");
    // Sent to the class itself, since these getters are class methods. The theme supplies
    // LiveLoopsDividerHnFBGColor for this one.
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(utility, "basicBackgroundColor"_sel)), kThemeHnFBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(utility, "glyphColor"_sel)), kHostDivider);
    // The host lacks the other two getters: nothing was added for them, and no other class
    // answers the replacing getters.
    EXPECT_FALSE(rt::respondsToSelector(utility, "backgroundMouseoverColor"_sel));
    // MAKnobNode derives directly from NSObject, so it would inherit a replacing getter that had
    // been put on NSObject instead of on the utility class.
    EXPECT_FALSE(rt::respondsToSelector(rt::lookUpClass("MAKnobNode"), "customBasicBackgroundColor"_sel));
}

TEST_F(OldestDifferencesTest, trackHeaderColumn_adapterMadeFromTheSongAlone)
{
    // Writes the theme again with the one switch added; all the fixed colours stay.
    writeTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    const hk::Obj view = header(40);
    g_header.colourBarsShown = true;
    bool barsShown = false;
    // Two control surface bars of 5 points come before the colour bar.
    EXPECT_EQ(rt::send<qint64>(view, "getXOffsetinTrack:"_sel, &barsShown), 11);
    // Started as false, so true can only have been written by the call through the pointer.
    EXPECT_TRUE(barsShown);
    // The host offers both initialisers. One entry with this name shows that a single adapter was
    // made, and not through the song ID that the header would also have given.
    EXPECT_EQ(g_header.adapterInitialisers, QStringList{QStringLiteral("initWithSong:")});
    // Called as a plain function with empty arguments, which headerSong ignores; it gives the same
    // static object as the message does.
    EXPECT_EQ(g_header.adapterSong, headerSong({}, {}).get());
}

TEST_F(OldestDifferencesTest, trackHeaderStrips_flippedContextLogsNothing)
{
    // With the colour bars hidden the strips are read without drawing the header.
    const hk::Obj view = header(40);
    g_header.colourBarsShown = false;
    QStringList lines;
    // The sink holds lines by reference, so it has to be removed before the list goes out of
    // scope; the empty sink set further down does this.
    hk::testing::setLogSink([&lines](const QString &line) { lines << line; });
    const hk::Obj context = CGBitmapContextCreate(200, 40);
    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    const hk::Obj previous = rt::send<hk::Obj>(gc, "currentContext"_sel);
    // The second argument makes the context a flipped one, the condition this test is about.
    // Without a current context, the strips would have nothing to be read against.
    rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context.get(), true));
    rt::send<hk::Obj>(view, "verifyColor:"_sel, rt::Rect{{0, 0}, {200, 40}});
    // Put back before the local context is released, so that no later test draws into it.
    rt::send(gc, "setCurrentContext:"_sel, previous);
    hk::testing::setLogSink({});
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("flipped"), Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(OldestDifferencesTest, arrangeContents_keepTheHostsWorkspace)
{
    // The standard defaults are shared by the whole process. The mode is set before drawing and
    // removed straight after it, ahead of the checks, so other tests do not see it.
    const hk::Obj defaults = rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
    rt::send(defaults, "setObject:forKey:"_sel, hk::number(qint64(0)), hk::str("TracksBackgroundMode"));
    const hk::Obj contents = rt::createInstance(rt::lookUpClass("ArrangeContentsSectionView"));
    rt::send(contents, "setFrame:"_sel, rt::Rect{{0, 0}, {60, 40}});
    const QImage image = render(contents);
    rt::send(defaults, "removeObjectForKey:"_sel, hk::str("TracksBackgroundMode"));
    // An exact count works here because TearDown gives the header state a fresh start for each
    // test. It also proves that the empty pixel below comes from a view that was really drawn.
    EXPECT_EQ(g_header.contentsDraws, 1) << "the host's drawing ran";
    // The theme has a workspace colour for this mode, yet nothing is painted behind the host's.
    EXPECT_EQ(image.pixelColor(30, 20).alpha(), 0);
}

TEST_F(OldestDifferencesTest, caps_insetByOneAndAHalfUnderPannersAndOneOtherwise)
{
    // A cap of 20 points: a disc inset by 1 covers the whole of column 1 in the middle rows; one
    // inset by 1.5 only about half of it, and all of column 2. Column 0 stays empty either way.
    // The insets are the same whatever version the host reports.
    const struct
    {
        const char *version;
        const char *cls;
        const char *parentName;
        double inset;
        QColor fill;
    } cases[] = {
        {"10.6.3", "_MACapNode", "pan", 1.5, kThemePannerCap},
        {"10.6.3", "_MACapNode", "sendKnob", 1.0, kThemeSendCap},
        {"10.6.3", "_MAStereoPannerCapNode", "anything", 1.5, kThemePannerCap},
        {"11.0.1", "_MACapNode", "pan", 1.5, kThemePannerCap},
        {"11.0.1", "_MACapNode", "sendKnob", 1.0, kThemeSendCap},
        {"11.0.1", "_MAStereoPannerCapNode", "anything", 1.5, kThemePannerCap},
    };
    // The main bundle path belongs to the process; it is kept here and put back after the last
    // case.
    const QString previousMainBundle = hk::mainBundlePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.cls + " under " + c.parentName);
        const QString host = QDir::homePath() + QStringLiteral("/Host%1.app").arg(QLatin1String(c.version));
        QDir().mkpath(host + QStringLiteral("/Contents"));
        // The property list is written before the path is switched, so that a version read from
        // the new main bundle finds it. Each version has a folder of its own, such as
        // Host10.6.3.app, which its three cases share.
        rt::send(hk::dictionary({{hk::str("CFBundleIdentifier"), hk::str("com.example.host")},
                                 {hk::str("CFBundleShortVersionString"), hk::str(c.version)}}),
                 "writeToFile:atomically:"_sel, hk::str(host + QStringLiteral("/Contents/Info.plist")), true);
        hk::setMainBundlePath(host);
        // For _MACapNode the name decides: "pan" gives an inset of 1.5 and "sendKnob" one of 1.
        // Under _MAStereoPannerCapNode the name "anything" still gives 1.5, so there the class
        // decides.
        const hk::Obj parent = node("OldestMixerNode", c.parentName);
        const hk::Obj cap = node(c.cls, "cap");
        rt::setAssociatedObject(cap.get(), &kParentKey, parent.get(), rt::AssociationPolicy::Retain);
        // A new bitmap for each case: on a shared one the half-covered column would grow darker
        // with every cap and leave its range.
        const hk::Obj context = CGBitmapContextCreate(20, 20);
        rt::send(cap, "drawCapInRect:inContext:flipped:"_sel, rt::Rect{{0, 0}, {20, 20}}, context.get(),
                 false);
        const QImage drawn =
            hk::imageOf(CGBitmapContextCreateImage(context)).convertToFormat(QImage::Format_ARGB32);
        const QColor centre = drawn.pixelColor(10, 10);
        // Rebuilt from its three channels, because comparing QColor values takes alpha into
        // account and this check is about the fill alone.
        EXPECT_EQ(QColor(centre.red(), centre.green(), centre.blue()), c.fill);
        EXPECT_EQ(drawn.pixelColor(0, 10).alpha(), 0);
        EXPECT_GE(drawn.pixelColor(2, 10).alpha(), 250);
        // The disc's centre is at 10. An inset of 1 puts its left edge at x = 1, so column 1 is
        // nearly full. An inset of 1.5 puts it at 1.5, so about half is covered and alpha is near
        // 128, within 60 to 200. The exact comparison is fine, as the value is copied from the
        // table.
        if (c.inset == 1.0)
            EXPECT_GE(drawn.pixelColor(1, 10).alpha(), 240);
        else
            EXPECT_TRUE(drawn.pixelColor(1, 10).alpha() > 60 && drawn.pixelColor(1, 10).alpha() < 200)
                << drawn.pixelColor(1, 10).alpha();
    }
    hk::setMainBundlePath(previousMainBundle);
}

TEST_F(OldestDifferencesTest, buttons_noPresentationRefreshNoIconTint)
{
    const hk::Obj midi = button("insert", "Buttons.MIDIPlugIn");
    rt::send(midi, "updatePresentationObject:view:"_sel, rt::Value(), rt::Value());
    // Exactly one, so the host's own update still runs and is not run twice.
    EXPECT_EQ(g_button.presentationUpdates, 1);
    EXPECT_EQ(g_button.cacheInvalidated, 0) << "a MIDI plug-in button is not refreshed";

    // A grouped plug-in's slot in its image state, on and off: the host's image, untinted.
    const hk::Obj slot = button("insert", "Buttons.AudioPlugIn_Reverb");
    // The association is written directly, so setRepresentedObject: does not run. It also keeps
    // the plug-in alive, which is a temporary here. Its codes match the group in the theme, so
    // icon colours for a tint do exist.
    rt::setAssociatedObject(slot.get(), &kPlugInKey,
                            rt::createInstance(rt::lookUpClass("OldestPlugIn")).get(),
                            rt::AssociationPolicy::Retain);
    for (const std::int64_t state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(rt::send<hk::Obj>(slot, "imageForState:"_sel, state).get(), hostButtonImage().get());
    }
    // The pointer checks above cannot reveal a tint, since imageWithColor: returns the image it
    // was sent to; this one can.
    EXPECT_FALSE(g_button.tintedWith);
}

TEST_F(OldestDifferencesTest, buttonTitles_emptyAnsweredBeforeThePathIsRead)
{
    auto attributed = [](const char *text) {
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                 "initWithString:"_sel, hk::str(text));
    };
    const hk::Obj input = button("input", "Buttons.InputSegment");
    g_button.title = attributed("");
    // Set to 0 right before the send, so the count covers that call alone.
    g_button.pathAsked = 0;
    // The same object must come back, not an empty copy with a colour added.
    EXPECT_EQ(rt::send<hk::Obj>(input, "attributedTitleForState:"_sel, std::int64_t(0)).get(),
              g_button.title.get());
    EXPECT_EQ(g_button.pathAsked, 0);

    // A title with text still takes its colour by the path.
    g_button.title = attributed("In");
    const hk::Obj coloured = rt::send<hk::Obj>(input, "attributedTitleForState:"_sel, std::int64_t(0));
    // Shows that the count in the first half was 0 because of the empty title and not because the
    // path is never read.
    EXPECT_GT(g_button.pathAsked, 0);
    // Index 1 is the last character of "In", so the colour reaches beyond the first letter. On the
    // empty title there would be no valid index to ask for.
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(coloured, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"),
                                      std::int64_t(1), rt::Value())),
              kThemeInputTitle);
}
