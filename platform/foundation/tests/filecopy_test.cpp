#include "foundation/filecopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using CopyFn = std::function<bool(const QString &, const QString &)>;

struct Copier
{
    const char *name;
    CopyFn copy;
};

const Copier kCopiers[] = {
    {"copyNewFile",
     [](const QString &a, const QString &b) {
         return filecopy::copyNewFile(a, b);
     }},
    {"copyIntoUnpublishedFolder",
     [](const QString &a, const QString &b) {
         return filecopy::copyIntoUnpublishedFolder(a, b);
     }},
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FileCopy, copiesBytesAndExactMode_whenTargetIsNew)
{
    for (const Copier &c : kCopiers) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString from = dir.filePath("image.tif");
        QByteArray bytes(200 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeFile(from, bytes);
        // Group-writable and executable: bits a usual umask (022) would strip on creation.
        ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0775), 0);
        const QString to = dir.filePath("copy.tif");
        ASSERT_TRUE(c.copy(from, to));
        EXPECT_EQ(readAll(to), bytes);
        EXPECT_EQ(modeOf(to), mode_t(0775));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
    }
}

TEST(FileCopy, refusesAndKeepsTarget_whenTargetExists)
{
    for (const Copier &c : kCopiers) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString from = dir.filePath("new.png"), to = dir.filePath("old.png");
        writeFile(from, "new bytes");
        writeFile(to, "old bytes, whole");
        EXPECT_FALSE(c.copy(from, to));
        EXPECT_EQ(readAll(to), QByteArray("old bytes, whole"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST(FileCopy, refusesAndCreatesNothing_whenSourceIsNotARegularFile)
{
    for (const Copier &c : kCopiers) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        EXPECT_FALSE(c.copy(dir.filePath("folder"), dir.filePath("copy")));
        EXPECT_FALSE(c.copy(dir.filePath("missing"), dir.filePath("copy")));
        EXPECT_FALSE(QFile::exists(dir.filePath("copy")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  1);
    }
}
