/*
 * Passes small project files to recentlist::noteOpened and reads the resulting list back from
 * disk, so the checks cover what was stored and not a value in memory. Order, limit and recovery
 * from an unreadable list are compared as whole path lists, newest first.
 */
#include "bookmarks/bookmarks.h"
#include "common/exchangepaths.h"
#include "foundation/keyedarchive.h"
#include "foundation/standardpaths.h"
#include "recentlist.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Creates an empty file, because the last test expects a path with no file behind it to be
// refused. Opening for writing makes no folders, so mkpath goes first.
QString project(const QString &name)
{
    const QString path = standardpaths::home() + QStringLiteral("/Songs/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

// Resolves the bookmark of each stored item back to a path, keeping the stored order. A list file
// that cannot be opened counts as an empty list.
QStringList listedPaths()
{
    QFile file(exchange::hostRecentListFile(QStringLiteral("sfl4")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<PlistValue> root = keyedarchive::decode(file.readAll());
    EXPECT_TRUE(root && root->isDict());
    QStringList paths;
    for (const PlistValue &item : root->toDict().value(QStringLiteral("items")).toArray())
        paths.append(bookmarks::resolve(item.toDict().value(QStringLiteral("Bookmark")).toData())->path);
    return paths;
}

} // namespace

TEST(RecentList, noteOpened_putsTheProjectFirstAndOnce)
{
    const QString a = project("A.logicx");
    const QString b = project("B.logicx");
    EXPECT_TRUE(recentlist::noteOpened(a));
    EXPECT_TRUE(recentlist::noteOpened(b));
    // The whole list is compared, so the test needs it to be empty at the start.
    EXPECT_EQ(listedPaths(), (QStringList{b, a}));
    // Opening A again moves it and adds no second entry: {b, a} becomes {a, b}.
    EXPECT_TRUE(recentlist::noteOpened(a));
    EXPECT_EQ(listedPaths(), (QStringList{a, b}));
}

TEST(RecentList, noteOpened_keepsTheNewestFifty)
{
    QStringList expected;
    // Five more than the limit: S0 to S4 are the oldest and have to drop off the end.
    for (int i = 0; i < recentlist::kMaxItems + 5; ++i) {
        const QString path = project(QStringLiteral("S%1.logicx").arg(i));
        ASSERT_TRUE(recentlist::noteOpened(path));
        expected.prepend(path);
    }
    EXPECT_EQ(listedPaths(), expected.mid(0, recentlist::kMaxItems));
}

TEST(RecentList, noteOpened_replacesAListItCannotRead)
{
    const QString file = exchange::hostRecentListFile(QStringLiteral("sfl4"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    // Closing flushes the text to disk before noteOpened looks at the file.
    junk.close();
    const QString a = project("A.logicx");
    EXPECT_TRUE(recentlist::noteOpened(a));
    EXPECT_EQ(listedPaths(), QStringList{a});
    EXPECT_FALSE(recentlist::noteOpened(standardpaths::home() + "/missing.logicx"));
}
