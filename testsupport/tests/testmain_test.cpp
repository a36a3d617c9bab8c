// The shared test main seen from outside: a case's binary is run as a child, and what the case
// opened detached must be gone once the case is over.
#include "foundation/plistio.h"
#include "workspace/runningapps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const char kPidsVariable[] = "TINTORA_TESTMAIN_PIDS";

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Running, not ended and not a zombie waiting for its parent.
bool runs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const char state = line.mid(line.lastIndexOf(')') + 2, 1).at(0);
    return state != 'Z' && state != 'X';
}

} // namespace

// Run only as the child of the case below: opens an application detached which opens another in
// a session of its own, records both and leaves them running.
TEST(TestMainChild, opensApplicationsAndLeavesThemRunning)
{
    const QString pids = qEnvironmentVariable(kPidsVariable);
    if (pids.isEmpty())
        GTEST_SKIP() << "run by TestMain.whatACaseOpensDetachedEndsWithTheCase";
    const QString app = QDir::tempPath() + "/Opener.app";
    QDir().mkpath(app + "/Contents/MacOS");
    ASSERT_TRUE(plist::writeFile(app + "/Contents/Info.plist",
                                 PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue("test.opener")},
                                                      {"CFBundleExecutable", PlistValue("sh")}})));
    ASSERT_TRUE(QFile::copy("/bin/sh", app + "/Contents/MacOS/sh"));
    const QString opened = QDir::tempPath() + "/opened";
    const std::optional<pid_t> pid = workspace::openApplication(
        app,
        {"-c", "setsid sleep 600 </dev/null & echo $! > \"$0.part\" && mv \"$0.part\" \"$0\"; exec sleep 600",
         opened});
    ASSERT_TRUE(pid);
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(opened) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(linesOf(opened).size(), 1);
    QFile out(pids);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::number(*pid) + "\n" + linesOf(opened).front().toUtf8() + "\n");
}

// A helper a case left running kept the run's output open until the test's time ran out, and
// outlived its test: whatever a case opened detached ends with it, and what that opened too.
TEST(TestMain, whatACaseOpensDetachedEndsWithTheCase)
{
    const QString pids = QDir::tempPath() + "/pids";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kPidsVariable), pids);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TestMainChild.opensApplicationsAndLeavesThemRunning"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    const QStringList recorded = linesOf(pids);
    ASSERT_EQ(recorded.size(), 2);
    for (const QString &line : recorded) {
        const pid_t pid = pid_t(line.toInt());
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(runs(pid)) << "still running: " << pid;
        if (runs(pid))
            ::kill(pid, SIGKILL);
    }
}
