// Tintora Helper against generated stand-in hosts: real processes, the real /proc scan, launch
// notices and loader check; the controller in this process with a clock moved by hand, and the
// helper program itself (under Xvfb when there is one) for documents the desktop hands it.
#include "bookmarks/bookmarks.h"
#include "control/hostprocess.h"
#include "documenthandler.h"
#include "fakekeyboard.h"
#include "faketray.h"
#include "foundation/bundle.h"
#include "foundation/keyedarchive.h"
#include "gridlevelrowview.h"
#include "gridsettings.h"
#include "gridslider.h"
#include "helperfixture.h"
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "hostinstaller.h"
#include "model/song.h"
#include "model/songfile.h"
#include "testsupport/hostfixture.h"
#include "themestate.h"
#include "workspace/launchnotices.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <signal.h>
#include <tuple>

using namespace helpertest;

namespace {

const QString kLoaderBuilt = QStringLiteral(TINTORA_LOADER_LIBRARY);
const QString kHelperProgram = QStringLiteral(TINTORA_HELPER_PROGRAM);
const QString kHelperBundle = QStringLiteral(TINTORA_HELPER_BUNDLE);

// Runs the event loop until the condition holds; the deadline only ends a broken case.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

std::vector<workspace::RunningApplication> hosts()
{
    return workspace::runningApplicationsWithBundleIdentifier(QStringLiteral("com.apple.logic10"));
}

std::optional<QJsonObject> state(pid_t pid)
{
    return controlclient::request(hostcontrol::socketPath(pid),
                                  {{QStringLiteral("command"), QStringLiteral("state")}}, 2000);
}

// The one running host once it answers that launching is done.
std::optional<workspace::RunningApplication> launchedHost(pid_t other = 0)
{
    std::optional<workspace::RunningApplication> found;
    waitFor([&] {
        for (const workspace::RunningApplication &host : hosts()) {
            if (host.pid == other)
                continue;
            const std::optional<QJsonObject> reply = state(host.pid);
            if (reply && reply->value(QStringLiteral("launched")).toBool()) {
                found = host;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool carriesLoader(pid_t pid)
{
    const std::optional<QJsonObject> reply = state(pid);
    if (!reply)
        return false;
    for (const QJsonValue &library : reply->value(QStringLiteral("libraries")).toArray()) {
        if (library.toString().contains(QLatin1String("libbrevamod")))
            return true;
    }
    return false;
}

QString openDocument(pid_t pid)
{
    const std::optional<QJsonObject> reply = state(pid);
    const QJsonArray documents = reply ? reply->value(QStringLiteral("documents")).toArray() : QJsonArray();
    return documents.isEmpty() ? QString()
                               : documents.first().toObject().value(QStringLiteral("path")).toString();
}

void endAllHosts()
{
    for (const workspace::RunningApplication &host : hosts())
        workspace::forceTerminate(host, 2000);
}

QString installHost(const char *version, const QString &folder)
{
    const QString applications = standardpaths::applications() + QLatin1Char('/') + folder;
    QDir().mkpath(applications);
    const hostinstaller::Result host = hostinstaller::install(QString::fromLatin1(version), applications);
    EXPECT_TRUE(host) << host.error.toStdString();
    return host.bundlePath;
}

QString writeProject(const QString &name)
{
    hostmodel::Song song = hostmodel::Song::demo();
    song.name = name;
    const QString path = home() + QStringLiteral("/Projects/") + name + QStringLiteral(".logicx");
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(songfile::write(song, path));
    return path;
}

// An X server of the test's own, when the machine has one; empty otherwise.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server picks a free display and prints its number once it listens; a number chosen here
        // could be taken by another test's server between the check and the start.
        m_process.start(server,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24")});
        QByteArray printed;
        waitFor(
            [&] {
                printed += m_process.readAllStandardOutput();
                return printed.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            10000);
        bool isNumber = false;
        const int number = printed.trimmed().toInt(&isNumber);
        if (isNumber && m_process.state() == QProcess::Running)
            m_display = QStringLiteral(":%1").arg(number);
    }
    ~VirtualDisplay()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

struct HelperEndToEnd : ::testing::Test
{
    std::unique_ptr<HostWorkspace> system = makeSystemHostWorkspace();
    ManualClock clock;
    UserDefaults helperDefaults{QLatin1String(exchange::kHelperApplicationIdentifier)};
    std::unique_ptr<StatusBarController> controller;
    std::unique_ptr<workspace::LaunchNotices> notices;
    std::vector<pid_t> noticed;
    QString host;

    void SetUp() override
    {
        const QString loader = exchange::helperLoaderFile();
        QDir().mkpath(QFileInfo(loader).absolutePath());
        ASSERT_TRUE(QFile::copy(kLoaderBuilt, loader));
        ASSERT_TRUE(QFile::setPermissions(loader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
        // No offer, no login item: not what these cases are about.
        ASSERT_TRUE(helperDefaults.setObject(
            QStringLiteral("com.veltrosa.TintoraHelper.didOfferDefaultHandler"), true));
        ASSERT_TRUE(
            helperDefaults.setObject(QStringLiteral("com.veltrosa.TintoraHelper.didSeedOpenAtLogin"), true));
        host = installHost("12.0.1", QStringLiteral("Main"));
        storePreferences(host, QStringLiteral("Neon"));
    }
    void TearDown() override
    {
        notices.reset();
        controller.reset();
        endAllHosts();
    }

    static void storePreferences(const QString &path, const QString &theme)
    {
        writePreferences(
            {{QStringLiteral("LogicProPath"), path}, {QStringLiteral("kLastSelectedTheme"), theme}});
    }

    void startHelper()
    {
        controller = std::make_unique<StatusBarController>(*system, clock, helperDefaults);
        notices = std::make_unique<workspace::LaunchNotices>(
            QStringLiteral("com.apple.logic10"), 50, [this](const workspace::RunningApplication &launched) {
                controller->appWillLaunch(launched);
                noticed.push_back(launched.pid);
            });
    }
    bool waitForNotice(pid_t pid)
    {
        return waitFor([&] { return std::find(noticed.begin(), noticed.end(), pid) != noticed.end(); });
    }
};

} // namespace

TEST_F(HelperEndToEnd, launchLogicPro_startsTwelveZeroOneWithTheLoaderAndTwelveZeroZeroWithout)
{
    struct Case
    {
        const char *version;
        bool loader;
    };
    const Case cases[] = {{"12.0.1", true}, {"12.0.0", false}};
    startHelper();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QString path =
            std::string(c.version) == "12.0.1" ? host : installHost(c.version, QStringLiteral("Old"));
        storePreferences(path, QStringLiteral("Neon"));
        controller->launchLogicPro({}); // what the menu's "Launch Logic Pro" does with no host running
        const std::optional<workspace::RunningApplication> started = launchedHost();
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->bundlePath, QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(carriesLoader(started->pid), c.loader);
        ASSERT_TRUE(waitForNotice(started->pid));
        EXPECT_FALSE(controller->suppressRelaunchDetection()); // its own start, recognised
        endAllHosts();
    }
}

TEST_F(HelperEndToEnd, aHostStartedByHandWithoutTheLoader_isRelaunchedWithIt)
{
    startHelper();
    HostProcess byHand(host);
    ASSERT_TRUE(byHand.start());
    const pid_t first = pid_t(byHand.pid());
    ASSERT_TRUE(waitForNotice(first));
    EXPECT_TRUE(byHand.waitForExit(10000)); // killed
    // The relaunch loop looks again every 0.3 s until the host is gone, then starts it.
    ASSERT_TRUE(waitFor([&] {
        if (hosts().empty() || hosts().front().pid == first)
            clock.advance(0.3);
        return !hosts().empty() && hosts().front().pid != first;
    }));
    const std::optional<workspace::RunningApplication> relaunched = launchedHost(first);
    ASSERT_TRUE(relaunched.has_value());
    EXPECT_TRUE(carriesLoader(relaunched->pid));
    ASSERT_TRUE(waitForNotice(relaunched->pid));
    EXPECT_EQ(hosts().size(), 1u); // the relaunched host's own notice ended there
}

TEST_F(HelperEndToEnd, hostsTheHelperMustNotTouch_areLeftAlone)
{
    struct Case
    {
        const char *name;
        std::function<HostProcess::Options(HelperEndToEnd &)> prepare;
        std::function<QString(HelperEndToEnd &)> bundle;
    };
    const Case cases[] = {
        {"started with the loader by another process",
         [](HelperEndToEnd &) {
             HostProcess::Options options;
             options.preload = exchange::helperLoaderFile();
             return options;
         },
         [](HelperEndToEnd &f) {
             return f.host;
         }},
        {"Default theme",
         [](HelperEndToEnd &f) {
             storePreferences(f.host, QStringLiteral("Default"));
             return HostProcess::Options();
         },
         [](HelperEndToEnd &f) {
             return f.host;
         }},
        {"another installation", [](HelperEndToEnd &) { return HostProcess::Options(); },
         [](HelperEndToEnd &) {
             return installHost("12.0.1", QStringLiteral("Other"));
         }},
    };
    startHelper();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storePreferences(host, QStringLiteral("Neon"));
        const HostProcess::Options options = c.prepare(*this);
        HostProcess process(c.bundle(*this));
        ASSERT_TRUE(process.start(options));
        ASSERT_TRUE(waitForNotice(pid_t(process.pid())));
        clock.advance(10);
        EXPECT_TRUE(process.isRunning());
        EXPECT_EQ(hosts().size(), 1u);
        ASSERT_TRUE(process.quit());
    }
}

TEST_F(HelperEndToEnd, aRecentProjectOpensInTheRunningHost)
{
    const QString project = writeProject(QStringLiteral("Mix:Final"));
    const QString list = exchange::hostRecentListFile(QStringLiteral("sfl4"));
    QDir().mkpath(QFileInfo(list).absolutePath());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keyedarchive::encode(PlistValue(PlistDict{
        {QStringLiteral("items"),
         PlistArray{PlistValue(PlistDict{{QStringLiteral("Bookmark"), *bookmarks::create(project)}})}}})));
    file.close();

    startHelper();
    controller->launchLogicPro({});
    const std::optional<workspace::RunningApplication> running = launchedHost();
    ASSERT_TRUE(running.has_value());
    emit controller->recentSubmenu()->aboutToShow();
    const QList<QAction *> items = controller->recentSubmenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Mix/Final"));
    items[0]->trigger();
    EXPECT_EQ(openDocument(running->pid), project);
    EXPECT_EQ(hosts().size(), 1u);
}

TEST_F(HelperEndToEnd, aProjectTheDesktopOpensReachesTheRunningHelper)
{
    VirtualDisplay display;
    if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        EXPECT_FALSE(display.display().isEmpty()) << "Xvfb is there but did not start";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display.display().isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    environment.remove(QStringLiteral("TINTORA_BUNDLE_DIR"));
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(kHelperProgram, {});
    ASSERT_TRUE(helper.waitForStarted());
    const QString entry = standardpaths::applicationSupport() + QStringLiteral("/applications/") +
                          QLatin1String(exchange::kHelperApplicationIdentifier) + QStringLiteral(".desktop");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(entry); })); // installed by the helper at its start
    ASSERT_TRUE(documenthandler::setDefaultHandler(QLatin1String(documenthandler::kProjectMimeType),
                                                   QLatin1String(exchange::kHelperApplicationIdentifier)));

    // What the desktop's opener does: the default handler of the project type, its Exec with %F.
    const QString project = writeProject(QStringLiteral("Opened"));
    const std::optional<QString> handler =
        documenthandler::defaultHandler(QLatin1String(documenthandler::kProjectMimeType));
    ASSERT_EQ(handler, QLatin1String(exchange::kHelperApplicationIdentifier) + QStringLiteral(".desktop"));
    QFile desktopEntry(entry);
    ASSERT_TRUE(desktopEntry.open(QIODevice::ReadOnly));
    QString exec;
    for (const QByteArray &line : desktopEntry.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5)).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    QStringList arguments = QProcess::splitCommand(exec);
    ASSERT_EQ(arguments.size(), 2);
    ASSERT_EQ(arguments[1], QStringLiteral("%F"));
    arguments[1] = project;
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(arguments[0], arguments.mid(1));
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0); // handed over and gone

