// The Colorize run end to end on generated hosts: the run's own platform services (the workspace's
// running applications, termination notices and detached start, the save keystroke and activation
// over the host's control socket) and the real apply, with the window a recording double. Only the
// clock (moved by hand) and the application's own quit stand in for the platform's.
#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/bundle.h"
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "model/song.h"
#include "model/songfile.h"
#include "testsupport/applyfixture.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/colorizerunfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/manualclock.h"
#include "testsupport/runninghosts.h"
#include "themestate.h"
#include "workspace/terminationnotices.h"

#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

using namespace colorizeruntest;

namespace {

constexpr int kRunBoundMilliseconds = 180000; // the apply recolours every image of the host

const QString kFixtureTheme = QStringLiteral("Apply Fixture");

QStringList environmentOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QByteArray &entry : f.readAll().split('\0'))
        if (!entry.isEmpty())
            entries << QString::fromLocal8Bit(entry);
    return entries;
}

// The track header's gradient top in the host's root asset list, which the fixture theme changes.
QString gradientTop(Utility &u)
{
    PlistValue value(
        plist::readDictionaryFile(u.logicFrameworkAssetPlistPaths().value(0)).value_or(PlistDict()));
    for (const char *key : {"AssetSets", "Colors", "TrackHeader", "GradientTop"})
        value = value.toDict().value(QLatin1String(key));
    return value.toString();
}

class ColorizeEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::ModalResponder::current().reset(); }

    void TearDown() override
    {
        // Hosts the run started are no children of this process: end them here.
        m_hosts.clear();
        runninghosts::endAll();
    }

    // A generated host recorded as start-up records it, with its backup taken, the bundle and the
    // loader installed for its version and the fixture theme in the theme folder.
    Utility &prepare(const QString &version, const QString &folder = {})
    {
        Utility &u = applyfixture::startGeneratedHost(version, folder);
        u.verifyAudioPlugin();
        EXPECT_FALSE(testsupport::writeApplyFixtureTheme(u.getThemeFolderPath()).isEmpty());
        window.themeName = kFixtureTheme;
        // The helper application's install notice is start-up's, not the run's.
        testsupport::ModalResponder::current().reset();
        return u;
    }

    // Starts the host of that installation with a saved song open; quitting held when asked.
    HostProcess &startHost(const QString &bundlePath, bool holdQuit)
    {
        hostmodel::Song song;
        song.name = QStringLiteral("Song");
        m_document = QDir::home().filePath(QStringLiteral("song%1.logicx").arg(m_hosts.size()));
        EXPECT_TRUE(songfile::write(song, m_document));
        m_hosts.push_back(std::make_unique<HostProcess>(bundlePath));
        HostProcess &host = *m_hosts.back();
        HostProcess::Options options;
        options.arguments = {m_document};
        EXPECT_TRUE(host.start(options)) << host.standardError().toStdString();
        if (holdQuit) {
            EXPECT_TRUE(host.request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), true}}));
        }
        return host;
    }

    // Tintora Helper, which start-up opens, seeds its grid settings as it comes up. A check that
    // the run wrote nothing waits for that first, so the helper's write is not taken for the run's.
    static bool helperSettled()
    {
        return runUntil([] { return QFile::exists(exchange::gridSettingsFile()); }, 30000);
    }

    static qint64 stateValue(HostProcess &host, const char *field)
    {
        const std::optional<QJsonObject> state = host.request(QStringLiteral("state"));
        return state ? state->value(QLatin1String(field)).toInteger(-1) : -1;
    }

    // The quit request is a signal: it is in once the held host has counted it.
    static bool quitRequestArrived(HostProcess &host)
    {
        return runUntil([&] { return stateValue(host, "ignoredQuits") >= 1; });
    }

    // Lets a held host quit, as the user does by hand after cancelling the host's dialog.
    static void releaseAndQuit(HostProcess &host)
    {
        EXPECT_TRUE(host.request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), false}}));
        EXPECT_TRUE(host.request(QStringLiteral("quit")));
    }

    std::unique_ptr<ColorizeRun> makeRun()
    {
        ColorizeRun::Services services = ColorizeRun::platformServices();
        services.host.clock = &clock;
        services.quitApplication = [this] {
            ++applicationQuits;
        };
        return std::make_unique<ColorizeRun>(window, services);
    }

    // The Colorize button, then the half second a host in the background is given, moved on by
    // hand; `settled` says whether the run asked for it.
    void colorize(ColorizeRun &run)
    {
        run.colorizeLogicPro();
        settled = clock.pendingCount() > 0;
        clock.advance(0.5);
    }

    bool runEnded()
    {
        return runUntil([&] { return window.calls.contains(QStringLiteral("endPorting")); },
                        kRunBoundMilliseconds);
    }

    static PlistDict themeState()
    {
        return plist::readDictionaryFile(ThemeState::fileURL()).value_or(PlistDict());
    }

    RecordingWindow window;
    testsupport::ManualClock clock;
    bool settled = false;
    int applicationQuits = 0;
    QString m_document;
    std::vector<std::unique_ptr<HostProcess>> m_hosts;
};

} // namespace

