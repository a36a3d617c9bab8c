/*
 * Checks the path from a theme file to a node tree and back to dictionaries. A theme is laid over
 * the default tree read from the scratch bundle, and leaves it does not name take their value from
 * a built-in theme, the host's backup colours or the default tree itself. Most cases build small
 * dictionaries, unflatten them or write them to disk, and compare values by key path. The utility
 * is a shared instance, so the bundle, the host version and the backup dictionary are set up
 * before the call that depends on them. The last two cases cover the tree kept between calls,
 * which is prepared on the global thread pool.
 */
#include "foundation/plistio.h"
#include "plugingroup.h"
#include "testsupport/modelfixture.h"

#include <QThreadPool>
#include <future>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Wraps the colours the way the host's backup nests them, so that {"A": x} is stored under
// AssetSets, Colors, A and is found for the key path "Colors.A".
PlistDict colorsDict(const PlistDict &colors)
{
    return PlistDict{{"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(colors)}})}};
}

// A default tree of three colour leaves under two groups, plus the two sentinel leaves.
QString threeLeafApplication()
{
    const QString resources = useScratchBundle();
    // The two sentinel leaves carry no colour. Their payload sits under a key of its own, here
    // trackGridSettings, and the collecting and flattening cases read it from there.
    PlistDict grid = leaf("Asset Sets:Track Grids", {}, "Track Grids");
    grid.insert("trackGridSettings", PlistValue(PlistDict{{"TracksGridAutomatic", PlistValue(false)}}));
    // Root gets four direct children: two groups and the two sentinels. The colours 1, 2 and 3 are
    // low and distinct, so a value seen in a test tells whether it came from this default tree.
    writeDefaultTree(resources,
                     group("root", {group("Arrange", {leaf("Colors.A", PlistValue(srgb(1, 1, 1, 100))),
                                                      leaf("Colors.B", PlistValue(srgb(2, 2, 2, 100)))}),
                                    group("Mixer", {leaf("Colors.C", PlistValue(srgb(3, 3, 3, 100)))}), grid,
                                    leaf("Asset Sets:PluginGroups", {}, "Plug-in Groups")}));
    return resources;
}

// Raw bytes instead of a parsed dictionary, so a rewrite that changed the layout but not the
// content would show as well.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// A tree needs both a version that can be read and a default tree to lay the theme over. The
// version may be text or a number, and text after the number does no harm, while a missing version
// or a dictionary in its place gives a null tree.
TEST(ThemeTree, themeWithoutUsableVersionOrDefaultTreeGivesNoTree)
{
    const QString resources = threeLeafApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString path = QDir::tempPath() + "/t.qorvt";
    struct Case
    {
        const char *name;
        PlistValue version;
        bool tree;
    };
    const Case cases[] = {
        {"no version", PlistValue(), false},
        {"version as a dictionary", PlistValue(PlistDict{}), false},
        {"version as text", PlistValue("5.19"), true},
        {"version as a number", PlistValue(5.19), true},
        {"version with trailing text", PlistValue("5.19 beta"), true},
    };
    for (const Case &c : cases) {
        // Each row overwrites the same path, so the result must come from the file as it is now
        // and not from an earlier row.
        writeTheme(path, themeDict({{"Colors.A", PlistValue(srgb(7, 7, 7, 100))}}, c.version));
        const NSTreeNode::Ptr tree = u.treeFromTheme(path);
        EXPECT_EQ(bool(tree), c.tree) << c.name;
        if (tree) {
            EXPECT_EQ(valueAt(tree, "Colors.A"), PlistValue(srgb(7, 7, 7, 100))) << c.name;
        }
    }
    EXPECT_FALSE(u.treeFromTheme(QDir::tempPath() + "/missing.qorvt"));
    // The theme written next is valid, which leaves the missing default tree as the cause of the
    // null result. Trees were already built from data.bin above, so this also shows that an
    // earlier load does not stand in for it.
    QFile::remove(resources + "/data.bin");
    writeTheme(path, themeDict({}, PlistValue("5.19")));
    EXPECT_FALSE(u.treeFromTheme(path));
}

// Reading has a side effect here: treeFromTheme writes a file of version 5.18 back to its own path
// as 5.19, and leaves a 5.19 file alone.
TEST(ThemeTree, olderFilesAreSavedAgainInTheCurrentFormat)
{
    threeLeafApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString current = QDir::tempPath() + "/current.qorvt", older = QDir::tempPath() + "/older.qorvt";
    writeTheme(current, themeDict({{"Colors.A", PlistValue(srgb(7, 7, 7, 100))}}, PlistValue("5.19")));
    writeTheme(older, themeDict({{"Colors.A", PlistValue(srgb(7, 7, 7, 100))}}, PlistValue("5.18")));
    // Taken before the first treeFromTheme call, since that is the call that could rewrite the
    // file.
    const QByteArray before = fileBytes(current);

    ASSERT_TRUE(u.treeFromTheme(current));
    ASSERT_TRUE(u.treeFromTheme(older));
    EXPECT_EQ(fileBytes(current), before);
    const auto rewritten = NSTreeNodeUtility::readDictionaryFromFile(older);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->value("Version"), PlistValue("5.19"));
    EXPECT_FALSE(rewritten->contains("name")) << "saved in the short form";
    // Flattening the saved file to key paths shows what was stored. The older theme named Colors.A
    // alone, so a value of 2 for Colors.B can only have come from the default tree and been saved
    // with it.
    PlistDict values;
    NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(values, *rewritten, nullptr);
    EXPECT_EQ(values.value("Colors.A"), PlistValue(srgb(7, 7, 7, 100)));
    EXPECT_EQ(values.value("Colors.B"), PlistValue(srgb(2, 2, 2, 100))) << "the whole tree is saved";
}

// A user theme whose file name matches one in the bundle's theme folder takes its unnamed leaves
// from that built-in theme or from the host's backup, depending on the version it was saved with.
TEST(ThemeTree, builtInNamesakeDecidesWhatUnnamedLeavesStartFrom)
{
    const QString resources = threeLeafApplication();
    startWithHost("12.0.1");
    writeTheme(resources + "/theme/Ocean.qorvt",
               themeDict({{"Colors.A", PlistValue(srgb(50, 50, 50, 100))}}, PlistValue("5.19")));
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    // Each source has its own numbers: 90 and 93 for the backup, 50 for the built-in theme, 1 and
    // 3 for data.bin. The value found in a leaf therefore names the place it came from.
    u.setDictFromBackup(
        colorsDict({{"A", PlistValue(srgb(90, 90, 90, 100))}, {"C", PlistValue(srgb(93, 93, 93, 100))}}));
    // The file name alone makes this a namesake of the built-in Ocean theme; the folder differs.
    const QString user = QDir::tempPath() + "/user/Ocean.qorvt";
    struct Case
    {
        const char *version;
        PlistValue a, c;
    };
    // The parts of a version compare as whole numbers, not as a decimal fraction: 3.39 is later
    // than 3.7 because 39 is greater than 7. So 3.5 and 3.7 start from the backup, while 3.39 and
    // 3.71 start from the built-in theme. There Colors.C is 3 and not 93, since a leaf the
    // built-in theme lacks falls to data.bin and skips the backup.
    const Case cases[] = {
        {"3.5", PlistValue(srgb(90, 90, 90, 100)), PlistValue(srgb(93, 93, 93, 100))}, // host defaults
        {"3.7", PlistValue(srgb(90, 90, 90, 100)), PlistValue(srgb(93, 93, 93, 100))},
        {"3.39", PlistValue(srgb(50, 50, 50, 100)),
         PlistValue(srgb(3, 3, 3, 100))}, // built-in, then data.bin
        {"3.71", PlistValue(srgb(50, 50, 50, 100)), PlistValue(srgb(3, 3, 3, 100))},
        {"4.0", PlistValue(srgb(50, 50, 50, 100)), PlistValue(srgb(3, 3, 3, 100))},
        {"5.19", PlistValue(srgb(50, 50, 50, 100)), PlistValue(srgb(3, 3, 3, 100))},
    };
    for (const Case &c : cases) {
        // Names Colors.B alone, which leaves A and C to show the fallback. B must be 8 whatever
        // the version.
        writeTheme(user, themeDict({{"Colors.B", PlistValue(srgb(8, 8, 8, 100))}}, PlistValue(c.version)));
        const NSTreeNode::Ptr tree = u.treeFromTheme(user);
        ASSERT_TRUE(tree) << c.version;
        EXPECT_EQ(valueAt(tree, "Colors.A"), c.a) << c.version;
        EXPECT_EQ(valueAt(tree, "Colors.B"), PlistValue(srgb(8, 8, 8, 100))) << c.version;
        EXPECT_EQ(valueAt(tree, "Colors.C"), c.c) << c.version;
    }
    // Without a namesake the host's defaults come first.
    const QString other = QDir::tempPath() + "/user/River.qorvt";
    // Version 4.0 gave 50 for Ocean, so the 90 expected here comes from the missing namesake and
    // not from the version.
    writeTheme(other, themeDict({}, PlistValue("4.0")));
    EXPECT_EQ(valueAt(u.treeFromTheme(other), "Colors.A"), PlistValue(srgb(90, 90, 90, 100)));
}

// Missing keys stay missing after unflattening instead of being replaced by defaults, and
// malformed entries are dropped.
TEST(ThemeTree, unflattenTakesTheDictionaryAsItIs)
{
    useScratchBundle();
    PlistDict hue = leaf("Colors.Regions.01.BaseHue", PlistValue(120));
    // Both the group and its child have a key path ending in BaseHue. The group must stay visible,
    // because the hiding applies to leaves.
    PlistDict hueGroup = group("Hues", {leaf("Colors.Regions.02.BaseHue")});
    hueGroup.insert("keyPaths", PlistValue(strings({"Colors.Regions.BaseHue"})));
    // Has neither a name nor children, so name, displayName and imageNodeType must come back empty
    // and the node must be no container. It still counts as an image node without an
    // imageNodeType. The text entry among the plug-in groups is skipped, which leaves one group of
    // the two entries.
    PlistDict bare{
        {"keyPaths", PlistValue(strings({"Colors.X", "Colors.Y"}))},
        {"colorNameRef", PlistValue(true)},
        {"isHidden", PlistValue(false)},
        {"backupColorNameRef", PlistValue(srgb(4, 4, 4, 100))},
        {"isImageNodeContainPlistPath", PlistValue(true)},
        {"imageCollection", PlistValue(PlistDict{{"a.tif", PlistValue(srgb(1, 2, 3, 100))}})},
        {"pluginGroups",
         PlistValue(PlistArray{PlistValue(PlistDict{{"name", PlistValue("G")}, {"style", PlistValue(2)}}),
                               PlistValue("not a group")})}};
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(group("root", {hue, hueGroup, bare}));

    const auto &kids = root->childNodes();
    // Has to stop the test on a wrong count, as the lines below index up to kids[2].
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_TRUE(root->representedObject()->isContainer());
    EXPECT_TRUE(root->representedObject()->isExpandable());
    EXPECT_TRUE(kids[0]->representedObject()->isHidden()) << "a BaseHue leaf is hidden";
    EXPECT_FALSE(kids[1]->representedObject()->isHidden()) << "a BaseHue container is not";
    const auto &r = kids[2]->representedObject();
    EXPECT_FALSE(r->name()) << "no name, not Untitled";
    EXPECT_FALSE(r->displayName());
    EXPECT_FALSE(r->imageNodeType());
    EXPECT_FALSE(r->isContainer());
    EXPECT_FALSE(r->isExpandable());
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->keyPaths(), (QStringList{"Colors.X", "Colors.Y"}));
    EXPECT_EQ(r->colorNameRef(), PlistValue(true));
    EXPECT_EQ(r->backupColorNameRef(), PlistValue(srgb(4, 4, 4, 100)));
    EXPECT_TRUE(r->isImageNodeContainPlistPath());
    EXPECT_TRUE(r->isImageNode());
    ASSERT_TRUE(r->pluginGroups());
    ASSERT_EQ(r->pluginGroups()->size(), 1u);
    EXPECT_EQ(r->pluginGroups()->front()->style(), 2);
}

