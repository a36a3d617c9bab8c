// The read side of the colour model: the CSS variable map of the previews (track-colour variables,
// reference chains, the order in which entries replace each other), the arrange grid colours, options
// and plug-in groups.
#include "common/hexstring.h"
#include "common/previewnames.h"
#include "foundation/userdefaults.h"
#include "keypathlist.h"
#include "testsupport/editorfixture.h"

#include <gtest/gtest.h>

namespace {

using editortest::openTheme;
using editortest::srgb;

// An entry that points at another variable holds this text. The key path's index in the key path
// list serves as the variable's name, so expectations follow the list's order.
QString var(const char *keyPath)
{
    return QStringLiteral("var(--%1)").arg(keypathlist::indexOf(QLatin1String(keyPath)));
}
QString nameOf(const char *name)
{
    return keypathlist::variableName(QLatin1String(name));
}
// Positions count from 0 and index the name table with no range check here; the tests use 0 to 14.
QString arrangeName(int position)
{
    return nameOf(previewnames::kArrangeTrackHeaderImageNames[position]);
}
QString mixerName(int position)
{
    return nameOf(previewnames::kMixerChannelStripImageNames[position]);
}

// The fallback of each arrange position when the track colour is not used.
const char *arrangeFallback(int position)
{
    // Positions 1 to 5 and 8 to 14 share the default, so only 0 and the folder strips at 6 and 7
    // need a case.
    switch (position) {
    case 0:
        return "Colors.TrackHeader.SelectedGradientTop";
    case 6:
        return "AudioPlugin.arrangeFolderSelectedStripBackgroundColor";
    case 7:
        return "AudioPlugin.arrangeFolderStripBackgroundColor";
    default:
        return "Colors.TrackHeader.GradientTop";
    }
}

// With 3 groups the step factor runs 2, 1, 0 from the first row down: brightness 70, 60, 50 and
// saturation 80, 70, 60. All stay within 100, so no row is rescaled. With 0 groups the palette has
// no rows.
std::vector<std::pair<QString, PlistValue>> paletteValues(const PlistValue &groups = PlistValue(qint64(3)))
{
    std::vector<std::pair<QString, PlistValue>> v{
        {"Colors.Regions.Values.groups", groups},
        {"Colors.Regions.Values.baseBrightness", PlistValue(qint64(50))},
        {"Colors.Regions.Values.brightnessDiff", PlistValue(qint64(10))},
        {"Colors.Regions.Values.baseSaturation", PlistValue(qint64(60))},
        {"Colors.Regions.Values.saturationDiff", PlistValue(qint64(10))}};
    // The hues run from 15 to 360 degrees, and 360 is the same red as 0. Column numbers are padded
    // to two digits in the key, so 1 becomes 01.
    for (int c = 1; c <= 24; ++c) {
        const Color hue = Color::hsb(c * 15 / 360.0, 1, 1);
        v.emplace_back(QStringLiteral("Colors.Regions.%1.BaseHue").arg(c, 2, 10, QLatin1Char('0')),
                       PlistValue(*HexString::toStringValue(hue)));
    }
    return v;
}

// The model keeps only a weak pointer to its controller, so the holder must stay beside it or
// later reads come back empty. Members are destroyed in reverse order, the model before the theme.
struct Opened
{
    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    CssVariables css;
};

// Both load calls come before the map is read, because they fill the palette and grid fields it
// draws on. The map is a snapshot: after a change to the tree, a test has to ask the model for a
// new one.
Opened open(std::vector<std::pair<QString, PlistValue>> values)
{
    Opened o;
    o.theme = openTheme(values);
    // An ASSERT macro returns without a value, so it cannot stand in a function that returns one.
    EXPECT_TRUE(o.theme->root);
    o.model = std::make_unique<PreviewModel>(o.theme);
    o.model->loadRegionPaletteValues();
    o.model->loadGridSettings();
    o.css = o.model->cssVariableValues();
    return o;
}

// The expected colour text at an opacity from 0 to 1. It uses the first palette row, the brightest
// with these steps, and replaces that colour's alpha. Columns count from 0, and at() throws when
// there are no rows.
QString paletteHex(const PreviewModel &model, int column, double alpha)
{
    Color c = model.colorPaletteColorCollection.at(0).at(size_t(column));
    c.a = alpha;
    return QLatin1Char('#') + *HexString::getRGBAHexadecimalValue(c);
}

// The palette colour needs three things: an option that is boolean true, an opacity that is a
// number above 0, and a palette with rows. Each case breaks just one of them and leaves the other
// two in place.
TEST(CssValues, arrangeTrackColours_referenceTheirFallbacksUnlessTheOptionIsOnWithAnOpacity)
{
    const struct
    {
        const char *name;
        PlistValue option;
        PlistValue opacity;
        PlistValue groups;
    } offCases[] = {
        {"option off", PlistValue(false), PlistValue(qint64(50)), PlistValue(qint64(3))},
        {"option the number 1, no boolean", PlistValue(qint64(1)), PlistValue(qint64(50)),
         PlistValue(qint64(3))},
        {"opacity the text 50 counts as 0", PlistValue(true), PlistValue("50"), PlistValue(qint64(3))},
        {"opacity 0", PlistValue(true), PlistValue(qint64(0)), PlistValue(qint64(3))},
        {"no palette rows", PlistValue(true), PlistValue(qint64(50)), PlistValue(qint64(0))},
    };
    for (const auto &c : offCases) {
        SCOPED_TRACE(c.name);
        auto values = paletteValues(c.groups);
        values.emplace_back("AudioPlugin.useTrackColorAsArrangeStripBackground", c.option);
        // Positions differ in the opacity key they read, so all four keys get the case's value.
        for (const char *k : {"AudioPlugin.UseTrackColor_ArrangeOpacity",
                              "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity",
                              "AudioPlugin.UseTrackColor_ArrangeFolderOpacity",
                              "AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity"})
            values.emplace_back(QLatin1String(k), c.opacity);
        const Opened o = open(values);
        for (int p = 0; p < 15; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(o.css.value(arrangeName(p)), var(arrangeFallback(p)));
        }
    }
}

// The four opacities differ to show which key a position reads: 3 and 14 take the plain one, 0 the
// highlighted one, 7 the folder one and 6 the highlighted folder one. The palette column equals
// the position.
TEST(CssValues, arrangeTrackColours_takeThePaletteAtTheirOpacity)
{
    auto values = paletteValues();
    values.emplace_back("AudioPlugin.useTrackColorAsArrangeStripBackground", PlistValue(true));
    values.emplace_back("AudioPlugin.UseTrackColor_ArrangeOpacity", PlistValue(qint64(50)));
    values.emplace_back("AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity", PlistValue(qint64(0)));
    values.emplace_back("AudioPlugin.UseTrackColor_ArrangeFolderOpacity", PlistValue(qint64(25)));
    values.emplace_back("AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity", PlistValue(qint64(100)));
    const Opened o = open(values);
    ASSERT_EQ(o.model->colorPaletteColorCollection.size(), 3u);

    // 50 % is 127.5 of 255, rounded up.
    EXPECT_TRUE(o.css.value(arrangeName(3)).endsWith(QLatin1String("80")))
        << o.css.value(arrangeName(3)).toStdString();
    EXPECT_EQ(o.css.value(arrangeName(3)), paletteHex(*o.model, 3, 0.5));
    EXPECT_EQ(o.css.value(arrangeName(14)), paletteHex(*o.model, 14, 0.5));
    // Position 0 has its own opacity, here 0: its fallback.
    EXPECT_EQ(o.css.value(arrangeName(0)), var("Colors.TrackHeader.SelectedGradientTop"));
    EXPECT_EQ(o.css.value(arrangeName(6)), paletteHex(*o.model, 6, 1.0));
    EXPECT_TRUE(o.css.value(arrangeName(7)).endsWith(QLatin1String("40"))); // 63.75 -> 64
}

TEST(CssValues, mixerTrackColours_chooseOpacityAndFallbackByPosition)
{
    auto values = paletteValues();
    values.emplace_back("AudioPlugin.useTrackColorAsStripBackground", PlistValue(true));
    // Only the aux opacity is above 0: every other position falls back.
    for (const char *k :
         {"AudioPlugin.UseTrackColor_MixerOpacity", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity",
          "AudioPlugin.UseTrackColor_MixerFolderOpacity",
          "AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity",
          "AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity"})
        values.emplace_back(QLatin1String(k), PlistValue(qint64(0)));
    values.emplace_back("AudioPlugin.UseTrackColor_MixerAuxOpacity", PlistValue(qint64(100)));
    const Opened o = open(values);
    // A selection of positions, not the full table. Position 12 is the telling one: it is an aux
    // strip like 11, but reads the highlighted aux opacity, which is 0, so it falls back while 11
    // takes its colour.
    const std::pair<int, const char *> fallbacks[] = {
        {0, "Colors.Mixer.ChannelStrip_BG"},
        {1, "Colors.Mixer.ChannelStrip_SelectedBG"},
        {6, "Colors.Mixer.ChannelStrip_BG"},
        {7, "AudioPlugin.folderStripBackgroundColor"},
        {8, "AudioPlugin.folderStripHighlightBackgroundColor"},
        {10, "Colors.Mixer.ChannelStrip_SelectedBG"},
        {12, "AudioPlugin.auxStripHighlightBackgroundColor"},
        {13, "Colors.Mixer.ChannelStrip_BG"},
        {18, "Colors.Mixer.ChannelStrip_SelectedBG"},
    };
    for (const auto &[p, fallback] : fallbacks) {
        SCOPED_TRACE(p);
        EXPECT_EQ(o.css.value(mixerName(p)), var(fallback));
    }
    EXPECT_EQ(o.css.value(mixerName(11)), paletteHex(*o.model, 11, 1.0));
}

// The function works on a plain map of values. D leads to E, then to F, and yields F's colour.
// When a key comes round again or has no value, the last reference reached is returned, so callers
// must expect a result that is still a reference.
TEST(CssValues, resolvedColorValue_followsReferencesAndStopsAtLoops)
{
    const PlistDict all{{"A", PlistValue("AssetRef:A")},       {"B", PlistValue("AssetRef:C")},
                        {"C", PlistValue("AssetRef:B")},       {"D", PlistValue("AssetRef:E")},
                        {"E", PlistValue("AssetRef:F")},       {"F", PlistValue(srgb(1, 2, 3, 100))},
                        {"G", PlistValue("AssetRef:missing")}, {"H", PlistValue(qint64(4))},
                        {"I", PlistValue("AssetRef:G")}};
    const struct
    {
        const char *key;
        PlistValue expected;
    } cases[] = {
        {"A", PlistValue("AssetRef:A")},       // itself
        {"B", PlistValue("AssetRef:B")},       // B -> C -> B: the reference back to B
        {"D", PlistValue(srgb(1, 2, 3, 100))}, // a chain to a colour
        {"G", PlistValue("AssetRef:missing")}, // to a key without a value
        {"I", PlistValue("AssetRef:missing")}, // through one to a key without a value
        {"H", PlistValue(qint64(4))},          {"nothing", PlistValue()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(resolvedColorValue(QLatin1String(c.key), all), c.expected);
    }
}

// A theme key path replaces a palette or grid value of the same name, so the order in which the
// map is filled decides an entry's final value.
TEST(CssValues, keyPathEntries_replaceGridAndPaletteValues_whenTheTreeHasAColour)
{
    Opened o = open(paletteValues());
    const QString palette1 = nameOf("Palette.x1.y1");
    EXPECT_EQ(o.css.value(palette1), paletteHex(*o.model, 0, 1.0));
    // The grid background is also a theme key path: the theme's colour wins over the grid settings'.
    EXPECT_EQ(o.css.value(nameOf("Colors.Arrange.Grid.Background")), QStringLiteral("#1E2120FF"));
    EXPECT_EQ(o.css.value(nameOf("Grid.horizontal")),
              QLatin1Char('#') + *HexString::getRGBAHexadecimalValue(o.model->horizontalGridColor));

    // A node under a palette name: its colour replaces the palette's.
    auto data = VTNodeData::create();
    // This node joins the tree after the first map was made. The next call finds it without a
    // reload, so the tree is read again on each call. An alpha of 100 percent becomes FF.
    data->setKeyPaths(QStringList{QStringLiteral("Palette.x1.y1")});
    data->setColorNameRef(PlistValue(srgb(1, 2, 3, 100)));
    o.theme->root->appendChild(NSTreeNode::treeNodeWithRepresentedObject(data));
    EXPECT_EQ(o.model->cssVariableValues().value(palette1), QStringLiteral("#010203FF"));

    // References are followed; a loop between two theme keys ends.
    o.theme->node("Colors.TrackHeader.GradientBottom")
        ->setColorNameRef(PlistValue("AssetRef:Colors.TrackHeader.GradientTop"));
    o.theme->node("Colors.TrackHeader.GradientTop")->setColorNameRef(PlistValue(srgb(255, 0, 0, 100)));
    o.theme->node("Colors.Ruler.GradientTop")
        ->setColorNameRef(PlistValue("AssetRef:Colors.Ruler.GradientTop"));
    const CssVariables css = o.model->cssVariableValues();
    EXPECT_EQ(css.value(nameOf("Colors.TrackHeader.GradientBottom")), QStringLiteral("#FF0000FF"));
    // A node that refers to itself reaches no colour. Its variable is left out of the map instead
    // of holding the raw reference.
    EXPECT_FALSE(css.contains(nameOf("Colors.Ruler.GradientTop")));
}

// Greys as the platform makes them, and the grid's own two sRGB backgrounds.
TrackGridColors expected(const Color &background, double hWhite, double hAlpha, double vWhite, double vAlpha)
{
    // The numbers come in pairs of white and alpha, horizontal lines first. White 0 gives black
    // lines and 1 gives white ones.
    return {background, Color::grey(hWhite, hAlpha), Color::grey(vWhite, vAlpha)};
}

// EXPECT instead of ASSERT lets one run report all three colours. Failures point into this
// function, so the caller's trace has to name the case.
void expectGrid(const TrackGridColors &got, const TrackGridColors &want)
{
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.horizontal, want.horizontal);
    EXPECT_EQ(got.vertical, want.vertical);
}

// Settings come from the node, else from the user default, else the dark background is used.
// Having no settings differs from having no mode: the first gives dark, while settings without a
// mode read as mode 1 and give bright.
TEST(CssValues, readTrackGridSettings_fromTheNodeTheDefaultOrNothing)
{
    const Color dark = Color::srgb(0.18, 0.18, 0.18), bright = Color::srgb(0.7, 0.7, 0.7);
    const PlistDict workspace{{"arrangeWorkspaceBrightColor", PlistValue(srgb(255, 0, 0, 100))},
                              {"arrangeWorkspaceDarkColor", PlistValue(srgb(0, 0, 255, 100))}};
    // Works on its own copy, so the shared dictionaries stay unchanged for the next case.
    const auto with = [](PlistDict d, const PlistDict &more) {
        for (const auto &[k, v] : more)
            d.insert(k, v);
        return d;
    };
    const PlistDict automatic{{"TracksGridAutomatic", PlistValue(true)}};

    SCOPED_TRACE("no node, no default");
    expectGrid(readTrackGridSettings(nullptr), expected(dark, 0, 0.17, 1, 0.1));
    auto bare = VTNodeData::create();
    expectGrid(readTrackGridSettings(bare.get()), expected(dark, 0, 0.17, 1, 0.1));

    // Automatic lines have fixed opacities in modes 0 and 1: a red workspace gives 0.08 and 0.26
    // just as the bright grey does. Manual lines are white unless their Black key is true, and
    // have opacity 1 unless one is given. The custom 0.5 lies below 16 and takes the lowest band,
    // 0.23 and 0.08.
    const struct
    {
        const char *name;
        PlistDict settings;
        TrackGridColors want;
    } cases[] = {
        {"mode 1 with workspace colours",
         with(with(automatic, workspace), {{"TracksBackgroundMode", PlistValue(1)}}),
         expected(Color::srgb(1, 0, 0), 0, 0.08, 1, 0.26)},
        {"mode 1 without", with(automatic, {{"TracksBackgroundMode", PlistValue(1)}}),
         expected(bright, 0, 0.08, 1, 0.26)},
        {"mode absent reads 1", automatic, expected(bright, 0, 0.08, 1, 0.26)},
        {"mode 0 with workspace colours",
         with(with(automatic, workspace), {{"TracksBackgroundMode", PlistValue(0)}}),
         expected(Color::srgb(0, 0, 1), 0, 0.17, 1, 0.1)},
        {"mode 0 without", with(automatic, {{"TracksBackgroundMode", PlistValue(0)}}),
         expected(dark, 0, 0.17, 1, 0.1)},
        {"custom 0.5, a fraction",
         with(automatic, {{"TracksBackgroundMode", PlistValue(2)},
                          {"TracksBackgroundCustomBrightness", PlistValue(0.5)}}),
         expected(Color::grey(0.5), 0, 0.23, 1, 0.08)},
        {"manual lines",
         {{"TracksBackgroundMode", PlistValue(0)},
          {"TracksGridHorizontalBlack", PlistValue(true)},
          {"TracksGridHorizontalOpacity", PlistValue(0.3)},
          {"TracksGridVerticalOpacity", PlistValue(0.6)}},
         expected(dark, 0, 0.3, 1, 0.6)},
        {"manual lines, defaults",
         {{"TracksBackgroundMode", PlistValue(0)}, {"TracksGridVerticalBlack", PlistValue(true)}},
         expected(dark, 1, 1.0, 0, 1.0)},
        {"values of the wrong kind read as absent",
         {{"TracksBackgroundMode", PlistValue("0")}, {"TracksGridAutomatic", PlistValue("yes")}},
         expected(bright, 1, 1.0, 1, 1.0)},
    };
    // In the last case the mode is text and so reads as 1, the bright background. The automatic
    // flag is text too and counts as off, which gives white lines at opacity 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto node = VTNodeData::create();
        node->setTrackGridSettings(c.settings);
        expectGrid(readTrackGridSettings(node.get()), c.want);
    }

