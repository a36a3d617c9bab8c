/*
 * Runs the defaults store against real preference files, with threads, forked processes and
 * damaged or blocked files. Each test uses its own domain, so their files stay apart. Where a test
 * needs another program's change, it rewrites the file directly or opens a second store on the
 * same domain. Results are often checked by reading the file itself, because the store's own
 * answers could come from its cache.
 */
#include "foundation/atomicfile.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(UserDefaults, changesAreWrittenThroughAndReadByASecondReader)
{
    UserDefaults writer(QStringLiteral("com.example.test"));
    ASSERT_TRUE(writer.setObject("flag", PlistValue(true)));
    ASSERT_TRUE(writer.setObject("grid", PlistValue(PlistDict{{"opacity", PlistValue(0.3)}})));

    // Another process reads the file directly.
    const auto file = plist::readDictionaryFile(standardpaths::preferencesFile("com.example.test"));
    ASSERT_TRUE(file);
    // The type is checked as well as the value: a flag must come back as a boolean, not as a
    // number that happens to read as true.
    EXPECT_TRUE(file->value("flag").isBool());
    EXPECT_TRUE(file->value("flag").toBool());

    UserDefaults reader(QStringLiteral("com.example.test"));
    EXPECT_TRUE(reader.boolean("flag"));
    EXPECT_DOUBLE_EQ(reader.dictionary("grid").value("opacity").toDouble(), 0.3);
}

TEST(UserDefaults, aSecondWritersKeySurvivesAChange)
{
    UserDefaults app(QStringLiteral("com.example.shared"));
    ASSERT_TRUE(app.setObject("kLastSelectedTheme", PlistValue("Night")));
    EXPECT_EQ(app.string("kLastSelectedTheme"), "Night"); // cached

    // The helper application rewrites the file with its own key while the app's cache is warm.
    PlistDict onDisk = *plist::readDictionaryFile(app.filePath());
    // The new key goes into a copy of what is on disk, so the theme stays in the file and only the
    // app's cache is out of date.
    onDisk.insert("RecentListBookmark", PlistValue(QByteArray("bookmark")));
    ASSERT_TRUE(plist::writeFile(app.filePath(), PlistValue(onDisk)));

    // The change has to start from the file as it is now. Starting from the cached dictionary
    // would write a file without RecentListBookmark.
    ASSERT_TRUE(app.setObject("LogicProPath", PlistValue("/Applications/Logic Pro.app")));
    const PlistDict after = *plist::readDictionaryFile(app.filePath());
    EXPECT_EQ(after.value("RecentListBookmark").toData(), QByteArray("bookmark"));
    EXPECT_EQ(after.value("kLastSelectedTheme").toString(), "Night");
    EXPECT_EQ(after.value("LogicProPath").toString(), "/Applications/Logic Pro.app");
    EXPECT_EQ(app.object("RecentListBookmark").toData(), QByteArray("bookmark")); // the cache saw the change
}

TEST(UserDefaults, registeredValuesAreFallbacksOnly)
{
    UserDefaults d(QStringLiteral("com.example.reg"));
    d.registerDefaults({{"kLastSelectedTheme", PlistValue("Default")}, {"kTypeOfSearch", PlistValue(0)}});
    EXPECT_EQ(d.string("kLastSelectedTheme"), "Default");
    // A registered value answers reads but is not in the file, which is what hasStoredValue()
    // looks at.
    EXPECT_FALSE(d.hasStoredValue("kLastSelectedTheme"));
    ASSERT_TRUE(d.setObject("kLastSelectedTheme", PlistValue("Mine")));
    EXPECT_EQ(d.string("kLastSelectedTheme"), "Mine");
    ASSERT_TRUE(d.remove("kLastSelectedTheme"));
    EXPECT_EQ(d.string("kLastSelectedTheme"), "Default");
    // Searching the raw bytes shows that the removal reached the disk and not just the cache.
    EXPECT_FALSE(QFile(d.filePath()).readAll().contains("Mine"));
}

TEST(UserDefaults, typedReadsOfWrongTypesGiveEmptyValues)
{
    UserDefaults d(QStringLiteral("com.example.types"));
    ASSERT_TRUE(d.setObject("text", PlistValue("abc")));
    // A stored value of the wrong type gives an empty container instead of a failure, so callers
    // need no type check of their own.
    EXPECT_TRUE(d.dictionary("text").isEmpty());
    EXPECT_TRUE(d.array("text").isEmpty());
    EXPECT_EQ(d.integer("missing"), 0);
    EXPECT_FALSE(d.boolean("missing"));
}

