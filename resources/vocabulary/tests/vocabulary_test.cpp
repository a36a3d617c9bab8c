/*
 * Runs vocabulary texts through parse and checks the resulting tree, lists and diagnostics, then
 * does the same for the built-in vocabulary. One sample covers the accepted syntax, a table of
 * short texts covers the mistakes, and further tests cover plugin codes and the built-in windows.
 * The helpers parse a single text under a fixed file name and turn diagnostics into text for
 * failure messages. Expected origins depend on that file name, so the two have to change together.
 */
#include "vocabulary/vocabulary.h"

#include <gtest/gtest.h>

namespace {

// Origins are built from the name given here: a mistake on the second line is reported at
// test.voc:2.
Vocabulary parseOne(const QString &text)
{
    return Vocabulary::parse({{QStringLiteral("test.voc"), text}});
}

QString messages(const Vocabulary &v)
{
    QString all;
    for (const Vocabulary::Diagnostic &d : v.diagnostics())
        all += d.origin + QLatin1Char(' ') + d.message + QLatin1Char('\n');
    return all;
}

// Indentation sets the nesting, so the spaces are part of the test. After the name, a bar
// introduces a display name, an equals sign the value, a spaced colon the key paths, a semicolon a
// further entry and @ a version gate. The tests below count nodes and entries, so an added line
// changes the expected sizes.
const char kSample[] = R"(# a comment
group Arrange | Arrange Area
  group Track Header
    leaf Gradient Top | Normal = sRGBColor:{56,56,58,100} : Colors.TrackHeader.GradientTop ; Colors.Ruler.GradientTop @17-24
    leaf +hidden Base Hue = sRGBColor:{255,0,0,100} : Colors.Regions.01.BaseHue
    image +type=on +plist Mute On = sRGBColor:{0,200,255,100} : AssetSets:Windows:Mixer:Mute:On ; MAMixer.Colors.MuteOn @-30
      uses mute_sm.tif = sRGBColor:{0,200,255,100}
      uses LOGIC10_7:mute_sm.tif = sRGBColor:{0,190,250,100}
    leaf Track Grid : Asset Sets:Track Grids
      setting TracksBackgroundMode = 0
      setting TracksBackgroundCustomBrightness = 0.18
      setting arrangeWorkspaceDarkColor = sRGBColor:{46,46,46,100}
      setting TracksGridAutomatic = true
  leaf Opacity = 40 : AudioPlugin.UseTrackColor_ArrangeOpacity
  leaf Template = "default" : SVGImages/mixer_fader
set Colors.Meter.gradient.[0].location = 0.5
picture +pages=2 mute_sm.tif
picture +custom +size=24x12 MAMixer:extra.tif @20 = sRGBColor:{1,2,3,100} ; sRGBColor:{4,5,6,100}
pref PianoRollColor = 1
)";