// A leaf whose key path ends in GradientTop or SelectedGradientTop gets its display name from the
// host version, and the stored name "x" is ignored. Other leaves keep the stored name.
TEST(ThemeTree, displayNamesOfGradientLeavesFollowTheHost)
{
    const PlistDict tree =
        group("root", {leaf("Colors.TrackHeader.GradientTop", {}, "x"),
                       leaf("Colors.TrackHeader.SelectedGradientTop", {}, "x"),
                       leaf("Colors.Ruler.GradientTop", {}, "x"), leaf("Colors.Other", {}, "x")});
    struct Case
    {
        const char *host;
        QStringList names;
    };
    // The wording changes between 10.6.3 and 10.7.0. Colors.Other is in both rows to show that an
    // ordinary leaf is untouched by the change.
    const Case cases[] = {
        {"10.6.3", {"Gradient Top", "Selected Gradient Top", "Gradient Top", "x"}},
        {"10.7.0", {"Normal", "Selected", "Normal", "x"}},
    };
    for (const Case &c : cases) {
        startWithHost(c.host);
        QStringList names;
        // Built anew after each host start, so that both building the nodes and reading their
        // names happen under the host of this row.
        const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(tree);
        for (const auto &child : root->childNodes())
            names << child->representedObject()->displayName().value_or(QString());
        EXPECT_EQ(names, c.names) << c.host;
    }
}