// Host running or not, by version: the song saved, the host quit, the theme applied and recorded,
// and the host started again: 12.0.1 with the loader (which then maps into it), 11.0.1 without
// any inserted library after a quit and not at all when it was not running.
TEST_F(ColorizeEndToEnd, hostRunningOrNot_byVersion)
{
    const struct
    {
        const char *version;
        bool running;
        bool started;
        bool withLoader;
    } cases[] = {
        {"11.0.1", false, false, false},
        {"11.0.1", true, true, false},
        {"12.0.1", false, true, true},
        {"12.0.1", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.running ? ", running" : ", not running"));
        window.calls.clear();
        EXPECT_TRUE(
            UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"), PlistValue("Before")));
        // Each case has its own backups of the host's resources, as each would on its own machine.
        const QString dataHome =
            QDir::home().filePath(QStringLiteral("data-%1-%2").arg(c.version).arg(c.running));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        Utility &u = prepare(QString::fromLatin1(c.version),
                             QStringLiteral("%1-%2").arg(c.version).arg(c.running ? "running" : "idle"));
        const QString hostPath = u.logicProApplicationPath();
        EXPECT_NE(gradientTop(u), QLatin1String(testsupport::applyfixture::kGradientTop));
        HostProcess *host = c.running ? &startHost(hostPath, true) : nullptr;
        if (host)
            QFile::remove(m_document);

        auto run = makeRun();
        colorize(*run);
        if (host) {
            ASSERT_TRUE(quitRequestArrived(*host));
            EXPECT_EQ(run->processIdentifier(), host->pid());
            EXPECT_EQ(stateValue(*host, "saves"), 1);
            EXPECT_EQ(stateValue(*host, "activations"), 1);
            EXPECT_TRUE(QFile::exists(m_document));
            EXPECT_TRUE(settled);
            releaseAndQuit(*host);
        }
        ASSERT_TRUE(runEnded());

        EXPECT_EQ(gradientTop(u), QLatin1String(testsupport::applyfixture::kGradientTop));
        EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), kFixtureTheme);
        EXPECT_EQ(themeState().value(QStringLiteral("appliedTheme")), PlistValue(kFixtureTheme));
        EXPECT_EQ(themeState().value(QStringLiteral("isDefaultTheme")), PlistValue(false));
        EXPECT_FALSE(run->observesTermination());
        EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());

        if (!c.started) {
            drainMainQueue();
            EXPECT_TRUE(runninghosts::all().empty());
            continue;
        }
        const std::optional<workspace::RunningApplication> started = runninghosts::launched();
        ASSERT_TRUE(started);
        EXPECT_EQ(QFileInfo(started->bundlePath).canonicalFilePath(),
                  QFileInfo(hostPath).canonicalFilePath());
        const QString loader = QFileInfo(u.getMixerHelperDylibPath().value_or(QString())).canonicalFilePath();
        const QStringList libraries = runninghosts::librariesOf(started->pid);
        const QStringList environment = environmentOf(started->pid);
        EXPECT_EQ(!loader.isEmpty() && libraries.contains(loader), c.withLoader);
        EXPECT_EQ(environment.filter(QRegularExpression(QStringLiteral("^LD_PRELOAD="))),
                  c.withLoader ? QStringList{QStringLiteral("LD_PRELOAD=") +
                                             u.getMixerHelperDylibPath().value_or(QString())}
                               : QStringList());
        // Tintora's own environment, not one entry alone.
        EXPECT_TRUE(environment.contains(QStringLiteral("HOME=") + QDir::homePath()));
        EXPECT_TRUE(environment.contains(QStringLiteral("XDG_RUNTIME_DIR=") +
                                         qEnvironmentVariable("XDG_RUNTIME_DIR")));
        for (const workspace::RunningApplication &h : runninghosts::all())
            EXPECT_TRUE(workspace::terminate(h, 10000));
        m_hosts.clear();
    }
}

