/*
 * Pins down how key paths are classified, split and inserted, working on literal paths without any
 * files. The first test maps a path to its home, part index and version gate, the second covers
 * splitting, rendition names and numeric keys, and the third feeds the split components to insert
 * and reads the nested result back. Insert changes the dictionary it is given, so the later steps
 * of that test build on the earlier ones.
 */
#include "vocabulary/keypath.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyPath, home_followsTheFirstComponent)
{
    using keypath::Home;
    // The separators differ on purpose: dots, slashes and colons after the first component must
    // not change the home.
    const std::pair<const char *, Home> cases[] = {
        {"Colors.Arrange.Background", Home::AssetList},
        {"MAGUI.Colors.ChannelStrip_BG", Home::AssetList},
        {"MAMixer.AssetSets.Buttons.AudioPlugIn.#SELF", Home::AssetList},
        {"AudioPlugin.auxStripBackgroundColor", Home::PluginHelper},
        {"Asset_Car.Colors.TrackHeader.Background", Home::Catalogue},
        {"Asset_Car.Colors/ArrangeWorkspaceColor", Home::Catalogue},
        {"Asset_Car_GI.GIEditorControlFill", Home::GenerativeCatalogue},
        {"SVGImages/mixer_fader?audio", Home::SvgTemplate},
        {"Asset Sets:Track Grids", Home::Sentinel},
        {"Asset Sets:PluginGroups", Home::Sentinel},
        {"AssetSets:Windows:Mixer:channel strip Components:Pan:Knob:knob pointer", Home::NodeOnly},
        {"MAGUIX.Colors.A", Home::AssetList}, // no part key: a root path
    };
    for (const auto &[path, home] : cases)
        EXPECT_EQ(keypath::homeOf(QString::fromUtf8(path)), home) << path;
    EXPECT_EQ(keypath::partIndex(QStringLiteral("MAMixer.Colors.A")), 3);
    EXPECT_EQ(keypath::partIndex(QStringLiteral("MAGInstrumentsUI.Colors.A")), 4);
    EXPECT_EQ(keypath::partIndex(QStringLiteral("Colors.A")), 0);
    // The version gate comes from the leading part: MAMixer opens at 17 with no upper end, while
    // MAGUI adds no limit and yields the default gate.
    EXPECT_EQ(keypath::placeGate(QStringLiteral("MAMixer.Colors.A")), (VersionGate{17, INT_MAX}));
    EXPECT_EQ(keypath::placeGate(QStringLiteral("Asset_Car_GI.X")), (VersionGate{29, INT_MAX}));
    EXPECT_EQ(keypath::placeGate(QStringLiteral("MAGUI.Colors.A")), VersionGate{});
}

TEST(KeyPath, componentsAndRenditionNames)
{
    // DOT inside a component stands for a literal dot, so TrackDOTHeader stays one component,
    // Track.Header. An index keeps its brackets.
    EXPECT_EQ(keypath::components(QStringLiteral("Colors.TrackDOTHeader.[1].x")),
              (QStringList{"Colors", "Track.Header", "[1]", "x"}));
    // The part key is dropped and the remaining components are joined with slashes.
    EXPECT_EQ(keypath::renditionName(QStringLiteral("Asset_Car.Colors.PianoRoll.InlineInspectorBackground")),
              QStringLiteral("Colors/PianoRoll/InlineInspectorBackground"));
    EXPECT_EQ(keypath::renditionName(QStringLiteral("Asset_Car_GI.GIEditorControlFill")),
              QStringLiteral("GIEditorControlFill"));
    // A suffix such as ?bus does not hide a numeric key.
    EXPECT_TRUE(keypath::isNumericKey(QStringLiteral("AudioPlugin.useSharedFader?bus")));
    EXPECT_TRUE(keypath::isNumericKey(QStringLiteral("Colors.Regions.07.BaseHue")));
    EXPECT_FALSE(keypath::isNumericKey(QStringLiteral("Colors.Regions.Values.groups")));
}

TEST(KeyPath, insert_buildsDictionariesAndArrays)
{
    PlistDict d;
    // Index 1 goes in before index 0, so the array has to exist with a gap that the next insert
    // fills. The size stays 2.
    ASSERT_TRUE(
        keypath::insert(d, keypath::components(QStringLiteral("Colors.Meter.gradient.[1].color")), "c1"));
    ASSERT_TRUE(
        keypath::insert(d, keypath::components(QStringLiteral("Colors.Meter.gradient.[0].location")), 0.0));
    ASSERT_TRUE(keypath::insert(d, keypath::components(QStringLiteral("Colors.ADOTB")), "dotted"));
    const PlistArray &gradient =
        d.value("Colors").toDict().value("Meter").toDict().value("gradient").toArray();
    ASSERT_EQ(gradient.size(), 2);
    EXPECT_EQ(gradient.at(1).toDict().value("color"), PlistValue("c1"));
    // 0.0 must stay a real and not turn into an integer.
    EXPECT_TRUE(gradient.at(0).toDict().value("location").isReal());
    EXPECT_EQ(d.value("Colors").toDict().value("A.B"), PlistValue("dotted"));

    // The refused inserts would replace or reinterpret what is already there: a text used as a
    // dictionary, a dictionary overwritten by a text, a dictionary indexed like an array.
    EXPECT_FALSE(keypath::insert(d, keypath::components(QStringLiteral("Colors.ADOTB.x")), "under a text"));
    EXPECT_FALSE(
        keypath::insert(d, keypath::components(QStringLiteral("Colors.Meter")), "over a dictionary"));
    EXPECT_FALSE(
        keypath::insert(d, keypath::components(QStringLiteral("Colors.[0]")), "index into a dictionary"));
    // Indexes read as the reader reads them; one before the start is refused.
    EXPECT_FALSE(keypath::insert(d, keypath::components(QStringLiteral("Colors.Meter.gradient.[-1]")), "x"));
    PlistDict list;
    // Empty brackets read as index 0 and [1x] as index 1, which gives the order checked below.
    ASSERT_TRUE(keypath::insert(list, keypath::components(QStringLiteral("Colors.List.[]")), "first"));
    ASSERT_TRUE(keypath::insert(list, keypath::components(QStringLiteral("Colors.List.[1x]")), "second"));
    EXPECT_EQ(list.value("Colors").toDict().value("List").toArray(),
              (PlistArray{PlistValue("first"), PlistValue("second")}));
}

} // namespace