TEST(Vocabulary, parse_readsNestingFlagsValuesAndGates)
{
    const Vocabulary v = parseOne(QString::fromUtf8(kSample));
    ASSERT_TRUE(v.isValid()) << messages(v).toStdString();
    // The set, picture and pref lines stand at the top level but do not become children of the
    // root; they end up in lists of their own.
    ASSERT_EQ(v.root().children.size(), 1u);
    const VocabularyNode &arrange = v.root().children.front();
    EXPECT_TRUE(arrange.container);
    EXPECT_EQ(arrange.displayName, QStringLiteral("Arrange Area"));
    // The three children are the Track Header group and the leaves Opacity and Template, which are
    // indented one step less than the header's leaves.
    ASSERT_EQ(arrange.children.size(), 3u);
    const VocabularyNode &header = arrange.children.front();
    ASSERT_EQ(header.children.size(), 4u);

    const VocabularyNode &top = header.children[0];
    EXPECT_EQ(top.name, QStringLiteral("Gradient Top"));
    EXPECT_EQ(top.displayName, QStringLiteral("Normal"));
    EXPECT_EQ(top.value, PlistValue("sRGBColor:{56,56,58,100}"));
    ASSERT_EQ(top.keyPaths.size(), 2u);
    EXPECT_EQ(top.keyPaths[0].path, QStringLiteral("Colors.TrackHeader.GradientTop"));
    // A key path without @ gets the default gate. @17-24 gives both ends, @-30 starts at 0, and
    // @20 runs up to INT_MAX.
    EXPECT_EQ(top.keyPaths[0].gate, VersionGate{});
    EXPECT_EQ(top.keyPaths[1].gate, (VersionGate{17, 24}));

    EXPECT_TRUE(header.children[1].hidden);

    const VocabularyNode &mute = header.children[2];
    EXPECT_TRUE(mute.isImageNode());
    EXPECT_TRUE(mute.imageNodeContainsPlistPath);
    EXPECT_EQ(mute.imageNodeType, QStringLiteral("on"));
    // The colons inside the path belong to it. Only the spaced colon separates the value from the
    // key paths.
    EXPECT_EQ(mute.keyPaths[0].path, QStringLiteral("AssetSets:Windows:Mixer:Mute:On"));
    EXPECT_EQ(mute.keyPaths[1].gate, (VersionGate{0, 30}));
    ASSERT_EQ(mute.imageCollection.size(), 2);
    // The version prefix stays in the stored image name; the checker strips it when it looks the
    // picture up.
    EXPECT_EQ(mute.imageCollection[1].first, QStringLiteral("LOGIC10_7:mute_sm.tif"));

    const VocabularyNode &grid = header.children[3];
    // A track grid leaf has settings in place of a value, so its value must stay null or
    // validation reports it.
    EXPECT_TRUE(grid.value.isNull());
    // A setting's type follows from how it is written: 0 is an integer, 0.18 a real, true a
    // boolean, and a colour stays a string.
    EXPECT_TRUE(grid.trackGridSettings.value(QStringLiteral("TracksBackgroundMode")).isInteger());
    EXPECT_TRUE(grid.trackGridSettings.value(QStringLiteral("TracksBackgroundCustomBrightness")).isReal());
    EXPECT_TRUE(grid.trackGridSettings.value(QStringLiteral("TracksGridAutomatic")).isBool());
    EXPECT_TRUE(grid.trackGridSettings.value(QStringLiteral("arrangeWorkspaceDarkColor")).isString());

    EXPECT_EQ(arrange.children[1].value, PlistValue(qint64(40)));
    EXPECT_TRUE(arrange.children[1].value.isInteger());
    EXPECT_EQ(arrange.children[2].value, PlistValue("default")) << "quotes keep a text a text";

    ASSERT_EQ(v.hostValues().size(), 1u);
    EXPECT_TRUE(v.hostValues()[0].value.isReal());
    ASSERT_EQ(v.pictures().size(), 2u);
    EXPECT_EQ(v.pictures()[0].pages, 2);
    const Picture &extra = v.pictures()[1];
    EXPECT_TRUE(extra.custom);
    EXPECT_EQ(extra.size, QSize(24, 12));
    EXPECT_EQ(extra.gate, (VersionGate{20, INT_MAX}));
    EXPECT_EQ(extra.colors.size(), 2);
    ASSERT_EQ(v.preferences().size(), 1u);
    EXPECT_EQ(v.preferences()[0].key, QStringLiteral("PianoRollColor"));

    // Gradient Top, Base Hue, Mute On, Track Grid, Opacity and Template. Groups do not count,
    // hidden leaves do.
    EXPECT_EQ(v.leaves().size(), 6u);
    // Comparing addresses works because the lookup returns a pointer into the tree of v, not a
    // copy.
    EXPECT_EQ(v.nodeForKeyPath(QStringLiteral("Asset Sets:Track Grids")), &grid);
    EXPECT_EQ(v.nodeForKeyPath(QStringLiteral("Colors.Ruler.GradientTop")), nullptr)
        << "only first key paths";
}

