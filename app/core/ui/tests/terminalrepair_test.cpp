/*
 * Runs the permission repair from start to finish with real shell commands, using small scripts in
 * place of the terminal, sudo and the application. The main case gives a host's folders closed
 * rights, presses the button in the alert window and waits until the repair has ended a sleeping
 * child and started the script standing for the application. It then checks owners, modes and the
 * order of the sudo calls. A second case covers a terminal that cannot be opened.
 */
#include "appmanagementalertviewcontroller.h"
#include "shell/shellrunner.h"
#include "testsupport/modalresponder.h"
#include "testsupport/permissionfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace permissiontest;

namespace {

// For the host "/x/Logic Pro.app" and the framework "MAGUI" this gives "/x/Logic
// Pro.app/Contents/Frameworks/MAGUI.framework/Versions/A/Resources".
QString frameworkFolder(const QString &host, const char *framework)
{
    return host + "/Contents/Frameworks/" + framework + ".framework/Versions/A/Resources";
}

// Writes a script and gives it mode 0755. The file is closed first, since a program still open for
// writing may refuse to start. A failed assertion in here leaves only this helper, not the calling
// test.
void writeProgram(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                        QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
}

// Waits on the repair's own processes, never on a fixed delay; the guard only ends a hung run.
bool waitUntil(const std::function<bool()> &done)
{
    // The guard is two minutes, in milliseconds.
    QDeadlineTimer guard(120000);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        // QProcess learns that its child has ended through the event loop, so without this call
        // the sleeper's state would never change.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

class TerminalRepair : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // A blank page keeps the alert from loading a video during the tests.
        AppManagementAlertViewController::setTutorialVideoURL(QStringLiteral("about:blank"));
    }
    void TearDown() override
    {
        shell::setTerminalProgram({});
        AppManagementAlertViewController::setTutorialVideoURL({});
        Utility::sharedInstance().resetForTesting();
        // The child is still running only if a case stopped early, and it would otherwise sleep
        // on.
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }
    SharedFolder shared;
    QProcess sleeper;
};

} // namespace

// A stand-in terminal runs the repair at once and a stand-in sudo records and runs each command;
// a sleeping child stands in for our process and a small program for our executable.
TEST_F(TerminalRepair, givesExactlyTheListedFoldersBackThenEndsAndRestartsTheApplication)
{
    // Only root can give files to another user, so the change of owner is tested for real when run
    // as root. Otherwise the files already belong to the current user and only the change of mode
    // shows.
    const bool root = ::geteuid() == 0 && nobody();
    const QString marker = shared.path() + "/injected";
    // The folder's name holds spaces, both kinds of quotes, a semicolon and a command
    // substitution. If any of it were run by the shell instead of being taken as a path, the
    // marker file would appear.
    const QString parent = shared.path() + "/a b 'q\" ;touch " + marker + "; $(touch " + marker + ")";
    const QString host = startWithHost(parent, "12.0.1");
    const QString unlisted = host + "/Contents/Frameworks/Other.framework";
    QDir().mkpath(unlisted);
    touch(frameworkFolder(host, "MAGUI") + "/inside.plist");
    const uid_t startOwner = root ? nobody()->pw_uid : ::getuid();
    // Everything starts at 0700, so a mode of 0775 later can only come from the repair.
    giveTo(host, startOwner, root ? nobody()->pw_gid : ::getgid(), 0700);

    const QString tools = shared.path() + "/tools";
    QDir().mkpath(tools);
    const QString sudoLog = shared.path() + "/sudo.log";
    const QString restarted = shared.path() + "/restarted";
    // Drops a leading -e and then becomes the command that follows it, so the repair runs without
    // a window.
    writeProgram(tools + "/terminal", "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
    // Logs the name of the command, then runs it with the rights the test already has.
    writeProgram(tools + "/sudo",
                 "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + sudoLog.toUtf8() + "\"\nexec \"$@\"\n");
    writeProgram(tools + "/application",
                 "#!/bin/sh\nprintf 'started %s\\n' \"$#\" > \"" + restarted.toUtf8() + "\"\n");
    shell::setTerminalProgram(tools + "/terminal");
    // The tools folder goes to the front so that the script named sudo is found before the
    // system's own.
    qputenv("PATH", tools.toUtf8() + ":" + qgetenv("PATH"));

    // 600 seconds is longer than the two-minute guard, so within the wait the child ends only if
    // the repair ends it.
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(sleeper.waitForStarted());

    PermissionServices services;
    // The repair is handed the sleeper's process number, so it ends that child and not the test
    // program.
    services.processIdentifier = [this] {
        return sleeper.processId();
    };
    services.executablePath = [&] {
        return tools + "/application";
    };
    auto *window = new AppManagementWindowController(services);
    QPointer<AppManagementWindowController> alive(window);
    window->contentViewController()->showingTerminalWindowView = true;
    window->contentViewController()->updateAlertContent();
    window->show();
    window->contentViewController()->checkNowButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive); // closed at once; the repair goes on without it

    ASSERT_TRUE(waitUntil([&] { return sleeper.state() == QProcess::NotRunning; }))
        << "our process was not ended";
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(restarted); }))
        << "the application was not started again";
    // Work left in the thread pool is finished before the results are read and the fixture is
    // taken down.
    QThreadPool::globalInstance()->waitForDone();

    QFile started(restarted);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), "started 0\n"); // no arguments
    EXPECT_FALSE(QFile::exists(marker));

    const QStringList folders = Utility::sharedInstance().getLogicResourceFolder();
    ASSERT_GE(folders.size(), 2);
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(ownerOf(folder).uid, ::getuid());
        EXPECT_EQ(ownerOf(folder).mode, 0775u);
    }
    // A file inside a listed folder changed as well, so the repair covers the contents and not
    // only the folder.
    EXPECT_EQ(ownerOf(frameworkFolder(host, "MAGUI") + "/inside.plist").uid, ::getuid());
    EXPECT_EQ(ownerOf(frameworkFolder(host, "MAGUI") + "/inside.plist").mode, 0775u);
    // The unlisted framework and the host itself keep their old rights, so the repair did not
    // simply run over the whole bundle.
    EXPECT_EQ(ownerOf(unlisted).uid, startOwner);
    EXPECT_EQ(ownerOf(unlisted).mode, 0700u);
    EXPECT_EQ(ownerOf(host).mode, 0700u);

    // Both commands of every folder went through sudo, where the password is asked.
    QFile log(sudoLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Two folders, for example, must give chown, chmod, chown, chmod: each folder is completed
    // before the next.
    QStringList expected;
    for (qsizetype i = 0; i < folders.size(); ++i)
        expected << "chown"
                 << "chmod";
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts), expected);
}

TEST_F(TerminalRepair, aTerminalThatCannotStartIsPrinted)
{
    // Nothing exists at this path, so the start itself fails and no repair command is run.
    shell::setTerminalProgram(shared.path() + "/no terminal here");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AppManagementAlertViewController::runTerminalPermissionFix({shared.path()}, 0, "/bin/true"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in changing permissions : The terminal could not be opened.\n");
}