// The second argument of flattenTree selects the form. The long one gives back the source
// dictionary apart from the backup colour; the short one drops names, hidden flags and image
// collections and keeps nesting, key paths, values, grid settings and plug-in groups.
TEST(ThemeTree, flattenWritesTheLongOrTheShortForm)
{
    useScratchBundle();
    PlistDict grid = leaf("Asset Sets:Track Grids", {}, "Grid");
    grid.insert("trackGridSettings", PlistValue(PlistDict{{"TracksBackgroundMode", PlistValue(1)}}));
    PlistDict groups = leaf("Asset Sets:PluginGroups", {}, "Groups");
    // Made through PluginGroup and its own dictionary form, because the long form is compared as a
    // whole and the entry has to look exactly as flattening writes it.
    groups.insert("pluginGroups",
                  PlistValue(PlistArray{
                      PlistValue(PluginGroup::initWithId(QUuid::createUuid(), "G", {}, 1, {"0x1:0x2:0x3"})
                                     ->toPlistDictionary())}));
    PlistDict image = leaf("Colors.Image", PlistValue(srgb(5, 5, 5, 100)), "Image");
    image.insert("imageCollection", PlistValue(PlistDict{{"a.tif", PlistValue(srgb(1, 1, 1, 100))}}));
    image.insert("isHidden", PlistValue(true));
    image.insert("backupColorNameRef", PlistValue(srgb(6, 6, 6, 100)));
    const PlistDict source =
        group("root", {group("Section", {image, leaf("Colors.Plain", PlistValue(7))}), grid, groups});
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(source);

    // Starts from the source and replaces the children, so the root's other keys are covered by
    // the comparison too.
    PlistDict expectedLong = source;
    PlistDict noBackup = image;
    noBackup.remove("backupColorNameRef"); // never written
    expectedLong.insert(
        "children",
        PlistValue(PlistArray{PlistValue(group("Section", {noBackup, leaf("Colors.Plain", PlistValue(7))})),
                              PlistValue(grid), PlistValue(groups)}));
    EXPECT_EQ(NSTreeNodeUtility::flattenTree(tree.get(), true), expectedLong);

    const PlistDict shortForm = NSTreeNodeUtility::flattenTree(tree.get(), false);
    const PlistDict section = shortForm.value("children").toArray().at(0).toDict();
    // Compared as a whole dictionary so that an extra key fails. The section itself is reduced to
    // its children, and the image leaf loses its name, flag and collection.
    EXPECT_EQ(
        section,
        (PlistDict{{"children", PlistValue(PlistArray{
                                    PlistValue(PlistDict{{"keyPaths", PlistValue(strings({"Colors.Image"}))},
                                                         {"colorNameRef", PlistValue(srgb(5, 5, 5, 100))}}),
                                    PlistValue(PlistDict{{"keyPaths", PlistValue(strings({"Colors.Plain"}))},
                                                         {"colorNameRef", PlistValue(7)}})})}}));
    EXPECT_EQ(shortForm.value("children").toArray().at(1).toDict().value("trackGridSettings"),
              grid.value("trackGridSettings"));
    EXPECT_EQ(shortForm.value("children").toArray().at(2).toDict().value("pluginGroups"),
              groups.value("pluginGroups"));

    // A round trip through a theme file keeps values, settings, groups and nesting.
    const QString path = QDir::tempPath() + "/round.qorvt";
    // Must succeed before the next step, which dereferences the dictionary read back from this
    // path.
    ASSERT_TRUE(NSTreeNodeUtility::writeDictionary(shortForm, path));
    EXPECT_EQ(
        NSTreeNodeUtility::flattenTree(
            NSTreeNodeUtility::unflattenTree(*NSTreeNodeUtility::readDictionaryFromFile(path)).get(), false),
        shortForm);
}