    // The user default stands in for a node without settings, but never for the workspace colours.
    ASSERT_TRUE(UserDefaults::standard().setObject(
        QStringLiteral("trackGridSettings"),
        PlistValue(with(with(automatic, workspace), {{"TracksBackgroundMode", PlistValue(0)}}))));
    // The default selects mode 0 and holds blue as the dark workspace colour, yet the background
    // is the built-in dark grey.
    expectGrid(readTrackGridSettings(bare.get()), expected(dark, 0, 0.17, 1, 0.1));
    ASSERT_TRUE(UserDefaults::standard().setObject(QStringLiteral("trackGridSettings"),
                                                   PlistValue("not a dictionary")));
    expectGrid(readTrackGridSettings(nullptr), expected(dark, 0, 0.17, 1, 0.1));
}

// A lower edge belongs to its own band: 15.99 still gives a horizontal opacity of 0.23, while 16
// gives 0.17. The horizontal opacity does not fall steadily; at 26 it rises from 0.17 to 0.173.
TEST(CssValues, readTrackGridSettings_automaticBandsAtBothEdges)
{
    const struct
    {
        double v, h, vertical;
    } bands[] = {
        {0, 0.23, 0.08},   {15.99, 0.23, 0.08},  {16, 0.17, 0.1},  {25.99, 0.17, 0.1},
        {26, 0.173, 0.15}, {41.99, 0.173, 0.15}, {42, 0.12, 0.19}, {59.99, 0.12, 0.19},
        {60, 0.08, 0.26},  {74.99, 0.08, 0.26},  {75, 0.04, 0.26}, {100, 0.04, 0.26},
    };
    for (const auto &b : bands) {
        SCOPED_TRACE(b.v);
        auto node = VTNodeData::create();
        node->setTrackGridSettings(PlistDict{{"TracksBackgroundMode", PlistValue(3)},
                                             {"TracksBackgroundCustomBrightness", PlistValue(b.v)},
                                             {"TracksGridAutomatic", PlistValue(true)}});
        expectGrid(readTrackGridSettings(node.get()), expected(Color::grey(b.v), 0, b.h, 1, b.vertical));
    }
}

