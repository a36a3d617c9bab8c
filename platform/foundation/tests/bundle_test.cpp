/*
 * Checks how an application bundle is read from disk and how the code file inside it is opened.
 * Apart from the first test, which needs the built application around it, the cases build small
 * bundle trees in a temporary folder. The Bundle cases write an Info.plist and empty resource
 * files, then read identifier, version and paths back. The BundleCodeFile cases ask for one entry
 * below Contents and compare either the real path and inode of what was opened or the text of the
 * refusal.
 */
#include "foundation/bundle.h"
#include "foundation/bundlecodefile.h"
#include "foundation/plistio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Bundle, mainBundleIsTheBuiltApplication)
{
    const Bundle &main = Bundle::main();
    EXPECT_EQ(main.identifier(), "com.veltrosa.Tintora");
    EXPECT_TRUE(main.bundlePath().endsWith("Tintora.app"));
    EXPECT_TRUE(main.executablePath().endsWith("Contents/MacOS/Tintora"));
    EXPECT_FALSE(main.shortVersion().isEmpty());
}

TEST(Bundle, readsInfoAndFindsResources)
{
    QTemporaryDir dir;
    const QString app = dir.filePath("Some.app");
    // mkpath makes missing parents too, so this also creates Contents, where Info.plist goes.
    QDir().mkpath(app + "/Contents/Resources/Base.lproj");
    QDir().mkpath(app + "/Contents/Resources/PluginHelper");
    EXPECT_TRUE(plist::writeFile(app + "/Contents/Info.plist",
                                 PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue("com.example.some")},
                                                      {"CFBundleShortVersionString", PlistValue("1.2.3")}})));
    // Opening for writing creates an empty file, and the unnamed QFile closes it at the end of the
    // statement. Only paths are looked up, so no content is needed.
    QFile(app + "/Contents/Resources/PluginHelper/PluginHelper.plist").open(QIODevice::WriteOnly);
    QFile(app + "/Contents/Resources/Base.lproj/Main.storyboard").open(QIODevice::WriteOnly);

    const auto b = Bundle::fromPath(app);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->identifier(), "com.example.some");
    EXPECT_EQ(b->shortVersion(), "1.2.3");
    EXPECT_TRUE(
        b->pathForResource("PluginHelper/PluginHelper", "plist").endsWith("PluginHelper/PluginHelper.plist"));
    // Main.storyboard exists only in Base.lproj but is asked for without that folder, so the
    // lookup has to go into it by itself.
    EXPECT_TRUE(b->pathForResource("Main", "storyboard").endsWith("Base.lproj/Main.storyboard"));
    EXPECT_TRUE(b->pathForResource("Missing", "plist").isEmpty());
    QString error;
    EXPECT_FALSE(b->load(&error)); // no executable
    EXPECT_FALSE(error.isEmpty());
}

TEST(Bundle, missingFolderIsNoBundleAndFolderWithoutInfoHasNoIdentifier)
{
    QTemporaryDir dir;
    EXPECT_FALSE(Bundle::fromPath(dir.filePath("absent.app")));
    // A folder that exists counts as a bundle even without Info.plist, so a non-null result is no
    // proof of an application.
    const auto plain = Bundle::fromPath(dir.path());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->identifier().isEmpty());
}

