// The apply fixture theme reads as a theme, and each of its values lands on a node of the default
// tree: a key path that names no node would be dropped silently and its branch never reached.
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "testsupport/applyfixture.h"
#include "vtnodedata.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Key path -> value of every leaf of the fixture's sections.
std::vector<std::pair<QString, PlistValue>> fixtureLeaves(const PlistDict &theme)
{
    // Walks exactly two levels, the sections and their children. A child without a colorNameRef is
    // left out, and of a leaf's key paths only the first is taken.
    std::vector<std::pair<QString, PlistValue>> leaves;
    for (const PlistValue &section : theme.value(QStringLiteral("children")).toArray()) {
        for (const PlistValue &leaf : section.toDict().value(QStringLiteral("children")).toArray()) {
            const PlistDict d = leaf.toDict();
            if (d.contains(QStringLiteral("colorNameRef")))
                leaves.emplace_back(d.value(QStringLiteral("keyPaths")).toArray().at(0).toString(),
                                    d.value(QStringLiteral("colorNameRef")));
        }
    }
    return leaves;
}

} // namespace

TEST(ApplyFixture, readsAsAThemeWhoseEveryValueReachesItsNode)
{
    // The tree is read back from the written file, while the expected values further down come
    // from the theme in memory, so the comparison covers both writing and reading.
    const QString path = testsupport::writeApplyFixtureTheme(QDir::homePath());
    ASSERT_FALSE(path.isEmpty());
    const NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
    ASSERT_TRUE(root);

    const auto leaves = fixtureLeaves(testsupport::applyFixtureTheme());
    // Guards the loop below: if fixtureLeaves found nothing, the loop would pass without having
    // checked a single value.
    EXPECT_GE(leaves.size(), 20u);
    for (const auto &[keyPath, value] : leaves) {
        SCOPED_TRACE(keyPath.toStdString());
        // An assertion, so a missing node ends the case here; the trace above adds the key path to
        // the failure.
        ASSERT_TRUE(NSTreeNodeUtility::treeNodeForKeyPath(root.get(), keyPath))
            << "no node has this key path";
        EXPECT_EQ(NSTreeNodeUtility::valueForKeyPath(keyPath, root.get()), value);
    }

    const NSTreeNode *grid =
        NSTreeNodeUtility::treeNodeForKeyPath(root.get(), QStringLiteral("Asset Sets:Track Grids"));
    ASSERT_TRUE(grid);
    const std::optional<PlistDict> settings = grid->representedObject()->trackGridSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->value(QStringLiteral("TracksBackgroundMode")), PlistValue(0));
    EXPECT_EQ(settings->value(QStringLiteral("arrangeWorkspaceDarkColor")),
              PlistValue(QLatin1String(testsupport::applyfixture::kWorkspaceDark)));
    // An exact count, so a setting that is added or lost shows here even though only two are
    // compared by value.
    EXPECT_EQ(settings->size(), 9);
}

TEST(ApplyFixture, pluginGroups_allOrOnlyTheFirst)
{
    for (const bool fewer : {false, true}) {
        SCOPED_TRACE(fewer ? "fewer groups" : "all groups");
        // Each round writes under its own file name, so the second tree cannot come from the first
        // round's file.
        const QString path =
            testsupport::writeApplyFixtureTheme(QDir::homePath(), fewer, fewer ? "Fewer.qorvt" : "All.qorvt");
        const NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
        ASSERT_TRUE(root);
        const NSTreeNode *node =
            NSTreeNodeUtility::treeNodeForKeyPath(root.get(), QStringLiteral("Asset Sets:PluginGroups"));
        ASSERT_TRUE(node);
        const std::optional<PluginGroupList> groups = node->representedObject()->pluginGroups();
        ASSERT_TRUE(groups);
        QStringList names;
        for (const auto &g : *groups)
            names.append(g->name());
        // Compared in order, which fixes the indices used below: 0 is Reverbs in both rounds,
        // while 1 (Unused) and 2 (Dynamics) exist only in the full list.
        EXPECT_EQ(names,
                  fewer ? QStringList{"Reverbs"} : (QStringList{"Reverbs", "Unused", "Dynamics", "Delays"}));
        EXPECT_EQ(groups->front()->style(), 0);
        EXPECT_EQ(groups->front()->pluginIDs().size(), 2);
        if (!fewer) {
            EXPECT_TRUE(groups->at(1)->pluginIDs().isEmpty());
            EXPECT_EQ(groups->at(2)->style(), 2);
            EXPECT_TRUE(groups->at(2)->pluginIDs().contains("ChromaVerb")) << "also in group 1";
            EXPECT_TRUE(groups->at(2)->getSourceImageKey(33).startsWith("MAMixer:"));
        }
    }
}
