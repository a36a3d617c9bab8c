// The mixer strips' colouring on small host classes of the test's own: labels, strip backgrounds
// by type, track colour and opacity, the fader scale's ticks, empty slot frames and their title
// images, and the buttons' image sets, titles and images with and without plug-in groups.

#include "bundlefixture.h"
#include "categorytable.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "mixercolouring.h"
#include "themeutility.h"

#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// State of the test's host nodes.
struct FakeNode
{
    QString name;
    // A raw pointer, while children below are hk::Obj handles; makeNode fills in both directions
    // together.
    rt::Object *parent = nullptr;
    std::vector<hk::Obj> children;
    std::int64_t highlight = 0;
    hk::Obj view;
    hk::Obj controller;
    hk::Obj represented;
    // Counts setNeedsDisplay: calls whatever their argument, so a case can tell one redisplay from
    // two.
    int needsDisplay = 0;
    // Text nodes and buttons
    hk::Obj foreground;
    // Like foreground, this is both what the host getter answers and, for the background, what the
    // host setter stores.
    hk::Obj background;
    hk::Obj assetSetPath;
    std::int64_t state = 0;
    // What reached the host's setForegroundColor:. It is apart from foreground, so a case can tell
    // the colour the host was given from the colour its getter answers.
    hk::Obj setForeground;
    // Scale nodes
    std::vector<hk::Obj> ticks;
};

struct FakeTick
{
    std::int64_t type = 0;
    hk::Obj color;
    hk::Obj highlighted;
    double y = 0;
};

// What the test's host answers; each case sets it.
struct FakeHost
{
    // When false, createSaveConfigDict: answers an empty object in place of a dictionary.
    bool configAvailable = true;
    // Becomes element 44 of the "isMixThing" array.
    bool trackColourShown = true;
    // Tested before configAvailable, so a raise wins when both are set.
    bool raiseInConfig = false;
    // Goes up with each colorOfStrip:highlighted: message; trackColourDetection uses it to prove
    // that the data source was or was not consulted.
    int colorOfStripAsked = 0;
    int hostSlotFrames = 0;
    int hostKnobFrames = 0;
    int hostTitleImages = 0;
    std::vector<std::int64_t> setUpArguments;
};
// Shared by the host functions, which are plain functions without a fixture. SetUp replaces it
// with a fresh value, and table cases that count calls do so again per row.
FakeHost g_host;

// The host's colours have to stay clear of keyColor's range (green 200/255, blue 40/255).
// Otherwise keyOf would report a theme key for a colour that the theme never supplied.
const Color kHostStrip = Color::srgb(0.2, 0.2, 0.2);
const Color kHostStripHighlighted = Color::srgb(0.3, 0.3, 0.35);
const Color kHostBorder = Color::srgb(0.1, 0.1, 0.1);
const Color kHostText = Color::srgb(0.8, 0.8, 0.8);
// The alpha of 0.5 matters: the strip background case expects 0.4 or 1 in its place, which shows
// that the opacity setting decides the final alpha.
const Color kTrackColour = Color::srgb(0.9, 0.3, 0.1, 0.5);
const Color kHostTick = Color::srgb(0.5, 0.5, 0.5);
const Color kHostZeroTick = Color::srgb(1, 1, 0);

// Returns a reference into the object's own storage, so it may be used just as long as the object
// lives. The object must be an MANode or a subclass of it, because the ivar is looked up on
// MANode.
FakeNode &node(rt::Id self)
{
    // Looked up once, on the first call. MANode must be registered by then, which is why SetUp
    // runs registerFakeHost before it makes a node.
    static const rt::Ivar *ivar = rt::lookUpClass("MANode")->ivar("_fake");
    return *ivar->pointer<FakeNode>(self);
}

FakeTick &tick(rt::Id self)
{
    static const rt::Ivar *ivar = rt::lookUpClass("MAScaleTick")->ivar("_fake");
    return *ivar->pointer<FakeTick>(self);
}

hk::Obj nsColor(const Color &c)
{
    return hk::makeColor(c);
}

// Makes a colour from a white level rather than from red, green and blue. The tables depend on
// this difference: kHostText has three equal components of 0.8, yet the cases that use it expect
// the keys for a colour that is not grey. Replacing this with Color::srgb(w, w, w) would change
// which keys are expected.
hk::Obj grey(double white, double alpha = 1.0)
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, white, alpha);
}

// MANode
hk::Obj nodeName(rt::Id self, rt::Sel)
{
    return hk::str(node(self).name);
}
hk::Obj nodeParent(rt::Id self, rt::Sel)
{
    return hk::Obj(node(self).parent);
}
hk::Obj nodeChildren(rt::Id self, rt::Sel)
{
    return hk::array(node(self).children);
}
std::int64_t nodeHighlight(rt::Id self, rt::Sel)
{
    return node(self).highlight;
}
hk::Obj nodeView(rt::Id self, rt::Sel)
{
    return node(self).view;
}
// Answers the node's own controller, or else asks the parent by message, and so climbs the tree. A
// strip made by makeStrip has none, so the question passes to the mixer node, which holds
// m_dataSource. A root without a controller answers an empty object.
hk::Obj nodeController(rt::Id self, rt::Sel)
{
    if (node(self).controller || !node(self).parent)
        return node(self).controller;
    return rt::send<hk::Obj>(node(self).parent, "controller"_sel);
}
hk::Obj nodeRepresented(rt::Id self, rt::Sel)
{
    return node(self).represented;
}
void nodeSetRepresented(rt::Id self, rt::Sel, rt::Id object)
{
    node(self).represented = hk::Obj(object);
}
void nodeSetNeedsDisplay(rt::Id self, rt::Sel, bool)
{
    ++node(self).needsDisplay;
}

// MATextNode
hk::Obj textForeground(rt::Id self, rt::Sel)
{
    return node(self).foreground;
}
hk::Obj textBackground(rt::Id self, rt::Sel)
{
    return node(self).background;
}
void textSetBackground(rt::Id self, rt::Sel, rt::Id c)
{
    node(self).background = hk::Obj(c);
}

// MAStripNode
hk::Obj stripBackground(rt::Id, rt::Sel)
{
    return nsColor(kHostStrip);
}
hk::Obj stripHighlighted(rt::Id, rt::Sel)
{
    return nsColor(kHostStripHighlighted);
}
hk::Obj stripBorder(rt::Id, rt::Sel)
{
    return nsColor(kHostBorder);
}
// Does nothing, so whatever g_mixerBackground holds after this message was put there by the code
// under test.
void stripWillUpdate(rt::Id, rt::Sel)
{}
// Draws nothing and counts the call. A filled pixel in drawFrame's image therefore cannot come
// from the host.
void stripSlotFrame(rt::Id, rt::Sel, rt::Rect, rt::Id)
{
    ++g_host.hostSlotFrames;
}
void stripKnobFrame(rt::Id, rt::Sel, rt::Rect, rt::Id)
{
    ++g_host.hostKnobFrames;
}
// Answers a string in place of an image. Cases recognise the host's answer by its text, while a
// drawn title answers to CGImageGetWidth.
hk::Obj stripTitleImage(rt::Id, rt::Sel, rt::Id, rt::Size, double)
{
    ++g_host.hostTitleImages;
    return hk::str("host title image");
}

// MAScaleNode and MAScaleTick
hk::Obj scaleLabel(rt::Id, rt::Sel)
{
    return hk::makeCGColor(kHostText);
}
hk::Obj scaleTicks(rt::Id self, rt::Sel)
{
    return hk::array(node(self).ticks);
}
// The host's ticks: (type, position) pairs the cases care about.
void scaleSetUp(rt::Id self, rt::Sel, std::int64_t argument)
{
    // Kept so that the zero tick case can check that the argument, 7 there, arrives here
    // unchanged.
    g_host.setUpArguments.push_back(argument);
    struct Mark
    {
        std::int64_t type;
        double y;
    };
    // The first mark is the one to recolour and the others are near misses: the second differs
    // from it in type alone, the third in position by 0.5, the fourth clearly. Both marks at 101.0
    // start in kHostZeroTick, so the host's colour cannot be what tells them apart.
    static const Mark marks[] = {{1, 101.0}, {0, 101.0}, {1, 100.5}, {1, 84.0}};
    // Starts afresh, so calling this again gives four ticks rather than eight.
    node(self).ticks.clear();
    // The ticks are made by sending the class message, not by calling tickWith directly, so a
    // replacement of that selector takes part here as well.
    for (const Mark &m : marks)
        node(self).ticks.push_back(
            rt::send<hk::Obj>(rt::lookUpClass("MAScaleTick"),
                              "scaleTickWithType:color:highlightedColor:defaultYPosition:label:"_sel, m.type,
                              hk::makeCGColor(m.y == 101.0 ? kHostZeroTick : kHostTick),
                              hk::makeCGColor(kHostTick), m.y, hk::str("0")));
}
// Serves both tick constructors, the ordinary and the infinity one. The label argument is dropped
// because no case reads it back.
hk::Obj tickWith(rt::Class *, rt::Sel, std::int64_t type, rt::Id c, rt::Id highlighted, double y, rt::Id)
{
    const hk::Obj t = rt::createInstance(rt::lookUpClass("MAScaleTick"));
    tick(t) = {type, hk::Obj(c), hk::Obj(highlighted), y};
    return t;
}
std::int64_t tickType(rt::Id self, rt::Sel)
{
    return tick(self).type;
}
double tickY(rt::Id self, rt::Sel)
{
    return tick(self).y;
}
hk::Obj tickColor(rt::Id self, rt::Sel)
{
    return tick(self).color;
}
void tickSetColor(rt::Id self, rt::Sel, rt::Id c)
{
    tick(self).color = hk::Obj(c);
}
hk::Obj tickHighlighted(rt::Id self, rt::Sel)
{
    return tick(self).highlighted;
}
void tickSetHighlighted(rt::Id self, rt::Sel, rt::Id c)
{
    tick(self).highlighted = hk::Obj(c);
}