    // The running helper started the host with the project and the loader.
    const std::optional<workspace::RunningApplication> started = launchedHost();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(openDocument(started->pid), project);
    EXPECT_TRUE(carriesLoader(started->pid));
    helper.terminate();
    EXPECT_TRUE(helper.waitForFinished(10000));
}

namespace {

// The helper program on a display of the test's own, with its hot-key log on: the log says when
// its grabs are in place, so the test presses keys only then and grabs nothing to find out.
struct HelperProgramOnDisplay
{
    VirtualDisplay display;
    QProcess helper;
    QByteArray log;

    bool start(const QList<std::pair<QString, QString>> &more = {})
    {
        if (display.display().isEmpty())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : more)
            environment.insert(name, value);
        environment.insert(QStringLiteral("DISPLAY"), display.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tintora.hotkeys.debug=true"));
        environment.remove(QStringLiteral("TINTORA_BUNDLE_DIR"));
        helper.setProcessEnvironment(environment);
        helper.start(kHelperProgram, {});
        return helper.waitForStarted();
    }
    bool waitForLog(const QByteArray &line, qsizetype times = 1)
    {
        return waitFor([&] {
                   log += helper.readAllStandardError();
                   return log.count(line) >= times || helper.state() != QProcess::Running;
               }) &&
               log.count(line) >= times;
    }
    ~HelperProgramOnDisplay()
    {
        helper.terminate();
        if (!helper.waitForFinished(10000))
            helper.kill();
    }
};

// X keycodes (evdev + 8) and the Control, Mod1 and Mod4 state bits the helper grabs.
const QByteArray kLaunchGrabbed = "hot key grabbed: keycode 46 modifiers 0x4c";
const QByteArray kToggleGrabbed = "hot key grabbed: keycode 43 modifiers 0x4c";
const QByteArray kLaunchRefused = "hot key refused: keycode 46 modifiers 0x4c";

} // namespace

