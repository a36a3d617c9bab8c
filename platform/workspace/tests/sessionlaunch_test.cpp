#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "workspace/launchenvironment.h"
#include "workspace/launchnotices.h"
#include "workspace/librarymaps.h"
#include "workspace/runningapps.h"
#include "workspace/sessionlaunch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool runUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A bundle whose executable is a real copy of the system's sleep, so /proc/<pid>/exe lies inside it.
QString makeSleeperBundle(const QString &identifier)
{
    const QString bundle = standardpaths::home() + QStringLiteral("/Sleeper.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    EXPECT_TRUE(
        plist::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                         PlistDict{{QStringLiteral("CFBundleIdentifier"), identifier},
                                   {QStringLiteral("CFBundleExecutable"), QStringLiteral("sleeper")}}));
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/sleeper");
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), executable));
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return bundle;
}

QByteArray environmentOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SessionLaunch, launchInNewSession_startsInItsOwnSessionWithTheEditedEnvironment)
{
    const QString bundle = makeSleeperBundle(QStringLiteral("org.example.sleeper"));
    qputenv("LD_PRELOAD", "");
    qputenv("TINTORA_KEPT", "yes");
    workspace::SessionLaunch launch;
    launch.bundlePath = bundle;
    launch.arguments = {QStringLiteral("30")};
    launch.removedVariables = {QStringLiteral("LD_PRELOAD")};
    launch.extraEnvironment = {QStringLiteral("TINTORA_ADDED=a b:c")};
    const std::optional<pid_t> pid = workspace::launchInNewSession(launch);
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(runUntil([&] { return environmentOf(*pid).contains("TINTORA_ADDED"); }));
    const QList<QByteArray> entries = environmentOf(*pid).split('\0');
    EXPECT_TRUE(entries.contains("TINTORA_ADDED=a b:c"));
    EXPECT_TRUE(entries.contains("TINTORA_KEPT=yes"));
    for (const QByteArray &entry : entries)
        EXPECT_FALSE(entry.startsWith("LD_PRELOAD=")) << entry.constData();
    EXPECT_GT(getsid(*pid), 0);
    EXPECT_NE(getsid(*pid), getsid(0)); // not the starter's session
    kill(*pid, SIGKILL);
}

// What the launcher has open, inheritable or not, stays its own: the started application has its
// standard input, output and error and nothing else of the launcher's.
TEST(SessionLaunch, launchInNewSession_passesNoneOfTheLaunchersFilesOn)
{
    const QString bundle = makeSleeperBundle(QStringLiteral("org.example.sleeper"));
    const QString held = standardpaths::home() + QStringLiteral("/held");
    ASSERT_TRUE(QFile(held).open(QIODevice::WriteOnly));
    const int file = open(QFile::encodeName(held).constData(), O_RDONLY); // inheritable
    const int high = fcntl(file, F_DUPFD, 200);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0); // as the web engine's
    ASSERT_GE(file, 3);
    ASSERT_GE(high, 200);

    const std::optional<pid_t> pid = workspace::launchInNewSession({bundle, {"30"}, {}, {}});
    ASSERT_TRUE(pid.has_value());
    const QString executable =
        QFileInfo(bundle + QStringLiteral("/Contents/MacOS/sleeper")).canonicalFilePath();
    ASSERT_TRUE(runUntil(
        [&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).symLinkTarget() == executable; }));
    // A file counts as the launcher's when it is one the launcher has open itself: the loader of
    // the started program opens the libraries it maps for a moment, and those are its own.
    const auto identities = [](const QString &folder) {
        std::map<std::pair<dev_t, ino_t>, QString> found;
        for (const QString &fd : QDir(folder).entryList(QDir::Files | QDir::System)) {
            struct stat info
            {
            };
            if (fd.toInt() > 2 && stat(QFile::encodeName(folder + u'/' + fd).constData(), &info) == 0)
                found[{info.st_dev, info.st_ino}] = fd;
        }
        return found;
    };
    const auto launchers = identities(QStringLiteral("/proc/self/fd"));
    struct stat socketInfo
    {
    };
    ASSERT_EQ(fstat(sockets[0], &socketInfo), 0);
    ASSERT_TRUE(launchers.contains({socketInfo.st_dev, socketInfo.st_ino})); // the check sees them
    for (const auto &[identity, fd] : identities(QStringLiteral("/proc/%1/fd").arg(*pid)))
        EXPECT_FALSE(launchers.contains(identity))
            << "descriptor " << fd.toStdString() << " of the launcher's is open in the started application: "
            << QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(*pid).arg(fd)).symLinkTarget().toStdString();
    EXPECT_FALSE(
        QDir(QStringLiteral("/proc/%1/fd").arg(*pid)).entryList(QDir::Files | QDir::System).isEmpty());
    kill(*pid, SIGKILL);
    for (int fd : {file, high, sockets[0], sockets[1]})
        close(fd);
}

