// The tree walk of an apply and the track grid preferences it writes.
#include "colorizethemehelper.h"
#include "foundation/userdefaults.h"
#include "testsupport/portingfixture.h"
#include "themetreefixture.h"

#include <gtest/gtest.h>

using themetree::add;
using themetree::container;
using themetree::leaf;

namespace {

// Builds the untouched state that the tests measure against. Each colour has its own grey, so
// Colors.Plain still reading {1,1,1,100} after a walk proves that nothing wrote it.
// Regions.Values.Red is a plain number, not a colour string, which lets a test tell a number write
// from a colour write.
PlistDict hostDictionary()
{
    PlistDict colors{
        {"Plain", PlistValue("sRGBColor:{1,1,1,100}")},
        {"Other", PlistValue("sRGBColor:{2,2,2,100}")},
        {"Third", PlistValue("sRGBColor:{3,3,3,100}")},
        {"Regions", PlistValue(PlistDict{{"Values", PlistValue(PlistDict{{"Red", PlistValue(1)}})}})},
    };
    return PlistDict{
        {"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(colors)}})},
        {"AudioPlugin",
         PlistValue(PlistDict{{"ArrangeWorkspaceColor", PlistValue("sRGBColor:{0,0,0,100}")},
                              {"ArrangeWorkspaceBrightColor", PlistValue("sRGBColor:{0,0,0,100}")}})}};
}

// Gathers what one walk writes. The dictionary starts as the host's, so a key the walk leaves
// alone reads as its starting value; the other three members start empty, so an entry in them
// comes from the walk.
struct WalkResult
{
    ImageNodeMap imageNodes;
    AssetCarColorCollection collection;
    PlistDict dictionary = hostDictionary();
    PlistDict svgKeyPaths;
};

// Walks the whole tree: the root is passed both as the node to start from and as the tree's root.
// The backup is a second, equal dictionary, so changes to r.dictionary do not reach it. A walk
// that returns false is reported by EXPECT_TRUE without ending the test, and the caller still gets
// the partial result.
WalkResult walk(const NSTreeNode::Ptr &root)
{
    WalkResult r;
    const PlistDict backup = hostDictionary();
    EXPECT_TRUE(ColorizeThemeHelper::UpdateColors(root.get(), &r.imageNodes, r.collection, r.dictionary,
                                                  backup, root.get(), r.svgKeyPaths));
    return r;
}

// Takes a single name below AssetSets.Colors, not a dotted path. For "Regions" it returns a
// dictionary value, which the caller opens further itself.
PlistValue colorAt(const PlistDict &d, const char *key)
{
    return d.value("AssetSets").toDict().value("Colors").toDict().value(key);
}

} // namespace

TEST(UpdateColors, containerKeyPathsAreNeverWrittenOnlyTheirDescendants)
{
    startWithHost("12.0.1");
    auto root = container();
    auto group = container({"Colors.Plain", "Asset_Car.Colors.Group"});
    // The group gets a valid colour of its own, so a wrong write would show up as {9,9,9,100} in
    // Plain and as an extra entry in the collection. Without it the checks below could pass just
    // because there was nothing to write.
    group->representedObject()->setColorNameRef(PlistValue("sRGBColor:{9,9,9,100}"));
    add(root, group);
    add(group, leaf({"Colors.Other", "Asset_Car.Colors.Leaf"}, PlistValue("sRGBColor:{255,0,0,100}")));

    const WalkResult r = walk(root);
    EXPECT_EQ(colorAt(r.dictionary, "Plain"), PlistValue("sRGBColor:{1,1,1,100}"));
    EXPECT_EQ(colorAt(r.dictionary, "Other"), PlistValue("sRGBColor:{255,0,0,100}"));
    EXPECT_FALSE(r.collection.contains("Asset_Car.Colors.Group"));
    // The leaf's one value reaches both targets in different forms: the dictionary keeps the
    // string {255,0,0,100}, while the collection holds fractions, 255/255 = 1 for red and 100/100
    // = 1 for alpha.
    EXPECT_EQ(r.collection.value("Asset_Car.Colors.Leaf"), Color::srgb(1, 0, 0, 1));
}

// The first key path decides whether a node is a colour; later key paths follow it.
TEST(UpdateColors, theFirstKeyPathDecidesTheKindOfTheWholeNode)
{
    startWithHost("12.0.1");
    testsupport::writeHostPreferences({{"TracksBackgroundMode", PlistValue(1)}});
    // One leaf per case, with the expected state of each place a key path can write to. An empty
    // svg means that the key must be absent, not that its value is null.
    struct Case
    {
        const char *name;
        QStringList keyPaths;
        PlistValue value;
        PlistValue plain;              // Colors.Plain afterwards
        std::optional<PlistValue> svg; // svgKeyPaths["SVGImages.Knob"]
        PlistValue region;             // Colors.Regions.Values.Red afterwards
        bool gridWritten;
    };
    const PlistValue hostPlain("sRGBColor:{1,1,1,100}");
    // The same key paths come back in different positions, so the outcome depends on which is
    // first. With Colors.Plain first, the SVG and region paths write nothing to their own places
    // and Red stays 1. With SVGImages.Knob first, Colors.Plain stays at the host's value. In the
    // third case the one string "7" is stored as the number 7 in the region and unchanged as "7"
    // under the SVG key path.
    const Case cases[] = {
        {"colour first: every key path is a colour key path",
         {"Colors.Plain", "SVGImages.Knob", "Colors.Regions.Values.Red"},
         PlistValue("sRGBColor:{10,20,30,100}"),
         PlistValue("sRGBColor:{10,20,30,100}"),
         std::nullopt,
         PlistValue(1),
         false},
        {"SVG first: a later colour key path is not written",
         {"SVGImages.Knob", "Colors.Plain"},
         PlistValue("flat"),
         hostPlain,
         PlistValue("flat"),
         PlistValue(1),
         false},
        {"no colour: a region number and the SVG key path",
         {"Colors.Regions.Values.Red", "SVGImages.Knob"},
         PlistValue("7"),
         hostPlain,
         PlistValue("7"),
         PlistValue(7),
         false},
        {"no colour: the track grid node",
         {"Asset Sets:Track Grids", "Colors.Plain"},
         PlistValue(),
         hostPlain,
         std::nullopt,
         PlistValue(1),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the host's mode back to 1 before each walk, so a 2 read afterwards was written by
        // this case and not left over from another.
        testsupport::writeHostPreferences({{"TracksBackgroundMode", PlistValue(1)}});
        auto root = container();
        NSTreeNode *node = add(root, leaf(c.keyPaths, c.value));
        // Every case's node carries track grid settings, not just the grid node. The mode
        // therefore becomes 2 because of the node's first key path, "Asset Sets:Track Grids";
        // having settings is not enough to cause a write.
        node->representedObject()->setTrackGridSettings(PlistDict{{"TracksBackgroundMode", PlistValue(2)}});
        const WalkResult r = walk(root);
        EXPECT_EQ(colorAt(r.dictionary, "Plain"), c.plain);
        // Presence is compared in both directions, so an unexpected SVG entry fails as well as a
        // missing one. The value is compared only where one is expected.
        EXPECT_EQ(r.svgKeyPaths.contains("SVGImages.Knob"), c.svg.has_value());
        if (c.svg) {
            EXPECT_EQ(r.svgKeyPaths.value("SVGImages.Knob"), *c.svg);
        }
        EXPECT_EQ(colorAt(r.dictionary, "Regions").toDict().value("Values").toDict().value("Red"), c.region);
        // The mode is read back from the host's preferences file, because the grid settings go
        // there and not into the walk's dictionary.
        const PlistDict host = readPlist(standardpaths::preferencesFile("com.apple.logic10"));
        EXPECT_EQ(host.value("TracksBackgroundMode"), c.gridWritten ? PlistValue(2) : PlistValue(1));
    }
}

// The list has one entry per image name, in the order the names are first met, and each entry
// collects the nodes that use the name. The first node brings three names, of which the LOGIC10_7:
// one is dropped while the MAMixer: one stays with its prefix.
TEST(UpdateColors, imageNodesAreListedByImageNameWithoutThe107Variants)
{
    startWithHost("12.0.1");
    auto root = container();
    NSTreeNode *first =
        add(root, leaf({"Images.First"}, PlistValue("sRGBColor:{1,2,3,100}"),
                       PlistDict{{"knob.tif", PlistValue("sRGBColor:{0,0,0,100}")},
                                 {"LOGIC10_7:knob.tif", PlistValue("sRGBColor:{0,0,0,100}")},
                                 {"MAMixer:fader.tif", PlistValue("sRGBColor:{0,0,0,100}")}}));
    // Shares knob.tif with the first node, so it must join that entry instead of making a third.
    // Its differing colour for the image shows that entries are matched by name alone.
    NSTreeNode *second = add(root, leaf({"Images.Second"}, PlistValue("sRGBColor:{1,2,3,100}"),
                                        PlistDict{{"knob.tif", PlistValue("sRGBColor:{9,9,9,100}")}}));
    const WalkResult r = walk(root);
    // An ASSERT, because the lines below index the first two entries and must not run on a shorter
    // list.
    ASSERT_EQ(r.imageNodes.size(), 2u);
    EXPECT_EQ(r.imageNodes[0].first, "knob.tif");
    EXPECT_EQ(r.imageNodes[1].first, "MAMixer:fader.tif");
    EXPECT_EQ(r.imageNodes[0].second, (VTNodeList{first->representedObject(), second->representedObject()}));
    EXPECT_EQ(r.imageNodes[1].second, VTNodeList{first->representedObject()});
    EXPECT_EQ(ColorizeThemeHelper::findImageNodes(r.imageNodes, "LOGIC10_7:knob.tif"), nullptr);
    // An image node without plist key paths writes no value.
    EXPECT_EQ(colorAt(r.dictionary, "Plain"), PlistValue("sRGBColor:{1,1,1,100}"));
}

// Runs all four combinations of the key path flag and the kind of value. Only the flag together
// with a colour writes, and then to the dictionary and the collection alike. The node is listed
// under its image in all four, so listing does not depend on writing.
TEST(UpdateColors, anImageNodeWithKeyPathsWritesThemWhenItsValueIsAColour)
{
    startWithHost("12.0.1");
    for (const bool plistPath : {false, true}) {
        for (const char *value : {"sRGBColor:{10,20,30,100}", "not a colour"}) {
            SCOPED_TRACE(testing::Message() << plistPath << " " << value);
            auto root = container();
            add(root, leaf({"Colors.Plain", "Asset_Car.Colors.Knob"}, PlistValue(value),
                           PlistDict{{"knob.tif", PlistValue("sRGBColor:{0,0,0,100}")}}, plistPath));
            const WalkResult r = walk(root);
            const bool written = plistPath && QLatin1String(value).startsWith(QLatin1String("sRGB"));
            EXPECT_EQ(colorAt(r.dictionary, "Plain"),
                      written ? PlistValue(value) : PlistValue("sRGBColor:{1,1,1,100}"));
            EXPECT_EQ(r.collection.contains("Asset_Car.Colors.Knob"), written);
            EXPECT_EQ(r.imageNodes.size(), 1u);
        }
    }
}

// The two header backgrounds keep full alpha only if the track colour flag is not true and both
// gradient tops equal their folder strip colours. If any one of these fails, alpha becomes 0.01.
// For example, a top of {41,40,40} against a folder strip of {40,40,40} differs by one step in
// red, and that is enough.
TEST(UpdateColors, trackHeaderKeysAreNearlyTransparentUnlessNothingShowsThrough)
{
    startWithHost("12.0.1");
    struct Case
    {
        const char *name;
        PlistValue useTrackColor; // null: no such node
        const char *top;          // null: no such node
        const char *selectedTop;
        double alpha;
    };
    const char *folder = "sRGBColor:{40,40,40,100}";
    const char *selectedFolder = "sRGBColor:{60,60,60,100}";
    const Case cases[] = {
        {"track colour used as the strip background", PlistValue(true), folder, selectedFolder, 0.01},
        {"no track colour, gradient tops equal the folder strips", PlistValue(false), folder, selectedFolder,
         1.0},
        {"no track colour, the top differs", PlistValue(false), "sRGBColor:{41,40,40,100}", selectedFolder,
         0.01},
        {"no track colour, the selected top differs", PlistValue(false), folder, "sRGBColor:{61,60,60,100}",
         0.01},
        {"no flag reads as no track colour", PlistValue(), folder, selectedFolder, 1.0},
        {"no top equals nothing", PlistValue(false), nullptr, selectedFolder, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto root = container();
        // A null flag means that the node is left out of the tree, which is how the case without a
        // flag differs from the one with false. Both must give alpha 1.0.
        if (!c.useTrackColor.isNull())
            add(root, leaf({"AudioPlugin.useTrackColorAsArrangeStripBackground"}, c.useTrackColor));
        if (c.top)
            add(root, leaf({"Colors.TrackHeader.GradientTop"}, PlistValue(c.top)));
        // When the top is missing, the folder strip node stays but has a null value. This checks
        // that two absent colours do not count as equal: the expected alpha is 0.01, not 1.0.
        add(root, leaf({"AudioPlugin.arrangeFolderStripBackgroundColor"},
                       c.top ? PlistValue(folder) : PlistValue()));
        add(root, leaf({"Colors.TrackHeader.SelectedGradientTop"}, PlistValue(c.selectedTop)));
        add(root,
            leaf({"AudioPlugin.arrangeFolderSelectedStripBackgroundColor"}, PlistValue(selectedFolder)));
        // One opaque red node feeds all three keys. Other keeps alpha 1.0 while the two header
        // keys may drop to 0.01, so the rule goes by key path and not by node. Red stays 1.0
        // throughout, as only the alpha is replaced.
        add(root, leaf({"Asset_Car.Colors.TrackHeader.Background",
                        "Asset_Car.Colors.TrackHeader.SelectedBackground", "Asset_Car.Colors.Other"},
                       PlistValue("sRGBColor:{255,0,0,100}")));
        const WalkResult r = walk(root);
        EXPECT_DOUBLE_EQ(r.collection.value("Asset_Car.Colors.TrackHeader.Background").a, c.alpha);
        EXPECT_DOUBLE_EQ(r.collection.value("Asset_Car.Colors.TrackHeader.SelectedBackground").a, c.alpha);
        EXPECT_DOUBLE_EQ(r.collection.value("Asset_Car.Colors.Other").a, 1.0);
        EXPECT_DOUBLE_EQ(r.collection.value("Asset_Car.Colors.TrackHeader.Background").r, 1.0);
    }
}

// The part after the question mark ties an SVG key path to its flag. Audio is skipped since its
// flag is true; Bus stays since its flag is false, Inst since it has no flag, and the path without
// a track type since no flag applies to it.
TEST(UpdateColors, svgKeyPathsOfTrackTypesWithTheSharedPannerAreSkipped)
{
    startWithHost("12.0.1");
    auto root = container();
    add(root, leaf({"AudioPlugin.useSharedPanner?Audio"}, PlistValue(true)));
    add(root, leaf({"AudioPlugin.useSharedPanner?Bus"}, PlistValue(false)));
    // The fader has a flag of its own that works the same way: it removes SVGImages.Fader?Audio
    // from the result, so that path is missing from the expected keys below.
    add(root, leaf({"AudioPlugin.useSharedFader?Audio"}, PlistValue(true)));
    add(root, leaf({"SVGImages.Panner?Audio", "SVGImages.Panner?Bus", "SVGImages.Panner?Inst",
                    "SVGImages.Panner", "SVGImages.Fader?Audio"},
                   PlistValue("knob")));
    const WalkResult r = walk(root);
    // The keys are compared as an ordered list and must come in the order of the node's key paths.
    // Sorted by name, the plain SVGImages.Panner would come first.
    EXPECT_EQ(r.svgKeyPaths.keys(),
              (QStringList{"SVGImages.Panner?Bus", "SVGImages.Panner?Inst", "SVGImages.Panner"}));
    EXPECT_EQ(r.svgKeyPaths.value("SVGImages.Panner"), PlistValue("knob"));
}

// Mode 0 dark, 1 bright, 2 custom; with a collection (an apply) or without (the restore).
TEST(TrackGridPreferences, eachModeWritesItsWorkspaceColourAndHostMode)
{
    startWithHost("12.0.1");
    const char *bright = "sRGBColor:{200,200,200,100}";
    const char *dark = "sRGBColor:{20,20,20,100}";
    // The host mode is a PlistValue because its type is part of the expectation. An empty
    // brightSlot means that the collection must have no bright workspace colour.
    struct Case
    {
        qint64 mode;
        bool apply;
        PlistValue hostMode;
        std::optional<Color> brightSlot;
    };
    // Applying mode 0 is the odd one: the dark colour (20/255 per channel) goes into the bright
    // slot and the host gets the string "1". Mode 1 puts the bright colour there with the integer
    // 1, and mode 2 leaves the slot out. A restore writes the saved mode back unchanged as an
    // integer.
    const Case cases[] = {
        {0, true, PlistValue("1"), Color::srgb(20 / 255.0, 20 / 255.0, 20 / 255.0)},
        {1, true, PlistValue(1), Color::srgb(200 / 255.0, 200 / 255.0, 200 / 255.0)},
        {2, true, PlistValue(2), std::nullopt},
        {0, false, PlistValue(0), std::nullopt},
        {1, false, PlistValue(1), std::nullopt},
        {2, false, PlistValue(2), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.apply ? " apply" : " restore"));
        // The piano roll colour has three distinct values so that its source can be told: 5 in the
        // host's file, 3 in the saved defaults and 0 after an apply. A 5 at the end would mean
        // that nothing was written.
        testsupport::writeHostPreferences({{"PianoRollColor", PlistValue(5)}});
        const PlistDict settings{{"TracksBackgroundMode", PlistValue(c.mode)},
                                 {"TracksBackgroundCustomBrightness", PlistValue(0.5)},
                                 {"TracksGridHorizontalOpacity", PlistValue(0.4)},
                                 {"TracksGridVerticalOpacity", PlistValue(0.2)},
                                 {"TracksGridAutomatic", PlistValue(false)},
                                 {"TracksGridHorizontalBlack", PlistValue(false)},
                                 {"TracksGridVerticalBlack", PlistValue(true)},
                                 {"arrangeWorkspaceBrightColor", PlistValue(bright)},
                                 {"arrangeWorkspaceDarkColor", PlistValue(dark)}};
        AssetCarColorCollection collection;
        PlistDict d = hostDictionary();
        EXPECT_TRUE(UserDefaults::standard().setObject("PianoRollColor", PlistValue(3)));
        // The restore call passes no settings, so it has to find them here, under
        // trackGridSettings in the user defaults.
        EXPECT_TRUE(UserDefaults::standard().setObject("trackGridSettings", PlistValue(settings)));
        if (c.apply)
            EXPECT_TRUE(ColorizeThemeHelper::UpdateTrackGridPreferences(
                {.settings = settings,
                 .collection = &collection,
                 .contentBarBGColor = "sRGBColor:{10,20,30,100}",
                 .dictionary = &d,
                 .backupDict = &d}));
        else
            EXPECT_TRUE(ColorizeThemeHelper::UpdateTrackGridPreferences({}));
        const PlistDict host = readPlist(standardpaths::preferencesFile("com.apple.logic10"));
        EXPECT_EQ(host.value("TracksBackgroundMode"), c.hostMode);
        // The type is checked too, because mode 0 expects the string "1" and mode 1 the integer 1,
        // which are easily confused.
        EXPECT_EQ(host.value("TracksBackgroundMode").type(), c.hostMode.type());
        EXPECT_EQ(host.value("PianoRollColor"), c.apply ? PlistValue(0) : PlistValue(3));
        EXPECT_EQ(host.value("TracksGridVerticalBlack"), PlistValue(true));
        EXPECT_EQ(host.value("TracksBackgroundCustomBrightness"), PlistValue(0.5));
        // The two workspace colours travel in the same settings dictionary but belong to the
        // theme's colours, so they must not end up among the host's preferences.
        EXPECT_FALSE(host.contains("arrangeWorkspaceBrightColor"));
        EXPECT_EQ(collection.contains("Asset_Car.Colors/ArrangeWorkspaceBrightColor"),
                  c.brightSlot.has_value());
        if (c.brightSlot) {
            EXPECT_EQ(collection.value("Asset_Car.Colors/ArrangeWorkspaceBrightColor"), *c.brightSlot);
        }
        // An apply sets this slot in all three modes, including custom, where the bright slot
        // stays empty. In a restore the collection is never handed over, so it has to remain
        // empty.
        EXPECT_EQ(collection.contains("Asset_Car.Colors/ArrangeWorkspaceColor"), c.apply);
    }
}

// With no settings passed and none saved, the grid keys must stay as the host has them. The piano
// roll colour goes from 5 to 3 if a 3 was saved and otherwise remains 5.
TEST(TrackGridPreferences, withoutSettingsOrSavedSettingsOnlyThePianoRollColourIsRestored)
{
    startWithHost("12.0.1");
    EXPECT_TRUE(UserDefaults::standard().remove("trackGridSettings"));
    for (const bool savedPianoRoll : {false, true}) {
        SCOPED_TRACE(savedPianoRoll);
        const PlistDict before{{"PianoRollColor", PlistValue(5)},
                               {"TracksBackgroundMode", PlistValue(2)},
                               {"TracksGridAutomatic", PlistValue(false)}};
        testsupport::writeHostPreferences(before);
        if (savedPianoRoll) {
            EXPECT_TRUE(UserDefaults::standard().setObject("PianoRollColor", PlistValue(3)));
        } else {
            EXPECT_TRUE(UserDefaults::standard().remove("PianoRollColor"));
        }
        EXPECT_TRUE(ColorizeThemeHelper::UpdateTrackGridPreferences({}));
        PlistDict expected = before;
        if (savedPianoRoll)
            expected.insert("PianoRollColor", PlistValue(3));
        // Compares the whole file, so an added fallback or a lost key fails the test as well as a
        // wrong value.
        EXPECT_EQ(readPlist(standardpaths::preferencesFile("com.apple.logic10")), expected);
    }
}

// A setting missing from the theme's settings takes the value start-up would have seeded: the
// host's own, else the fallback. It is never removed from the host's file.
TEST(TrackGridPreferences, aMissingSettingTakesTheSeedingFallback)
{
    startWithHost("12.0.1");
    for (const bool hostHasIt : {false, true}) {
        for (const bool apply : {false, true}) {
            SCOPED_TRACE(testing::Message() << "host has it " << hostHasIt << ", apply " << apply);
            PlistDict hostBefore{{"TracksBackgroundMode", PlistValue(1)}};
            if (hostHasIt)
                hostBefore.insert("TracksGridVerticalOpacity", PlistValue(0.5));
            testsupport::writeHostPreferences(hostBefore);
            // Only the mode and the automatic flag are given; the other five grid settings are
            // missing and have to be filled in. Automatic is false here to show that a given false
            // is kept and not taken for a missing value.
            const PlistDict settings{{"TracksBackgroundMode", PlistValue(1)},
                                     {"TracksGridAutomatic", PlistValue(false)}};
            EXPECT_TRUE(UserDefaults::standard().setObject("trackGridSettings", PlistValue(settings)));
            AssetCarColorCollection collection;
            PlistDict d = hostDictionary();
            if (apply)
                EXPECT_TRUE(ColorizeThemeHelper::UpdateTrackGridPreferences(
                    {.settings = settings, .collection = &collection, .dictionary = &d, .backupDict = &d}));
            else
                EXPECT_TRUE(ColorizeThemeHelper::UpdateTrackGridPreferences({}));
            const PlistDict host = readPlist(standardpaths::preferencesFile("com.apple.logic10"));
            // The vertical opacity is the one setting the host may have: its 0.5 wins, else the
            // fallback applies. The fallbacks are floats widened to double, and double(0.11f) is
            // not equal to 0.11, so the exact comparison needs the same conversion.
            EXPECT_EQ(host.value("TracksGridVerticalOpacity").toDouble(), hostHasIt ? 0.5 : double(0.11f));
            EXPECT_EQ(host.value("TracksGridHorizontalOpacity").toDouble(), double(0.3f));
            EXPECT_EQ(host.value("TracksBackgroundCustomBrightness").toDouble(), double(0.18f));
            EXPECT_EQ(host.value("TracksGridHorizontalBlack"), PlistValue(true));
            EXPECT_EQ(host.value("TracksGridVerticalBlack"), PlistValue(false));
            EXPECT_EQ(host.value("TracksGridAutomatic"), PlistValue(false));
        }
    }
}