// No theme takes part here: Colors.C keeps the 3 written to the bundle, and the root has the two
// groups and two sentinels as its four children.
TEST(ThemeTree, defaultTreeComesStraightFromTheResource)
{
    threeLeafApplication();
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().defaultTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->representedObject()->name(), QStringLiteral("root"));
    EXPECT_EQ(valueAt(tree, "Colors.C"), PlistValue(srgb(3, 3, 3, 100)));
    EXPECT_EQ(NSTreeNodeUtility::flattenTree(tree.get(), true).value("children").toArray().size(), 4);
}

// A node answers to its first key path and no other, and among nodes with the same path the first
// in depth-first order wins. An index over the tree must not change any of these answers.
TEST(ThemeTree, findsNodesByTheirFirstKeyPathDepthFirst)
{
    useScratchBundle();
    PlistDict twoPaths = leaf("Colors.First");
    twoPaths.insert("keyPaths", PlistValue(strings({"Colors.First", "Colors.Second"})));
    // The same key path twice: this leaf lies one level further down but in the first group, so
    // depth-first order reaches it before the shallow one. A breadth-first search would give
    // "shallow".
    PlistDict deep = leaf("Colors.Dup", PlistValue("deep"));
    PlistDict shallow = leaf("Colors.Dup", PlistValue("shallow"));
    const PlistDict plain = leaf("Colors.Leaf", PlistValue("leaf"));
    // A group is found by its own key path, before its children.
    PlistDict named = group("Named", {leaf("Colors.Inner", PlistValue("inner"))});
    named.insert("keyPaths", PlistValue(strings({"Colors.Named"})));
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(
        group("root", {group("G", {deep}), shallow, twoPaths, plain, named}));
    // Holds the same key path with a different value, so an index of the first tree wrongly used
    // for this one would answer "deep".
    const NSTreeNode::Ptr other = NSTreeNodeUtility::unflattenTree(group("root", {shallow}));

    // The same answers from the search and, while one lives, from the tree's index.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "searched");
        // The index works by being alive. The optional stays empty in the first pass, and in the
        // second it is destroyed at the end of the loop body, before the block below makes its
        // own.
        std::optional<NSTreeNodeUtility::KeyPathIndex> index;
        if (indexed)
            index.emplace(tree);
        EXPECT_TRUE(NSTreeNodeUtility::treeNodeForKeyPath(tree.get(), "Colors.First"));
        EXPECT_FALSE(NSTreeNodeUtility::treeNodeForKeyPath(tree.get(), "Colors.Second"));
        EXPECT_EQ(valueAt(tree, "Colors.Dup"), PlistValue("deep"));
        EXPECT_TRUE(valueAt(tree, "Colors.Missing").isNull());
        EXPECT_EQ(valueAt(tree, "Colors.Leaf"), PlistValue("leaf"));
        // The children of root are G, shallow, twoPaths, plain and named in that order, so the
        // group stands at position 4.
        EXPECT_EQ(NSTreeNodeUtility::treeNodeForKeyPath(tree.get(), "Colors.Named"),
                  tree->childNodes()[4].get());
        EXPECT_EQ(valueAt(tree, "Colors.Inner"), PlistValue("inner"));
        EXPECT_FALSE(NSTreeNodeUtility::treeNodeForKeyPath(nullptr, "Colors.First"));
        // Another tree, and a subtree of this one, are searched as ever.
        EXPECT_EQ(valueAt(other, "Colors.Dup"), PlistValue("shallow"));
        // Child 0 is the group G, which does not contain Colors.First although the whole tree
        // does. An index consulted without regard to the starting node would find it.
        EXPECT_FALSE(NSTreeNodeUtility::treeNodeForKeyPath(tree->childNodes()[0].get(), "Colors.First"));
    }
    // Gone with its index: a key path changed afterwards is found by the search again.
    {
        const NSTreeNodeUtility::KeyPathIndex index(tree);
        // Child 1 is the shallow leaf. The path changes while the index lives, and no lookup is
        // made until the index is gone.
        tree->childNodes()[1]->representedObject()->setKeyPaths(QStringList{"Colors.Renamed"});
    }
    EXPECT_EQ(NSTreeNodeUtility::treeNodeForKeyPath(tree.get(), "Colors.Renamed"),
              tree->childNodes()[1].get());
}