// MAButtonNode
hk::Obj buttonPath(rt::Id self, rt::Sel)
{
    return node(self).assetSetPath;
}
void buttonSetPath(rt::Id self, rt::Sel, rt::Id path)
{
    node(self).assetSetPath = hk::Obj(path);
}
std::int64_t buttonState(rt::Id self, rt::Sel)
{
    return node(self).state;
}
hk::Obj buttonForeground(rt::Id self, rt::Sel)
{
    return node(self).foreground;
}
void buttonSetForeground(rt::Id self, rt::Sel, rt::Id c)
{
    node(self).setForeground = hk::Obj(c);
}
// The host's answer of 2 is the baseline: where a case expects 3 segments, the number must come
// from the code under test.
std::int64_t buttonSegments(rt::Id, rt::Sel)
{
    return 2;
}
void buttonUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{}
hk::Obj hostImage()
{
    // One image for the whole run. The tint cases compare object pointers to show that the host's
    // image came back untouched, which needs the same object on each call.
    static hk::Obj image;
    if (!image) {
        QImage pixels(4, 4, QImage::Format_ARGB32);
        pixels.fill(QColor(10, 20, 30));
        image = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                  "initWithCGImage:size:"_sel, hk::makeCGImage(pixels), rt::Size{4, 4});
    }
    return image;
}
hk::Obj buttonImage(rt::Id, rt::Sel, std::int64_t)
{
    return hostImage();
}
// The host's own additions to images: records the colour it tinted with.
hk::Obj g_tintedWith;
// Answers a string so that a tinted result cannot be mistaken for hostImage, and leaves the colour
// in g_tintedWith for the case to check.
hk::Obj imageWithColor(rt::Id, rt::Sel, rt::Id c)
{
    g_tintedWith = hk::Obj(c);
    return hk::str("tinted image");
}
// The host's title: the button's host foreground colour over the title "Title".
hk::Obj buttonTitle(rt::Id self, rt::Sel, std::int64_t)
{
    // Reads the foreground from the node's state rather than by sending foregroundColor. With a
    // message, a replaced getter could recolour the title before the title code under test sees
    // it. Without a foreground the attributes stay empty, so the title has no colour attribute.
    std::vector<std::pair<hk::Obj, hk::Obj>> attributes;
    if (node(self).foreground)
        attributes.push_back({hk::str("NSColor"), node(self).foreground});
    return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                             "initWithString:attributes:"_sel, hk::str("Title"), hk::dictionary(attributes));
}

// The mixer around the strips: its view, controller, data source and configuration.
hk::Obj g_mixerBackground;
void viewSetBackground(rt::Id, rt::Sel, rt::Id c)
{
    g_mixerBackground = hk::Obj(c);
}
// Lets one object stand in several places at once: the view is its own delegate, and the data
// source is its own dataSource through the superclass FakeMixerController.
hk::Obj selfObject(rt::Id self, rt::Sel)
{
    return hk::Obj(self);
}
// Answers kTrackColour for any strip, highlighted or not, so the counter is what shows whether the
// colour was asked for here.
hk::Obj dataSourceColour(rt::Id, rt::Sel, rt::Id, bool)
{
    ++g_host.colorOfStripAsked;
    return nsColor(kTrackColour);
}
// A strip represents its type as a number.
std::int64_t dataSourceType(rt::Id, rt::Sel, rt::Id represented)
{
    return rt::send<std::int64_t>(represented, "integerValue"_sel);
}
hk::Obj createSaveConfigDict(rt::Class *, rt::Sel, rt::Id)
{
    if (g_host.raiseInConfig)
        rt::raise("NSRangeException", "no configuration");
    if (!g_host.configAvailable)
        return {};
    // The elements start out true and the next line replaces index 44, so that element alone
    // carries the option. The array has to keep at least 45 elements for that index to exist.
    std::vector<hk::Obj> things(46, hk::number(true));
    things[44] = hk::number(g_host.trackColourShown);
    return hk::dictionary({{hk::str("isMixThing"), hk::array(things)}});
}
// A reference into the FakePlugIn's ivar, which plugIn() writes and the code methods read. Like
// node(), it needs the class to be registered before the first call.
std::int64_t &plugInNumber(rt::Id self)
{
    static const rt::Ivar *ivar = rt::lookUpClass("FakePlugIn")->ivar("_n");
    return *ivar->pointer<std::int64_t>(self);
}
std::int64_t plugInType(rt::Id self, rt::Sel)
{
    return plugInNumber(self);
}
std::int64_t plugInSubType(rt::Id self, rt::Sel)
{
    return plugInNumber(self) + 1;
}
// Larger than a signed 32-bit value can hold, so it must travel as 64 bits. Plug-in 7 thus has the
// identifier 0x00000007:0x00000008:0xABCDEF01, the same one that groupMap uses as a key.
std::int64_t plugInManufacturer(rt::Id, rt::Sel)
{
    return 0xABCDEF01;
}

// Builds the host classes and then puts the category rows on top of them. Classes belong to the
// process, not to one case, hence the guard that makes later calls return at once. The order
// counts: base classes first, a superclass before its subclasses, and the rows last, when the
// methods they work on exist.
void registerFakeHost()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Must come before the first ClassBuilder, since the classes below derive from NSObject.
    hk::ensureRegistered();
    bundle::registerLoaderClass();
    rt::ClassBuilder("MANode", "NSObject")
        .ivar<FakeNode>("_fake")
        .method(rt::def<&nodeName>("name"))
        .method(rt::def<&nodeParent>("parent"))
        .method(rt::def<&nodeChildren>("childrenArray"))
        .method(rt::def<&nodeHighlight>("highlightState"))
        .method(rt::def<&nodeView>("view"))
        .method(rt::def<&nodeController>("controller"))
        .method(rt::def<&nodeRepresented>("representedObject"))
        .method(rt::def<&nodeSetRepresented>("setRepresentedObject:"))
        .method(rt::def<&nodeSetNeedsDisplay>("setNeedsDisplay:"))
        .registerClass();
    rt::ClassBuilder("MATextNode", "MANode")
        .method(rt::def<&textForeground>("foregroundColor"))
        .method(rt::def<&textBackground>("backgroundColor"))
        .method(rt::def<&textSetBackground>("setBackgroundColor:"))
        .registerClass();
    // The background, highlighted and border getters answer three different constants, so a case
    // can tell which of them a result came from.
    rt::ClassBuilder("MAStripNode", "MANode")
        .method(rt::def<&stripWillUpdate>("willUpdatePresentationObject"))
        .method(rt::def<&stripBackground>("backgroundColor"))
        .method(rt::def<&stripHighlighted>("highlightedBackgroundColor"))
        .method(rt::def<&stripBorder>("borderColor"))
        .method(rt::def<&stripTitleImage>("cachedElementTitleImageForLocalizedTitle:imageSize:scale:"))
        .method(rt::def<&stripSlotFrame>("drawSlotFrame:inContext:"))
        .method(rt::def<&stripKnobFrame>("drawKnobFrame:inContext:"))
        .registerClass();
    rt::ClassBuilder("MAScaleNode", "MANode")
        .method(rt::def<&scaleLabel>("labelColor"))
        .method(rt::def<&scaleLabel>("highlightedLabelColor"))
        .method(rt::def<&scaleSetUp>("setUpFaderScale:"))
        .method(rt::def<&scaleTicks>("largeScaleTicks"))
        .registerClass();
    // Both constructors share one function, so any difference between the two in a result is not
    // the host's doing.
    rt::ClassBuilder("MAScaleTick", "NSObject")
        .ivar<FakeTick>("_fake")
        .classMethod(rt::def<&tickWith>("scaleTickWithType:color:highlightedColor:defaultYPosition:label:"))
        .classMethod(
            rt::def<&tickWith>("scaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"))
        .method(rt::def<&tickType>("type"))
        .method(rt::def<&tickY>("defaultYPosition"))
        .method(rt::def<&tickColor>("color"))
        .method(rt::def<&tickSetColor>("setColor:"))
        .method(rt::def<&tickHighlighted>("highlightedColor"))
        .method(rt::def<&tickSetHighlighted>("setHighlightedColor:"))
        .registerClass();
    rt::ClassBuilder("MAButtonNode", "MANode")
        .method(rt::def<&buttonPath>("assetSetPath"))
        .method(rt::def<&buttonSetPath>("setAssetSetPath:"))
        .method(rt::def<&buttonState>("state"))
        .method(rt::def<&buttonForeground>("foregroundColor"))
        .method(rt::def<&buttonSetForeground>("setForegroundColor:"))
        .method(rt::def<&buttonTitle>("attributedTitleForState:"))
        .method(rt::def<&buttonSegments>("numberOfSegments"))
        .method(rt::def<&buttonUpdate>("updatePresentationObject:view:"))
        .method(rt::def<&buttonImage>("imageForState:"))
        .registerClass();
    rt::ClassBuilder("FakeMixerView", "NSObject")
        .method(rt::def<&viewSetBackground>("setBackgroundColor:"))
        .method(rt::def<&selfObject>("delegate"))
        .method(rt::def<&selfObject>("mixerFENSTER"))
        .registerClass();
    rt::ClassBuilder("FakeMixerController", "NSObject")
        .method(rt::def<&selfObject>("dataSource"))
        .registerClass();
    // Inherits dataSource from FakeMixerController, so the instance that SetUp stores as the
    // mixer's controller also supplies the strips' colours and types.
    rt::ClassBuilder("FakeMixerDataSource", "FakeMixerController")
        .method(rt::def<&dataSourceColour>("colorOfStrip:highlighted:"))
        .method(rt::def<&dataSourceType>("typeOfStrip:"))
        .registerClass();
    rt::ClassBuilder("ChannelStripConfigController", "NSObject")
        .classMethod(rt::def<&createSaveConfigDict>("createSaveConfigDict:"))
        .registerClass();
    // A plug-in whose codes are its number, that plus one, and 0xABCDEF01.
    rt::ClassBuilder("FakePlugIn", "NSObject")
        .ivar<std::int64_t>("_n")
        .method(rt::def<&plugInType>("type"))
        .method(rt::def<&plugInSubType>("subType"))
        .method(rt::def<&plugInManufacturer>("manufacturer"))
        .registerClass();
    static const rt::MethodDefinition imageMethods[] = {rt::def<&imageWithColor>("imageWithColor:")};
    // NSImage exists already, so the tinting method is added to it as a category instead of
    // through a ClassBuilder.
    rt::addCategory({"NSImage", "FakeHostAdditions", imageMethods});

    // The whole table is registered, but rows are installed for just the five classes named in the
    // loop. Rows for other classes are passed over, as this test has no use for them.
    bundle::registerRows(bundle::categoryTable());
    for (const bundle::CategoryRow &row : bundle::categoryTable()) {
        const QLatin1String name(row.categoryClass);
        if (name == QLatin1String("MATextNode") || name == QLatin1String("MAScaleNode") ||
            name == QLatin1String("MAStripNode") || name == QLatin1String("MAScaleTick") ||
            name == QLatin1String("MAButtonNode"))
            bundle::installRow(row, {});
    }
}

