/*
 * Checks copying files, listing folders and reading the head of a file, all against real files in
 * temporary folders. Most copying cases loop over a table of two copy functions, so both are held
 * to the same rules: identical bytes, the exact mode, no overwriting and nothing left behind on
 * failure. The listing cases pass an open folder descriptor and look at names, kinds, order and
 * where the descriptor stands afterwards. The helpers for content and modes use Qt and stat
 * directly, so the results do not rest on the code being tested.
 */
#include "foundation/filecopy.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using CopyFn = std::function<bool(const QString &, const QString &)>;

// A copy function with the name that labels its failures. The result is cut down to success or
// failure, so functions with different result types would fit the same table.
struct Copier
{
    const char *name;
    CopyFn copy;
};

// Tests that loop over this table run in full for each row, so a copy function added here must
// keep the same rules on modes and existing targets.
const Copier kCopiers[] = {
    {"copyNewFile",
     [](const QString &a, const QString &b) {
         return filecopy::copyNewFile(a, b).hasValue();
     }},
    {"copyIntoUnpublishedFolder",
     [](const QString &a, const QString &b) {
         return filecopy::copyIntoUnpublishedFolder(a, b).hasValue();
     }},
};

// An unreadable file gives a marker instead of empty bytes, so a missing copy cannot pass for an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// goes on. The file is closed on return, so the bytes are in place for the next step.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives the permission, set-id and sticky bits. 0 stands for a failed stat, which works because no
// test here expects mode 0.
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
        // 7 and 256 share no factor, so char(i * 7) takes every byte value once in 256 steps: 0,
        // 7, 14 and so on, back to 0 at i = 256. Zero bytes and bytes above 127 are therefore
        // copied too.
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

// Modes a usual umask leaves whole, one it strips, one without the owner's write bit and set-id
// bits, which the first write clears: each copy must carry its source's mode exactly.
TEST(FileCopy, keepsExactMode_forEachKindOfMode)
{
    // With umask 022 a file created as 0664 comes out as 0644, and 0777 as 0755, so the mode given
    // at creation is not enough by itself.
    const mode_t modes[] = {0644, 0600, 0444, 0400, 0664, 0777, 04755, 02750};
    for (const Copier &c : kCopiers) {
        for (const mode_t mode : modes) {
            // Base 8 prints the mode as the table writes it, so 0644 appears as 644.
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(mode, 0, 8).toStdString());
            QTemporaryDir dir;
            const QString from = dir.filePath("image.png");
            writeFile(from, QByteArray(4096, 'x'));
            // Set after the content is written: an ordinary owner could not open a 0444 file for
            // writing, and writing could clear the set-id bits.
            ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), mode), 0);
            const QString to = dir.filePath("copy.png");
            ASSERT_TRUE(c.copy(from, to));
            EXPECT_EQ(readAll(to), QByteArray(4096, 'x'));
            EXPECT_EQ(modeOf(to), mode);
        }
    }
}

TEST(FileCopy, refusesAndKeepsTarget_whenTargetExists)
{
    for (const Copier &c : kCopiers) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString from = dir.filePath("new.png"), to = dir.filePath("old.png");
        // The new content is shorter than the old (9 bytes against 16), so even an overwrite
        // without truncation would show, as "new bytes, whole".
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
        // The one entry is the folder made above. Hidden names are counted, so a leftover
        // temporary would show.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  1);
    }
}

TEST(FileCopy, listsEachEntryOnceWithItsKindInNameOrder)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("b.tif"), "b");
    writeFile(dir.filePath(".hidden"), "h");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Base.lproj"));
    // One link leads to a file and the next to nothing, yet both must be listed as Link: the kind
    // is that of the entry itself, not of its target.
    ASSERT_TRUE(QFile::link(dir.filePath("b.tif"), dir.filePath("a-link")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("broken")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto entries = filecopy::listFolder(fd);
    ::close(fd);
    ASSERT_TRUE(entries);
    using E = filecopy::FolderEntry;
    // Names are ordered by byte value: '.' is 46, 'B' 66 and 'a' 97, so Base.lproj comes before
    // a-link, which a case-blind order would reverse. The entries "." and ".." are not listed.
    const std::vector<std::pair<QByteArray, E::Kind>> expected{
        {".hidden", E::File}, {"Base.lproj", E::Folder}, {"a-link", E::Link},
        {"b.tif", E::File},   {"broken", E::Link},       {"pipe", E::Other}};
    // Must stop the test on a mismatch, since the loop indexes entries by the expected size.
    ASSERT_EQ(entries->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ((*entries)[i].name, expected[i].first);
        EXPECT_EQ((*entries)[i].kind, expected[i].second);
    }
}

// A host's image folder holds thousands of entries, far more than one read of the folder returns.
TEST(FileCopy, listingHoldsEveryEntry_ofAFolderOfThousands)
{
    QTemporaryDir dir;
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i)
        writeFile(dir.filePath(QStringLiteral("channel-strip-background-%1@2x.tif").arg(i)), "");
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto entries = filecopy::listFolder(fd, filecopy::ListOrder::AsStored);
    const auto again = filecopy::listFolder(fd); // the caller's descriptor is left as it was
    ::close(fd);
    ASSERT_TRUE(entries && again);
    // AsStored promises no order, so names are collected in a set. The list size alone would miss
    // one name doubled and another lost; together with the set size, both at 3000, it rules that
    // out.
    QSet<QByteArray> names;
    for (const filecopy::FolderEntry &e : *entries) {
        EXPECT_EQ(e.kind, filecopy::FolderEntry::File);
        names.insert(e.name);
    }
    EXPECT_EQ(entries->size(), size_t(kCount));
    EXPECT_EQ(names.size(), kCount) << "each entry once";
    EXPECT_TRUE(names.contains("channel-strip-background-0@2x.tif") &&
                names.contains("channel-strip-background-2999@2x.tif"));
    EXPECT_EQ(again->size(), size_t(kCount));
}

