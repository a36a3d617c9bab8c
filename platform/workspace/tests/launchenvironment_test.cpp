#include "foundation/plistio.h"
#include "workspace/launchenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// An application bundle whose program writes its environment, one entry a line, into a file.
QString environmentPrintingBundle(const QString &output)
{
    const QString app = QDir::home().filePath(QStringLiteral("Printer.app"));
    QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
    EXPECT_TRUE(plist::writeFile(
        app + QStringLiteral("/Contents/Info.plist"),
        PlistValue(PlistDict{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("test.printer")},
                             {QStringLiteral("CFBundleExecutable"), QStringLiteral("printer")}})));
    QFile exe(app + QStringLiteral("/Contents/MacOS/printer"));
    EXPECT_TRUE(exe.open(QIODevice::WriteOnly));
    // Written under another name and moved, so the reader never sees half of it.
    exe.write(QStringLiteral("#!/bin/sh\nenv > \"%1.part\" && mv \"%1.part\" \"%1\"\n").arg(output).toUtf8());
    exe.close();
    exe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return app;
}

QStringList waitForLines(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path) && timer.elapsed() < 10000)
        QThread::msleep(10);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(LaunchEnvironment, insertableLibraryPath_onlyAbsoluteWithoutSpaceOrColon)
{
    const struct
    {
        const char *path;
        bool insertable;
    } cases[] = {
        {"/home/u/.local/share/Tintora/Helper/libbrevamod.so", true},
        {"/home/u/My Data/Tintora/Helper/libbrevamod.so", false}, // a space splits the list
        {"/home/u/a:b/libbrevamod.so", false},                    // so does a colon
        {"relative/libbrevamod.so", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(workspace::isInsertableLibraryPath(QString::fromUtf8(c.path)), c.insertable);
    }
}

// The started program keeps this process's environment (display, home, data folders), loses an
// LD_PRELOAD it came with and carries the library it is given, alone.
TEST(LaunchEnvironment, startedApplication_getsThisEnvironmentWithOnlyTheGivenLibrary)
{
    qputenv("LD_PRELOAD", "/nonexistent/inherited.so");
    qputenv("TINTORA_LAUNCH_PROBE", "kept");
    const QProcessEnvironment withLibrary =
        workspace::environmentWithInsertedLibrary(QStringLiteral("/lib/x.so"));
    EXPECT_EQ(withLibrary.value(QStringLiteral("LD_PRELOAD")), QStringLiteral("/lib/x.so"));
    EXPECT_EQ(withLibrary.value(QStringLiteral("HOME")), QDir::homePath());
    EXPECT_EQ(withLibrary.value(QStringLiteral("TINTORA_LAUNCH_PROBE")), QStringLiteral("kept"));
    EXPECT_FALSE(workspace::environmentWithInsertedLibrary().contains(QStringLiteral("LD_PRELOAD")));

    const QString output = QDir::home().filePath(QStringLiteral("env.txt"));
    const std::optional<pid_t> pid =
        workspace::openApplicationWithEnvironment(environmentPrintingBundle(output), withLibrary);
    ASSERT_TRUE(pid);
    const QStringList lines = waitForLines(output);
    EXPECT_TRUE(lines.contains(QStringLiteral("TINTORA_LAUNCH_PROBE=kept")));
    EXPECT_TRUE(lines.contains(QStringLiteral("HOME=") + QDir::homePath()));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^LD_PRELOAD="))),
              QStringList{QStringLiteral("LD_PRELOAD=/lib/x.so")});
}

TEST(LaunchEnvironment, nothingStarts_forAFolderWithoutAnExecutable)
{
    const QString app = QDir::home().filePath(QStringLiteral("Empty.app"));
    QDir().mkpath(app + QStringLiteral("/Contents"));
    EXPECT_FALSE(workspace::openApplicationWithEnvironment(app, workspace::environmentWithInsertedLibrary()));
    EXPECT_FALSE(workspace::openApplicationWithEnvironment(
        QDir::home().filePath(QStringLiteral("Missing.app")), workspace::environmentWithInsertedLibrary()));
}
