/*
 * Checks shell::run against the real /bin/sh, with small generated scripts in place of pkexec and
 * the terminal. writeStandIn creates a program that records the words it was given and then runs a
 * body chosen by the test; recordedArguments reads them back, so the exact command line can be
 * compared. The settings of the shell namespace are process-wide, so the fixture resets them after
 * each test.
 */
#include "shell/shellrunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A stand-in for pkexec or the terminal: records its arguments, one a line, then runs the rest or
// exits with the status given.
QString writeStandIn(const QString &folder, const QString &name, const QString &body)
{
    const QString path = folder + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Written aside and renamed, so a reader that sees the file sees all of it (the terminal runs
    // detached, so the test may look while it is still writing).
    const QString args = folder + "/" + name + ".args";
    // The body comes after the recording, so the words are on disk even when the body ends in exec
    // or exit.
    file.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + args + ".part\"\nmv \"" +
                args + ".part\" \"" + args + "\"\n" + body + "\n")
                   .toUtf8());
    // Linux refuses to execute a file that is still open for writing, so it must be closed before
    // a test starts it.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList recordedArguments(const QString &folder, const QString &name)
{
    QFile file(folder + "/" + name + ".args");
    // Waits at most 500 x 10 ms, about 5 seconds. If the file has not appeared by then, the open
    // below fails and the list comes back empty.
    for (int i = 0; i < 500 && !file.exists(); ++i)
        QThread::msleep(10); // a terminal is started detached
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Each word was written with a newline after it, so the split leaves one empty piece at the
    // end: "-e\n/bin/sh\n" gives "-e", "/bin/sh" and "". Just that piece is dropped, so an empty
    // last argument still shows.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class ShellRunner : public ::testing::Test
{
protected:
    // Empty names and -1 restore the normal lookup, so a forced value cannot leak into the next
    // test.
    void TearDown() override
    {
        shell::setPkexecProgram({});
        shell::setTerminalProgram({});
        shell::setNeedsElevationForTesting(-1);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ShellRunner, argumentsReachTheScriptAsWordsNeverAsCode)
{
    const QString marker = dir.path() + "/injected";
    // Words that a second round of shell parsing would change: a space, both kinds of quotes, a
    // command separator, two forms of substitution, a glob and an empty word. Three of them would
    // create the marker file if they ran.
    const QStringList hostile{"a b",
                              "it's \"quoted\"",
                              "x; touch " + marker,
                              "$(touch " + marker + ")",
                              "`touch " + marker + "`",
                              "*",
                              ""};
    const shell::Result r = shell::run("for a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done", hostile);
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    // The script prints $0 first, hence the leading [tintora]. The brackets make word borders
    // visible, so the empty last word must appear as [].
    QString expected = "[tintora]";
    for (const QString &a : hostile)
        expected += "[" + a + "]";
    EXPECT_EQ(r.output, expected);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ShellRunner, exitStatusAndStandardErrorDescribeAFailure)
{
    const shell::Result r = shell::run("echo partial; echo 'it broke' >&2; exit 3");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, 3);
    // echo ends both texts with a newline: standard error comes back trimmed, while the output
    // keeps its newline and is returned even though the run failed.
    EXPECT_EQ(r.errorDescription, "it broke");
    EXPECT_EQ(r.output, "partial\n");

    const shell::Result fine = shell::run("exit 0");
    EXPECT_TRUE(fine.ok);
    EXPECT_EQ(fine.errorCode, 0);
    EXPECT_TRUE(fine.errorDescription.isEmpty());
}

TEST_F(ShellRunner, administratorRunGoesThroughPkexecWithoutItsTextAgent)
{
    shell::setNeedsElevationForTesting(1);
    shell::setPkexecProgram(writeStandIn(dir.path(), "pkexec", "shift; exec \"$@\""));
    const shell::Result r = shell::run("printf '%s' \"$1\"", {"/some path"}, {.asAdmin = true});
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    EXPECT_EQ(r.output, "/some path");
    EXPECT_EQ(recordedArguments(dir.path(), "pkexec"),
              (QStringList{"--disable-internal-agent", "/bin/sh", "-c", "printf '%s' \"$1\"", "tintora",
                           "/some path"}));
}

TEST_F(ShellRunner, dismissedPromptIsAUserCancel)
{
    shell::setNeedsElevationForTesting(1);
    shell::setPkexecProgram(
        writeStandIn(dir.path(), "pkexec", "echo 'Error executing command' >&2; exit 126"));
    const shell::Result r = shell::run("exit 0", {}, {.asAdmin = true});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, shell::kUserCanceled);
    EXPECT_EQ(r.errorDescription, "The administrator password is required to do this.");
}

TEST_F(ShellRunner, status126WithoutPkexecIsAnOrdinaryFailure)
{
    // Only pkexec's 126 means a dismissed prompt; a script's own 126 is passed through.
    shell::setNeedsElevationForTesting(0);
    // Nothing exists at this path, so a run that went through pkexec would fail to start and
    // report -1 instead of 126.
    shell::setPkexecProgram(dir.path() + "/never-run");
    const shell::Result r = shell::run("exit 126", {}, {.asAdmin = true});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, 126);
    EXPECT_FALSE(QFile::exists(dir.path() + "/never-run.args"));
}

TEST_F(ShellRunner, missingPkexecIsReportedNotCrashed)
{
    // Forces the pkexec branch even when the tests run as root; otherwise the script would run
    // directly and succeed.
    shell::setNeedsElevationForTesting(1);
    shell::setPkexecProgram(dir.path() + "/no-such-pkexec");
    const shell::Result r = shell::run("exit 0", {}, {.asAdmin = true});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.errorCode, 0);
    EXPECT_FALSE(r.errorDescription.isEmpty());
}

TEST_F(ShellRunner, terminalRunOpensAWindowWithTheSameWords)
{
    // Elevation is asked for and forced on, yet the recorded words begin with -e and hold no
    // pkexec: the terminal branch returns before elevation is looked at.
    shell::setNeedsElevationForTesting(1);
    shell::setPkexecProgram(dir.path() + "/never-run");
    shell::setTerminalProgram(writeStandIn(dir.path(), "terminal", "exit 0"));
    const shell::Result r = shell::run("echo \"$1\"", {"a;b"}, {.asAdmin = true, .inTerminal = true});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(recordedArguments(dir.path(), "terminal"),
              (QStringList{"-e", "/bin/sh", "-c", "echo \"$1\"", "tintora", "a;b"}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/never-run.args"));
}