TEST_F(HelperEndToEnd, theLaunchHotKey_startsTheHostThroughTheHelper_alsoWithNumLockOn)
{
    HelperProgramOnDisplay program;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(kLaunchGrabbed)) << program.log.constData();
    FakeKeyboard keyboard(program.display.display().toLocal8Bit());
    ASSERT_TRUE(keyboard.connected());

    keyboard.press({"Control_L", "Alt_L", "Super_L", "l"});
    std::optional<workspace::RunningApplication> started = launchedHost();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->bundlePath, QFileInfo(host).canonicalFilePath());
    EXPECT_TRUE(carriesLoader(started->pid));
    endAllHosts();

    keyboard.press({"Num_Lock"}); // NumLock on from here
    keyboard.press({"Control_L", "Alt_L", "Super_L", "l"});
    started = launchedHost();
    ASSERT_TRUE(started.has_value());
    EXPECT_TRUE(carriesLoader(started->pid));
    EXPECT_EQ(program.helper.state(), QProcess::Running);
}

// The stored host's executable leads out of its bundle, through a link of its own or through a
// Contents/MacOS that is a link: the launch hot key starts nothing, and the program outside does not
// run. Put back as installed, the same key starts the host.
TEST_F(HelperEndToEnd, theLaunchHotKey_startsNoProgramOutsideTheHostsBundle)
{
    HelperProgramOnDisplay program;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    const QString macos = host + QStringLiteral("/Contents/MacOS");
    const QString executable = QFileInfo(Bundle::fromPath(host)->executablePath()).fileName();
    const QString installed = home() + QStringLiteral("/installed-MacOS");
    ASSERT_TRUE(QDir().rename(macos, installed));
    const QString outside = home() + QStringLiteral("/outside");
    const QString mark = home() + QStringLiteral("/ran");
    QDir().mkpath(outside + QStringLiteral("/MacOS"));
    for (const QString &path :
         {outside + QStringLiteral("/program"), outside + QStringLiteral("/MacOS/") + executable}) {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch \"" + QFile::encodeName(mark) + "\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const struct
    {
        const char *name;
        std::function<bool()> link;
    } cases[] = {
        {"the executable a link to a program outside",
         [&] {
             return QDir().mkpath(macos) &&
                    QFile::link(outside + QStringLiteral("/program"), macos + QLatin1Char('/') + executable);
         }},
        {"Contents/MacOS a link to a folder outside",
         [&] {
             return QFile::link(outside + QStringLiteral("/MacOS"), macos);
         }},
    };
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(kLaunchGrabbed)) << program.log.constData();
    FakeKeyboard keyboard(program.display.display().toLocal8Bit());
    ASSERT_TRUE(keyboard.connected());
    qsizetype refusals = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(macos);
        QDir(macos).removeRecursively();
        ASSERT_TRUE(c.link());
        keyboard.press({"Control_L", "Alt_L", "Super_L", "l"});
        ASSERT_TRUE(program.waitForLog("leads outside the bundle", ++refusals)) << program.log.constData();
        EXPECT_TRUE(hosts().empty());
    }
    EXPECT_FALSE(QFileInfo::exists(mark)) << "a program outside the host's bundle ran";

    QFile::remove(macos);
    ASSERT_TRUE(QDir().rename(installed, macos));
    keyboard.press({"Control_L", "Alt_L", "Super_L", "l"});
    const std::optional<workspace::RunningApplication> started = launchedHost();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->bundlePath, QFileInfo(host).canonicalFilePath());
    EXPECT_TRUE(carriesLoader(started->pid));
}

