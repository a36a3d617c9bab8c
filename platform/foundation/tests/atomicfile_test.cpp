#include "foundation/atomicfile.h"
#include "foundation/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_umaskCalls{0};
}

// Counts every umask() call made in this test binary and passes it on: writing a file must
// never change the process umask, not even for a moment.
extern "C" mode_t umask(mode_t mask)
{
    using Fn = mode_t (*)(mode_t);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "umask"));
    ++g_umaskCalls;
    return real(mask);
}

TEST(AtomicFile, replacesWholeAndKeepsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.plist");
    ASSERT_TRUE(atomicfile::write(path, "first"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(atomicfile::write(path, "second, longer"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second, longer"));
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.plist"});
}

TEST(AtomicFile, failedWriteLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    ASSERT_TRUE(atomicfile::write(path, "old"));
    // A file-size limit makes the write fail half-way, even for root.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const Result<void> wrote = atomicfile::write(path, QByteArray(64 * 1024, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(wrote);
    // The reason names the file, for the message the user is shown.
    if (!wrote) {
        EXPECT_TRUE(wrote.error().contains(path)) << qPrintable(wrote.error());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"});
}

TEST(AtomicFile, temporaryNamesAreRecognised)
{
    EXPECT_TRUE(atomicfile::isTemporaryName(".MAGUIAssetMapping.plist.tintora-tmp-Ab12Cd"));
    EXPECT_FALSE(atomicfile::isTemporaryName("MAGUIAssetMapping.plist"));
    EXPECT_FALSE(atomicfile::isTemporaryName(".hidden"));
}

TEST(AtomicFile, neverTouchesTheUmask_whenCreatingOrReplacing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.plist");
    const int before = g_umaskCalls.load();
    ASSERT_TRUE(atomicfile::write(path, "new"));
    ASSERT_TRUE(atomicfile::write(path, "replaced"));
    EXPECT_EQ(g_umaskCalls.load(), before);
}

TEST(AtomicFile, writeAlongside_writesDuringTheCallersWork_andReportsTheWrite)
{
    QTemporaryDir dir;
    QFile inTheWay(dir.filePath("file"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    struct Case
    {
        const char *path;
        QByteArray encoded;
        bool writable;
    };
    // A folder that cannot be made, and bytes that could not be encoded, are failures alike.
    const Case cases[] = {
        {"a.plist", "bytes", true}, {"file/below.plist", "bytes", false}, {"empty.plist", "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = dir.filePath(c.path);
        int runs = 0;
        std::thread::id ranOn;
        bool seenMeanwhile = false;
        const Result<void> wrote = atomicfile::writeAlongside(path, c.encoded, [&] {
            ++runs;
            ranOn = std::this_thread::get_id();
            // The file arrives while the caller's work is still running, not after it.
            for (int i = 0; i < 10000 && c.writable && !seenMeanwhile; ++i) {
                seenMeanwhile = QFile::exists(path);
                if (!seenMeanwhile)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        EXPECT_EQ(wrote.hasValue(), c.writable);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_EQ(seenMeanwhile, c.writable);
        QFile f(path);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), c.writable ? "bytes" : "");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.plist", "file"}));
}

TEST(AtomicFile, writeAlongside_whenTheCallersWorkThrows_stillWaitsForTheWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.plist");
    EXPECT_THROW(atomicfile::writeAlongside(path, QByteArray(1 << 20, 'x'),
                                            [] { throw std::runtime_error("interrupted"); }),
                 std::runtime_error);
    // Ended, not still running on a worker: the whole file is there and no temporary is left.
    EXPECT_EQ(QFileInfo(path).size(), 1 << 20);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.plist"});
}

TEST(AtomicFile, writeAlongside_fromSeveralThreadsAtOnce_writesAndReportsEachCallersFile)
{
    // The writes of callers on different threads share one worker: none may be lost, reported for
    // another caller, or wait for ever behind another caller's work.
    QTemporaryDir dir;
    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            const QString path = dir.filePath(QStringLiteral("caller%1.plist").arg(t));
            for (int r = 0; r < kRounds; ++r) {
                const QByteArray bytes = QByteArray::number(t) + '/' + QByteArray::number(r);
                bool ran = false;
                if (!atomicfile::writeAlongside(path, bytes, [&] { ran = true; }) || !ran)
                    ++failures;
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly) || f.readAll() != bytes)
                    ++failures; // reported before its own bytes were in place
            }
        });
    }
    for (std::thread &c : callers)
        c.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kThreads);
}

TEST(AtomicFile, newFileModeFollowsTheUmask)
{
    // A fresh process, so the umask set here is the one read for its first write.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath("fresh.txt");
    EXPECT_EXIT(
        {
            ::umask(027);
            struct stat st
            {
            };
            const bool wrote = atomicfile::write(path, "x").hasValue();
            const bool stated = ::stat(QFile::encodeName(path).constData(), &st) == 0;
            std::_Exit(wrote && stated && (st.st_mode & 07777) == 0640 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Folders, newFoldersAre0755_whateverTheUmask)
{
    // Under umask 002 (the default with per-user groups) mkdir alone gives 0775, which the loader
    // refuses below its folders; a folder that exists keeps its mode.
    QTemporaryDir dir;
    const QString existing = dir.filePath("existing");
    ASSERT_TRUE(QDir().mkdir(existing));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0700), 0);
    const mode_t saved = ::umask(002);
    const bool made = folders::makePath(existing + "/a/b").hasValue();
    ::umask(saved);
    ASSERT_TRUE(made);
    struct Case
    {
        const char *path;
        mode_t mode;
    };
    const Case cases[] = {{"existing", 0700}, {"existing/a", 0755}, {"existing/a/b", 0755}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(c.path)).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // A file in the way is reported, not taken for a folder.
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(folders::makePath(dir.filePath("file/below")));
}
