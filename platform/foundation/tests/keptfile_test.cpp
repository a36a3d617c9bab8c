#include "foundation/keptfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets the modification time explicitly: two writes within one tick of the file system's clock
// would otherwise leave it unchanged.
void setModified(const QString &path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// The file is read again exactly when it is no longer the one read: rewritten (even at the same
// size), replaced by another file, gone; a failed read is not kept.
TEST(KeptFile, readsAgainOnlyWhenTheFileChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list");
    int reads = 0;
    bool failNext = false;
    const keptfile::Kept<QByteArray>::Reader read = [&](const QString &p) -> std::optional<QByteArray> {
        ++reads;
        if (failNext) {
            failNext = false;
            return std::nullopt;
        }
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    keptfile::Kept<QByteArray> kept;

    writeFile(path, "one");
    setModified(path, 1000);
    EXPECT_EQ(kept.value(path, read), QByteArray("one"));
    EXPECT_EQ(kept.value(path, read), QByteArray("one"));
    EXPECT_EQ(reads, 1);

    // Written again in place, same size, another time.
    writeFile(path, "two");
    setModified(path, 2000);
    EXPECT_EQ(kept.value(path, read), QByteArray("two"));
    EXPECT_EQ(reads, 2);

    // Replaced by another file of the same size and time: another inode.
    const QString other = dir.filePath("other");
    writeFile(other, "six");
    setModified(other, 2000);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(kept.value(path, read), QByteArray("six"));
    EXPECT_EQ(reads, 3);

    // A failed read gives none and is tried again next time.
    writeFile(path, "seven");
    failNext = true;
    EXPECT_FALSE(kept.value(path, read));
    EXPECT_EQ(kept.value(path, read), QByteArray("seven"));
    EXPECT_EQ(reads, 5);

    // Gone: none, without a read.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(kept.value(path, read));
    EXPECT_FALSE(kept.value(QString(), read));
    EXPECT_EQ(reads, 5);
}