// The host is started again after the run only from inside its bundle: with its executable a link
// to a program outside, or its Contents/MacOS a link to a folder outside, nothing starts and the
// program outside does not run. The theme is applied all the same.
TEST_F(ColorizeEndToEnd, aHostWhoseExecutableLeadsOutOfItsBundle_isNotStarted)
{
    const QString outside = QDir::home().filePath(QStringLiteral("outside"));
    const QString mark = QDir::home().filePath(QStringLiteral("ran"));
    const struct
    {
        const char *name;
        std::function<bool(const QString &macos, const QString &executable)> link;
    } cases[] = {
        {"the executable a link to a program outside",
         [&](const QString &macos, const QString &executable) {
             return QDir().mkpath(macos) &&
                    QFile::link(outside + QStringLiteral("/program"), macos + QLatin1Char('/') + executable);
         }},
        {"Contents/MacOS a link to a folder outside",
         [&](const QString &macos, const QString &) {
             return QFile::link(outside + QStringLiteral("/MacOS"), macos);
         }},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.calls.clear();
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(QDir::home().filePath(QStringLiteral("data-linked%1").arg(index))));
        Utility &u = prepare(QStringLiteral("12.0.1"), QStringLiteral("Linked%1").arg(index++));
        const QString macos = u.logicProApplicationPath() + QStringLiteral("/Contents/MacOS");
        const QString executable =
            QFileInfo(Bundle::fromPath(u.logicProApplicationPath())->executablePath()).fileName();
        QDir().mkpath(outside + QStringLiteral("/MacOS"));
        for (const QString &path :
             {outside + QStringLiteral("/program"), outside + QStringLiteral("/MacOS/") + executable}) {
            QFile script(path);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\ntouch \"" + QFile::encodeName(mark) + "\"\n");
            script.close();
            ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        ASSERT_TRUE(QDir(macos).removeRecursively());
        ASSERT_TRUE(c.link(macos, executable));

        testsupport::LogCapture log;
        auto run = makeRun();
        colorize(*run);
        ASSERT_TRUE(runEnded());
        EXPECT_EQ(gradientTop(u), QLatin1String(testsupport::applyfixture::kGradientTop));
        const std::vector<testsupport::LogCapture::Message> refused =
            log.messages("tintora.workspace.launch");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_TRUE(refused[0].text.contains(QStringLiteral("leads outside the bundle")))
            << refused[0].text.toStdString();
        EXPECT_TRUE(runninghosts::all().empty());
    }
    EXPECT_FALSE(QFileInfo::exists(mark)) << "a program outside the host's bundle ran";
}

// A host that is already frontmost is neither activated again nor waited for.
TEST_F(ColorizeEndToEnd, frontmostHost_isNotActivated)
{
    Utility &u = prepare(QStringLiteral("12.0.1"));
    HostProcess &host = startHost(u.logicProApplicationPath(), true);
    ASSERT_TRUE(host.request(QStringLiteral("activate")));
    auto run = makeRun();
    colorize(*run);
    ASSERT_TRUE(quitRequestArrived(host));
    EXPECT_EQ(stateValue(host, "activations"), 1); // the test's own
    EXPECT_EQ(stateValue(host, "saves"), 1);
    EXPECT_FALSE(settled);
    releaseAndQuit(host);
    ASSERT_TRUE(runEnded());
}

// While the host holds its quit (the user cancelled its dialog) the overlay stays with its timer
// running, so its message turns to the long one; the run goes on when the host does quit.
TEST_F(ColorizeEndToEnd, heldQuit_keepsTheOverlayUntilTheHostQuits)
{
    Utility &u = prepare(QStringLiteral("12.0.1"));
    HostProcess &host = startHost(u.logicProApplicationPath(), true);
    auto run = makeRun();
    colorize(*run);
    ASSERT_TRUE(quitRequestArrived(host));
    // Long enough for the termination watch to have noticed an end, had there been one.
    runUntil([] { return false; }, 500);
    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(window.calls, QStringList({"showPorting", "startTimer", "refreshControls"}));
    EXPECT_TRUE(run->observesTermination());

    releaseAndQuit(host);
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(window.calls,
              QStringList({"showPorting", "startTimer", "refreshControls", "activateApplication", "stopTimer",
                           "endPorting", "refreshControls"}));
    EXPECT_TRUE(runninghosts::launched());
}

// Another process ending while the run waits is not the host's quit.
TEST_F(ColorizeEndToEnd, anotherProcessesExit_isIgnored)
{
    Utility &u = prepare(QStringLiteral("12.0.1"));
    HostProcess &host = startHost(u.logicProApplicationPath(), true);
    auto run = makeRun();
    colorize(*run);
    ASSERT_TRUE(quitRequestArrived(host));

    QProcess other;
    other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    ASSERT_TRUE(other.waitForStarted(10000));
    const pid_t otherPid = pid_t(other.processId());
    bool noticed = false;
    const NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        workspace::kDidTerminateApplicationNotification, nullptr, [&](const Notification &note) {
            noticed =
                noticed ||
                note.userInfo.value(workspace::kApplicationProcessIdentifierKey).toInteger() == otherPid;
        });
    {
        const workspace::TerminationWatch watch(otherPid);
        other.write("\n");
        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(10000));
        ASSERT_TRUE(runUntil([&] { return noticed; }));
        drainMainQueue();
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(window.calls, QStringList({"showPorting", "startTimer", "refreshControls"}));
    EXPECT_TRUE(run->observesTermination());

    releaseAndQuit(host);
    ASSERT_TRUE(runEnded());
}

