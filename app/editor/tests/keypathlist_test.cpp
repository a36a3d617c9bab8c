// The key path list of the preview pages: generated from the vocabulary with the editor's own names,
// none twice, and read once by the model.
#include "foundation/bundle.h"
#include "keypathlist.h"
#include "testsupport/editorfixture.h"
#include "testsupport/testisolation.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/vocabulary.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Takes the part after "previewname " from each line that starts with it. A file that fails to
// open is only a non-fatal failure and leaves the list empty, so the count of 60 in the caller
// then fails as well.
QStringList namedPreviewNames()
{
    QStringList names;
    QFile file(QStringLiteral(TINTORA_NAMED_ENTRIES_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("previewname "))
            names.append(QString::fromUtf8(line.mid(int(qstrlen("previewname ")))));
    }
    return names;
}

// Walks the node first, then its children, and appends to out without clearing it. A node without
// a represented object adds nothing, but its children are still visited. Key paths shared by
// several nodes are kept as often as they occur.
void collectKeyPaths(const NSTreeNode *node, QStringList &out)
{
    if (const auto &data = node->representedObject())
        out.append(data->keyPaths().value_or(QStringList()));
    for (const NSTreeNode::Ptr &child : node->childNodes())
        collectKeyPaths(child.get(), out);
}

TEST(KeyPathList, builtList_holdsEveryTreeKeyPathAndTheEditorsNames_noneTwice)
{
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("keyPathList"), QStringLiteral("plist"));
    ASSERT_FALSE(path.isEmpty());
    const std::optional<PlistValue> built = plist::readFile(path);
    ASSERT_TRUE(built && built->isArray());
    // If the generator returns nothing, the comparison is with an empty array. An empty built list
    // would pass here, but not the size check against 2400 further down.
    EXPECT_EQ(built->toArray(), generated::keyPathList(Vocabulary::builtIn()).value_or(PlistArray()))
        << "the built list is the vocabulary's";

    const QStringList &list = keypathlist::keyPathList();
    ASSERT_EQ(list.size(), built->toArray().size());
    // The slots below the option variants at 2400 are the only empty texts; no name is there twice.
    ASSERT_GT(list.size(), 2400);
    // The pattern needs at least one character, so the filter drops the empty texts and keeps the
    // rest in order.
    const QStringList named = list.filter(QRegularExpression(QStringLiteral(".")));
    EXPECT_EQ(QSet<QString>(named.begin(), named.end()).size(), named.size()) << "an entry twice";
    // The position of the first empty text plus the number of empty texts must be 2400: a first
    // one at 2390 calls for ten. With none at all indexOf gives -1 and the check fails.
    EXPECT_EQ(list.indexOf(QString()) + (list.size() - named.size()), 2400) << "empty texts end at 2400";

    // Every key path of the default tree, and each of the editor's names, declared once in the
    // named entries: the 2 grid line names, 24 palette columns and 34 track-colour images.
    QStringList treeKeyPaths;
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().defaultTree();
    ASSERT_TRUE(tree);
    collectKeyPaths(tree.get(), treeKeyPaths);
    // Keeps the loop below from passing on a tree that yields few key paths or none.
    EXPECT_GT(treeKeyPaths.size(), 400);
    for (const QString &k : treeKeyPaths)
        EXPECT_NE(keypathlist::indexOf(k), keypathlist::kNotFound) << k.toStdString();
    const QStringList own = namedPreviewNames();
    EXPECT_EQ(own.size(), 2 + 24 + 34);
    EXPECT_EQ(QSet<QString>(own.begin(), own.end()).size(), own.size());
    for (const QString &name : own) {
        SCOPED_TRACE(name.toStdString());
        // Counted over the whole list, since indexOf stops at the first match and would not show a
        // second entry.
        EXPECT_EQ(list.count(name), 1);
        EXPECT_FALSE(treeKeyPaths.contains(name)) << "the vocabulary declares it after all";
    }
    EXPECT_TRUE(own.contains(QStringLiteral("Palette.x24.y1")));
    EXPECT_TRUE(
        own.contains(QStringLiteral("MixerChannelStripBackground/MixerChannelStripBG_Selected_Master")));
    // An unknown name gives the largest signed 64-bit number as text, not an empty text, so a
    // caller can't detect a miss by testing for emptiness.
    EXPECT_EQ(keypathlist::variableName(QStringLiteral("no such name")),
              QStringLiteral("9223372036854775807"));
}

TEST(KeyPathList, resource_isReadOnce_nonTextEntriesAreEmpty_andMissingGivesEmpty)
{
    // The list is kept for the life of the process, so each resource under test needs a process of
    // its own, with the scratch bundle set up before the first call that reads the list.
    testsupport::runInFreshProcess([] {
        const QString resources = useScratchBundle();
        EXPECT_TRUE(plist::writeFile(resources + QStringLiteral("/keyPathList.plist"),
                                     PlistValue(PlistArray{PlistValue("a"), PlistValue(qint64(5)),
                                                           PlistValue("b"), PlistValue("a")})));
        // The number 5 turns into an empty text instead of being dropped. That keeps "b" at
        // position 2, which is the number variableName gives for it below.
        EXPECT_EQ(keypathlist::keyPathList(), (QStringList{"a", "", "b", "a"}));
        EXPECT_EQ(keypathlist::indexOf(QStringLiteral("a")), 0);
        EXPECT_EQ(keypathlist::indexOf(QString()), 1);
        EXPECT_EQ(keypathlist::variableName(QStringLiteral("b")), QStringLiteral("2"));
        // Read once: a changed resource is not read again.
        QFile::remove(resources + QStringLiteral("/keyPathList.plist"));
        EXPECT_EQ(keypathlist::keyPathList().size(), 4);
    });
    testsupport::runInFreshProcess([] {
        const QString resources = useScratchBundle();
        EXPECT_TRUE(plist::writeFile(resources + QStringLiteral("/keyPathList.plist"),
                                     PlistValue(PlistDict{{"a", PlistValue(1)}})));
        // A dictionary at the root is not a list of names: the result is an empty list, and each
        // lookup in it ends in kNotFound.
        EXPECT_TRUE(keypathlist::keyPathList().isEmpty());
        EXPECT_EQ(keypathlist::indexOf(QStringLiteral("a")), keypathlist::kNotFound);
    });
}

} // namespace