// Writes a colour in the theme's text form: components from 0 to 255, alpha in percent. For
// example sRGB(10, 200, 40) gives "sRGBColor:{10, 200, 40, 100}".
hk::Obj sRGB(int r, int g, int b, int alphaPercent = 100)
{
    return hk::str(QStringLiteral("sRGBColor:{%1, %2, %3, %4}").arg(r).arg(g).arg(b).arg(alphaPercent));
}

// Each theme key of a case gets its own colour: red carries the key's index among the case's keys.
Color keyColor(int index)
{
    // Index 0 has red 10, index 1 has red 11, and so on. The longest key list here has twelve
    // entries and so ends at red 21; an index above 245 would leave the range of a component.
    return Color::srgb((10 + index) / 255.0, 200 / 255.0, 40 / 255.0);
}

// Allows less than half an 8-bit step per component. That absorbs rounding on the way through the
// settings, yet keeps neighbouring key colours apart, as they differ by a full step in red. Alpha
// is ignored, so a track colour at another opacity still matches.
bool sameRGB(const Color &a, const Color &b)
{
    return std::abs(a.r - b.r) < 0.5 / 255 && std::abs(a.g - b.g) < 0.5 / 255 &&
           std::abs(a.b - b.b) < 0.5 / 255;
}

// Holds a mixer node with its view and data source, and the colours of the current theme. A case
// sets a theme with setTheme, builds nodes, sends them the host's messages and turns the answers
// back into key names with keyOf. The host classes and globals outlive a case, so SetUp resets
// what one case could leave to the next.
class MixerColouringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFakeHost();
        g_host = FakeHost();
        g_mixerBackground = {};
        g_tintedWith = {};
        // The title image cache lasts across cases. Without this, a "Send" image of 40 by 14 from
        // one case could answer the same request in another, under a different theme.
        bundle::clearTitleImageCacheForTesting();
        m_view = rt::createInstance(rt::lookUpClass("FakeMixerView"));
        m_dataSource = rt::createInstance(rt::lookUpClass("FakeMixerDataSource"));
        m_mixer = makeNode("MANode", "mixer");
        node(m_mixer).view = m_view;
        // Strips carry no controller of their own and find this one through nodeController.
        node(m_mixer).controller = m_dataSource;
        // Begins with a theme that has no colours, so a case that sets none sees the host's.
        setTheme({});
    }

    // The theme: these keys, each in its keyColor, plus other settings.
    void setTheme(const std::vector<const char *> &keys,
                  std::vector<std::pair<QString, hk::Obj>> settings = {})
    {
        // Forgets the previous theme's keys, so keyOf cannot name a colour that is no longer set.
        m_keys.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The colour follows from the position in the list, so the same key can have different
            // colours in two themes. Cases therefore compare by name or look the colour up in
            // m_keys.
            const Color c = keyColor(int(i));
            m_keys[QLatin1String(keys[i])] = c;
            settings.emplace_back(
                QLatin1String(keys[i]),
                sRGB(int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))));
        }
        // The settings are written before the reload is requested, so the next use of the theme
        // reads this set. A case may call setTheme several times and go on using nodes it made
        // earlier.
        writePluginHelper(settings);
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // Which of the theme's keys the colour is; "host" when none.
    QString keyOf(rt::Id c) const
    {
        if (!c)
            return QStringLiteral("nil");
        const Color got = hk::srgbOf(c);
        // Key colours differ from one another by more than sameRGB allows, so at most one entry
        // matches and the map's order has no influence.
        for (const auto &[key, value] : m_keys)
            if (sameRGB(got, value))
                return key;
        return QStringLiteral("host");
    }
    // For the ticks and scale labels, which hold CGColors. Null is handled here, before the
    // conversion message, and reported as "nil" just as keyOf does.
    QString keyOfCG(rt::Id cg) const
    {
        return cg ? keyOf(rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCGColor:"_sel, cg))
                  : QStringLiteral("nil");
    }

    // The class must be MANode or derive from it, because node() reads that class's ivar. With a
    // parent, both the upward link and the parent's child list are set, so the tree can be walked
    // either way.
    static hk::Obj makeNode(const char *cls, const char *name, rt::Id parent = nullptr)
    {
        const hk::Obj n = rt::createInstance(rt::lookUpClass(cls));
        node(n).name = QLatin1String(name);
        if (parent) {
            node(n).parent = parent;
            node(parent).children.push_back(n);
        }
        return n;
    }

    // A strip of the type under the mixer, with a name label in the colour given.
    hk::Obj makeStrip(std::int64_t type, bool highlighted = false)
    {
        const hk::Obj strip = makeNode("MAStripNode", "strip", m_mixer);
        // The type is stored as a number object, which the data source's typeOfStrip: reads back
        // with integerValue.
        node(strip).represented = hk::number(qint64(type));
        // The highlight state is given as 1 or 0. Strips from earlier rows of a table stay among
        // the mixer's children, so a case must work with the strip returned here and not look one
        // up by position.
        node(strip).highlight = highlighted ? 1 : 0;
        return strip;
    }

    hk::Obj makeButton(const char *name, const char *path, std::int64_t state, bool highlighted,
                       rt::Id parent = nullptr)
    {
        const hk::Obj button = makeNode("MAButtonNode", name, parent);
        // Written straight into the state, not with setAssetSetPath:, so the button starts with
        // exactly this path. Sent as a message, "Buttons.AudioPlugIn" could be exchanged for a
        // group's set before the case begins.
        node(button).assetSetPath = hk::str(path);
        node(button).state = state;
        node(button).highlight = highlighted ? 1 : 0;
        return button;
    }

    // The number fixes the whole identity: type n, subtype n + 1 and a constant manufacturer. In
    // groupMap, 7 and 9 have entries, while 11 has none.
    static hk::Obj plugIn(std::int64_t n)
    {
        const hk::Obj p = rt::createInstance(rt::lookUpClass("FakePlugIn"));
        plugInNumber(p) = n;
        return p;
    }

    hk::Obj m_view;
    hk::Obj m_dataSource;
    hk::Obj m_mixer;
    // The colours of the latest setTheme call by key name, used by keyOf and by cases that compare
    // pixels.
    std::map<QString, Color> m_keys;
};

} // namespace