// A second installation running: "Cancel" leaves it and everything else alone; "Continue" saves and
// quits it, applies the theme to the configured host and starts that one.
TEST_F(ColorizeEndToEnd, conflictWithASecondInstallation)
{
    for (const int answer : {modal::kSecondButton, modal::kFirstButton}) {
        SCOPED_TRACE(answer == modal::kFirstButton ? "Continue" : "Cancel");
        testsupport::ModalResponder::current().reset();
        window.calls.clear();
        const QString otherFolder = standardpaths::applications() + QStringLiteral("/Other%1").arg(answer);
        const hostinstaller::Result other = hostinstaller::install(QStringLiteral("12.0.1"), otherFolder);
        ASSERT_TRUE(other) << other.error.toStdString();
        Utility &u = prepare(QStringLiteral("12.0.1"), QStringLiteral("Configured%1").arg(answer));
        ASSERT_TRUE(helperSettled());
        const auto before = applyfixture::snapshot();
        HostProcess &host = startHost(other.bundlePath, false);
        QFile::remove(m_document);
        testsupport::ModalResponder::current().alertAnswers = {answer};

        auto run = makeRun();
        colorize(*run);
        ASSERT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);
        EXPECT_EQ(testsupport::ModalResponder::current().alerts[0].title,
                  QStringLiteral("Conflicting Logic Pro Installation"));
        if (answer == modal::kSecondButton) {
            drainMainQueue();
            EXPECT_TRUE(window.calls.isEmpty());
            EXPECT_TRUE(host.isRunning());
            EXPECT_EQ(stateValue(host, "saves"), 0);
            EXPECT_EQ(applyfixture::changedFiles(before, applyfixture::snapshot()),
                      std::vector<std::string>());
            EXPECT_TRUE(host.quit());
            continue;
        }
        EXPECT_TRUE(host.waitForExit(30000));
        EXPECT_TRUE(QFile::exists(m_document)); // saved before quitting
        ASSERT_TRUE(runEnded());
        EXPECT_NE(applyfixture::snapshot(), before);
        const std::optional<workspace::RunningApplication> started = runninghosts::launched();
        ASSERT_TRUE(started);
        EXPECT_EQ(QFileInfo(started->bundlePath).canonicalFilePath(),
                  QFileInfo(u.logicProApplicationPath()).canonicalFilePath());
    }
}

// The host was updated while the application ran: the alert, the application quits, and nothing of
// the host is written.
TEST_F(ColorizeEndToEnd, updatedHost_alertsQuitsAndWritesNothing)
{
    Utility &u = prepare(QStringLiteral("12.0.1"));
    const QString info = u.logicProApplicationPath() + QStringLiteral("/Contents/Info.plist");
    PlistDict dict = plist::readDictionaryFile(info).value_or(PlistDict());
    dict.insert(QStringLiteral("CFBundleShortVersionString"), PlistValue("12.0.2"));
    ASSERT_TRUE(plist::writeFile(info, PlistValue(dict)));
    HostProcess &host = startHost(u.logicProApplicationPath(), false);
    ASSERT_TRUE(helperSettled());
    const auto before = applyfixture::snapshot();

    auto run = makeRun();
    colorize(*run);
    EXPECT_TRUE(host.waitForExit(30000));
    ASSERT_TRUE(runUntil([&] { return applicationQuits > 0; }));
    ASSERT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);
    EXPECT_EQ(testsupport::ModalResponder::current().alerts[0].title,
              QStringLiteral("Logic Pro Version Issue"));
    EXPECT_EQ(applyfixture::changedFiles(before, applyfixture::snapshot()), std::vector<std::string>());
    EXPECT_NE(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), kFixtureTheme);
}

// An apply that fails (the selected theme's file is gone) records and publishes nothing, still
// starts the host again and ends the overlay, then tells the user.
TEST_F(ColorizeEndToEnd, failedApply_relaunchesAndAlerts)
{
    Utility &u = prepare(QStringLiteral("12.0.1"));
    QFile::remove(u.getThemeFolderPath() + QStringLiteral("/Apply Fixture.qorvt"));
    EXPECT_TRUE(
        UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"), PlistValue("Before")));
    HostProcess &host = startHost(u.logicProApplicationPath(), false);

    auto run = makeRun();
    colorize(*run);
    EXPECT_TRUE(host.waitForExit(30000));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")),
              QStringLiteral("Before"));
    EXPECT_FALSE(QFile::exists(ThemeState::fileURL()));
    ASSERT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);
    EXPECT_EQ(testsupport::ModalResponder::current().alerts[0].title, QStringLiteral("Colorize failed"));
    EXPECT_TRUE(runninghosts::launched());
}