// A folder opened only to be listed is read through the caller's descriptor: every entry of a
// folder of thousands (several reads), and the descriptor is then at the folder's end.
TEST(FileCopy, listingThroughTheCallersDescriptor_holdsEveryEntryAndUsesItUp)
{
    QTemporaryDir dir;
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i)
        writeFile(dir.filePath(QStringLiteral("mixer-fader-knob-%1.png").arg(i)), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Base.lproj"));
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto entries =
        filecopy::listFolder(fd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    // The first listing read through this same descriptor and left it at the end, so nothing
    // remains. A caller that needs a second pass must use the default position.
    const auto after = filecopy::listFolder(fd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    const auto kept = filecopy::listFolder(fd); // a descriptor of its own reads from the start again
    ::close(fd);
    // A used-up folder still counts as success with an empty list, not as a failure.
    ASSERT_TRUE(entries && after && kept);
    QSet<QByteArray> names;
    for (const filecopy::FolderEntry &e : *entries) {
        EXPECT_EQ(e.kind,
                  e.name == "Base.lproj" ? filecopy::FolderEntry::Folder : filecopy::FolderEntry::File);
        names.insert(e.name);
    }
    EXPECT_EQ(entries->size(), size_t(kCount + 1));
    EXPECT_EQ(names.size(), kCount + 1) << "each entry once";
    EXPECT_TRUE(after->empty());
    EXPECT_EQ(kept->size(), size_t(kCount + 1));
}

// Both a regular file's descriptor and an invalid one must give a failure. An empty list would
// look like an empty folder.
TEST(FileCopy, listingFails_whenNotAnOpenFolder)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    const int file = ::open(QFile::encodeName(dir.filePath("file")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(filecopy::listFolder(file));
    ::close(file);
    EXPECT_FALSE(filecopy::listFolder(-1));
}

TEST(FileCopy, copiesRelativeToOpenFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("from") && QDir(dir.path()).mkdir("to"));
    writeFile(dir.filePath("from/image.tif"), "pixels");
    // Owner and group read make 0440, the mode the copy is checked for below.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("from/image.tif"), QFile::ReadOwner | QFile::ReadGroup));
    const int from = ::open(QFile::encodeName(dir.filePath("from")).constData(), O_RDONLY | O_DIRECTORY);
    const int to = ::open(QFile::encodeName(dir.filePath("to")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(from >= 0 && to >= 0);
    EXPECT_TRUE(filecopy::copyIntoUnpublishedFolderAt(from, to, "image.tif", dir.filePath("from/image.tif"),
                                                      dir.filePath("to/image.tif")));
    // The same call again: the first one made the target, so this one must fail.
    EXPECT_FALSE(filecopy::copyIntoUnpublishedFolderAt(from, to, "image.tif", dir.filePath("from/image.tif"),
                                                       dir.filePath("to/image.tif")))
        << "never over an existing file";
    EXPECT_FALSE(filecopy::copyIntoUnpublishedFolderAt(
        from, to, "missing.tif", dir.filePath("from/missing.tif"), dir.filePath("to/missing.tif")));
    ::close(from);
    ::close(to);
    EXPECT_EQ(readAll(dir.filePath("to/image.tif")), "pixels");
    EXPECT_EQ(modeOf(dir.filePath("to/image.tif")), 0440u);
    // A source that cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("to/missing.tif")));
}

// The head of a file: cut to the buffer and NUL-ended, whole when it fits, -1 when it cannot be read.
TEST(FileCopy, readStartTakesTheHeadNulEnded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString longer = dir.filePath("long"), empty = dir.filePath("empty");
    for (const auto &[path, bytes] :
         {std::pair{longer, QByteArray("1234\nname\nhost\n")}, {empty, QByteArray()}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    char buffer[8];
    // Filled with non-zero bytes, so the closing NUL can only come from readStart.
    std::memset(buffer, 'x', sizeof buffer);
    // Of 8 bytes one is kept for the NUL, leaving 7: "1234", the line break and "na".
    EXPECT_EQ(filecopy::readStart(longer, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "1234\nna");
    char roomy[64];
    EXPECT_EQ(filecopy::readStart(longer, roomy, sizeof roomy), 15);
    EXPECT_STREQ(roomy, "1234\nname\nhost\n");
    EXPECT_EQ(filecopy::readStart(empty, roomy, sizeof roomy), 0);
    // roomy still held the longer text, so an empty string here proves that the NUL is written
    // even when nothing is read. Length 0 means an empty file, -1 a failed read.
    EXPECT_STREQ(roomy, "");
    EXPECT_EQ(filecopy::readStart(dir.filePath("absent"), roomy, sizeof roomy), -1);
    // The line in this file is longer than 63 bytes, so the read fills the buffer of 64 up to the
    // NUL.
    EXPECT_EQ(filecopy::readStart("/proc/self/stat", roomy, sizeof roomy), 63)
        << "a /proc file has no size to go by";
}