TEST(SessionLaunch, launchInNewSession_refusesABundleWithoutExecutable)
{
    const QString bundle = standardpaths::home() + QStringLiteral("/Empty.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    EXPECT_FALSE(workspace::launchInNewSession({bundle, {}, {}, {}}).has_value());
    EXPECT_FALSE(workspace::launchInNewSession({bundle + QStringLiteral("x"), {}, {}, {}}).has_value());
}

// A crafted Info.plist names a program outside the bundle: a script beside it that would leave a
// mark. The launch refuses each such name and nothing runs; the bundle's path is no executable.
TEST(SessionLaunch, launchInNewSession_refusesAnExecutableNameThatLeavesTheBundle)
{
    const QString home = standardpaths::home();
    const QString bundle = home + QStringLiteral("/Crafted.app");
    const QString mark = home + QStringLiteral("/ran");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    const QString script = home + QStringLiteral("/beside.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntouch \"" + QFile::encodeName(mark) + "\"\n");
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The same script inside MacOS proves the launcher would run it if asked right.
    ASSERT_TRUE(QFile::copy(script, bundle + QStringLiteral("/Contents/MacOS/inside")));

    const char *names[] = {"../../../beside.sh", "../../../beside.sh/", "..", ".", "", "/bin/sh"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(
            plist::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                             PlistDict{{QStringLiteral("CFBundleExecutable"), QString::fromLatin1(name)}}));
        EXPECT_TRUE(Bundle::fromPath(bundle)->executablePath().isEmpty());
        EXPECT_FALSE(workspace::launchInNewSession({bundle, {}, {}, {}}).has_value());
    }
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(mark)) << "a program outside the bundle ran";

    ASSERT_TRUE(
        plist::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                         PlistDict{{QStringLiteral("CFBundleExecutable"), QStringLiteral("inside")}}));
    EXPECT_TRUE(workspace::launchInNewSession({bundle, {}, {}, {}}).has_value());
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(mark); }));
}

// The name is the bundle's own, but what it leads to is not: an executable that is a link to a
// program outside, and a Contents/MacOS that is itself a link to a folder outside. Neither starts,
// whichever way the bundle is opened; a link that stays inside the bundle still does.
TEST(SessionLaunch, anExecutableThatLeadsOutOfTheBundle_doesNotStart)
{
    const QString home = standardpaths::home();
    const QString bundle = home + QStringLiteral("/Linked.app");
    const QString outside = home + QStringLiteral("/outside");
    const QString mark = home + QStringLiteral("/ran");
    QDir().mkpath(outside + QStringLiteral("/MacOS"));
    for (const QString &program :
         {outside + QStringLiteral("/program"), outside + QStringLiteral("/MacOS/host")}) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch \"" + QFile::encodeName(mark) + "\"\n");
        file.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto reset = [&] {
        QFile::remove(bundle + QStringLiteral("/Contents/MacOS"));
        QDir(bundle).removeRecursively();
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        EXPECT_TRUE(
            plist::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                             PlistDict{{QStringLiteral("CFBundleExecutable"), QStringLiteral("host")}}));
    };
    const struct
    {
        const char *name;
        std::function<void()> link;
    } cases[] = {
        {"the executable a link to a program outside",
         [&] {
             ASSERT_TRUE(QFile::link(outside + QStringLiteral("/program"),
                                     bundle + QStringLiteral("/Contents/MacOS/host")));
         }},
        {"Contents/MacOS a link to a folder outside",
         [&] {
             ASSERT_TRUE(QDir(bundle + QStringLiteral("/Contents/MacOS")).removeRecursively());
             ASSERT_TRUE(
                 QFile::link(outside + QStringLiteral("/MacOS"), bundle + QStringLiteral("/Contents/MacOS")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.link();
        EXPECT_FALSE(workspace::launchInNewSession({bundle, {}, {}, {}}).has_value());
        EXPECT_FALSE(
            workspace::openApplicationWithEnvironment(bundle, QProcessEnvironment::systemEnvironment())
                .has_value());
    }

    // A link inside the bundle to a program inside it is followed.
    EXPECT_FALSE(QFileInfo::exists(mark));
    reset();
    ASSERT_TRUE(QFile::copy(outside + QStringLiteral("/program"), bundle + QStringLiteral("/Contents/real")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real"), bundle + QStringLiteral("/Contents/MacOS/host")));
    const std::optional<pid_t> pid = workspace::launchInNewSession({bundle, {}, {}, {}});
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(mark); }));
}

TEST(LibraryMaps, processCarriesLibrary_readsTheMemoryMap)
{
    EXPECT_TRUE(workspace::processCarriesLibrary(getpid(), QStringLiteral("libQt6Core")));
    EXPECT_FALSE(workspace::processCarriesLibrary(getpid(), QStringLiteral("libbrevamod")));
    EXPECT_FALSE(workspace::processCarriesLibrary(999999999, QStringLiteral("libQt6Core"), 0));
}

TEST(LaunchNotices, aNewProcessOfTheIdentifierIsAnnouncedOnce)
{
    const QString identifier = QStringLiteral("org.example.sleeper");
    const QString bundle = makeSleeperBundle(identifier);
    const std::optional<pid_t> before = workspace::launchInNewSession({bundle, {"30"}, {}, {}});
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(
        runUntil([&] { return !workspace::runningApplicationsWithBundleIdentifier(identifier).empty(); }));

    std::vector<workspace::RunningApplication> notices;
    workspace::LaunchNotices watch(identifier, 50, [&](const auto &a) { notices.push_back(a); });
    watch.watchExecutable(bundle + QStringLiteral("/Contents/MacOS/sleeper"));
    const std::optional<pid_t> after = workspace::launchInNewSession({bundle, {"30"}, {}, {}});
    ASSERT_TRUE(after.has_value());
    ASSERT_TRUE(runUntil([&] { return !notices.empty(); }));
    watch.scan();
    ASSERT_EQ(notices.size(), 1u); // the process running before the watch is not announced
    EXPECT_EQ(notices[0].pid, *after);
    EXPECT_EQ(notices[0].bundlePath, QFileInfo(bundle).canonicalFilePath());
    kill(*before, SIGKILL);
    kill(*after, SIGKILL);
}
