// The mixer's panners, knobs, caps, EQ titles and display fields on small host classes of the
// test's own: fill colours, peak colours, rings, caps by host version, the surround panner, and
// the image layers set on presentation layers when the theme draws with images.

#include "bitmaphelpers.h"
#include "bundlefixture.h"
#include "categorytable.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/hostservices.h"
#include "loaderclass.h"
#include "mixerpanners.h"
#include "testsupport/testisolation.h"
#include "themeutility.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <map>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// Every fake host object keeps its state in a FakeNode stored as the "_fake" ivar of MANode, and
// the free functions below serve as the Objective-C methods that read or write it. The fixture
// registers those classes, installs the bundle's rows over them, writes a theme and builds small
// node trees. A test then sends a host selector and looks at the answered colour, the drawn
// pixels, the layers or the counters in g_host. A count that stays at zero shows that the bundle's
// replacement did the work without calling the host. Registration has to come before any node is
// made.
struct FakeNode
{
    QString name;
    // A raw pointer, so a child does not keep its parent alive. Each test holds the parent itself
    // or reaches it through m_strip.
    rt::Object *parent = nullptr;
    std::vector<hk::Obj> children;
    std::int64_t highlight = 0;
    // At the origin and 20 x 20, the same size as the context that draw() makes.
    rt::Rect frame{{0, 0}, {20, 20}};
    hk::Obj represented;
    // What the host's own colour getters answer. Left empty it makes them answer nil, which
    // keyOf() reports as "nil" and not as "host".
    hk::Obj hostColor;
    hk::Obj assetSetPath;
    hk::Obj title;
    bool inverseSpread = false;
    // The colour that finally reached the host's setTextColor:, so a test sees what the
    // replacement passed on and not what the test sent.
    hk::Obj textColorSet;
    // Counts invalidateCache messages. Only FakeCachedNode has that method, so the count can
    // change only on such a node.
    int invalidated = 0;
};

// What the host did.
struct FakeHost
{
    // Each counter goes up only in the matching host function below. It therefore tells whether a
    // replacement called through to the host or drew by itself.
    int drawRect = 0;
    int drawCap = 0;
    int drawTitle = 0;
    int updates = 0;
    bool capFlipped = false;
};
// Global because the host methods are free functions with no way to reach the fixture. SetUp()
// resets it for each test, and the image layer test also resets it for each case.
FakeHost g_host;

// The keys' colours all have green 200 while this one has green 51, so keyOf() can never take it
// for a theme colour and answers "host".
const Color kHostFill = Color::srgb(0.1, 0.2, 0.3);

// The ivar is looked up once and kept, so MANode must be registered before the first call. The
// lookup names the base class, and the same ivar serves instances of all its subclasses. FakeSend
// is no MANode and needs its own accessor, sendTypeOf().
FakeNode &node(rt::Id self)
{
    static const rt::Ivar *ivar = rt::lookUpClass("MANode")->ivar("_fake");
    return *ivar->pointer<FakeNode>(self);
}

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
rt::Rect nodeFrame(rt::Id self, rt::Sel)
{
    return node(self).frame;
}
hk::Obj nodeRepresented(rt::Id self, rt::Sel)
{
    return node(self).represented;
}
// One field answers for valueIndicatorColor, spreadFillColor, spreadStrokeColor and fillColor.
// Different answers from these getters therefore come from the replacements.
hk::Obj nodeColor(rt::Id self, rt::Sel)
{
    return node(self).hostColor;
}
hk::Obj nodePath(rt::Id self, rt::Sel)
{
    return node(self).assetSetPath;
}
hk::Obj nodeTitle(rt::Id self, rt::Sel)
{
    return node(self).title;
}
bool nodeInverse(rt::Id self, rt::Sel)
{
    return node(self).inverseSpread;
}
void nodeSetTextColor(rt::Id self, rt::Sel, rt::Id c)
{
    node(self).textColorSet = hk::Obj(c);
}
// The host draws a ring or cap as a full square in red.
void hostDraw(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    ++g_host.drawRect;
    // No theme or image colour used here is pure red, so a red pixel proves that the host's
    // drawing ran.
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, r);
}
void hostDrawCap(rt::Id, rt::Sel, rt::Rect r, rt::Id context, bool flipped)
{
    ++g_host.drawCap;
    // Kept so that a test can check that the flag survives the way through the replacement.
    g_host.capFlipped = flipped;
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, r);
}
void hostDrawTitle(rt::Id, rt::Sel, rt::Rect, rt::Id)
{
    ++g_host.drawTitle;
}
// Only counts and leaves the presentation object alone, so any sublayer or cleared contents found
// afterwards is the replacement's doing.
void hostUpdate(rt::Id, rt::Sel, rt::Id, rt::Id)
{
    ++g_host.updates;
}
void nodeInvalidate(rt::Id self, rt::Sel)
{
    ++node(self).invalidated;
}
// Takes setNeedsDisplay: and setNeedsUpdateContents: and ignores them. Without it a child that is
// sent either message would not recognise the selector.
void nodeNeeds(rt::Id, rt::Sel, bool)
{}
// A strip answers its type through its represented number.
hk::Obj nodeController(rt::Id self, rt::Sel)
{
    // The node stands in as its own controller and data source, so typeOfStrip: can be sent to
    // whichever object either getter answers and still ends in stripType().
    return hk::Obj(self);
}
// Ignores the receiver and reads the number out of the represented object it is handed. The
// fixture's strip carries 0, so its type is 0.
std::int64_t stripType(rt::Id, rt::Sel, rt::Id represented)
{
    return rt::send<std::int64_t>(represented, "integerValue"_sel);
}
// Answers a reference, so a test can set the type through the same function that the type getter
// reads from. FakeSend must be registered before the first call, because the ivar is kept.
std::int64_t &sendTypeOf(rt::Id send)
{
    static const rt::Ivar *ivar = rt::lookUpClass("FakeSend")->ivar("_type");
    return *ivar->pointer<std::int64_t>(send);
}
std::int64_t sendType(rt::Id self, rt::Sel)
{
    return sendTypeOf(self);
}