TEST_F(HelperEndToEnd, aCombinationAnotherClientHolds_isRefused_andTheHelperKeepsRunning)
{
    HelperProgramOnDisplay program;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_FALSE(program.display.display().isEmpty());
    FakeKeyboard holder(program.display.display().toLocal8Bit());
    ASSERT_TRUE(holder.connected());
    ASSERT_TRUE(holder.holdControlAltSuper("l")); // held before the helper starts: no race

    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(kToggleGrabbed)) << program.log.constData();
    EXPECT_TRUE(program.log.contains(kLaunchRefused)) << program.log.constData();
    EXPECT_FALSE(program.log.contains(kLaunchGrabbed));

    // The press goes to the client that holds the combination; the helper starts nothing.
    FakeKeyboard keyboard(program.display.display().toLocal8Bit());
    keyboard.press({"Control_L", "Alt_L", "Super_L", "l"});
    bool received = false;
    EXPECT_TRUE(waitFor([&] { return received = received || holder.receivedKeyPress(); }));
    EXPECT_EQ(program.helper.state(), QProcess::Running);
    EXPECT_TRUE(hosts().empty());
}

TEST_F(HelperEndToEnd, theToggleHotKey_hidesAndShowsTheStatusItem)
{
    HelperProgramOnDisplay program;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_FALSE(program.display.display().isEmpty());
    // The display's tray, there before the helper: its icon docks in it as in a desktop panel.
    FakeTray tray(program.display.display().toLocal8Bit());
    ASSERT_TRUE(tray.managing());
    // No session bus: the icon goes to the X tray, not to a bus-based one the machine may have.
    ASSERT_TRUE(program.start({{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("unix:path=/nonexistent/tintora-test-bus")}}));
    ASSERT_TRUE(program.waitForLog(kToggleGrabbed)) << program.log.constData();
    const auto showing = [&](int count) {
        return waitFor([&] {
            tray.poll();
            return tray.showing() == count;
        });
    };
    ASSERT_TRUE(showing(1)) << "the item shows at start";
    FakeKeyboard keyboard(program.display.display().toLocal8Bit());
    ASSERT_TRUE(keyboard.connected());

    keyboard.press({"Control_L", "Alt_L", "Super_L", "h"});
    ASSERT_TRUE(showing(0)) << "hidden";
    EXPECT_EQ(tray.docked().size(), 1);

    keyboard.press({"Control_L", "Alt_L", "Super_L", "h"});
    ASSERT_TRUE(showing(1)) << "shown again";
    EXPECT_EQ(tray.docked().size(), 2);
    EXPECT_EQ(program.helper.state(), QProcess::Running);
    // The docked item has its image: the tray says so when it has none.
    program.log += program.helper.readAllStandardError();
    EXPECT_FALSE(program.log.contains("No Icon set")) << program.log.constData();
    EXPECT_FALSE(program.log.contains("TintoraStatusIcon")) << program.log.constData();
}