TEST(UserDefaults, concurrentWritersLoseNoKey)
{
    UserDefaults d(QStringLiteral("com.example.threads"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it, while d is shared so that
        // the threads compete for one store.
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(d.setObject(QStringLiteral("k%1_%2").arg(t).arg(i), PlistValue(i)));
        });
    }
    for (auto &th : threads)
        th.join();
    // 4 threads with 20 keys each make 80 distinct keys. A smaller count means one thread wrote
    // back a dictionary read before another's change.
    EXPECT_EQ(d.storedValues().size(), 80);
}

TEST(UserDefaults, twoProcessesWritingOneFileLoseNoKey)
{
    // The application, the helper and the in-host bundle are separate processes sharing one file.
    const QString domain = QStringLiteral("com.example.processes");
    constexpr int kKeysEach = 1000;
    pid_t children[2] = {};
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // Created after the fork, so each child has its own cache and opens its own lock file,
            // as separate programs would. Only the file lock can keep the two apart.
            UserDefaults d(domain);
            bool ok = true;
            for (int i = 0; i < kKeysEach; ++i)
                ok = d.setObject(QStringLiteral("p%1_%2").arg(p).arg(i), PlistValue(i)) && ok;
            // _Exit leaves without running the exit handlers and static destructors copied from
            // the parent. The exit status is the only report the parent gets, so failures are
            // gathered in ok.
            std::_Exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to trust, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto stored = plist::readDictionaryFile(standardpaths::preferencesFile(domain));
    ASSERT_TRUE(stored);
    // Two children with 1000 keys each must leave 2000 entries.
    EXPECT_EQ(stored->size(), 2 * kKeysEach);
    for (int p = 0; p < 2; ++p) {
        // A step of 97 samples 11 keys per child, from 0 to 970; the size check above already
        // covers missing keys.
        for (int i = 0; i < kKeysEach; i += 97) {
            SCOPED_TRACE(QStringLiteral("p%1_%2").arg(p).arg(i).toStdString());
            EXPECT_EQ(stored->value(QStringLiteral("p%1_%2").arg(p).arg(i)).toInteger(), i);
        }
    }
}