// Class names are global to the process and can be registered only once, hence the guard, though
// SetUp() calls this for each test. MANode comes before the classes derived from it, because the
// builder names the superclass.
void registerFakeHost()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    hk::ensureRegistered();
    bundle::registerLoaderClass();
    // The base holds all that the node classes share. None of the subclasses defines
    // updatePresentationObject:view: itself, so they all inherit hostUpdate(), and a replacement
    // for one class has to work with an inherited method.
    rt::ClassBuilder("MANode", "NSObject")
        .ivar<FakeNode>("_fake")
        .method(rt::def<&nodeName>("name"))
        .method(rt::def<&nodeParent>("parent"))
        .method(rt::def<&nodeChildren>("childrenArray"))
        .method(rt::def<&nodeHighlight>("highlightState"))
        .method(rt::def<&nodeFrame>("frame"))
        .method(rt::def<&nodeRepresented>("representedObject"))
        .method(rt::def<&nodeInverse>("inverseSpread"))
        .method(rt::def<&hostUpdate>("updatePresentationObject:view:"))
        .method(rt::def<&nodeController>("controller"))
        .method(rt::def<&nodeController>("dataSource"))
        .method(rt::def<&stripType>("typeOfStrip:"))
        .registerClass();
    rt::ClassBuilder("MAStripNode", "MANode").registerClass();
    rt::ClassBuilder("MAPlanarPannerNode", "MANode")
        .method(rt::def<&nodeColor>("valueIndicatorColor"))
        .method(rt::def<&nodeColor>("spreadFillColor"))
        .method(rt::def<&nodeColor>("spreadStrokeColor"))
        .method(rt::def<&hostDraw>("drawRect:inContext:"))
        .registerClass();
    rt::ClassBuilder("MADisplayNode", "MANode")
        .method(rt::def<&nodePath>("assetSetPath"))
        .method(rt::def<&nodeSetTextColor>("setTextColor:"))
        .registerClass();
    rt::ClassBuilder("_MAStereoPannerSpreadNode", "MANode")
        .method(rt::def<&nodeColor>("fillColor"))
        .registerClass();
    rt::ClassBuilder("MAEQThumbnailNode", "MANode")
        .method(rt::def<&nodeTitle>("title"))
        .method(rt::def<&hostDrawTitle>("drawTitleInRect:inContext:"))
        .registerClass();
    rt::ClassBuilder("MAKnobNode", "MANode")
        .method(rt::def<&nodeColor>("fillColor"))
        .method(rt::def<&hostDraw>("drawRect:inContext:"))
        .registerClass();
    rt::ClassBuilder("MAStereoPannerNode", "MANode")
        .method(rt::def<&hostDraw>("drawRect:inContext:"))
        .registerClass();
    rt::ClassBuilder("_MAStereoPannerCapNode", "MANode")
        .method(rt::def<&hostDrawCap>("drawCapInRect:inContext:flipped:"))
        .registerClass();
    rt::ClassBuilder("_MACapNode", "MANode")
        .method(rt::def<&hostDrawCap>("drawCapInRect:inContext:flipped:"))
        .registerClass();
    // Has no method of its own, since its tests need only the inherited update method and the
    // parent chain.
    rt::ClassBuilder("MAShapeNode", "MANode").registerClass();
    rt::ClassBuilder("FakeCachedNode", "MANode")
        .method(rt::def<&nodeInvalidate>("invalidateCache"))
        .method(rt::def<&nodeNeeds>("setNeedsDisplay:"))
        .method(rt::def<&nodeNeeds>("setNeedsUpdateContents:"))
        .registerClass();
    rt::ClassBuilder("FakeSend", "NSObject")
        .ivar<std::int64_t>("_type")
        .method(rt::def<&sendType>("type"))
        .registerClass();

    // Comes last, when the fake host classes are already registered.
    bundle::registerRows(bundle::categoryTable());
}

// The rows are installed once per process, with images on or off.
void installRows(bool useImages)
{
    // The first call in a process decides. A later call with the other value returns here and
    // changes nothing, which is why the test without images needs a process of its own.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only rows for these classes are installed; the rest of the table is skipped. A test for
    // another host class needs that class added here as well as in registerFakeHost(), otherwise
    // its messages reach the fake host unchanged.
    const std::vector<QString> rows{"MAPlanarPannerNode",     "MADisplayNode", "_MAStereoPannerSpreadNode",
                                    "MAEQThumbnailNode",      "MAKnobNode",    "MAStereoPannerNode",
                                    "_MAStereoPannerCapNode", "_MACapNode",    "MAShapeNode"};
    bundle::InstallOptions options;
    options.useImagesToDraw = useImages;
    for (const bundle::CategoryRow &row : bundle::categoryTable())
        if (std::find(rows.begin(), rows.end(), QLatin1String(row.categoryClass)) != rows.end())
            bundle::installRow(row, options);
}