namespace {

// The stand-in's arrange window, in points of its content (y up): where the tracks' contents start,
// a row's height, a bar's width at the launch zoom, the window's content height and title bar.
constexpr double kContentsX = 221;
constexpr double kTracksHeight = 504;
constexpr double kBarWidth = 48;
constexpr double kContentHeight = 560;
constexpr double kTitleBar = 22;

// One audio track with a region over bars 2 to 5.
QString writeArrangeProject()
{
    hostmodel::Song song;
    song.name = QStringLiteral("Grid");
    hostmodel::Track track;
    track.name = QStringLiteral("Bass");
    track.kind = hostmodel::TrackKind::Audio;
    track.colorIndex = 3;
    track.regions.push_back({QStringLiteral("Riff"), 2, 3});
    song.tracks = {track};
    song.strips = hostmodel::Song::stripsForTracks(song.tracks);
    const QString path = home() + QStringLiteral("/Projects/Grid.logicx");
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(songfile::write(song, path));
    return path;
}

QImage renderArrange(HostProcess &host)
{
    const std::optional<QJsonObject> reply =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")}});
    if (!reply)
        return {};
    return QImage::fromData(QByteArray::fromBase64(reply->value(QStringLiteral("png")).toString().toLatin1()))
        .convertToFormat(QImage::Format_ARGB32);
}

// The next render that differs from `before`: the host reloads the file when it is replaced.
QImage renderChangedFrom(HostProcess &host, const QImage &before)
{
    QImage image;
    const QDeadlineTimer deadline(10000);
    do {
        image = renderArrange(host);
    } while (image == before && !deadline.hasExpired() && (QThread::msleep(20), true));
    return image;
}

// Columns (points from the window's left) of the region's first row where two renders differ.
QList<int> differingColumns(const QImage &a, const QImage &b)
{
    const int y = int(kTitleBar + kContentHeight - (kTracksHeight - 30 + 10)) - 1;
    QList<int> columns;
    for (int x = int(kContentsX); x < a.width(); ++x) {
        if (a.pixelColor(x, y) != b.pixelColor(x, y))
            columns << x;
    }
    return columns;
}

// What a user's drag does to the knob: a position out of the slider's steps.
void dragTo(GridSlider *slider, double value)
{
    const double fraction =
        (value - slider->minimumValue()) / (slider->maximumValue() - slider->minimumValue());
    slider->setSliderPosition(int(std::lround(fraction * GridSlider::kSteps)));
}

} // namespace

