#include "filelisting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

// A listing answers from what it saw for a plain path in a folder it listed, and leaves every
// other path to the file system: paths elsewhere, in a subfolder it did not go into, or spelt with
// "..", "//" or a trailing slash.
TEST(FileListing, answersForPlainPathsInItsFoldersOnly)
{
    const QTemporaryDir root;
    const QString live = root.path() + "/live";
    const QString backup = root.path() + "/backup";
    ASSERT_TRUE(QDir().mkpath(live + "/sub"));
    ASSERT_TRUE(QDir().mkpath(backup));
    ASSERT_TRUE(touch(live + "/a.tif"));
    ASSERT_TRUE(touch(live + "/.hidden.tif"));
    ASSERT_TRUE(touch(live + "/sub/deep.tif"));
    ASSERT_TRUE(touch(backup + "/b.tif"));
    ASSERT_TRUE(QFile::link(live + "/a.tif", live + "/link.tif"));
    ASSERT_TRUE(QFile::link(live + "/gone.tif", live + "/dangling.tif"));

    const FileListing flat({live, backup + "/"}, QDir::Files | QDir::Hidden | QDir::System, false);
    // Changes after the listing are not seen: it answers as the folders were.
    ASSERT_TRUE(touch(live + "/later.tif"));
    ASSERT_TRUE(QFile::remove(backup + "/b.tif"));

    const struct
    {
        QString path;
        std::optional<bool> answer;
    } cases[] = {
        {live + "/a.tif", true},
        {live + "/.hidden.tif", true},
        {live + "/link.tif", true},
        {live + "/dangling.tif", true}, // there, though it points nowhere
        {live + "/missing.tif", false},
        {live + "/later.tif", false},
        {backup + "/b.tif", true},
        {live + "/sub", false}, // a folder is not a file
        {live + "/sub/deep.tif", std::nullopt},
        {live + "/../live/a.tif", std::nullopt},
        {live + "//a.tif", std::nullopt},
        {live + "/a.tif/", std::nullopt},
        {root.path() + "/elsewhere.tif", std::nullopt},
        {live + "x/a.tif", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(flat.contains(c.path), c.answer);
    }

    const FileListing deep({live}, QDir::Files, true);
    EXPECT_EQ(deep.contains(live + "/sub/deep.tif"), true);
    EXPECT_EQ(deep.contains(live + "/sub/other.tif"), false);
    EXPECT_EQ(deep.contains(live + "/dangling.tif"), false);

    // Folders count only when asked for.
    EXPECT_EQ(FileListing({live}, QDir::Files | QDir::Dirs, false).contains(live + "/sub"), true);
}

// The listing takes in what QDirIterator takes in with the same filters, for every kind of entry:
// hidden ones, folders, links to files and folders, a link to nothing, a pipe, and what lies in
// hidden and linked folders.
TEST(FileListing, takesInWhatQDirIteratorTakesIn)
{
    const QTemporaryDir temp;
    const QString root = temp.path() + "/root";
    for (const char *folder : {"/sub/deeper", "/.hiddenSub", "/target"})
        ASSERT_TRUE(QDir().mkpath(root + folder));
    for (const char *file :
         {"/a.tif", "/.hidden.tif", "/sub/b.png", "/sub/deeper/c.png", "/.hiddenSub/d.tif", "/target/e.tif"})
        ASSERT_TRUE(touch(root + file));
    ASSERT_TRUE(QFile::link(root + "/a.tif", root + "/fileLink.tif"));
    ASSERT_TRUE(QFile::link(root + "/target", root + "/folderLink"));
    ASSERT_TRUE(QFile::link(root + "/gone.tif", root + "/dangling.tif"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);

    // Every path there is, links followed, as the candidates to ask about.
    QStringList candidates{root + "/missing.tif", root + "/sub/missing.png"};
    QDirIterator all(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (all.hasNext())
        candidates.append(all.next());

    const QDir::Filters filterSets[] = {QDir::Files | QDir::Hidden | QDir::System,
                                        QDir::Files | QDir::Dirs | QDir::Hidden, QDir::Files,
                                        QDir::Files | QDir::Dirs, QDir::Dirs | QDir::System | QDir::Hidden};
    for (const QDir::Filters kinds : filterSets) {
        for (const bool subfolders : {false, true}) {
            SCOPED_TRACE(testing::Message() << "filters " << int(kinds) << (subfolders ? " deep" : " flat"));
            QSet<QString> reference;
            QDirIterator it(root, kinds | QDir::NoDotAndDotDot,
                            subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext())
                reference.insert(it.next());
            const FileListing listing({root}, kinds, subfolders);
            for (const QString &path : candidates) {
                const std::optional<bool> answer = listing.contains(path);
                if (answer)
                    EXPECT_EQ(*answer, reference.contains(path)) << path.toStdString();
                else
                    EXPECT_FALSE(reference.contains(path)) << path.toStdString(); // not a path it lists
            }
        }
    }
}