// Gives each key its own colour by red alone: index 0 is (10, 200, 40) and index 2 is (12, 200,
// 40). The same numbers are written as text in setTheme(), so the two places must change together.
Color keyColor(int index)
{
    return Color::srgb((10 + index) / 255.0, 200 / 255.0, 40 / 255.0);
}

// The tolerance is half of one 8-bit step. That absorbs rounding, yet neighbouring keys, whose
// reds differ by a whole step, stay distinct. Alpha is not compared.
bool sameRGB(const Color &a, const Color &b)
{
    return std::abs(a.r - b.r) < 0.5 / 255 && std::abs(a.g - b.g) < 0.5 / 255 &&
           std::abs(a.b - b.b) < 0.5 / 255;
}

QColor qcolor(const Color &c)
{
    // Rounds instead of truncating, since a component such as 11 / 255.0 times 255 may land just
    // below 11 and would otherwise come out as 10.
    return QColor(int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)));
}

// The bundle's images for these tests, each one colour, in the helper bundle's resources.
const std::map<QString, QColor> kImages{
    {"mixer_panner_surround_bg", QColor(1, 2, 3)},
    {"mixer_panner_surround_bg_sel", QColor(4, 5, 6)},
    {"mixer_sendvolume_bg", QColor(7, 8, 9)},
    {"mixer_sendvolume_bg_sel", QColor(10, 11, 12)},
    {"mixer_sendvolume_knob", QColor(13, 14, 15)},
    {"mixer_sendvolume_knob_sel", QColor(16, 17, 18)},
    {"mixer_panner_knob_audio", QColor(19, 20, 21)},
    {"mixer_panner_knob_audio_sel", QColor(22, 23, 24)},
    {"mixer_panner_stereo_bg_audio", QColor(25, 26, 27)},
    {"mixer_panner_stereo_bg_audio_sel", QColor(28, 29, 30)},
    {"mixer_panner_pointer_audio", QColor(31, 32, 33)},
    {"mixer_panner_pointer_audio_sel", QColor(34, 35, 36)},
};

// The one colour of an image.
QColor colourOf(rt::Id image)
{
    // The null rectangle, context and hints ask the image for its bitmap without any drawing
    // context.
    const hk::Obj cg = rt::send<hk::Obj>(image, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                         rt::Value(), rt::Value());
    const QImage pixels = hk::imageOf(cg);
    // The middle pixel is enough because each test image is filled with one colour. Without a
    // bitmap the answer is an invalid QColor, which does not match the expected colour.
    return pixels.isNull() ? QColor() : pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
}

// A test usually calls install(), then setTheme(), then makeNode(), and then sends a message or
// calls draw(). The order of theme and nodes is free, but every new theme replaces m_keys, so
// keyOf() and drawn() refer to the latest one only.
class MixerPannersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must run before makeNode(), which looks the classes up by name and reads their ivar.
        registerFakeHost();
        g_host = FakeHost();
        m_strip = makeNode("MAStripNode", "strip");
        node(m_strip).represented = hk::number(qint64(0));
    }

    // Installs with images by default. Whether images are really drawn then also depends on the
    // useImagesToDrawKnob setting of the theme.
    static void install(bool useImages = true) { installRows(useImages); }

    // Gives the keys their colours by position in the list, records them in m_keys and writes them
    // out with any extra settings. An empty call leaves no key set, and the tests use that to
    // check the way back to the host.
    void setTheme(const std::vector<const char *> &keys,
                  std::vector<std::pair<QString, hk::Obj>> settings = {})
    {
        m_keys.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Color c = keyColor(int(i));
            m_keys[QLatin1String(keys[i])] = c;
            // For the second key, i = 1, this writes "sRGBColor:{11, 200, 40, 100}", which is
            // keyColor(1) in the theme's text form.
            settings.emplace_back(QLatin1String(keys[i]),
                                  hk::str(QStringLiteral("sRGBColor:{%1, 200, 40, 100}").arg(10 + int(i))));
        }
        writePluginHelper(settings);
        // Follows the write, so that the next use reads the new settings and not those of an
        // earlier theme.
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // Turns a colour back into the name of the theme key it came from, which makes a failed
    // comparison readable. No colour gives "nil", and a colour that matches no key of the current
    // theme gives "host".
    QString keyOf(rt::Id c) const
    {
        if (!c)
            return QStringLiteral("nil");
        for (const auto &[key, value] : m_keys)
            if (sameRGB(hk::srgbOf(c), value))
                return key;
        return QStringLiteral("host");
    }

    // A colour of the theme as drawn.
    QColor drawn(const char *key) const { return qcolor(m_keys.at(QLatin1String(key))); }

    // Links both ways: the child points to its parent, and the parent lists the child. The
    // replacements look at names and parents, so the name given here often decides which theme key
    // or image is chosen.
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

    // Draws with the selector into a 20 x 20 context and answers the picture.
    static QImage draw(rt::Id n, const char *selector, bool cap = false)
    {
        const hk::Obj context = CGBitmapContextCreate(20, 20);
        // The cap selector takes one argument more than the others. The arguments passed must fit
        // the signature of the selector, so the caller has to set cap for
        // drawCapInRect:inContext:flipped: and for no other.
        if (cap)
            rt::send(n, rt::sel(selector), rt::Rect{{0, 0}, {20, 20}}, context, true);
        else
            rt::send(n, rt::sel(selector), rt::Rect{{0, 0}, {20, 20}}, context);
        // With straight alpha in a fixed format, the tests can compare exact pixel values and ask
        // for alpha 0 where nothing was drawn.
        return hk::contextImage(context).convertToFormat(QImage::Format_ARGB32);
    }

    // The helper bundle with its images, each 20 x 20 in one colour.
    static void makeImageBundle()
    {
        // Comes first because QImage::save() does not create missing folders.
        makeDefaultsBundle({});
        const QString resources =
            QDir::homePath() + QStringLiteral("/DefaultsBundle/TintoraHelper.bundle/Contents/Resources/");
        for (const auto &[name, c] : kImages) {
            QImage image(20, 20, QImage::Format_ARGB32);
            image.fill(c);
            image.save(resources + name + QStringLiteral(".png"));
        }
    }

    // The root of the node trees. It also holds the nodes hung below it until the test ends.
    hk::Obj m_strip;
    // The keys of the current theme with their colours, as setTheme() recorded them.
    std::map<QString, Color> m_keys;
};

} // namespace