TEST(UserDefaults, unreadableFileIsKeptBesideItselfBeforeItIsReplaced)
{
    UserDefaults d(QStringLiteral("com.example.broken"));
    // Cut off inside a key element, as an interrupted write might leave it, so it does not parse
    // as a property list.
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>half");
    {
        // The inner scope closes the file, so the bytes are on disk before the store reads them.
        QFile f(d.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EXPECT_EQ(d.string("kLastSelectedTheme"), QString()); // reads as empty, the file stays as it is
    ASSERT_TRUE(d.setObject("kLastSelectedTheme", PlistValue("Night")));

    QFile kept(d.filePath() + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, since it is all that remains of the old content once the
    // file is replaced.
    EXPECT_EQ(kept.readAll(), garbage);
    const auto now = plist::readDictionaryFile(d.filePath());
    ASSERT_TRUE(now);
    EXPECT_EQ(now->value("kLastSelectedTheme").toString(), "Night");

    // A readable file is replaced without keeping anything.
    ASSERT_TRUE(QFile::remove(d.filePath() + ".unreadable"));
    // The previous write left a well-formed file. The old copy was removed just before, so a new
    // one could only come from this write.
    ASSERT_TRUE(d.setObject("other", PlistValue(1)));
    EXPECT_FALSE(QFile::exists(d.filePath() + ".unreadable"));
}

TEST(UserDefaults, storingTheStoredValueAgainLeavesTheFileAlone_whileOtherValuesAreWritten)
{
    // Tells whether a write happened. Each write puts a new file in place by rename while the old
    // one still exists, so the inode number changes; an unchanged number means nothing was
    // written. Gives 0 when there is no file.
    const auto inode = [](const QString &path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    UserDefaults d(QStringLiteral("com.example.same"));
    d.registerDefaults({{"kLastSelectedTheme", PlistValue("Default")}});
    // 0.3f widened to double is not the double 0.3 and needs many digits as text. If the file lost
    // any of them, the comparison with the stored value would fail and the second store would
    // write again.
    const PlistValue grid(PlistDict{{"TracksGridHorizontalOpacity", PlistValue(double(0.3f))}});
    ASSERT_TRUE(d.setObject("trackGridSettings", grid));
    const ino_t first = inode(d.filePath());
    ASSERT_NE(first, ino_t(0));

    ASSERT_TRUE(d.setObject("trackGridSettings", grid));
    EXPECT_EQ(inode(d.filePath()), first);

    // Equal to the registered fallback only: still stored.
    ASSERT_TRUE(d.setObject("kLastSelectedTheme", PlistValue("Default")));
    // The fallback may change or be missing in another program, so a deliberate choice is kept
    // even when it equals the default.
    EXPECT_TRUE(d.hasStoredValue("kLastSelectedTheme"));
    const ino_t second = inode(d.filePath());
    EXPECT_NE(second, first);

    // Same text, other type: written.
    ASSERT_TRUE(d.setObject("PianoRollColor", PlistValue(1)));
    const ino_t third = inode(d.filePath());
    ASSERT_TRUE(d.setObject("PianoRollColor", PlistValue(true)));
    EXPECT_NE(inode(d.filePath()), third);
    // A fresh store has no cache, so the type seen here comes from the file.
    EXPECT_TRUE(UserDefaults(QStringLiteral("com.example.same")).object("PianoRollColor").isBool());
}

// A value this reader stored and still holds in its cache, changed since by another writer: storing
// it again must write it, whatever the cache remembers.
TEST(UserDefaults, storingAValueAnotherWriterChangedSince_writesItAgain)
{
    UserDefaults app(QStringLiteral("com.example.changed"));
    ASSERT_TRUE(app.setObject("LogicProPath", PlistValue("/Applications/Logic Pro.app")));
    EXPECT_EQ(app.string("LogicProPath"), "/Applications/Logic Pro.app"); // cached

    PlistDict onDisk = *plist::readDictionaryFile(app.filePath());
    // Goes behind the store's back: its cache still holds the value that is about to be stored
    // again.
    onDisk.insert("LogicProPath", PlistValue("/Applications/Logic Pro X.app"));
    ASSERT_TRUE(plist::writeFile(app.filePath(), PlistValue(onDisk)));

    // Comparing with the cache alone would find the value unchanged and skip the write. The file's
    // changed stamp makes the store read it again first.
    ASSERT_TRUE(app.setObject("LogicProPath", PlistValue("/Applications/Logic Pro.app")));
    EXPECT_EQ(plist::readDictionaryFile(app.filePath())->value("LogicProPath").toString(),
              "/Applications/Logic Pro.app");
}

// A writer killed between writing its temporary file and renaming it leaves the temporary file; the
// sweep removes that one and nothing of another file's.
TEST(UserDefaults, sweepRemovesOnlyThisFilesLeftoverTemporaries)
{
    UserDefaults defaults(QStringLiteral("com.example.sweep"));
    ASSERT_TRUE(defaults.setObject("kept", PlistValue(1)));
    const QString path = defaults.filePath();
    const auto leave = [](const QString &beside) {
        // The template comes from the same function real writes use, so the sweep meets the names
        // it looks for. mkstemp fills in the unique part in place, which is why name can be
        // returned afterwards.
        QByteArray name = atomicfile::temporaryTemplate(beside);
        const int fd = ::mkstemp(name.data());
        EXPECT_GE(fd, 0);
        ::close(fd);
        return QFile::decodeName(name);
    };
    const QString own = leave(path);
    const QString other = leave(standardpaths::preferencesFile("com.example.other"));

    defaults.removeInterruptedWrites();
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(other));
    // The sweep leaves the defaults file itself alone.
    EXPECT_EQ(defaults.integer("kept"), 1);
}

TEST(UserDefaults, setObjects_changesSeveralKeysInOneWrite_andNullRemoves)
{
    UserDefaults d(QStringLiteral("com.example.pairs"));
    ASSERT_TRUE(d.setObjects({{"code", PlistValue(qint64(37))}, {"mods", PlistValue(qint64(256))}}));
    UserDefaults reader(QStringLiteral("com.example.pairs"));
    EXPECT_EQ(reader.integer("code"), 37);
    EXPECT_EQ(reader.integer("mods"), 256);

    // A null value removes its key in the same write that changes the other one.
    ASSERT_TRUE(d.setObjects({{"code", PlistValue()}, {"mods", PlistValue(qint64(512))}}));
    // reader has already cached the older file, so this also shows that a cached store notices
    // another's write.
    EXPECT_FALSE(reader.hasStoredValue("code"));
    EXPECT_EQ(reader.integer("mods"), 512);
}

// A file that cannot be replaced (a folder stands at its name, which stops root too) is a failure
// whose reason names the file, and nothing of the change is stored.
TEST(UserDefaults, aWriteThatFails_saysWhyAndStoresNothing)
{
    UserDefaults d(QStringLiteral("com.example.blocked"));
    // Making a folder inside it turns the defaults path itself into a folder, which a rename
    // cannot replace with a file.
    ASSERT_TRUE(QDir().mkpath(d.filePath() + QStringLiteral("/in-the-way")));
    const Result<void> stored = d.setObjects({{"a", PlistValue(1)}, {"b", PlistValue(2)}});
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().contains(d.filePath())) << qPrintable(stored.error());
    EXPECT_FALSE(d.setObject("a", PlistValue(1)));
    // The change was made on a copy of the dictionary, so a failed write leaves no trace in what
    // later reads return.
    EXPECT_FALSE(d.hasStoredValue("a"));
    EXPECT_FALSE(d.hasStoredValue("b"));
}