// Walks a theme dictionary into a flat one from key path to value. A node with several paths is
// entered under each, a later node replaces an earlier one with the same path, and a leaf without
// a value adds nothing.
TEST(ThemeTree, collectingValuesKeepsTheLaterNodeAndLogsDuplicates)
{
    // Static because the message handler is a plain function pointer, so its lambda cannot
    // capture. It outlives a single run of the test and is therefore cleared first.
    static QStringList logged;
    logged.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { logged << m; });
    PlistDict grid = leaf("Asset Sets:Track Grids");
    grid.insert("trackGridSettings", PlistValue(PlistDict{{"k", PlistValue(1)}}));
    PlistDict groups = leaf("Asset Sets:PluginGroups");
    groups.insert("pluginGroups", PlistValue(PlistArray{}));
    PlistDict withBackup = leaf("Colors.B", PlistValue("b"));
    withBackup.insert("backupColorNameRef", PlistValue("backup"));
    withBackup.insert("keyPaths", PlistValue(strings({"Colors.B", "Colors.B2"})));
    // A node with children passes on its children's values and not its own, so "ignored" must not
    // appear under Colors.G. Its child repeats Colors.A after the first leaf, which makes "later"
    // the value that stays.
    PlistDict parentWithValue = group("G", {leaf("Colors.A", PlistValue("later"))});
    parentWithValue.insert("colorNameRef", PlistValue("ignored"));
    parentWithValue.insert("keyPaths", PlistValue(strings({"Colors.G"})));
    const PlistDict theme = group("root", {leaf("Colors.A", PlistValue("first")), parentWithValue, withBackup,
                                           grid, groups, leaf("Colors.NoValue")});

    PlistDict collection;
    NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, theme, nullptr);
    // The handler is global to the process, so the previous one goes back as soon as the messages
    // are gathered.
    qInstallMessageHandler(previous);
    EXPECT_EQ(collection.value("Colors.A"), PlistValue("later"));
    EXPECT_FALSE(collection.contains("Colors.G"));
    EXPECT_FALSE(collection.contains("Colors.NoValue"));
    EXPECT_EQ(collection.value("Colors.B2"), PlistValue("b"));
    EXPECT_EQ(collection.value("Asset Sets:Track Grids"), grid.value("trackGridSettings"));
    // An empty list of plug-in groups is still a value and is collected.
    EXPECT_EQ(collection.value("Asset Sets:PluginGroups"), PlistValue(PlistArray{}));
    EXPECT_TRUE(logged.contains("Duplicate key path, we should fix this  Colors.A"))
        << logged.join('|').toStdString();

    // With a third argument the backup colours are gathered as well, into a dictionary of their
    // own and again under each key path of the node: one backup gives entries for Colors.B and
    // Colors.B2.
    PlistDict values, backups;
    logged.clear();
    NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(values, theme, &backups);
    EXPECT_EQ(values.value("Colors.A"), PlistValue("later"));
    EXPECT_EQ(backups, (PlistDict{{"Colors.B", PlistValue("backup")}, {"Colors.B2", PlistValue("backup")}}));
    EXPECT_TRUE(logged.isEmpty());
}