// The knob's name picks the group of keys. Only for sendKnob do the send's type and a grey host
// colour matter: with types 0 and 2 grey selects the bypass key, while type 3 keeps the host's
// colour whether grey or not.
TEST_F(MixerPannersTest, knobFill_byNameSendTypeAndGreyHostColour)
{
    install();
    setTheme({"pannerKnobFillColor", "sendKnobBypassFillColor", "sendKnobFaderFillColor",
              "sendKnobPostPanFillColor", "inputGainKnobFillColor"});
    struct Case
    {
        const char *name;
        std::int64_t sendType;
        bool grey;
        const char *key;
    };
    // Types 0 and 1 share the fader key and type 2 has the post-pan key. The grey midiAssignKnob3
    // row shows that greyness does not count for panner knobs, and volume is a name without a key.
    const Case cases[] = {
        {"pan", 0, false, "pannerKnobFillColor"},
        {"midiAssignKnob3", 0, true, "pannerKnobFillColor"},
        {"sendKnob", 0, true, "sendKnobBypassFillColor"},
        {"sendKnob", 0, false, "sendKnobFaderFillColor"},
        {"sendKnob", 1, false, "sendKnobFaderFillColor"},
        {"sendKnob", 2, true, "sendKnobBypassFillColor"},
        {"sendKnob", 2, false, "sendKnobPostPanFillColor"},
        {"sendKnob", 3, false, "host"},
        {"sendKnob", 3, true, "host"},
        {"inputGainKnob", 0, false, "inputGainKnobFillColor"},
        {"volume", 0, false, "host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 type %2 grey %3")
                         .arg(QLatin1String(c.name))
                         .arg(c.sendType)
                         .arg(c.grey)
                         .toStdString());
        const hk::Obj knob = makeNode("MAKnobNode", c.name, m_strip);
        node(knob).represented = rt::createInstance(rt::lookUpClass("FakeSend"));
        sendTypeOf(node(knob).represented) = c.sendType;
        // The grey is made in a white colour space and the other colour from RGB components, so
        // the two host colours differ in kind as well as in value.
        node(knob).hostColor =
            c.grey ? rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.5, 1.0)
                   : hk::makeColor(kHostFill);
        EXPECT_EQ(keyOf(rt::send<hk::Obj>(knob, "fillColor"_sel)), QLatin1String(c.key));
    }
}

// The surround panner's indicator and spread stroke share the border key, and the spread fill has
// its own. The stereo spread node takes its key from its parent's state.
TEST_F(MixerPannersTest, surroundAndStereoSpreadColours)
{
    install();
    setTheme({"surroundPannerKnobBorderColor", "surroundPannerKnobFillColor", "stereoPannerKnobFillColor",
              "stereoPannerKnobAlternateFillColor"});
    const hk::Obj surround = makeNode("MAPlanarPannerNode", "pan", m_strip);
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(surround, "valueIndicatorColor"_sel)), "surroundPannerKnobBorderColor");
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(surround, "spreadStrokeColor"_sel)), "surroundPannerKnobBorderColor");
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(surround, "spreadFillColor"_sel)), "surroundPannerKnobFillColor");
    const hk::Obj panner = makeNode("MAStereoPannerNode", "pan", m_strip);
    const hk::Obj spread = makeNode("_MAStereoPannerSpreadNode", "spread", panner);
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(spread, "fillColor"_sel)), "stereoPannerKnobFillColor");
    // Set on the panner and not on the spread node: the fill has to be worked out from the parent.
    node(panner).inverseSpread = true;
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(spread, "fillColor"_sel)), "stereoPannerKnobAlternateFillColor");
    setTheme({});
    // Without a host colour the getter would answer nil, and keyOf() would give "nil" where "host"
    // is expected.
    node(spread).hostColor = hk::makeColor(kHostFill);
    EXPECT_EQ(keyOf(rt::send<hk::Obj>(spread, "fillColor"_sel)), "host");
}