TEST_F(MixerColouringTest, labelForeground_byNameAndOwnOrParentHighlight)
{
    setTheme({"typeAndNumberTitleColor", "typeAndNumberTitleHighlightColor", "pannerTitleColor",
              "pannerTitleHighlightColor", "nameAndNumberTitleColor", "nameAndNumberTitleHighlightColor"});
    struct Case
    {
        const char *name;
        bool own;
        bool parent;
        const char *key;
    };
    // Two rules meet here. "label" and "name" take the highlight colour when lit themselves, and a
    // lit parent alone leaves "label" and "number" in the plain colour. The readouts do the
    // reverse and follow the parent: "knob readout" lit by itself stays plain. A name outside
    // these groups keeps the host's colour even with both lit.
    const Case cases[] = {
        {"label", false, false, "typeAndNumberTitleColor"},
        {"label", true, false, "typeAndNumberTitleHighlightColor"},
        {"label", false, true, "typeAndNumberTitleColor"},
        {"knob readout", true, false, "pannerTitleColor"},
        {"knob readout", false, true, "pannerTitleHighlightColor"},
        {"panner readout", false, true, "pannerTitleHighlightColor"},
        {"name", true, false, "nameAndNumberTitleHighlightColor"},
        {"number", false, true, "nameAndNumberTitleColor"},
        {"notes", false, false, "nameAndNumberTitleColor"},
        {"other", true, true, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 own %2 parent %3")
                         .arg(QLatin1String(c.name))
                         .arg(c.own)
                         .arg(c.parent)
                         .toStdString());
        // The strip serves as the label's parent, so its highlight is the parent highlight of the
        // row.
        const hk::Obj strip = makeStrip(0, c.parent);
        const hk::Obj text = makeNode("MATextNode", c.name, strip);
        node(text).highlight = c.own ? 1 : 0;
        node(text).foreground = nsColor(kHostText);
        EXPECT_EQ(keyOf(rt::send<hk::Obj>(text, "foregroundColor"_sel)), QLatin1String(c.key));
    }
}

TEST_F(MixerColouringTest, labelForeground_withoutThemeColour_isTheHosts)
{
    const hk::Obj text = makeNode("MATextNode", "label", makeStrip(0));
    node(text).foreground = nsColor(kHostText);
    EXPECT_TRUE(sameRGB(hk::srgbOf(rt::send<hk::Obj>(text, "foregroundColor"_sel)), kHostText));
}

TEST_F(MixerColouringTest, labelBackground_followsTheStripOnlyWhenInTheStripsOwnColour)
{
    setTheme({"stripBackgroundColor", "stripHighlightBackgroundColor"});
    struct Case
    {
        const char *name;
        Color own;
        bool stripHighlighted;
        const char *key;
    };
    // A label counts as being in the strip's own colour when its background equals either of the
    // host's two strip colours. Which key it then gets depends on the strip's state, not on which
    // of the two matched: the "number" row has the highlighted colour under an unlit strip and
    // gets the plain key. "label" does not take part, even in a matching colour.
    const Case cases[] = {
        {"name", kHostStrip, false, "stripBackgroundColor"},
        {"notes", kHostStripHighlighted, true, "stripHighlightBackgroundColor"},
        {"number", kHostStripHighlighted, false, "stripBackgroundColor"},
        {"name", kTrackColour, false, "host"}, // the track colour stays
        {"label", kHostStrip, false, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hk::Obj text = makeNode("MATextNode", c.name, makeStrip(0, c.stripHighlighted));
        node(text).background = nsColor(c.own);
        EXPECT_EQ(keyOf(rt::send<hk::Obj>(text, "backgroundColor"_sel)), QLatin1String(c.key));
    }
}

TEST_F(MixerColouringTest, nameLabelSetToANewColour_redisplaysTheStripWithTrackColoursOnly)
{
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        setTheme({}, {{QStringLiteral("useTrackColorAsStripBackground"), hk::number(option)}});
        const hk::Obj strip = makeStrip(0);
        const hk::Obj name = makeNode("MATextNode", "name", strip);
        const hk::Obj number = makeNode("MATextNode", "number", strip);
        rt::send(name, "setBackgroundColor:"_sel, nsColor(kTrackColour));
        rt::send(name, "setBackgroundColor:"_sel, nsColor(kTrackColour)); // unchanged: no redisplay
        rt::send(number, "setBackgroundColor:"_sel, nsColor(kTrackColour));
        // Three messages are sent, but at most one redisplay is expected. With the option on, the
        // first colour change of "name" counts, its repetition does not, and neither does
        // "number". With the option off the count stays 0.
        EXPECT_EQ(node(strip).needsDisplay, option ? 1 : 0);
        EXPECT_TRUE(sameRGB(hk::srgbOf(node(name).background), kTrackColour)) << "the host's setter ran";
    }
}

TEST_F(MixerColouringTest, stripBackground_byTypeTrackColourOptionAndOpacity)
{
    struct Case
    {
        std::int64_t type;
        bool option;
        int opacity; // the type's opacity key, or -1 for none
        bool highlighted;
        const char *key;
        double alpha;
    };
    // Types 2 and 100 have key families of their own, and types 0 and 3 share the plain one. The
    // track colour replaces the theme colour when the option is on and the opacity is above 0: an
    // opacity of 40 gives alpha 0.4, whereas 0 falls back to the theme colour at full alpha. The
    // highlighted rows follow the same pattern with the highlight keys.
    const Case cases[] = {
        {0, false, -1, false, "stripBackgroundColor", 1},
        {3, false, -1, false, "stripBackgroundColor", 1},
        {2, false, -1, false, "auxStripBackgroundColor", 1},
        {100, false, -1, false, "folderStripBackgroundColor", 1},
        {0, false, -1, true, "stripHighlightBackgroundColor", 1},
        {2, false, -1, true, "auxStripHighlightBackgroundColor", 1},
        {100, false, -1, true, "folderStripHighlightBackgroundColor", 1},
        {0, true, 0, false, "stripBackgroundColor", 1},
        {0, true, 40, false, "track", 0.4},
        {0, true, 100, false, "track", 1},
        {3, true, 40, false, "track", 0.4},
        {2, true, 0, false, "auxStripBackgroundColor", 1},
        {2, true, 40, false, "track", 0.4},
        {100, true, 0, false, "folderStripBackgroundColor", 1},
        {100, true, 100, true, "track", 1},
        {0, true, 40, true, "track", 0.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 option %2 opacity %3 highlighted %4")
                         .arg(c.type)
                         .arg(c.option)
                         .arg(c.opacity)
                         .arg(c.highlighted)
                         .toStdString());
        std::vector<std::pair<QString, hk::Obj>> settings{
            {QStringLiteral("useTrackColorAsStripBackground"), hk::number(c.option)}};
        // A value of -1 leaves the opacity key out of the settings altogether, which is not the
        // same as writing 0.
        if (c.opacity >= 0) {
            // Builds the key for the row. Type 2 unlit gives "UseTrackColor_MixerAuxOpacity", type
            // 100 lit gives "UseTrackColor_MixerFolderHighlightedOpacity", and type 0 unlit gives
            // "UseTrackColor_MixerOpacity".
            const char *suffix = c.type == 100 ? "Folder" : c.type == 2 ? "Aux" : "";
            settings.emplace_back(QStringLiteral("UseTrackColor_Mixer%1%2Opacity")
                                      .arg(QLatin1String(suffix))
                                      .arg(c.highlighted ? QStringLiteral("Highlighted") : QString()),
                                  hk::number(qint64(c.opacity)));
        }
        setTheme({"stripBackgroundColor", "auxStripBackgroundColor", "folderStripBackgroundColor",
                  "stripHighlightBackgroundColor", "auxStripHighlightBackgroundColor",
                  "folderStripHighlightBackgroundColor"},
                 settings);
        const hk::Obj strip = makeStrip(c.type, c.highlighted);
        // Strips of type 100 also get a child named "disclosure", which the strips of other types
        // in this table lack.
        if (c.type == 100)
            makeNode("MANode", "disclosure", strip);
        const hk::Obj got = rt::send<hk::Obj>(strip, c.highlighted ? "highlightedBackgroundColor"_sel
                                                                   : "backgroundColor"_sel);
        // "track" is a marker of this table and not a theme key; keyOf would report the track
        // colour as "host". These strips have no text labels, so the colour comes from the data
        // source.
        if (QLatin1String(c.key) == QLatin1String("track")) {
            EXPECT_TRUE(sameRGB(hk::srgbOf(got), kTrackColour));
        } else {
            EXPECT_EQ(keyOf(got), QLatin1String(c.key));
        }
        // The track colour's own alpha (0.5) is replaced, not multiplied.
        EXPECT_NEAR(hk::srgbOf(got).a, c.alpha, 1e-9);
    }
}

TEST_F(MixerColouringTest, stripWithoutThemeColours_isTheHosts)
{
    const hk::Obj strip = makeStrip(0);
    EXPECT_TRUE(sameRGB(hk::srgbOf(rt::send<hk::Obj>(strip, "backgroundColor"_sel)), kHostStrip));
    EXPECT_TRUE(sameRGB(hk::srgbOf(rt::send<hk::Obj>(strip, "highlightedBackgroundColor"_sel)),
                        kHostStripHighlighted));
    EXPECT_TRUE(sameRGB(hk::srgbOf(rt::send<hk::Obj>(strip, "borderColor"_sel)), kHostBorder));
    // The strip made under the empty theme is used again, so the border getter must look at the
    // theme on each request and not at the strip's creation.
    setTheme({"stripBorderColor"});
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(strip, "borderColor"_sel)), QStringLiteral("stripBorderColor"));
}