// Reloading changes the tree in place. A leaf takes its colour from the node table if that has
// one, then from the host's colours, and otherwise keeps what it had.
TEST(ThemeTree, defaultColoursComeFromTheNodeTableThenTheHost)
{
    const QString resources = useScratchBundle();
    // The table is read for host 12.0.1 too, despite the 10_7 in its name.
    writePlist(resources + "/DefalutColorsForNode_10_7.plist",
               PlistDict{{"Colors.Tabled", PlistValue(srgb(11, 11, 11, 100))}});
    startWithHost("12.0.1");
    // The host has a colour for this path, 33 below, so keeping "kept" shows that image nodes are
    // passed over and not merely left without a match.
    PlistDict image = leaf("Colors.Image", PlistValue("kept"));
    image.insert("imageCollection", PlistValue(PlistDict{{"a.tif", PlistValue(srgb(1, 1, 1, 100))}}));
    // The key paths are tried in order: Colors.Missing is in neither source, Colors.NotAColour
    // holds text that is no colour, and Colors.Host gives 22.
    PlistDict second = leaf("Colors.Missing", PlistValue("kept"));
    second.insert("keyPaths", PlistValue(strings({"Colors.Missing", "Colors.NotAColour", "Colors.Host"})));
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(
        group("root", {group("G", {leaf("Colors.Tabled", PlistValue("kept")), image, second}),
                       leaf("Colors.Nothing", PlistValue("kept")), leaf("Colors.Host", PlistValue("kept"))}));
    const PlistDict host = colorsDict({{"Host", PlistValue(srgb(22, 22, 22, 100))},
                                       {"NotAColour", PlistValue("MAGUI:nothing")},
                                       {"Image", PlistValue(srgb(33, 33, 33, 100))}});
    NSTreeNodeUtility::reloadColorForTheme(tree.get(), host);
    EXPECT_EQ(valueAt(tree, "Colors.Tabled"), PlistValue(srgb(11, 11, 11, 100)));
    EXPECT_EQ(valueAt(tree, "Colors.Image"), PlistValue("kept")) << "image nodes keep their value";
    EXPECT_EQ(valueAt(tree, "Colors.Missing"), PlistValue(srgb(22, 22, 22, 100))) << "first valid key path";
    EXPECT_EQ(valueAt(tree, "Colors.Nothing"), PlistValue("kept"));
    EXPECT_EQ(valueAt(tree, "Colors.Host"), PlistValue(srgb(22, 22, 22, 100)));
}

