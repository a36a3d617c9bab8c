/*
 * Exercises bookmarks against real files under the home directory that standardpaths gives. The
 * cases follow an item that stays, one replaced by another inode, one removed, and data that is no
 * bookmark. The last case checks the access counts; these are process-wide, so it ends with as
 * many stops as successful starts.
 */
#include "bookmarks/bookmarks.h"
#include "foundation/standardpaths.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The local QFile closes the file on return, so its content is written out before the caller uses
// the path.
QString makeFile(const QString &name)
{
    const QString path = standardpaths::home() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path;
}

} // namespace

TEST(Bookmarks, resolve_findsTheItemAndIsFreshWhileItStays)
{
    const QString folder = standardpaths::home() + "/Recent";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (unsigned flags : {0u, unsigned(bookmarks::kCreationWithSecurityScope)}) {
        SCOPED_TRACE(flags);
        const std::optional<QByteArray> data = bookmarks::create(folder, flags);
        ASSERT_TRUE(data.has_value());
        // Two creation flags by four resolution masks make eight rounds, with the same answer
        // expected in each, as resolve ignores its options.
        for (unsigned resolution : {0u, 0x100u | 0x200u, 0x100u, 0x400u}) {
            const std::optional<bookmarks::Resolved> resolved = bookmarks::resolve(*data, resolution);
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(resolved->path, folder);
            EXPECT_FALSE(resolved->stale);
        }
    }
}

TEST(Bookmarks, resolve_isStaleWhenAnotherItemTookThePlace)
{
    const QString path = makeFile("Song.logicx");
    const QByteArray data = *bookmarks::create(path);
    // A new file replaces it by rename, as atomic writers do: made while the old one exists, so it
    // has another inode.
    const QString replacement = makeFile("Song.logicx.new");
    // QFile::rename refuses to replace an existing file, so the C library's rename is called; it
    // puts the replacement's inode at the old path.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
    const std::optional<bookmarks::Resolved> resolved = bookmarks::resolve(data);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, path);
    EXPECT_TRUE(resolved->stale);
}

TEST(Bookmarks, createAndResolve_failForMissingItemsAndForeignData)
{
    QString error;
    EXPECT_FALSE(bookmarks::create(standardpaths::home() + "/missing", 0, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    const QString path = makeFile("Gone.logicx");
    // Made while the file exists, so that the later failure comes from the missing item and not
    // from the data.
    const QByteArray data = *bookmarks::create(path);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(bookmarks::resolve(data).has_value());
    // No bytes at all, eight bytes kept whole past their first zero by the explicit size, and a
    // dictionary without the format key.
    for (const QByteArray &foreign :
         {QByteArray(), QByteArray("book\0\0\0\0", 8), QByteArray("<plist><dict/></plist>")})
        EXPECT_FALSE(bookmarks::resolve(foreign).has_value());
}

TEST(Bookmarks, securityScopedAccess_isCountedPerPath)
{
    const QString path = makeFile("Scoped");
    EXPECT_EQ(bookmarks::securityScopedAccessCount(path), 0);
    EXPECT_TRUE(bookmarks::startAccessingSecurityScopedResource(path));
    EXPECT_TRUE(bookmarks::startAccessingSecurityScopedResource(path));
    EXPECT_EQ(bookmarks::securityScopedAccessCount(path), 2);
    bookmarks::stopAccessingSecurityScopedResource(path);
    bookmarks::stopAccessingSecurityScopedResource(path);
    EXPECT_EQ(bookmarks::securityScopedAccessCount(path), 0);
    EXPECT_FALSE(bookmarks::startAccessingSecurityScopedResource(path + "-missing"));
}