TEST_F(MixerColouringTest, trackColourDetection)
{
    struct Case
    {
        const char *name;
        // The default suits most rows; "number" works equally well, while a strip with just a
        // "notes" label is treated as having no label to judge by.
        const char *label = "name"; // the label that carries the track colour
        std::optional<Color> labelBackground = std::nullopt;
        bool configAvailable = true;
        bool shown = true;
        bool raise = false;
        bool expectTrack;
        int asked;
    };
    // The rows show an order of evidence. A label background settles the matter without a question
    // to the data source: the track colour means yes, either of the strip's own colours means no.
    // Without a background the data source is asked once, unless element 44 is false. If the
    // configuration raises or is absent, the track colours count as shown and the question is
    // still asked.
    const Case cases[] = {
        {.name = "label in the track colour",
         .labelBackground = kTrackColour,
         .expectTrack = true,
         .asked = 0},
        {.name = "number label",
         .label = "number",
         .labelBackground = kTrackColour,
         .expectTrack = true,
         .asked = 0},
        {.name = "label in the strip's colour",
         .labelBackground = kHostStrip,
         .expectTrack = false,
         .asked = 0},
        {.name = "label in the highlighted colour",
         .labelBackground = kHostStripHighlighted,
         .expectTrack = false,
         .asked = 0},
        {.name = "label without colour: data source", .expectTrack = true, .asked = 1},
        {.name = "element 44 false: not asked", .shown = false, .expectTrack = false, .asked = 0},
        {.name = "exception: flag stays", .raise = true, .expectTrack = true, .asked = 1},
        {.name = "no configuration", .configAvailable = false, .expectTrack = true, .asked = 1},
        {.name = "no label: data source", .label = "notes", .expectTrack = true, .asked = 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per row because the number of questions is compared exactly, and because a flag
        // from the previous row must not carry over.
        g_host = FakeHost();
        g_host.trackColourShown = c.shown;
        g_host.raiseInConfig = c.raise;
        g_host.configAvailable = c.configAvailable;
        const hk::Obj strip = makeStrip(0);
        const hk::Obj label = makeNode("MATextNode", c.label, strip);
        if (c.labelBackground)
            node(label).background = nsColor(*c.labelBackground);
        // Both outcomes are possible here, so the colour is compared only after a check that there
        // is one.
        const hk::Obj got = rt::send<hk::Obj>(strip, "getStripColor"_sel);
        EXPECT_EQ(bool(got), c.expectTrack);
        if (got) {
            EXPECT_TRUE(sameRGB(hk::srgbOf(got), kTrackColour));
        }
        EXPECT_EQ(g_host.colorOfStripAsked, c.asked);
    }
}

TEST_F(MixerColouringTest, mixerBackground_isSetBeforeTheHostUpdates)
{
    const hk::Obj strip = makeStrip(0);
    rt::send(strip, "willUpdatePresentationObject"_sel);
    // Without the theme key the view's background must be left alone, not set to some default.
    // This is why g_mixerBackground is expected to be empty and not a host colour.
    EXPECT_FALSE(g_mixerBackground);
    setTheme({"mixerBackgroundColor"});
    rt::send(strip, "willUpdatePresentationObject"_sel);
    EXPECT_EQ(keyOf(g_mixerBackground), QStringLiteral("mixerBackgroundColor"));
}

TEST_F(MixerColouringTest, zeroDBTick_onlyAtTypeOneAndExactly101)
{
    // The theme has just the two 0 dB keys, so a tick that is not the 0 dB mark has no theme
    // colour to take and must come out as "host".
    setTheme({"scale0DBTickMarkColor", "scale0DBTickMarkHighlightColor"});
    const hk::Obj scale = makeNode("MAScaleNode", "scale", makeStrip(0));
    rt::send(scale, "setUpFaderScale:"_sel, std::int64_t(7));
    ASSERT_EQ(g_host.setUpArguments, std::vector<std::int64_t>{7});
    const std::vector<hk::Obj> ticks = hk::items(rt::send<hk::Obj>(scale, "largeScaleTicks"_sel));
    // An assertion and not an expectation, since the lines below index into the list.
    ASSERT_EQ(ticks.size(), 4u);
    // (1, 101.0) is the 0 dB mark; (0, 101.0), (1, 100.5) and (1, 84) are not.
    EXPECT_EQ(keyOfCG(tick(ticks[0]).color), QStringLiteral("scale0DBTickMarkColor"));
    EXPECT_EQ(keyOfCG(tick(ticks[0]).highlighted), QStringLiteral("scale0DBTickMarkHighlightColor"));
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keyOfCG(tick(ticks[i]).color), QStringLiteral("host"));
        EXPECT_EQ(keyOfCG(tick(ticks[i]).highlighted), QStringLiteral("host"));
    }
}