// A bundle without the table gives an empty dictionary and not an empty optional, which callers
// can tell apart.
TEST(ThemeTree, defaultColoursAreEmptyWithoutTheNodeTable)
{
    const QString resources = useScratchBundle();
    QFile::remove(resources + "/DefalutColorsForNode_10_7.plist"); // another case may have left one
    for (const char *version : {"10.7.9", "10.8", "12.0.1"}) {
        SCOPED_TRACE(version);
        const std::optional<PlistDict> colors = startWithHost(version).defaultImageNodeColors();
        ASSERT_TRUE(colors);
        EXPECT_TRUE(colors->isEmpty());
    }
}

// An apply's tree over the default tree: the coloured default tree is kept between calls, so every
// call must still give the backup's current colours, and a tree one caller changes (its colours,
// its plug-in groups) must never reach the next caller.
TEST(ThemeTree, treeOverTheDefaultTreeFollowsItsInputsAndBelongsToItsCaller)
{
    useScratchBundle();
    startWithHost("12.0.1");
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    PlistDict groups = leaf("Asset Sets:PluginGroups", {}, "Plug-in Groups");
    const auto group0 =
        PluginGroup::initWithId(std::nullopt, "Shipped", {.onColor = srgb(4, 4, 4, 100)}, 0, {"plugin.a"});
    groups.insert("pluginGroups", PlistValue(PlistArray{PlistValue(group0->toPlistDictionary())}));
    const PlistDict defaultTree = group("root", {leaf("Colors.A", PlistValue(srgb(1, 1, 1, 100))),
                                                 leaf("Colors.B", PlistValue(srgb(2, 2, 2, 100))), groups});
    // Differs from the first tree in Colors.B, 5 instead of 2, so a kept tree returned for the
    // wrong input would be noticed.
    PlistDict otherDefaultTree = group("root", {leaf("Colors.A", PlistValue(srgb(1, 1, 1, 100))),
                                                leaf("Colors.B", PlistValue(srgb(5, 5, 5, 100)))});
    const QString path = QDir::tempPath() + "/user/River.qorvt";
    // The theme names no colour, so what the tree shows comes from the backup or the default tree.
    writeTheme(path, themeDict({}, PlistValue("5.19")));

    // Fetches a tree and checks it together with the flat colours returned alongside, which must
    // agree with it on Colors.A. The root is handed back so that the loop can alter it.
    const auto check = [&](const PlistDict &tree, int a, int b, const char *what) {
        std::optional<PlistDict> colours;
        const NSTreeNode::Ptr root = u.treeFromTheme(path, tree, &colours);
        EXPECT_EQ(valueAt(root, "Colors.A"), PlistValue(srgb(a, a, a, 100))) << what;
        EXPECT_EQ(valueAt(root, "Colors.B"), PlistValue(srgb(b, b, b, 100))) << what;
        EXPECT_TRUE(colours && colours->value("Colors.A") == PlistValue(srgb(a, a, a, 100))) << what;
        return root;
    };
    // The backup covers Colors.A and nothing else: A becomes 90, and B keeps the 2 of the default
    // tree.
    u.setDictFromBackup(colorsDict({{"A", PlistValue(srgb(90, 90, 90, 100))}}));
    for (const char *what : {"first call", "kept tree", "kept tree after a caller changed its copy"}) {
        const NSTreeNode::Ptr root = check(defaultTree, 90, 2, what);
        QThreadPool::globalInstance()->waitForDone(); // the kept tree is in place from here on
        // The caller changes its tree; the next caller must not see it.
        NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Colors.A")
            ->representedObject()
            ->setColorNameRef(PlistValue(srgb(66, 66, 66, 100)));
        const auto own = NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups")
                             ->representedObject()
                             ->pluginGroups();
        ASSERT_TRUE(own && own->size() == 1 && own->front()) << what;
        EXPECT_EQ(own->front()->name(), "Shipped") << what;
        // Groups are reached through pointers, so a copy of the tree that shared them would carry
        // this name into the next round, where "Shipped" is expected.
        own->front()->setName("Changed by the caller");
    }
    // The kept tree was coloured with 90, so it has to be given up when the backup changes.
    u.setDictFromBackup(colorsDict({{"A", PlistValue(srgb(60, 60, 60, 100))}}));
    check(defaultTree, 60, 2, "after the backup changed");
    // Lets the new kept tree be finished, so that the next check reads that one.
    QThreadPool::globalInstance()->waitForDone();
    check(defaultTree, 60, 2, "kept again after the backup changed");
    check(otherDefaultTree, 60, 5, "another default tree");
}