// A group display is judged by its asset path, a peak display by the very colour the host is about
// to set.
TEST_F(MixerPannersTest, displayText_groupAndPeakColours)
{
    install();
    const auto rgb = [](double r, double g, double b) {
        return hk::makeColor(Color::srgb(r, g, b));
    };
    struct Case
    {
        const char *name;
        const char *path;
        hk::Obj host;
        const char *key;
    };
    // For peak displays the host colour is the input: (102, 255, 127) means normal, white means
    // maximum and (1.0, 0.84, 0.2) means warning. The row with green 0.5 matches none of them and
    // passes through. White on "level" shows that the name has to fit too.
    const std::vector<Case> cases{
        {"group", "Displays.Empty", rgb(0.5, 0.5, 0.5), "emptyGroupLabelColor"},
        {"group", "Displays.Group", rgb(0.5, 0.5, 0.5), "host"},
        {"peak", "", rgb(102 / 255.0, 1, 127 / 255.0), "normalPeakLevelTitleColor"},
        {"peak", "", rgb(1, 1, 1), "maxPeakLevelTitleColor"},
        {"peak", "", rgb(1.0, 0.84, 0.2), "warningPeakLevelTitleColor"},
        {"peak", "", rgb(1.0, 0.5, 0.2), "host"},
        {"level", "", rgb(1, 1, 1), "host"},
    };
    setTheme({"emptyGroupLabelColor", "normalPeakLevelTitleColor", "maxPeakLevelTitleColor",
              "warningPeakLevelTitleColor"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const hk::Obj display = makeNode("MADisplayNode", c.name, m_strip);
        node(display).assetSetPath = hk::str(c.path);
        rt::send(display, "setTextColor:"_sel, c.host);
        EXPECT_EQ(keyOf(node(display).textColorSet), QLatin1String(c.key));
    }
    // An absent key keeps the host's colour; a colour without an RGB form passes unchanged.
    setTheme({"maxPeakLevelTitleColor"});
    const hk::Obj peak = makeNode("MADisplayNode", "peak", m_strip);
    rt::send(peak, "setTextColor:"_sel, rgb(102 / 255.0, 1, 127 / 255.0));
    EXPECT_TRUE(sameRGB(hk::srgbOf(node(peak).textColorSet), Color::srgb(102 / 255.0, 1, 127 / 255.0)));
    // This white has a grey colour space and no RGB form. Although the key for the maximum is set,
    // it must pass, and comparing pointers shows that the very same object arrives.
    const hk::Obj white =
        rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 1.0, 1.0);
    rt::send(peak, "setTextColor:"_sel, white);
    EXPECT_EQ(node(peak).textColorSet.get(), white.get());
    const hk::Obj catalog =
        rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCatalogName:colorName:"_sel,
                          hk::str("System"), hk::str("controlTextColor"));
    rt::send(peak, "setTextColor:"_sel, catalog);
    EXPECT_EQ(node(peak).textColorSet.get(), catalog.get());
}