TEST(CssValues, loadGridSettings_readsTheThemesGridNode)
{
    auto theme = openTheme({});
    ASSERT_TRUE(theme->root);
    theme->node("Asset Sets:Track Grids")
        ->setTrackGridSettings(
            PlistDict{{"TracksBackgroundMode", PlistValue(1)}, {"TracksGridAutomatic", PlistValue(true)}});
    PreviewModel model(theme);
    // The constructor does not read the grid node. Until loadGridSettings runs, the model holds
    // its initial greys although the node already has settings.
    EXPECT_EQ(model.gridBackgroundColor, Color::grey(2.0 / 3.0));
    EXPECT_EQ(model.horizontalGridColor, Color::grey(0.5));
    model.loadGridSettings();
    expectGrid({model.gridBackgroundColor, model.horizontalGridColor, model.verticalGridColor},
               expected(Color::srgb(0.7, 0.7, 0.7), 0, 0.08, 1, 0.26));
}

// Only a boolean true turns an option on, so the number 1 leaves it off. integerValue counts
// booleans as 1 or 0 and text as 0, unlike integerFromValue for the palette, which also accepts
// text made of digits.
TEST(CssValues, options_areBooleansOnly_andIntegersAreNumbersOnly)
{
    const struct
    {
        const char *name;
        PlistValue value;
        bool option;
        qint64 integer;
    } cases[] = {
        {"true", PlistValue(true), true, 1},
        {"false", PlistValue(false), false, 0},
        {"the number 1", PlistValue(qint64(1)), false, 1},
        {"the text 1", PlistValue("1"), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto theme = openTheme({{"AudioPlugin.useTrackColorAsStripBackground", c.value},
                                {"AudioPlugin.useTrackColorAsArrangeStripBackground", c.value}});
        EXPECT_EQ(usesTrackColorAsStripBackground(theme->root.get()), c.option);
        EXPECT_EQ(usesTrackColorAsArrangeStripBackground(theme->root.get()), c.option);
        PreviewModel model(theme);
        EXPECT_EQ(model.integerValue(QStringLiteral("AudioPlugin.useTrackColorAsStripBackground")),
                  c.integer);
    }
    auto theme = openTheme({});
    PreviewModel model(theme);
    EXPECT_EQ(model.integerValue(QStringLiteral("No.such.node")), 0);
    EXPECT_FALSE(usesTrackColorAsStripBackground(nullptr));
}

// The result has six digits: the alpha of 50 is dropped and 128 becomes 80. setNodeValue passes
// this text to the colour counts, so a change of alpha alone removes and adds the same text.
TEST(CssValues, hexColorForKey_andPluginGroups)
{
    auto theme = openTheme({{"Colors.TrackHeader.GradientTop", PlistValue(srgb(255, 128, 0, 50))}});
    PreviewModel model(theme);
    EXPECT_EQ(model.hexColorForKey(PlistValue(srgb(255, 128, 0, 50))), QStringLiteral("FF8000"));
    EXPECT_EQ(model.hexColorForKey(PlistValue("AssetRef:Colors.TrackHeader.GradientTop")),
              QStringLiteral("FF8000"));
    EXPECT_EQ(model.hexColorForKey(PlistValue("no colour")), std::nullopt);
    EXPECT_EQ(model.hexColorForKey(PlistValue(qint64(3))), std::nullopt);

    const QString groupsNode = QStringLiteral("Asset Sets:PluginGroups");
    auto group = PluginGroup::initWithId(QUuid::createUuid(), QStringLiteral("Reverbs"), {}, 1, {});
    model.setPluginGroups(groupsNode, {group});
    ASSERT_EQ(model.pluginGroups(groupsNode).size(), 1u);
    EXPECT_EQ(model.pluginGroups(groupsNode)[0], group);
    // One null element makes the whole list read back empty; the valid group beside it is not
    // returned either.
    model.setPluginGroups(groupsNode, {group, nullptr}); // one element that is no group
    EXPECT_TRUE(model.pluginGroups(groupsNode).empty());
    model.setPluginGroups(QStringLiteral("No.such.node"), {group});
    EXPECT_TRUE(model.pluginGroups(QStringLiteral("No.such.node")).empty());
}

TEST(CssValues, modelWithoutItsController_readsNothing)
{
    auto theme = openTheme({});
    PreviewModel model(theme);
    theme.reset();
    EXPECT_TRUE(model.cssVariableValues().isEmpty());
    EXPECT_EQ(model.integerValue(QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity")), 0);
    // Without a tree the number fields keep their values and the palette is still rebuilt from
    // them. The group count has its initial value, which is not above 0, so paletteRows returns no
    // rows.
    model.loadRegionPaletteValues();
    EXPECT_TRUE(model.colorPaletteColorCollection.empty());
}

} // namespace