// The kept tree is copied a top-level subtree at a time on the pool: the copy must be the whole
// tree in its order, and it must come even when every pool thread is busy.
TEST(ThemeTree, keptTreeCopyIsWholeInOrderAndNeedsNoFreePoolThread)
{
    useScratchBundle();
    startWithHost("12.0.1");
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    // Seven subtrees of uneven size: window w has w + 1 groups of three leaves, 28 groups and 84
    // leaves in all. Pieces copied side by side would thus tend to finish at different times.
    std::vector<PlistDict> windows;
    for (int w = 0; w < 7; ++w) {
        std::vector<PlistDict> groups;
        for (int g = 0; g <= w; ++g) {
            std::vector<PlistDict> leaves;
            for (int l = 0; l < 3; ++l) {
                // Taken modulo 256 to fit a colour component, as with 662, which becomes 150. The
                // window and group numbers fill the other components, so no two leaves share a
                // colour and a swapped one would show.
                const int n = w * 100 + g * 10 + l;
                leaves.push_back(leaf(QStringLiteral("Colors.W%1.G%2.L%3").arg(w).arg(g).arg(l),
                                      PlistValue(srgb(n % 256, w, g, 100))));
            }
            groups.push_back(group(QStringLiteral("group %1.%2").arg(w).arg(g), leaves));
        }
        windows.push_back(group(QStringLiteral("window %1").arg(w), groups));
    }
    const PlistDict defaultTree = group("root", windows);
    // The backup holds no colour here. Backup and default tree are both new, so a tree kept by an
    // earlier case does not match.
    u.setDictFromBackup(colorsDict({{"W3", PlistValue(PlistDict{})}}));
    const QString path = QDir::tempPath() + "/user/Lake.qorvt";
    writeTheme(path, themeDict({}, PlistValue("5.19")));

    // Built by the caller: nothing is kept yet.
    const PlistDict built = NSTreeNodeUtility::flattenTree(u.treeFromTheme(path, defaultTree).get(), true);
    ASSERT_EQ(built.value("children").toArray().size(), 7);
    // After this the kept tree is ready, so the next two calls return copies of it and are
    // measured against the tree the caller built.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(NSTreeNodeUtility::flattenTree(u.treeFromTheme(path, defaultTree).get(), true), built);
    EXPECT_EQ(NSTreeNodeUtility::flattenTree(u.treeFromTheme(path, defaultTree).get(), true)
                  .value("children")
                  .toArray()
                  .at(6)
                  .toDict()
                  .value("name"),
              PlistValue("window 6"));

    // Every pool thread held: the caller copies what no task has begun, and reads the theme itself.
    QThreadPool *pool = QThreadPool::globalInstance();
    // Holds the pool threads until released. The future is shared because each blocking task needs
    // its own copy to wait on.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([released] { released.wait(); });
    // Runs on a thread of its own, outside the pool, so the test thread stays free to time the
    // copy and to release the pool.
    auto copy = std::async(std::launch::async, [&] {
        return NSTreeNodeUtility::flattenTree(u.treeFromTheme(path, defaultTree).get(), true);
    });
    const bool came = copy.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Released before the assertion: a failing ASSERT leaves the function, and the destructor of
    // the async future would then wait for a copy that could never finish.
    release.set_value();
    ASSERT_TRUE(came) << "the copy waited for a pool thread";
    EXPECT_EQ(copy.get(), built);
    // Leaves the global pool idle for the cases that follow.
    pool->waitForDone();
}
