#include "foundation/plistio.h"
#include "workspace/runningapps.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using workspace::RunningApplication;

namespace {

// An application bundle whose executable is a copy of a system program, so /proc/<pid>/exe points
// into the bundle.
QString makeApp(const QString &parent, const QString &name, const QString &identifier, const QString &program)
{
    const QString app = parent + "/" + name + ".app";
    QDir().mkpath(app + "/Contents/MacOS");
    const QString exeName = QFileInfo(program).fileName();
    EXPECT_TRUE(plist::writeFile(app + "/Contents/Info.plist",
                                 PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue(identifier)},
                                                      {"CFBundleExecutable", PlistValue(exeName)}})));
    QFile::copy(program, app + "/Contents/MacOS/" + exeName);
    return app;
}

std::vector<RunningApplication> running(const QString &identifier)
{
    return workspace::runningApplicationsWithBundleIdentifier(identifier);
}

// Waits (bounded) until a started process shows up; an exec takes a moment after the fork.
std::vector<RunningApplication> waitForRunning(const QString &identifier, size_t count)
{
    for (int i = 0; i < 500; ++i) {
        auto apps = running(identifier);
        if (apps.size() >= count)
            return apps;
        QThread::msleep(10);
    }
    return running(identifier);
}

class RunningApps : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString &id : {QStringLiteral("test.sleeper"), QStringLiteral("test.stubborn")}) {
            for (const RunningApplication &app : running(id))
                workspace::forceTerminate(app, 2000);
        }
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(RunningApps, findsStartedApplicationByIdentifierOnly)
{
    const QString sleeper = makeApp(dir.path(), "Sleeper", "test.sleeper", "/bin/sleep");
    makeApp(dir.path(), "Other", "test.other", "/bin/sleep");
    ASSERT_TRUE(workspace::openApplication(dir.path() + "/Other.app", {"60"}));
    const auto pid = workspace::openApplication(sleeper, {"60"});
    ASSERT_TRUE(pid);

    const auto apps = waitForRunning("test.sleeper", 1);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, *pid);
    EXPECT_EQ(apps[0].bundlePath, QFileInfo(sleeper).canonicalFilePath());
    EXPECT_EQ(apps[0].executablePath, QFileInfo(sleeper + "/Contents/MacOS/sleep").canonicalFilePath());
    EXPECT_TRUE(running("test.nobody").empty());

    for (const RunningApplication &other : waitForRunning("test.other", 1))
        EXPECT_TRUE(workspace::forceTerminate(other, 2000));
}

// The one-process question gives what the scan gives for that process, and nothing for a pid that
// is another bundle's, no bundle's, or no process's: a stale pid in a lock file must not count.
TEST_F(RunningApps, pidLookupAgreesWithTheScan)
{
    const QString sleeper = makeApp(dir.path(), "Sleeper", "test.sleeper", "/bin/sleep");
    const auto pid = workspace::openApplication(sleeper, {"60"});
    ASSERT_TRUE(pid);
    const auto scanned = waitForRunning("test.sleeper", 1);
    ASSERT_EQ(scanned.size(), 1u);

    const auto found = workspace::runningApplicationWithPid(*pid, "test.sleeper");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, scanned[0].pid);
    EXPECT_EQ(found->executablePath, scanned[0].executablePath);
    EXPECT_EQ(found->bundlePath, scanned[0].bundlePath);

    const struct
    {
        const char *what;
        pid_t pid;
        const char *identifier;
    } absent[] = {
        {"another identifier", *pid, "test.other"},
        {"a process in no bundle", ::getpid(), "test.sleeper"},
        {"no such process", pid_t(0x3ffffff0), "test.sleeper"},
        {"no pid", 0, "test.sleeper"},
    };
    for (const auto &c : absent) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(workspace::runningApplicationWithPid(c.pid, QString::fromLatin1(c.identifier)));
    }

    ASSERT_TRUE(workspace::forceTerminate(*found, 2000));
    EXPECT_FALSE(workspace::runningApplicationWithPid(*pid, "test.sleeper")); // ended, reaped or a zombie
}