TEST(Vocabulary, mistakes_areReportedWithTheirLine)
{
    // One faulty text, a fragment of the expected message, and the line it must be reported at.
    struct Case
    {
        const char *text;
        const char *message;
        int line;
    };
    // When adding a case, keep the fragment specific enough that no other rule's message on the
    // same line could match it.
    const Case cases[] = {
        {"leaf A = sRGBColor:{1,2,3,100} : Colors.A\n", "belongs in a group", 1},
        {"group G\n\tleaf A = 1 : Colors.A\n", "tabs", 2},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100}\n", "no key path", 2},
        {"group G\n  leaf A = notacolour : Colors.A\n", "is no colour", 2},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : Colors.A\n  leaf B = sRGBColor:{1,2,3,100} : "
         "Colors.A\n",
         "already declared at test.voc:2", 3},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : Colors.A @x\n", "version gate", 2},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : Colors.A\n    uses x.tif = sRGBColor:{1,2,3,100}\n",
         "declared by no picture", 2},
        {"group G\n  leaf +bold A = sRGBColor:{1,2,3,100} : Colors.A\n", "unknown flag", 2},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : Colors.A\n  uses x.tif = sRGBColor:{1,2,3,100}\n",
         "belongs to a leaf", 3},
        {"group G\n  leaf A = AssetRef:Colors.Missing : Colors.A\n", "undeclared key path", 2},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : AudioPlugin.useSharedPanner?audio\n",
         "number or a boolean", 2},
        {"group G\n  leaf A = AssetRef:Colors.B : Asset_Car.Colors.A\n  leaf B = sRGBColor:{1,2,3,100} : "
         "Colors.B\n",
         "needs a colour string", 2},
        {"picture x.jpg\n", "neither .tif nor .png", 1},
        {"group G\n  leaf A = sRGBColor:{1,2,3,100} : MAGInstrumentsUI.Colors.A\n", "in no asset list", 2},
        {"picture AudioPlugin:x.tif\n", "names no host framework", 1},
        {"frobnicate x\n", "unknown declaration", 1},
        {"group G\n  leaf Grid : Asset Sets:Track Grids\n", "needs its settings", 2},
        // recolouring details of pictures
        {"picture +layers=3 x.png\n", "only a TIFF file holds layers", 1},
        {"picture +layers=3 +pages=2 x.tif\n", "either pages or layers", 1},
        {"picture +markers x.tif\n  blend CompareHueMargin = 3\n", "markers are read only", 1},
        {"picture x.tif\n  gradient = 1 2 3\n", "six integers", 1},
        {"picture x.tif\n  substitute = y.tif\n", "declared by no other picture", 1},
        {"picture x.tif\n  substitute = x.tif\n", "declared by no other picture", 1},
        {"picture x.tif\n  svg = SVGImages/none\n", "names no template node", 1},
        {"picture x.tif\n  svg = Colors.A\n", "names no template node", 1},
        {"picture x.tif\n  rect 0 0 4 = Colors.A\n", "x y width height", 2},
        {"picture x.tif\n  rect 0 0 4 4 = Colors.A\n", "no node of this picture", 1},
        {"picture x.tif\n  blend BorderColor = red\n", "unreadable border colour", 1},
        {"picture x.tif\n  frob = 1\n", "unknown picture detail", 2},
        {"picture x.tif\n  gradient 1 = 1 2 3 4 5 6\n", "unexpected", 2},
        {"supply Colors.None = 1\n", "undeclared key path", 1},
        {"picture x.tif\n  repainted @-16 = sRGBColor:{1,2,3,100}\n", "expected \"repainted", 2},
        {"picture x.tif\n  repainted = sRGBColor:{1,2,3,100}\n", "expected \"repainted", 2},
        {"picture x.tif\n  repainted @25 = red\n", "unreadable colour \"red\"", 1},
        {"picture +custom x.tif\n  repainted @25 = sRGBColor:{1,2,3,100}\n", "no custom picture", 1},
        {"plugin EQ = aufx eq01\n", "expected \"plugin", 1},
        {"plugin EQ = aufx eq1 stnd\n", "no four-character code", 1},
        {"plugin EQ = aufx eq\u0100x stnd\n", "no four-character code", 1},
        {"plugin EQ = aufx eq01 stnd\nplugin EQ = aufx eq02 stnd\n", "declared twice", 2},
        {"group G\n  plugin EQ = aufx eq01 stnd\n", "belongs at the top level", 2},
    };
    for (const Case &c : cases) {
        const Vocabulary v = parseOne(QString::fromUtf8(c.text));
        ASSERT_FALSE(v.isValid()) << c.text;
        const QString expectedOrigin = QStringLiteral("test.voc:%1").arg(c.line);
        // One diagnostic with the right line and fragment is enough. A text may break more than
        // one rule, and further diagnostics do not fail the case.
        bool found = false;
        for (const Vocabulary::Diagnostic &d : v.diagnostics())
            found = found || (d.origin == expectedOrigin && d.message.contains(QString::fromUtf8(c.message)));
        EXPECT_TRUE(found) << c.text << "\ngot: " << messages(v).toStdString();
    }
}