TEST_F(MixerPannersTest, eqTitle_emptyDrawsNothingAndNoColourIsTheHosts)
{
    install();
    const hk::Obj eq = makeNode("MAEQThumbnailNode", "eq", m_strip);
    node(eq).title = hk::str("");
    draw(eq, "drawTitleInRect:inContext:");
    EXPECT_EQ(g_host.drawTitle, 1);
    setTheme({"emptyEQLabelColor"});
    const QImage empty = draw(eq, "drawTitleInRect:inContext:");
    // Still 1 from the draw without a key: with the key set, the replacement handles the empty
    // title itself and leaves the picture fully transparent.
    EXPECT_EQ(g_host.drawTitle, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(empty.pixelColor(x, y).alpha(), 0);
    node(eq).title = hk::str("EQ");
    const QImage titled = draw(eq, "drawTitleInRect:inContext:");
    // Counts pixels that are mostly opaque and close to the key's green of 200. The limits leave
    // out faint edge pixels, and asking for just more than 3 keeps the check independent of the
    // font's exact shapes.
    int inColour = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            inColour += titled.pixelColor(x, y).alpha() > 128 && titled.pixelColor(x, y).green() > 180;
    EXPECT_GT(inColour, 3);
    EXPECT_EQ(g_host.drawTitle, 1);
}

// Sets each key alone and then both. With only one of them the replacement leaves the whole
// drawing to the host instead of mixing the two.
TEST_F(MixerPannersTest, surroundPanner_needsBothColoursElseTheHostDraws)
{
    install();
    const hk::Obj surround = makeNode("MAPlanarPannerNode", "surround", m_strip);
    setTheme({"surroundPannerKnobGridColor"});
    EXPECT_EQ(draw(surround, "drawRect:inContext:").pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(g_host.drawRect, 1);
    setTheme({"surroundPannerKnobBackgroundColor"});
    draw(surround, "drawRect:inContext:");
    EXPECT_EQ(g_host.drawRect, 2);
    setTheme({"surroundPannerKnobGridColor", "surroundPannerKnobBackgroundColor"});
    node(surround).highlight = 1; // the background key is the same
    const QImage image = draw(surround, "drawRect:inContext:");
    // The count stays at 2 from the two earlier draws, so this picture is the replacement's alone.
    // The two keys differ by one step of red, 10 against 11, so the exact pixel comparisons below
    // tell grid from background.
    EXPECT_EQ(g_host.drawRect, 2);
    // The innermost disc in the background colour, the outer ring in the grid colour, corners empty.
    EXPECT_EQ(image.pixelColor(10, 10).rgb(), drawn("surroundPannerKnobBackgroundColor").rgb());
    EXPECT_EQ(image.pixelColor(10, 3).rgb(), drawn("surroundPannerKnobGridColor").rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

// The rows are installed with images, but the theme does not set useImagesToDrawKnob, so the rings
// are drawn in colours.
TEST_F(MixerPannersTest, rings_byKindAndHighlightWithoutImages)
{
    install();
    setTheme({"pannerKnobMeterBackgroundColor", "pannerKnobMeterBackgroundHighlightColor",
              "sendKnobMeterBackgroundColor", "sendKnobMeterBackgroundHighlightColor"});
    struct Case
    {
        const char *cls;
        const char *name;
        bool lit;
        const char *key;
    };
    // For MAKnobNode the name decides, and inputGainKnob shares the send keys. MAStereoPannerNode
    // uses the panner keys whatever its name. The node's own highlight selects the Highlight
    // variant.
    const Case cases[] = {
        {"MAKnobNode", "pan", false, "pannerKnobMeterBackgroundColor"},
        {"MAKnobNode", "pan", true, "pannerKnobMeterBackgroundHighlightColor"},
        {"MAKnobNode", "sendKnob", false, "sendKnobMeterBackgroundColor"},
        {"MAKnobNode", "inputGainKnob", true, "sendKnobMeterBackgroundHighlightColor"},
        {"MAStereoPannerNode", "whatever", false, "pannerKnobMeterBackgroundColor"},
        {"MAStereoPannerNode", "pan", true, "pannerKnobMeterBackgroundHighlightColor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.cls), QLatin1String(c.name))
                         .arg(c.lit)
                         .toStdString());
        const hk::Obj knob = makeNode(c.cls, c.name, m_strip);
        node(knob).highlight = c.lit ? 1 : 0;
        const QImage image = draw(knob, "drawRect:inContext:");
        // The ring runs round the top (y up is the context's, y down the picture's) and leaves a
        // gap at the bottom; the centre stays empty.
        EXPECT_EQ(image.pixelColor(10, 1).rgb(), drawn(c.key).rgb()) << "top of the ring";
        EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
        EXPECT_EQ(image.pixelColor(10, 19).alpha(), 0) << "the gap";
    }
    // Covers all six cases at once. The draw after it has no key in the theme and is the first to
    // reach the host.
    EXPECT_EQ(g_host.drawRect, 0);
    setTheme({});
    draw(makeNode("MAKnobNode", "sendKnob", m_strip), "drawRect:inContext:");
    EXPECT_EQ(g_host.drawRect, 1);
}

// The parent's name selects the key for _MACapNode, while the highlight is the cap's own. The
// inset depends on the host's version for _MACapNode but is 3 for the stereo panner's cap at both
// versions tried.
TEST_F(MixerPannersTest, caps_insetOnHostsBefore10_7_5)
{
    install();
    setTheme({"pannerKnobBackgroundColor", "pannerKnobBackgroundHighlightColor", "sendKnobBackgroundColor",
              "sendKnobBackgroundHighlightColor"});
    struct Case
    {
        const char *version; // nullptr: no version to read
        const char *cls;
        const char *parent;
        bool lit;
        const char *key;
        int inset;
    };
    // Under 10.7.4 a _MACapNode is inset by 3 below a pan knob and by 1 below a send knob; from
    // 10.7.5 on, or with no version to read, by 0. An inset of 3 means that on row 10 the pixel at
    // x = 4 has the colour and the one at x = 2 is empty.
    const Case cases[] = {
        {"10.7.4", "_MACapNode", "pan", false, "pannerKnobBackgroundColor", 3},
        {"10.7.4", "_MACapNode", "sendKnob", true, "sendKnobBackgroundHighlightColor", 1},
        {"10.7.5", "_MACapNode", "pan", true, "pannerKnobBackgroundHighlightColor", 0},
        {"10.7.5", "_MACapNode", "sendKnob", false, "sendKnobBackgroundColor", 0},
        {nullptr, "_MACapNode", "sendKnob", false, "sendKnobBackgroundColor", 0},
        {"10.7.4", "_MAStereoPannerCapNode", "anything", false, "pannerKnobBackgroundColor", 3},
        {"11.0.1", "_MAStereoPannerCapNode", "anything", true, "pannerKnobBackgroundHighlightColor", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.version ? c.version : "none"), QLatin1String(c.cls),
                              QLatin1String(c.parent))
                         .toStdString());
        // Each version gets a folder of its own, so no case reads a property list written for
        // another.
        const QString host = QDir::homePath() + QStringLiteral("/Host%1.app").arg(c.version ? c.version : "");
        QDir().mkpath(host + QStringLiteral("/Contents"));
        std::vector<std::pair<hk::Obj, hk::Obj>> info{
            {hk::str("CFBundleIdentifier"), hk::str("com.example.host")}};
        // Leaves the key out entirely for the case without a version, instead of writing an empty
        // string.
        if (c.version)
            info.push_back({hk::str("CFBundleShortVersionString"), hk::str(c.version)});
        rt::send(hk::dictionary(info), "writeToFile:atomically:"_sel,
                 hk::str(host + QStringLiteral("/Contents/Info.plist")), true);
        // Set only after the property list is written, so that the bundle at this path already has
        // its version.
        hk::setMainBundlePath(host);
        const hk::Obj parent = makeNode("MAKnobNode", c.parent, m_strip);
        const hk::Obj cap = makeNode(c.cls, "cap", parent);
        node(cap).highlight = c.lit ? 1 : 0;
        const QImage image = draw(cap, "drawCapInRect:inContext:flipped:", true);
        // The ellipse's left edge on the middle row lies at the inset.
        EXPECT_EQ(image.pixelColor(c.inset + 1, 10).rgb(), drawn(c.key).rgb());
        // With no inset the pixel to the left would be at x = -1, outside the picture.
        if (c.inset > 0) {
            EXPECT_EQ(image.pixelColor(c.inset - 1, 10).alpha(), 0);
        }
    }
    EXPECT_EQ(g_host.drawCap, 0);
    setTheme({});
    draw(makeNode("_MACapNode", "cap", m_strip), "drawCapInRect:inContext:flipped:", true);
    EXPECT_EQ(g_host.drawCap, 1);
    EXPECT_TRUE(g_host.capFlipped) << "the flipped flag reaches the host unchanged";
}

// Colour keys are set next to the image setting to show that the images win. The pan knob's ring
// and caps draw nothing at all here, neither the colour nor the host's version; their images are
// set as layers, as the image layer test checks.
TEST_F(MixerPannersTest, withImages_ringsCapsAndSurroundDrawTheBundlesImages)
{
    install();
    makeImageBundle();
    setTheme({"surroundPannerKnobGridColor", "surroundPannerKnobBackgroundColor",
              "sendKnobMeterBackgroundColor", "sendKnobBackgroundColor", "pannerKnobBackgroundColor"},
             {{QStringLiteral("useImagesToDrawKnob"), hk::number(true)}});
    struct Case
    {
        const char *cls;
        const char *name;
        const char *parent;
        bool lit;
        const char *selector;
        const char *image; // nullptr: nothing drawn
    };
    // The ring and surround cases depend on the node's own name and class, the _MACapNode cases on
    // the parent's name. In each lit case the image is the one with the "_sel" ending.
    const Case cases[] = {
        {"MAPlanarPannerNode", "surround", "strip", false, "drawRect:inContext:", "mixer_panner_surround_bg"},
        {"MAPlanarPannerNode", "surround", "strip", true,
         "drawRect:inContext:", "mixer_panner_surround_bg_sel"},
        {"MAKnobNode", "sendKnob", "strip", false, "drawRect:inContext:", "mixer_sendvolume_bg"},
        {"MAKnobNode", "sendKnob", "strip", true, "drawRect:inContext:", "mixer_sendvolume_bg_sel"},
        {"MAKnobNode", "pan", "strip", false, "drawRect:inContext:", nullptr},
        {"MAStereoPannerNode", "pan", "strip", false, "drawRect:inContext:", nullptr},
        {"_MACapNode", "cap", "sendKnob", false, "drawCapInRect:inContext:flipped:", "mixer_sendvolume_knob"},
        {"_MACapNode", "cap", "sendKnob", true,
         "drawCapInRect:inContext:flipped:", "mixer_sendvolume_knob_sel"},
        {"_MACapNode", "cap", "pan", false, "drawCapInRect:inContext:flipped:", nullptr},
        {"_MAStereoPannerCapNode", "cap", "pan", false, "drawCapInRect:inContext:flipped:", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 lit %3")
                         .arg(QLatin1String(c.cls), QLatin1String(c.name))
                         .arg(c.lit)
                         .toStdString());
        const hk::Obj parent = makeNode("MAKnobNode", c.parent, m_strip);
        const hk::Obj n = makeNode(c.cls, c.name, parent);
        node(n).highlight = c.lit ? 1 : 0;
        // Derived from the selector, so that draw() passes the flipped argument exactly where the
        // signature has it.
        const bool cap = QLatin1String(c.selector).startsWith(QLatin1String("drawCap"));
        const QImage image = draw(n, c.selector, cap);
        if (c.image) {
            EXPECT_EQ(image.pixelColor(10, 10).rgb(), kImages.at(QLatin1String(c.image)).rgb());
        } else {
            EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
        }
    }
    EXPECT_EQ(g_host.drawRect, 0);
    EXPECT_EQ(g_host.drawCap, 0);
}

namespace {

// The values are chosen to be told apart: an origin other than zero separates frame from bounds,
// unequal sides expose a swapped or unscaled size, and the scale of 2 is not the layer's default
// of 1. The string as contents shows whether an update cleared them.
hk::Obj presentationLayer()
{
    const hk::Obj p = rt::send<hk::Obj>(rt::lookUpClass("CALayer"), "layer"_sel);
    rt::send(p, "setFrame:"_sel, rt::Rect{{5, 6}, {20, 24}});
    rt::send(p, "setContentsScale:"_sel, 2.0);
    rt::send(p, "setContents:"_sel, hk::str("host contents"));
    return p;
}

} // namespace

// Each case makes a small tree of parent, node and child, sends one update and compares the
// sublayer with the table. The highlight comes from the parent for the spread and shape nodes and
// from the node itself for knobs, panners and caps.
TEST_F(MixerPannersTest, imageLayers_triggerLayerNameHighlightSourceAndPosition)
{
    install();
    makeImageBundle();
    setTheme({}, {{QStringLiteral("useImagesToDrawKnob"), hk::number(true)}});
    struct Case
    {
        const char *cls;
        const char *name;
        const char *parent;
        bool selfLit;
        bool parentLit;
        const char *layer; // nullptr: none made
        const char *image;
        bool position;
        bool cleared;
    };
    // Several rows light only the object that must not count: the _MACapNode below "pan" has a lit
    // parent and still gets the plain pointer image. Only the "dash" rows expect the host's
    // contents to be cleared, and the rows named volume and sendKnob expect no layer.
    const Case cases[] = {
        {"_MAStereoPannerSpreadNode", "spread", "pan", false, true, "knob", "mixer_panner_knob_audio_sel",
         true, false},
        {"_MAStereoPannerSpreadNode", "spread", "volume", false, true, nullptr, nullptr, false, false},
        {"MAKnobNode", "pan", "strip", true, false, "knobBG", "mixer_panner_stereo_bg_audio_sel", false,
         false},
        {"MAKnobNode", "sendKnob", "strip", true, false, nullptr, nullptr, false, false},
        {"MAStereoPannerNode", "midiAssignKnob1", "strip", false, true, "knobBG",
         "mixer_panner_stereo_bg_audio", false, false},
        {"_MAStereoPannerCapNode", "cap", "pan", true, false, "dash", "mixer_panner_pointer_audio_sel", true,
         true},
        {"_MACapNode", "cap", "pan", false, true, "dash", "mixer_panner_pointer_audio", true, true},
        {"_MACapNode", "cap", "sendKnob", false, true, nullptr, nullptr, false, false},
        {"MAShapeNode", "shape", "pan", false, true, "knob", "mixer_panner_knob_audio_sel", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 under %3")
                         .arg(QLatin1String(c.cls), QLatin1String(c.name), QLatin1String(c.parent))
                         .toStdString());
        // The count of updates is compared with 1 in each case, so it has to start from zero
        // again.
        g_host = FakeHost();
        const hk::Obj parent = makeNode(
            QLatin1String(c.parent) == QLatin1String("strip") ? "MANode" : "MAKnobNode", c.parent, m_strip);
        node(parent).highlight = c.parentLit ? 1 : 0;
        const hk::Obj n = makeNode(c.cls, c.name, parent);
        node(n).highlight = c.selfLit ? 1 : 0;
        // Hung below the node to show that clearing the layer's contents also invalidates the
        // children's caches, and that nothing is invalidated otherwise.
        const hk::Obj child = makeNode("FakeCachedNode", "child", n);
        const hk::Obj p = presentationLayer();
        rt::send(n, "updatePresentationObject:view:"_sel, p, rt::Value());
        EXPECT_EQ(g_host.updates, 1) << "the host updates first";
        const std::vector<hk::Obj> sublayers = hk::items(rt::send<hk::Obj>(p, "sublayers"_sel));
        // The host's contents are a non-empty string, so an empty one here can only mean that the
        // update cleared them.
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(p, "contents"_sel)).isEmpty(), c.cleared);
        EXPECT_EQ(node(child).invalidated, c.cleared ? 1 : 0);
        if (!c.layer) {
            EXPECT_TRUE(sublayers.empty());
            continue;
        }
        // An assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(sublayers.size(), 1u);
        const hk::Obj layer = sublayers[0];
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(layer, "name"_sel)), QLatin1String(c.layer));
        const hk::Obj contents = rt::send<hk::Obj>(layer, "contents"_sel);
        EXPECT_EQ(colourOf(contents).rgb(), kImages.at(QLatin1String(c.image)).rgb());
        // The stored image is 20 x 20, so a height of 24 shows that it was fitted to the
        // presentation layer.
        EXPECT_EQ(rt::send<rt::Size>(contents, "size"_sel).height, 24) << "at the layer's size";
        EXPECT_EQ(rt::send<rt::Rect>(layer, "bounds"_sel).size.height, 24);
        EXPECT_EQ(rt::send<double>(layer, "contentsScale"_sel), 2.0);
        EXPECT_TRUE(rt::send<bool>(layer, "masksToBounds"_sel));
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(layer, "contentsGravity"_sel)), QStringLiteral("resize"));
        const rt::Point position = rt::send<rt::Point>(layer, "position"_sel);
        if (c.position) {
            // The centre of the presentation layer's frame: 5 + 20 / 2 = 15 across and 6 + 24 / 2
            // = 18 up.
            EXPECT_EQ(position.x, 15);
            EXPECT_EQ(position.y, 18);
        } else {
            // The position was not set and keeps the layer's default of zero.
            EXPECT_EQ(position.x, 0);
        }
        // A second update finds the layer again by name.
        rt::send(n, "updatePresentationObject:view:"_sel, p, rt::Value());
        EXPECT_EQ(hk::items(rt::send<hk::Obj>(p, "sublayers"_sel)).size(), 1u);
    }
}