// Test binaries run side by side, each scoped to its own folder: an application outside the scope,
// even in a folder whose name only begins with the scope's, is neither listed nor found by its pid,
// so no binary waits on or ends another's.
TEST_F(RunningApps, aScopeHidesApplicationsStartedOutsideIt)
{
    const QString scope = dir.path() + "/Scope";
    const QString inside = makeApp(scope, "Sleeper", "test.sleeper", "/bin/sleep");
    const QString twin = makeApp(dir.path() + "/ScopeTwin", "Sleeper", "test.sleeper", "/bin/sleep");
    const auto insidePid = workspace::openApplication(inside, {"60"});
    const auto twinPid = workspace::openApplication(twin, {"60"});
    ASSERT_TRUE(insidePid && twinPid);
    ASSERT_EQ(waitForRunning("test.sleeper", 2).size(), 2u);

    const QByteArray runScope = qgetenv("TINTORA_PROCESS_SCOPE");
    const auto restore = qScopeGuard([&] { qputenv("TINTORA_PROCESS_SCOPE", runScope); });
    qputenv("TINTORA_PROCESS_SCOPE", QFile::encodeName(QFileInfo(scope).canonicalFilePath()));
    const auto scoped = running("test.sleeper");
    ASSERT_EQ(scoped.size(), 1u);
    EXPECT_EQ(scoped[0].pid, *insidePid);
    EXPECT_TRUE(workspace::runningApplicationWithPid(*insidePid, "test.sleeper"));
    EXPECT_FALSE(workspace::runningApplicationWithPid(*twinPid, "test.sleeper"));
}

TEST_F(RunningApps, terminateEndsACooperativeApplication)
{
    const QString sleeper = makeApp(dir.path(), "Sleeper", "test.sleeper", "/bin/sleep");
    ASSERT_TRUE(workspace::openApplication(sleeper, {"60"}));
    const auto apps = waitForRunning("test.sleeper", 1);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_TRUE(workspace::terminate(apps[0], 5000));
    EXPECT_FALSE(workspace::isRunning(apps[0]));
    EXPECT_TRUE(running("test.sleeper").empty()); // an unreaped end is not "running"
}

TEST_F(RunningApps, forceTerminateEndsOneThatIgnoresSigterm)
{
    const QString stubborn = makeApp(dir.path(), "Stubborn", "test.stubborn", "/bin/sh");
    QFile ready(dir.path() + "/ready");
    const auto pid = workspace::openApplication(
        stubborn, {"-c", "trap '' TERM; touch \"$0\"; while :; do sleep 0.05; done", ready.fileName()});
    ASSERT_TRUE(pid);
    for (int i = 0; i < 500 && !ready.exists(); ++i)
        QThread::msleep(10); // the trap is set before the file appears
    ASSERT_TRUE(ready.exists());
    // Found by its own pid: a scan can also meet the loop's child between its fork and its exec,
    // while it is still the bundle's shell.
    const auto app = workspace::runningApplicationWithPid(*pid, "test.stubborn");
    ASSERT_TRUE(app);
    EXPECT_FALSE(workspace::terminate(*app, 100));
    EXPECT_TRUE(workspace::isRunning(*app));
    EXPECT_TRUE(workspace::forceTerminate(*app, 5000));
    EXPECT_FALSE(workspace::isRunning(*app));
}

TEST_F(RunningApps, signalsNeverReachAProcessThatNoLongerMatches)
{
    // A stale record (pid reused by another program) is neither "running" nor signalled.
    RunningApplication stale{::getpid(), dir.path() + "/Gone.app/Contents/MacOS/gone",
                             dir.path() + "/Gone.app", "test.gone"};
    EXPECT_FALSE(workspace::isRunning(stale));
    EXPECT_TRUE(workspace::terminate(stale, 0)); // nothing to end; this process lives on
    EXPECT_TRUE(workspace::forceTerminate(stale, 0));
}

TEST_F(RunningApps, openApplicationAddsTheGivenEnvironment)
{
    const QString shell = makeApp(dir.path(), "Shell", "test.shell", "/bin/sh");
    const QString out = dir.path() + "/env.txt";
    ASSERT_TRUE(workspace::openApplication(shell, {"-c", "printf '%s|%s' \"$ADDED\" \"$HOME\" > \"$0\"", out},
                                           {"ADDED=one=two"}));
    QFile file(out);
    for (int i = 0; i < 500 && file.size() == 0; ++i)
        QThread::msleep(10);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "one=two|" + qEnvironmentVariable("HOME"));
}

TEST_F(RunningApps, openApplicationFailsWithoutAnExecutable)
{
    QDir().mkpath(dir.path() + "/Empty.app/Contents");
    EXPECT_FALSE(workspace::openApplication(dir.path() + "/Empty.app"));
    EXPECT_FALSE(workspace::openApplication(dir.path() + "/Absent.app"));
}

TEST(EnclosingBundle, onlyAnAppsOwnExecutableFolderCounts)
{
    EXPECT_EQ(workspace::enclosingBundlePath("/a/X.app/Contents/MacOS/x"), "/a/X.app");
    EXPECT_EQ(workspace::enclosingBundlePath("/a/X.app/Contents/Resources/x"), "");
    EXPECT_EQ(workspace::enclosingBundlePath("/a/X/Contents/MacOS/x"), "");
    EXPECT_EQ(workspace::enclosingBundlePath("/usr/bin/sleep"), "");
}