TEST_F(MixerColouringTest, scaleTicksAndNumbers_takeTheThemeColoursWhenSet)
{
    const hk::Obj scale = makeNode("MAScaleNode", "scale", makeStrip(0));
    rt::Class *tickClass = rt::lookUpClass("MAScaleTick");
    // Creates ticks through the class message, so the theme is applied at creation. A tick keeps
    // the colours it was made with, which is why the loop makes a new one after it changes the
    // theme.
    const auto make = [&](const char *selector) {
        return rt::send<hk::Obj>(tickClass, rt::sel(selector), std::int64_t(3), hk::makeCGColor(kHostTick),
                                 hk::makeCGColor(kHostZeroTick), 42.0, hk::str("-"));
    };
    for (const char *selector :
         {"scaleTickWithType:color:highlightedColor:defaultYPosition:label:",
          "scaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"}) {
        SCOPED_TRACE(selector);
        setTheme({});
        hk::Obj t = make(selector);
        // Type 3 and position 42 must pass through unchanged, with or without theme colours.
        EXPECT_EQ(tick(t).type, 3);
        EXPECT_EQ(tick(t).y, 42.0);
        EXPECT_EQ(keyOfCG(tick(t).color), QStringLiteral("host"));
        EXPECT_EQ(keyOfCG(rt::send<hk::Obj>(scale, "labelColor"_sel)), QStringLiteral("host"));
        // Leaves out the key for a tick's normal colour on purpose. The tick must then keep the
        // host's normal colour and still take the themed highlight, which shows that the two are
        // decided separately.
        setTheme({"scaleTickMarkHighlightColor", "scaleNumberColor", "scaleNumberHighlightColor"});
        t = make(selector);
        EXPECT_TRUE(sameRGB(
            hk::srgbOf(rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCGColor:"_sel, tick(t).color)),
            kHostTick));
        EXPECT_EQ(keyOfCG(tick(t).highlighted), QStringLiteral("scaleTickMarkHighlightColor"));
        EXPECT_EQ(keyOfCG(rt::send<hk::Obj>(scale, "labelColor"_sel)), QStringLiteral("scaleNumberColor"));
        EXPECT_EQ(keyOfCG(rt::send<hk::Obj>(scale, "highlightedLabelColor"_sel)),
                  QStringLiteral("scaleNumberHighlightColor"));
    }
}

namespace {

// The frame drawn into a small context: the colour at its centre, and whether its corner is filled.
struct DrawnFrame
{
    QColor centre;
    QColor corner;
};

DrawnFrame drawFrame(rt::Id strip, const char *selector)
{
    // A new context per call, so the slot and knob drawings of one strip cannot mix.
    const hk::Obj context = CGBitmapContextCreate(40, 20);
    rt::send(strip, rt::sel(selector), rt::Rect{{0, 0}, {40, 20}}, context);
    const QImage image = hk::contextImage(context).convertToFormat(QImage::Format_ARGB32);
    // For a 40 by 20 frame, (20, 10) lies in the middle. The corner pixel has its centre at (1.5,
    // 1.5), and with half axes of 20 and 10 the ellipse test gives (18.5/20)² + (8.5/10)², about
    // 1.58. That is more than 1 and thus outside, so an ellipse leaves this pixel clear.
    return {image.pixelColor(20, 10), image.pixelColor(1, 1)};
}

} // namespace

TEST_F(MixerColouringTest, slotFrames_hostWithoutColourAtRadius4_knobFramesIgnoreTheRadius)
{
    struct Case
    {
        const char *name;
        bool slotColour;
        int radius; // 0: the setting absent
        bool highlighted;
        int hostSlots;
        int hostKnobs;
    };
    // The host draws a slot when the theme has no slot colour and the radius is 4, whether 4 is
    // set or is the default. A different radius takes the slot away from the host even without a
    // colour. Knobs depend on the colour alone: at radius 6 without one, the slot count is 0 and
    // the knob count is 1.
    const Case cases[] = {
        {"no colour, radius 4", false, 0, false, 1, 1}, {"no colour, radius 4 set", false, 4, true, 1, 1},
        {"colour, radius 4", true, 4, false, 0, 0},     {"colour, default radius", true, 0, true, 0, 0},
        {"no colour, radius 6", false, 6, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_host = FakeHost();
        std::vector<std::pair<QString, hk::Obj>> settings;
        if (c.radius)
            settings.emplace_back(QStringLiteral("emptySlotBGCornerRadius"), hk::number(qint64(c.radius)));
        // Both slot keys are set or neither, so a lit and an unlit strip are equally covered by a
        // row.
        setTheme(c.slotColour ? std::vector<const char *>{"emptySlotBGColor", "emptySlotSelectedBGColor"}
                              : std::vector<const char *>{},
                 settings);
        const hk::Obj strip = makeStrip(0, c.highlighted);
        const DrawnFrame slot = drawFrame(strip, "drawSlotFrame:inContext:");
        const DrawnFrame knob = drawFrame(strip, "drawKnobFrame:inContext:");
        EXPECT_EQ(g_host.hostSlotFrames, c.hostSlots);
        EXPECT_EQ(g_host.hostKnobFrames, c.hostKnobs);
        // Pixels are compared just for the themed rows; for the others the host counters tell who
        // drew the frame.
        if (c.slotColour) {
            const Color want =
                m_keys.at(QLatin1String(c.highlighted ? "emptySlotSelectedBGColor" : "emptySlotBGColor"));
            for (const QColor &got : {slot.centre, knob.centre})
                EXPECT_EQ(got.rgb(), QColor::fromRgbF(float(want.r), float(want.g), float(want.b)).rgb());
            EXPECT_EQ(knob.corner.alpha(), 0) << "an ellipse leaves the corners";
        }
    }
}

// A rounded slot without a theme colour keeps the host's own slot colour (the bundle's default
// settings) rather than showing through unfilled.
TEST_F(MixerColouringTest, slotFrame_withoutColourAtAnotherRadius_isFilledWithTheDefaultSlotColour)
{
    // The defaults are put in place before setTheme, because setTheme is what makes the theme be
    // read again.
    makeDefaultsBundle(
        {{QStringLiteral("emptySlotBGColor"), QStringLiteral("sRGBColor:{26, 36, 28, 100}")},
         {QStringLiteral("emptySlotSelectedBGColor"), QStringLiteral("sRGBColor:{73, 77, 96, 100}")}});
    // Radius 2 is not the default of 4, so the frame is not left to the host even though the theme
    // lacks both slot colours.
    setTheme({}, {{QStringLiteral("emptySlotBGCornerRadius"), hk::number(qint64(2))}});
    EXPECT_EQ(drawFrame(makeStrip(0), "drawSlotFrame:inContext:").centre, QColor(26, 36, 28));
    EXPECT_EQ(drawFrame(makeStrip(0, true), "drawSlotFrame:inContext:").centre, QColor(73, 77, 96));
    EXPECT_EQ(g_host.hostSlotFrames, 0);
}

TEST_F(MixerColouringTest, slotTitleImages_cachedByTitleAndSizeNotScale)
{
    const auto titleImage = [](rt::Id strip, const char *title, rt::Size size, double scale) {
        return rt::send<hk::Obj>(strip, "cachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                                 hk::str(title), size, scale);
    };
    const hk::Obj strip = makeStrip(0);
    // No label colour: the host's image.
    EXPECT_EQ(hk::qstr(titleImage(strip, "Send", {40, 14}, 1)), QStringLiteral("host title image"));
    // Stays at 1 to the end of the case: once the label colour is set, no request goes back to the
    // host.
    EXPECT_EQ(g_host.hostTitleImages, 1);

    setTheme({"emptySlotButtonLabelColor"});
    const hk::Obj first = titleImage(strip, "Send", {40, 14}, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(CGImageGetWidth(first), 40u);
    EXPECT_EQ(CGImageGetHeight(first), 14u);
    // The scale is not part of the cache key. Drawn anew at scale 2 this image would be 80 pixels
    // wide; the 40 checked below shows that it is the earlier one.
    const hk::Obj second = titleImage(strip, "Send", {40, 14}, 2);
    EXPECT_EQ(hk::imageOf(second), hk::imageOf(first)) << "the scale 1 image is reused";
    EXPECT_EQ(CGImageGetWidth(second), 40u);
    // A size not seen before is drawn at the requested scale: 50 points at scale 2 make 100
    // pixels. The scale of the first request thus fixes the resolution for later ones.
    const hk::Obj other = titleImage(strip, "Send", {50, 14}, 2);
    EXPECT_EQ(CGImageGetWidth(other), 100u) << "another size is another image";
    // The text is in the label colour; an empty title gives an empty image, cached the same way.
    const Color label = m_keys.at(QStringLiteral("emptySlotButtonLabelColor"));
    // Counts pixels near the label colour instead of comparing exact glyphs, so the case does not
    // depend on the font. The tolerance of 8 and the alpha limit drop the blended edges of the
    // letters, and a handful of solid pixels is enough.
    int labelPixels = 0;
    const QImage text = hk::imageOf(first).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x) {
            const QColor p = text.pixelColor(x, y);
            if (p.alpha() > 128 && std::abs(p.red() - int(std::lround(label.r * 255))) <= 8 &&
                std::abs(p.green() - 200) <= 8 && std::abs(p.blue() - 40) <= 8)
                ++labelPixels;
        }
    EXPECT_GT(labelPixels, 5);
    const hk::Obj empty = titleImage(strip, "", {40, 14}, 1);
    const QImage blank = hk::imageOf(empty).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixelColor(x, y).alpha(), 0);
    EXPECT_EQ(hk::imageOf(titleImage(strip, "", {40, 14}, 2)).size(), QSize(40, 14));
    EXPECT_EQ(g_host.hostTitleImages, 1);
}

// A size that gives no bitmap answers the host's image and keeps nothing for later.
TEST_F(MixerColouringTest, slotTitleImage_ofNoPixels_isTheHostsAndNotCached)
{
    setTheme({"emptySlotButtonLabelColor"});
    const hk::Obj strip = makeStrip(0);
    // Four ways to arrive at no pixels: a width of 0, a negative height, a scale of 0, and a width
    // of 0.4, which is above zero but less than one whole pixel at scale 1.
    const struct
    {
        rt::Size size;
        double scale;
    } cases[] = {{{0, 14}, 1}, {{40, -3}, 1}, {{40, 14}, 0}, {{0.4, 14}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width);
        const hk::Obj got =
            rt::send<hk::Obj>(strip, "cachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                              hk::str("Send"), c.size, c.scale);
        EXPECT_EQ(hk::qstr(got), QStringLiteral("host title image"));
    }
    // One host call per row, so none of the four requests was answered from the cache.
    EXPECT_EQ(g_host.hostTitleImages, 4);
    // The same title and size at a scale that gives pixels is drawn, not an earlier miss.
    const hk::Obj drawn =
        rt::send<hk::Obj>(strip, "cachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                          hk::str("Send"), rt::Size{40, 14}, 1.0);
    // The third row asked for this same title and size at scale 0. As the scale is not part of the
    // key, a stored miss would be returned here in place of a drawn image of 40 pixels.
    EXPECT_EQ(CGImageGetWidth(drawn), 40u);
}

TEST_F(MixerColouringTest, pluginIdentifier_isThreeUpperCaseHexCodes)
{
    // The digits are in upper case but the "0x" prefix is not, as 0x64796e63 turning into
    // 0x64796E63 shows.
    EXPECT_EQ(bundle::makePluginID(0x61756678, 0x64796e63, 0x4c6f6f70),
              QStringLiteral("0x61756678:0x64796E63:0x4C6F6F70"));
    // Covers both ends: 0 is padded to eight digits, and 0xFFFFFFFF stays eight digits long
    // without turning negative.
    EXPECT_EQ(bundle::makePluginID(0, 1, 0xFFFFFFFF), QStringLiteral("0x00000000:0x00000001:0xFFFFFFFF"));
    // The same format through the class method, whose arguments are 64 bits wide: 0xAB still gives
    // eight digits.
    EXPECT_EQ(
        hk::qstr(rt::send<hk::Obj>(rt::lookUpClass("MAButtonNode"), "makePluginID:subtype:manufacturer:"_sel,
                                   std::int64_t(0xAB), std::int64_t(0xCD), std::int64_t(0xEF))),
        QStringLiteral("0x000000AB:0x000000CD:0x000000EF"));
}

namespace {

// A plug-in group map with one group for plug-in 7 (image "AudioPlugIn_Reverb") and one group
// without an image for plug-in 9.
std::pair<QString, hk::Obj> groupMap(bool withTextColours)
{
    std::vector<std::pair<hk::Obj, hk::Obj>> grouped{
        {hk::str("image"), hk::str("AudioPlugIn_Reverb")},
        {hk::str("onIconColor"), hk::str("sRGBColor:{1, 2, 3, 100}")},
        {hk::str("offIconColor"), hk::str("sRGBColor:{4, 5, 6, 100}")},
    };
    // Without these entries the plug-in still belongs to a group with an image, but its titles
    // fall back to the theme's keys. The three colours share red 200 and differ in green: 1 for
    // on, 2 for off, 3 for dim.
    if (withTextColours) {
        grouped.push_back({hk::str("onTextColorStr"), hk::str("sRGBColor:{200, 1, 1, 100}")});
        grouped.push_back({hk::str("offTextColorStr"), hk::str("sRGBColor:{200, 2, 2, 100}")});
        grouped.push_back({hk::str("dimTextColorStr"), hk::str("sRGBColor:{200, 3, 3, 100}")});
    }
    const hk::Obj noImage = hk::dictionary({{hk::str("image"), hk::str("")}});
    // The keys are made with makePluginID from the codes that FakePlugIn reports for 7 and 9. If
    // plugInSubType or plugInManufacturer changed, these entries would no longer be found.
    return {QStringLiteral("PluginGroupMapV2"),
            hk::dictionary({{hk::str(bundle::makePluginID(7, 8, 0xABCDEF01)), hk::dictionary(grouped)},
                            {hk::str(bundle::makePluginID(9, 10, 0xABCDEF01)), noImage}})};
}

} // namespace

TEST_F(MixerColouringTest, assetSetPaths_instrumentSlotsAndGroupedPlugIns)
{
    setTheme({}, {groupMap(false)});
    struct Case
    {
        const char *name;
        const char *path;
        std::int64_t plugIn; // 0: none
        const char *expected;
        std::int64_t segments;
    };
    // A button named "input" gets the instrument set for an audio or MIDI plug-in path, and the
    // plug-in's group does not matter there. Elsewhere an audio path takes the group's image name,
    // so "AudioPlugIn_Reverb" becomes "Buttons.AudioPlugIn_Reverb". Plug-in 9 (no image), 11 (no
    // group) and the MIDI path leave the path as it was. The two exchanged sets have 3 segments
    // instead of the host's 2.
    const Case cases[] = {
        {"input", "Buttons.AudioPlugIn", 7, "Buttons.CustomInstrument", 3},
        {"input", "Buttons.MIDIPlugIn", 0, "Buttons.CustomInstrument", 3},
        {"input", "Buttons.Send", 0, "Buttons.Send", 2},
        {"insert", "Buttons.AudioPlugIn", 7, "Buttons.AudioPlugIn_Reverb", 3},
        {"insert", "Buttons.AudioPlugIn", 9, "Buttons.AudioPlugIn", 2},
        {"insert", "Buttons.AudioPlugIn", 11, "Buttons.AudioPlugIn", 2},
        {"insert", "Buttons.AudioPlugIn", 0, "Buttons.AudioPlugIn", 2},
        {"insert", "Buttons.MIDIPlugIn", 7, "Buttons.MIDIPlugIn", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.name), QLatin1String(c.path))
                         .arg(c.plugIn)
                         .toStdString());
        const hk::Obj button = makeButton(c.name, "Buttons.Default", 1, false);
        // Stored directly, so the plug-in is in place without setRepresentedObject: having changed
        // the path. What follows is then the effect of setAssetSetPath: alone.
        if (c.plugIn)
            node(button).represented = plugIn(c.plugIn);
        rt::send(button, "setAssetSetPath:"_sel, hk::str(c.path));
        EXPECT_EQ(hk::qstr(node(button).assetSetPath), QLatin1String(c.expected));
        EXPECT_EQ(rt::send<std::int64_t>(button, "numberOfSegments"_sel), c.segments);
    }
    // A new plug-in in a slot switches it to its group's set.
    const hk::Obj slot = makeButton("insert", "Buttons.AudioPlugIn", 1, false);
    // The other route to the same result: here the path is already set and the plug-in arrives
    // later, by message.
    rt::send(slot, "setRepresentedObject:"_sel, plugIn(7));
    EXPECT_EQ(hk::qstr(node(slot).assetSetPath), QStringLiteral("Buttons.AudioPlugIn_Reverb"));
    EXPECT_TRUE(node(slot).represented) << "the host's setter ran";
}

TEST_F(MixerColouringTest, imageForState_tintsOnlyStateTwoOfAGroupedPlugIn)
{
    setTheme({}, {groupMap(false)});
    struct Case
    {
        const char *name;
        const char *path;
        std::int64_t plugIn;
        std::int64_t requested;
        std::int64_t state;
        const char *tint; // nullptr: the host's image
    };
    // A tint needs three things together: image state 2 is requested, the path belongs to the
    // audio plug-in sets, and the plug-in's group has an image. The button's own state, not the
    // requested one, then chooses between onIconColor and offIconColor, as the first two rows
    // show.
    const Case cases[] = {
        {"state 2, on", "Buttons.AudioPlugIn_Reverb", 7, 2, 1, "sRGBColor:{1, 2, 3, 100}"},
        {"state 2, off", "Buttons.AudioPlugIn", 7, 2, 0, "sRGBColor:{4, 5, 6, 100}"},
        {"state 1", "Buttons.AudioPlugIn_Reverb", 7, 1, 1, nullptr},
        {"state 0", "Buttons.AudioPlugIn_Reverb", 7, 0, 0, nullptr},
        {"group without image", "Buttons.AudioPlugIn", 9, 2, 1, nullptr},
        {"no plug-in", "Buttons.AudioPlugIn", 0, 2, 1, nullptr},
        {"other set", "Buttons.Send", 7, 2, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row, so a tint from the previous row cannot satisfy or spoil this one.
        g_tintedWith = {};
        const hk::Obj button = makeButton("insert", c.path, c.state, false);
        if (c.plugIn)
            node(button).represented = plugIn(c.plugIn);
        const hk::Obj image = rt::send<hk::Obj>(button, "imageForState:"_sel, c.requested);
        if (!c.tint) {
            EXPECT_EQ(image.get(), hostImage().get());
            EXPECT_FALSE(g_tintedWith);
            continue;
        }
        EXPECT_EQ(hk::qstr(image), QStringLiteral("tinted image"));
        // The expected colour goes through the theme's own parser, so both sides of the comparison
        // have undergone the same conversion.
        const Color want = hk::srgbOf(ThemeUtility::shared().fromString(QLatin1String(c.tint)));
        ASSERT_TRUE(g_tintedWith);
        EXPECT_TRUE(sameRGB(hk::srgbOf(g_tintedWith), want));
    }
}

TEST_F(MixerColouringTest, setForegroundColor_instrumentSendAndSettingButtons)
{
    setTheme({"InputInstButtonTitleColor", "InputInstButtonTitleHighlightColor",
              "InputInstButtonBypassTitleColor", "InputInstButtonBypassHighlightTitleColor",
              "InputInstButtonDimTitleColor", "sendButtonTitleColor", "sendButtonTitleHighlightColor",
              "sendButtonBypassTitleColor", "sendButtonBypassHighlightTitleColor",
              "sendButtonLowLatencyTitleColor", "sendButtonLowLatencyTitleHighlightColor",
              "settingButtonTitleColor"});
    struct Case
    {
        const char *path;
        bool on;
        bool highlighted;
        bool grey;
        const char *key;
    };
    // The colour the host passes carries the meaning. A grey one leads to the title or bypass key,
    // by the button's state, in a plain or highlighted form. Any other leads to the dim key for
    // instruments, whatever the state and highlight, or to the low latency keys for sends, which
    // do have a highlighted form. "Buttons.InputSegment" is not handled here and passes the host's
    // colour on.
    const Case cases[] = {
        {"Buttons.CustomInstrument", true, false, true, "InputInstButtonTitleColor"},
        {"Buttons.CustomInstrument", true, true, true, "InputInstButtonTitleHighlightColor"},
        {"Buttons.CustomInstrument", false, false, true, "InputInstButtonBypassTitleColor"},
        {"Buttons.CustomInstrument", false, true, true, "InputInstButtonBypassHighlightTitleColor"},
        {"Buttons.CustomInstrument", true, true, false, "InputInstButtonDimTitleColor"},
        {"Buttons.CustomInstrument", false, false, false, "InputInstButtonDimTitleColor"},
        {"Buttons.Send", true, false, true, "sendButtonTitleColor"},
        {"Buttons.SendIsOnFader", true, true, true, "sendButtonTitleHighlightColor"},
        {"Buttons.Send", true, false, false, "sendButtonLowLatencyTitleColor"},
        {"Buttons.Send", false, false, true, "sendButtonBypassTitleColor"},
        {"Buttons.Send", false, true, true, "sendButtonBypassHighlightTitleColor"},
        {"Buttons.Send", false, true, false, "sendButtonLowLatencyTitleHighlightColor"},
        {"Buttons.Default", false, false, false, "settingButtonTitleColor"},
        {"Buttons.InputSegment", true, false, true, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2 lit %3 grey %4")
                         .arg(QLatin1String(c.path))
                         .arg(c.on)
                         .arg(c.highlighted)
                         .arg(c.grey)
                         .toStdString());
        // Made without a parent, so the highlight in these rows can only be the button's own.
        const hk::Obj button = makeButton("b", c.path, c.on ? 1 : 0, c.highlighted);
        rt::send(button, "setForegroundColor:"_sel, c.grey ? grey(0.7) : nsColor(kHostText));
        // Looks at what reached the host's setter, since the replacement may exchange the colour
        // before passing it on.
        EXPECT_EQ(keyOf(node(button).setForeground), QLatin1String(c.key));
    }
    // A key the theme lacks passes the host's colour on.
    setTheme({});
    const hk::Obj send = makeButton("send", "Buttons.Send", 1, false);
    rt::send(send, "setForegroundColor:"_sel, grey(0.7));
    EXPECT_TRUE(sameRGB(hk::srgbOf(node(send).setForeground), hk::srgbOf(grey(0.7))));
}

TEST_F(MixerColouringTest, pluginSlotTitles_fiveCasesWithAndWithoutGroupColours)
{
    struct Case
    {
        const char *name;
        bool on;
        bool highlighted;
        double hostAlpha;
        bool hostGrey;
        const char *key;   // without group colours
        const char *group; // with them (red of the group colour)
    };
    // Grey is judged first: a grey colour gives the title or bypass key by state, even when
    // translucent. A colour that is not grey gives the dim key at alpha 0.5, regardless of state
    // and highlight, and the low latency key when opaque. With group colours the highlight has no
    // effect, and just on, off and dim remain.
    const Case cases[] = {
        {"off grey", false, false, 1, true, "audioFXInsertButtonBypassTitleColor", "off"},
        {"off grey lit", false, true, 1, true, "audioFXInsertButtonBypassHighlightTitleColor", "off"},
        {"off colour opaque", false, false, 1, false, "audioFXInsertButtonLowLatencyTitleColor", "off"},
        {"on grey", true, false, 1, true, "audioFXInsertButtonTitleColor", "on"},
        {"on grey lit", true, true, 1, true, "audioFXInsertButtonTitleHighlightColor", "on"},
        {"on colour opaque lit", true, true, 1, false, "audioFXInsertButtonLowLatencyTitleHighlightColor",
         "on"},
        {"on colour translucent", true, false, 0.5, false, "audioFXInsertButtonTitleDimColor", "dim"},
        {"off colour translucent", false, true, 0.5, false, "audioFXInsertButtonTitleDimColor", "dim"},
        // A translucent grey is still grey: the bypass and title keys.
        {"off grey translucent", false, false, 0.5, true, "audioFXInsertButtonBypassTitleColor", "off"},
    };
    const std::vector<const char *> keys{
        "audioFXInsertButtonTitleColor",           "audioFXInsertButtonTitleHighlightColor",
        "audioFXInsertButtonBypassTitleColor",     "audioFXInsertButtonBypassHighlightTitleColor",
        "audioFXInsertButtonLowLatencyTitleColor", "audioFXInsertButtonLowLatencyTitleHighlightColor",
        "audioFXInsertButtonTitleDimColor"};
    // The numbers are the green components written by groupMap; red is 200 in all three colours
    // and is checked separately below.
    const std::map<QString, int> groupRed{{"on", 1}, {"off", 2}, {"dim", 3}};
    for (const bool withGroup : {false, true}) {
        setTheme(keys, {groupMap(withGroup)});
        for (const Case &c : cases) {
            // The colour can reach the button in two ways, by setForegroundColor: or inside the
            // attributed title, and both must arrive at the same choice.
            for (const bool viaTitle : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 group %2 title %3")
                                 .arg(QLatin1String(c.name))
                                 .arg(withGroup)
                                 .arg(viaTitle)
                                 .toStdString());
                const hk::Obj button =
                    makeButton("insert", withGroup ? "Buttons.AudioPlugIn_Reverb" : "Buttons.AudioPlugIn",
                               c.on ? 1 : 0, c.highlighted);
                // Plug-in 7 in both rounds. In the first its group has an image but no text
                // colours, so the theme's keys must apply.
                node(button).represented = plugIn(7);
                // The coloured variant has three different components and therefore cannot pass
                // for grey; the alpha is what tells the dim rows from the low latency ones.
                const hk::Obj host =
                    c.hostGrey ? grey(0.7, c.hostAlpha) : nsColor(Color::srgb(0.8, 0.6, 0.4, c.hostAlpha));
                hk::Obj got;
                if (viaTitle) {
                    node(button).foreground = host;
                    const hk::Obj title =
                        rt::send<hk::Obj>(button, "attributedTitleForState:"_sel, std::int64_t(0));
                    // The empty value stands in the place of the effective range, which the case
                    // does not need.
                    got = rt::send<hk::Obj>(title, "attribute:atIndex:effectiveRange:"_sel,
                                            hk::str("NSColor"), std::int64_t(0), rt::Value());
                } else {
                    rt::send(button, "setForegroundColor:"_sel, host);
                    got = node(button).setForeground;
                }
                if (withGroup) {
                    const Color g = hk::srgbOf(got);
                    EXPECT_EQ(int(std::lround(g.g * 255)), groupRed.at(QLatin1String(c.group)));
                    EXPECT_EQ(int(std::lround(g.r * 255)), 200);
                } else {
                    EXPECT_EQ(keyOf(got), QLatin1String(c.key));
                }
            }
        }
    }
}

TEST_F(MixerColouringTest, midiAndSettingForeground_byParentHighlightAndGrey)
{
    setTheme({"midiButtonTitleColor", "midiButtonTitleHighlightColor", "midiButtonBypassTitleColor",
              "midiButtonBypassHighlightTitleColor", "midiButtonDimTitleColor",
              "midiButtonDimHighlightTitleColor", "settingButtonTitleColor"});
    struct Case
    {
        const char *path;
        bool on;
        bool parentLit;
        bool grey;
        const char *key;
    };
    // For MIDI slots the highlight comes from the parent strip: the button itself is unlit in all
    // rows. A grey foreground selects the title or bypass key by state, any other the dim key, and
    // both have a form for a lit parent. "Buttons.Default" gives the setting key, and a send keeps
    // the host's colour in this getter although the setter recolours it.
    const Case cases[] = {
        {"Buttons.MIDIPlugIn", true, false, true, "midiButtonTitleColor"},
        {"Buttons.MIDIPlugIn", true, true, true, "midiButtonTitleHighlightColor"},
        {"Buttons.MIDIPlugIn", false, false, true, "midiButtonBypassTitleColor"},
        {"Buttons.MIDIPlugIn", false, true, true, "midiButtonBypassHighlightTitleColor"},
        {"Buttons.MIDIPlugIn", true, false, false, "midiButtonDimTitleColor"},
        {"Buttons.MIDIPlugIn", false, true, false, "midiButtonDimHighlightTitleColor"},
        {"Buttons.Default", false, false, true, "settingButtonTitleColor"},
        {"Buttons.Send", true, false, true, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2 lit %3 grey %4")
                         .arg(QLatin1String(c.path))
                         .arg(c.on)
                         .arg(c.parentLit)
                         .arg(c.grey)
                         .toStdString());
        const hk::Obj strip = makeStrip(0, c.parentLit);
        const hk::Obj button = makeButton("b", c.path, c.on ? 1 : 0, false, strip);
        // This is what the host's getter answers; the message below shows the colour after the
        // replacement has judged it.
        node(button).foreground = c.grey ? grey(0.7) : nsColor(kHostText);
        EXPECT_EQ(keyOf(rt::send<hk::Obj>(button, "foregroundColor"_sel)), QLatin1String(c.key));
    }
}

TEST_F(MixerColouringTest, attributedTitles_byPath)
{
    setTheme({"inputButtonTitleColor", "automationReadTitleColor", "automationTouchTitleColor",
              "automationLatchTitleColor", "automationWriteTitleColor", "automationBypassColor",
              "outputButtonTitleColor", "settingButtonTitleColor", "settingOffButtonTitleColor",
              "emptySlotButtonLabelColor"});
    struct Case
    {
        const char *name;
        const char *path;
        bool on;
        bool greyTitle;
        const char *key;
    };
    // Here the button's name and path decide together. With "Buttons.Default", "output" has its
    // own key, "setting" has one for on and one for off, and other names get the setting key. The
    // empty slot path is recoloured for "input" but not for "insert". A button that is off gets
    // the automation bypass colour. For Read a grey title has the same effect even when on, while
    // Touch ignores the grey.
    const Case cases[] = {
        {"input", "Buttons.InputSegment", true, false, "inputButtonTitleColor"},
        {"automation", "Buttons.AutomationRead", true, false, "automationReadTitleColor"},
        {"automation", "Buttons.AutomationRead", true, true, "automationBypassColor"},
        {"automation", "Buttons.AutomationTouch", true, true, "automationTouchTitleColor"},
        {"automation", "Buttons.AutomationTouch", false, false, "automationBypassColor"},
        {"automation", "Buttons.AutomationLatch", true, false, "automationLatchTitleColor"},
        {"automation", "Buttons.AutomationWrite", true, false, "automationWriteTitleColor"},
        {"automation", "Buttons.AutomationWrite", false, false, "automationBypassColor"},
        {"output", "Buttons.Default", false, false, "outputButtonTitleColor"},
        {"setting", "Buttons.Default", true, false, "settingButtonTitleColor"},
        {"setting", "Buttons.Default", false, false, "settingOffButtonTitleColor"},
        {"other", "Buttons.Default", false, false, "settingButtonTitleColor"},
        {"input", "Buttons.EmptyPlugIn", false, false, "emptySlotButtonLabelColor"},
        {"insert", "Buttons.EmptyPlugIn", false, false, "host"},
        {"send", "Buttons.Send", true, false, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 on %3")
                         .arg(QLatin1String(c.name), QLatin1String(c.path))
                         .arg(c.on)
                         .toStdString());
        const hk::Obj button = makeButton(c.name, c.path, c.on ? 1 : 0, false);
        // buttonTitle copies this colour into the title, so it is also what the replacement finds
        // when it tests the title for grey.
        node(button).foreground = c.greyTitle ? grey(0.5) : nsColor(kHostText);
        const hk::Obj title = rt::send<hk::Obj>(button, "attributedTitleForState:"_sel, std::int64_t(0));
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(title, "string"_sel)), QStringLiteral("Title"));
        // Index 4 is the last letter of "Title"; a colour applied to the first letters alone would
        // not be found there.
        EXPECT_EQ(keyOf(rt::send<hk::Obj>(title, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"),
                                          std::int64_t(4), rt::Value())),
                  QLatin1String(c.key))
            << "the colour covers the whole title";
    }
}