// A bundle's code is the file its name really leads to, and only when that lies inside the bundle:
// a link in Contents/MacOS, or a Contents/MacOS that is a link, leading out of it is refused, while
// links that stay inside and a bundle reached through a link are followed.
TEST(BundleCodeFile, open_takesOnlyAFileThatReallyLiesInsideTheBundle)
{
    QTemporaryDir dir;
    // Lies beside Some.app: the link ../../../outside/program, resolved from Contents/MacOS,
    // climbs past Contents and Some.app to the temporary folder and so reaches it.
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside + "/MacOS");
    QFile(outside + "/program").open(QIODevice::WriteOnly);
    // Mirrors the bundle's MacOS/Host, so when Contents or MacOS is a link to here the file is
    // found, and only its place can be the reason for the refusal.
    QFile(outside + "/MacOS/Host").open(QIODevice::WriteOnly);
    const QString app = dir.filePath("Some.app");
    const QString macos = app + "/Contents/MacOS";
    // One way to lay out Host. Exactly one of opened and why is set, and opened decides which
    // branch of the loop checks the row.
    struct Row
    {
        const char *name;
        std::function<void()> make;
        const char *opened; // the real path below the folder when taken; null when refused
        const char *why;
    };
    const Row rows[] = {
        {"a file of its own", [&] { QFile(macos + "/Host").open(QIODevice::WriteOnly); },
         "Some.app/Contents/MacOS/Host", nullptr},
        {"a link to a file inside the bundle",
         [&] {
             QDir().mkpath(app + "/Contents/Resources");
             QFile(app + "/Contents/Resources/real").open(QIODevice::WriteOnly);
             QFile::link("../Resources/real", macos + "/Host");
         },
         "Some.app/Contents/Resources/real", nullptr},
        {"the bundle reached through a link",
         [&] {
             QFile(macos + "/Host").open(QIODevice::WriteOnly);
             // The name app stays valid, but the real path now starts with Real.app. A containment
             // check against the name as given would refuse this row.
             QDir().rename(app, dir.filePath("Real.app"));
             QFile::link(dir.filePath("Real.app"), app);
         },
         "Real.app/Contents/MacOS/Host", nullptr},
        {"a link to a program outside", [&] { QFile::link(outside + "/program", macos + "/Host"); }, nullptr,
         "leads outside the bundle"},
        {"a relative link out of it", [&] { QFile::link("../../../outside/program", macos + "/Host"); },
         nullptr, "leads outside the bundle"},
        {"Contents/MacOS a link to a folder outside",
         [&] {
             // The folder has to go first, since a link cannot be made under a name that is taken.
             QDir(macos).removeRecursively();
             QFile::link(outside + "/MacOS", macos);
         },
         nullptr, "leads outside the bundle"},
        {"Contents a link to a folder outside",
         [&] {
             QDir(app + "/Contents").removeRecursively();
             QFile::link(outside, app + "/Contents");
         },
         nullptr, "leads outside the bundle"},
        {"missing", [] {}, nullptr, "couldn\u2019t be opened"},
        {"a dangling link", [&] { QFile::link(dir.filePath("gone"), macos + "/Host"); }, nullptr,
         "couldn\u2019t be opened"},
        {"a folder", [&] { QDir().mkpath(macos + "/Host"); }, nullptr, "is no regular file"},
        // Opened without reading: a FIFO neither blocks nor counts as code.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(macos + "/Host").constData(), 0600), 0); },
         nullptr, "is no regular file"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have left Some.app as a link. Removing the link comes first, because
        // removeRecursively would work through it on the folder behind; on a real folder this call
        // just fails.
        QFile::remove(app);
        QDir(app).removeRecursively();
        QDir(dir.filePath("Real.app")).removeRecursively();
        // Each row starts from an empty Contents/MacOS, which is all the "missing" row needs.
        QDir().mkpath(macos);
        row.make();
        const Result<BundleCodeFile> code = BundleCodeFile::open(app, "MacOS", "Host");
        if (row.opened) {
            ASSERT_TRUE(code) << code.error().toStdString();
            // The temporary folder may itself be reached through a link, so its canonical path is
            // the prefix.
            EXPECT_EQ(code->realPath(), QFileInfo(dir.path()).canonicalFilePath() + "/" + row.opened);
            struct stat viaDescriptor
            {
            };
            struct stat named
            {
            };
            ASSERT_EQ(fstat(code->descriptor(), &viaDescriptor), 0);
            ASSERT_EQ(stat(QFile::encodeName(code->realPath()).constData(), &named), 0);
            // Equal inodes within the one temporary folder show that the descriptor belongs to the
            // file realPath() names.
            EXPECT_EQ(viaDescriptor.st_ino, named.st_ino);
        } else {
            ASSERT_FALSE(code);
            EXPECT_TRUE(code.error().contains(QString::fromUtf8(row.why))) << code.error().toStdString();
        }
    }
}

// Host exists, so a missing file cannot explain a refusal: "../MacOS/Host" below MacOS leads back
// to Contents/MacOS/Host, inside the bundle, and is still refused for not being a single name.
TEST(BundleCodeFile, open_refusesNamesThatAreNoSingleEntry)
{
    QTemporaryDir dir;
    const QString app = dir.filePath("Some.app");
    QDir().mkpath(app + "/Contents/MacOS");
    QFile(app + "/Contents/MacOS/Host").open(QIODevice::WriteOnly);
    const std::pair<const char *, const char *> names[] = {
        {"MacOS", "../MacOS/Host"}, {"MacOS", ".."},       {"MacOS", ""},
        {"..", "Contents"},         {"MacOS/..", "MacOS"}, {"MacOS", "/bin/sh"},
    };
    for (const auto &[folder, name] : names) {
        SCOPED_TRACE(std::string(folder) + " " + name);
        const Result<BundleCodeFile> code = BundleCodeFile::open(app, folder, name);
        ASSERT_FALSE(code);
        EXPECT_TRUE(code.error().contains("names code outside its Contents folder"));
    }
}