TEST_F(HelperEndToEnd, theBarsOpacitySlider_changesTheBarLinesOfARunningHostsArrangeWindow)
{
    // A host that carries the bundle among its plug-ins, a theme other than Default applied.
    const QString arrangeHost = installHost("11.0.1", QStringLiteral("Arrange"));
    ASSERT_TRUE(testsupport::copyFolder(
        kHelperBundle, arrangeHost + QStringLiteral("/Contents/PlugIns/TintoraHelper.bundle")));
    storePreferences(arrangeHost, QStringLiteral("Neon"));
    QDir().mkpath(QFileInfo(exchange::pluginHelperFile()).absolutePath());
    ASSERT_TRUE(
        plist::writeFile(exchange::pluginHelperFile(),
                         PlistDict{{QStringLiteral("useTrackColorAsArrangeStripBackground"), false}}));
    QDir().mkpath(QFileInfo(ThemeState::url()).absolutePath());
    ASSERT_TRUE(plist::writeFile(ThemeState::url(),
                                 PlistDict{{QStringLiteral("appliedTheme"), QStringLiteral("Neon")},
                                           {QStringLiteral("isDefaultTheme"), false}}));

    // The helper's submenu, as the user opens it: the grid turned on, the rows at their first values.
    controller = std::make_unique<StatusBarController>(*system, clock, helperDefaults);
    emit controller->gridSubmenu()->aboutToShow();
    ASSERT_EQ(controller->gridRows().size(), 4);
    QPointer<GridLevelRowView> bars = controller->gridRows()[1];
    ASSERT_EQ(bars->checkbox()->text(), QStringLiteral("Bars"));
    ASSERT_TRUE(bars->slider() && bars->slider()->isEnabled());
    controller->gridRows()[0]->checkbox()->click(); // "Show Region Grid"
    ASSERT_TRUE(GridSettings::boolValue(QStringLiteral("enabled"), false));

    HostProcess running(arrangeHost);
    HostProcess::Options options;
    options.arguments = {writeArrangeProject()};
    ASSERT_TRUE(running.start(options)) << running.standardError().toStdString();
    const QImage first = renderArrange(running);
    ASSERT_FALSE(first.isNull());

    dragTo(bars->slider(), 0.0);
    const QImage none = renderChangedFrom(running, first);
    dragTo(bars->slider(), 1.0);
    const QImage full = renderChangedFrom(running, none);
    ASSERT_TRUE(running.quit());

    // Only the bar lines inside the region change: bars 3 and 4 (the region starts on bar 2,
    // which has no line, and ends on bar 5).
    const double regionLeft = kContentsX + 4 + kBarWidth;
    const QList<double> barLines{regionLeft + kBarWidth, regionLeft + 2 * kBarWidth,
                                 regionLeft + 3 * kBarWidth};
    const auto onABarLine = [&](int x) {
        for (double line : barLines) {
            if (std::abs(x - line) <= 2)
                return true;
        }
        return false;
    };
    for (const auto &[name, a, b] :
         {std::tuple("0.7 to 0", &first, &none), std::tuple("0 to 1", &none, &full)}) {
        SCOPED_TRACE(name);
        const QList<int> columns = differingColumns(*a, *b);
        ASSERT_FALSE(columns.isEmpty()) << "the drag changed nothing in the host";
        for (int x : columns)
            EXPECT_TRUE(onABarLine(x)) << "a change off the bar lines, x " << x;
        for (double line : {barLines[0], barLines[1]}) {
            EXPECT_TRUE(
                std::any_of(columns.begin(), columns.end(), [&](int x) { return std::abs(x - line) <= 2; }))
                << "the bar line at " << line << " did not change";
        }
    }
}