TEST_F(MixerPannersTest, imagesOff_installsNoImageLayerExchange)
{
    // A fresh process is needed because installRows() obeys only its first call, and another test
    // may already have installed the rows with images.
    testsupport::runInFreshProcess([&] {
        install(false);
        makeImageBundle();
        // The theme asks for images, so it is the install option alone that keeps the layers away.
        setTheme({}, {{QStringLiteral("useImagesToDrawKnob"), hk::number(true)}});
        for (const char *cls : {"_MAStereoPannerSpreadNode", "MAKnobNode", "MAStereoPannerNode",
                                "_MAStereoPannerCapNode", "_MACapNode", "MAShapeNode"}) {
            SCOPED_TRACE(cls);
            const hk::Obj parent = makeNode("MAKnobNode", "pan", m_strip);
            // The node and its parent are both named "pan", a name for which the image layer test
            // expects layers, so a missing layer is not due to the name.
            const hk::Obj n = makeNode(cls, "pan", parent);
            const hk::Obj p = presentationLayer();
            rt::send(n, "updatePresentationObject:view:"_sel, p, rt::Value());
            EXPECT_TRUE(hk::items(rt::send<hk::Obj>(p, "sublayers"_sel)).empty());
        }
        // The drawing replacements are in place all the same.
        setTheme({"pannerKnobMeterBackgroundColor"});
        const QImage ring = draw(makeNode("MAStereoPannerNode", "stereo", m_strip), "drawRect:inContext:");
        EXPECT_EQ(ring.pixelColor(10, 1).rgb(), drawn("pannerKnobMeterBackgroundColor").rgb());
    });
}