// A code is four characters packed into 32 bits with the first one on top: a, u, f, x are 61, 75,
// 66, 78 in hexadecimal, hence 0x61756678.
TEST(Vocabulary, builtInPlugins_readAsCodesHighByteFirst)
{
    const Vocabulary v =
        parseOne(QStringLiteral("plugin Tape Delay = aufx dly1 stnd\nplugin Arp = aumf \u00FFrp1 stnd\n"));
    ASSERT_TRUE(v.isValid()) << messages(v).toStdString();
    ASSERT_EQ(v.builtInPlugins().size(), 2u);
    const BuiltInPlugin *delay = v.builtInPlugin(QStringLiteral("Tape Delay"));
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->type, 0x61756678u);
    EXPECT_EQ(delay->subtype, 0x646C7931u);
    EXPECT_EQ(delay->manufacturer, 0x73746E64u);
    // U+00FF still fits one byte and becomes the top byte FF without sign trouble. The mistakes
    // table holds the other side of the limit, U+0100, which is refused.
    EXPECT_EQ(v.builtInPlugins()[1].subtype, 0xFF727031u);
    // The lookup needs the whole name; the beginning of Tape Delay finds nothing.
    EXPECT_FALSE(v.builtInPlugin(QStringLiteral("Tape")));
}

// Guards the shipped .voc files themselves, so an edit there that breaks a rule fails here with
// the diagnostics printed.
TEST(Vocabulary, builtIn_isValidAndNamesTheSixteenWindows)
{
    const Vocabulary &v = Vocabulary::builtIn();
    ASSERT_TRUE(v.isValid()) << messages(v).toStdString();
    QStringList windows;
    for (const VocabularyNode &w : v.root().children) {
        EXPECT_TRUE(w.container) << w.name.toStdString();
        windows.append(w.name);
    }
    // The comparison covers the order as well as the names, so moving a window fails just like
    // renaming one.
    EXPECT_EQ(windows, (QStringList{"Arrange", "Mixer", "Color Palette", "Smart Controls", "Piano Roll",
                                    "Score Editor", "Step Editor", "Library", "Step Sequencer", "Events",
                                    "Loop Browser", "Toolbar", "Session Player", "Live Loops",
                                    "Global Tracks", "Plugin Groups"}));
    // A lower bound, so new leaves need no change here while a large loss is noticed.
    EXPECT_GE(v.leaves().size(), 300u);
    // Every window has groups of its own, not only loose leaves.
    for (const VocabularyNode &w : v.root().children) {
        // Counts direct children only. That suffices, because a deeper group needs a group above
        // it.
        size_t groups = 0;
        for (const VocabularyNode &c : w.children)
            groups += c.container ? 1 : 0;
        EXPECT_GE(groups, 1u) << w.name.toStdString();
    }
}

} // namespace
