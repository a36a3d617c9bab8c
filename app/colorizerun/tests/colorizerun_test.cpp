// The Colorize run over a recording window and recording platform services: the order of its steps
// with and without a running host, its alerts and their answers, which host it waits for, and what
// it records and starts afterwards.
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "system/systemversion.h"
#include "testsupport/colorizerunfixture.h"
#include "themestate.h"

#include <gtest/gtest.h>
#include <thread>

using namespace colorizeruntest;

namespace {

const QString kPermissionText = QStringLiteral("Attention! \r\n It seems you haven't granted permission.");

class ColorizeRunTest : public ::testing::Test
{
protected:
    void SetUp() override { responder().reset(); }

    static testsupport::ModalResponder &responder() { return testsupport::ModalResponder::current(); }

    std::unique_ptr<ColorizeRun> makeRun()
    {
        return std::make_unique<ColorizeRun>(window, platform.services());
    }

    // The Colorize button. A host in the background is given half a second before it is asked to
    // save and quit; the test moves the clock on by that much and notes "wait 500" in the calls.
    void colorize(ColorizeRun &run)
    {
        run.colorizeLogicPro();
        if (platform.clock.pendingCount() > 0) {
            platform.calls << QStringLiteral("wait 500");
            platform.clock.advance(0.5);
        }
    }

    // Runs the whole Colorize request with no host running.
    void runWithoutHost(ColorizeRun &run)
    {
        colorize(run);
        drainMainQueue();
    }

    // Runs it with the host of that pid running, then lets that host quit.
    void runWithHost(ColorizeRun &run, pid_t pid)
    {
        colorize(run);
        run.applicationDidTerminateWithNotification(terminationNotice(PlistValue(qint64(pid))));
        drainMainQueue();
    }

    static QString lastSelectedTheme()
    {
        return UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme"));
    }

    RecordingWindow window;
    RecordingPlatform platform;
};

} // namespace

// No host running: the theme is applied and, from version code 33, the host is opened with the
// loader; below, no host is started. The window shows the overlay, then ends it.
TEST_F(ColorizeRunTest, noHostRunning_appliesAndStartsTheHostOnlyFromCode33)
{
    const struct
    {
        const char *version;
        bool started;
    } cases[] = {{"11.0.1", false}, {"12.0.0", false}, {"12.0.1", true}, {"12.2.1", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        window.calls.clear();
        platform = RecordingPlatform();
        const QString host = recordHost(QString::fromLatin1(c.version));
        const QString loader = installLoader();
        auto run = makeRun();
        runWithoutHost(*run);

        EXPECT_EQ(window.calls,
                  QStringList({"showPorting", "refreshControls", "endPorting", "refreshControls"}));
        EXPECT_EQ(platform.calls, QStringList{"apply Mine.qorvt"});
        EXPECT_EQ(run->processIdentifier(), 0);
        EXPECT_FALSE(run->observesTermination());
        EXPECT_EQ(lastSelectedTheme(), QStringLiteral("Mine"));
        ASSERT_EQ(platform.launches.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(platform.launches[0].bundlePath, host);
            EXPECT_EQ(platform.launches[0].environment.value(QStringLiteral("LD_PRELOAD")), loader);
        }
    }
}

// A running host that is not frontmost is activated and given half a second, sent Command-S and
// asked to quit; when it has quit the theme is applied and the host opened again: from code 33
// with the loader, below without any inserted library.
TEST_F(ColorizeRunTest, hostRunning_isSavedQuitAndReopened_withTheLoaderFromCode33)
{
    for (const char *version : {"11.0.1", "12.0.1"}) {
        SCOPED_TRACE(version);
        window.calls.clear();
        platform = RecordingPlatform();
        qputenv("LD_PRELOAD", "/nonexistent/inherited.so");
        const QString host = recordHost(QString::fromLatin1(version));
        const QString loader = installLoader();
        platform.hosts = {runningHost(4242, host)};
        auto run = makeRun();

        colorize(*run);
        EXPECT_EQ(run->processIdentifier(), 4242);
        EXPECT_TRUE(run->observesTermination());
        EXPECT_EQ(platform.calls,
                  QStringList({"watch 4242", "activate 4242", "wait 500", "save 4242", "quit 4242"}));
        EXPECT_EQ(window.calls, QStringList({"showPorting", "startTimer", "refreshControls"}));

        run->applicationDidTerminateWithNotification(terminationNotice(PlistValue(qint64(4242))));
        drainMainQueue();
        EXPECT_EQ(platform.calls.last(), QStringLiteral("apply Mine.qorvt"));
        EXPECT_EQ(window.calls,
                  QStringList({"showPorting", "startTimer", "refreshControls", "activateApplication",
                               "stopTimer", "endPorting", "refreshControls"}));
        EXPECT_FALSE(run->observesTermination());
        ASSERT_EQ(platform.launches.size(), 1u);
        EXPECT_EQ(platform.launches[0].bundlePath, host);
        const QProcessEnvironment &environment = platform.launches[0].environment;
        if (QLatin1String(version) == QLatin1String("12.0.1"))
            EXPECT_EQ(environment.value(QStringLiteral("LD_PRELOAD")), loader);
        else
            EXPECT_FALSE(environment.contains(QStringLiteral("LD_PRELOAD")));
        // Tintora's own environment, not one entry alone.
        EXPECT_EQ(environment.value(QStringLiteral("HOME")), QDir::homePath());
        EXPECT_EQ(environment.value(QStringLiteral("XDG_DATA_HOME")), qEnvironmentVariable("XDG_DATA_HOME"));
    }
}

TEST_F(ColorizeRunTest, frontmostHost_isNeitherActivatedNorWaitedFor)
{
    const QString host = recordHost(QStringLiteral("12.0.1"));
    platform.hosts = {runningHost(77, host)};
    platform.activeHosts = {77};
    auto run = makeRun();
    colorize(*run);
    EXPECT_EQ(platform.calls, QStringList({"watch 77", "save 77", "quit 77"}));
}

// A keystroke that cannot be posted still leaves the quit request to be sent.
TEST_F(ColorizeRunTest, quitIsRequested_whenTheSaveKeystrokeIsNotPosted)
{
    const QString host = recordHost(QStringLiteral("12.0.1"));
    platform.hosts = {runningHost(77, host)};
    platform.activeHosts = {77};
    platform.keystrokesReachHosts = false;
    auto run = makeRun();
    colorize(*run);
    EXPECT_EQ(platform.calls, QStringList({"watch 77", "save 77", "quit 77"}));
}

// Without write access: the alert, then the permission window on its first button; nothing else
// is shown, asked of the host or applied, with or without a host running.
TEST_F(ColorizeRunTest, noWriteAccess_alertsAndEndsTheRun)
{
    for (const int answer : {modal::kFirstButton, modal::kSecondButton}) {
        for (const bool hostRunning : {false, true}) {
            SCOPED_TRACE(testing::Message() << "answer " << answer << ", host running " << hostRunning);
            responder().reset();
            window.calls.clear();
            platform = RecordingPlatform();
            const QString host = recordHost(QStringLiteral("12.0.1"));
            ASSERT_TRUE(
                QDir(Utility::sharedInstance().logicProFrameworkPaths().value(0)).removeRecursively());
            if (hostRunning)
                platform.hosts = {runningHost(55, host)};
            RecordingBridge bridge;
            const EditorBridge::Registration registration(bridge);
            responder().alertAnswers = {answer};
            auto run = makeRun();
            runWithoutHost(*run);

            ASSERT_EQ(responder().alerts.size(), 1u);
            EXPECT_EQ(responder().alerts[0].title, QStringLiteral("⚠️ Permissions Issue"));
            EXPECT_EQ(responder().alerts[0].firstButton, QStringLiteral("Check Permissions"));
            EXPECT_EQ(responder().alerts[0].secondButton, QStringLiteral("Cancel"));
            EXPECT_EQ(responder().alerts[0].informativeText, kPermissionText);
            EXPECT_EQ(bridge.permissionWindows, answer == modal::kFirstButton ? 1 : 0);
            EXPECT_TRUE(window.calls.isEmpty());
            EXPECT_TRUE(platform.calls.isEmpty());
            EXPECT_FALSE(run->observesTermination());
        }
    }
}

// Which host is waited for and when the conflict alert shows: only while a host runs whose
// location is not the configured path (compared as canonical paths). "Cancel" ends the run;
// "Continue" quits every host found and waits for the configured one when it runs.
TEST_F(ColorizeRunTest, conflict_showsForAnotherInstallationAndContinueQuitsEveryHost)
{
    enum Hosts { Configured, ConfiguredByLink, Other, OtherThenConfigured };
    const struct
    {
        const char *name;
        Hosts hosts;
        int answer;
        bool alert;
        QStringList calls;
        qint32 waitedFor;
    } cases[] = {
        {"the configured host",
         Configured,
         0,
         false,
         {"watch 10", "activate 10", "wait 500", "save 10", "quit 10"},
         10},
        {"the configured host through a link",
         ConfiguredByLink,
         0,
         false,
         {"watch 10", "activate 10", "wait 500", "save 10", "quit 10"},
         10},
        {"another installation, Cancel", Other, modal::kSecondButton, true, {}, 20},
        {"another installation, Continue",
         Other,
         modal::kFirstButton,
         true,
         {"watch 20", "activate 20", "wait 500", "save 20", "quit 20"},
         20},
        {"both, Continue",
         OtherThenConfigured,
         modal::kFirstButton,
         true,
         {"watch 10", "activate 10", "wait 500", "save 10", "quit 10", "quit 20"},
         10},
        {"both, Cancel", OtherThenConfigured, modal::kSecondButton, true, {}, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder().reset();
        window.calls.clear();
        platform = RecordingPlatform();
        const QString configured = recordHost(QStringLiteral("12.0.1"));
        const QString other = QDir::home().filePath(QStringLiteral("Other/Logic Pro.app"));
        QDir().mkpath(other + QStringLiteral("/Contents"));
        const QString link = QDir::home().filePath(QStringLiteral("Linked.app"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(configured, link));
        switch (c.hosts) {
        case Configured:
            platform.hosts = {runningHost(10, configured)};
            break;
        case ConfiguredByLink:
            platform.hosts = {runningHost(10, link)};
            break;
        case Other:
            platform.hosts = {runningHost(20, other)};
            break;
        case OtherThenConfigured:
            platform.hosts = {runningHost(20, other), runningHost(10, configured)};
            break;
        }
        if (c.answer)
            responder().alertAnswers = {c.answer};
        auto run = makeRun();
        colorize(*run);

        EXPECT_EQ(run->processIdentifier(), c.waitedFor);
        ASSERT_EQ(responder().alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(responder().alerts[0].title, QStringLiteral("Conflicting Logic Pro Installation"));
            EXPECT_EQ(responder().alerts[0].firstButton, QStringLiteral("Continue"));
            EXPECT_EQ(responder().alerts[0].secondButton, QStringLiteral("Cancel"));
            EXPECT_EQ(responder().alerts[0].informativeText,
                      QStringLiteral("We found multiple version of Logic Pro installed on your computer, "
                                     "Colorizing will take effect for:  \"") +
                          configured + QStringLiteral("\""));
        }
        EXPECT_EQ(platform.calls, c.calls);
        EXPECT_EQ(window.calls.isEmpty(), c.calls.isEmpty());
    }
}

// Only the quit of the host waited for goes on with the run: a notice without user information,
// without a process identifier, with one that is no integer or another application's is ignored.
TEST_F(ColorizeRunTest, terminationNotice_ofAnotherProcessIsIgnored)
{
    const QString host = recordHost(QStringLiteral("12.0.1"));
    platform.hosts = {runningHost(31, host)};
    auto run = makeRun();
    colorize(*run);
    platform.calls.clear();

    Notification noInfo;
    noInfo.name = QStringLiteral("NSWorkspaceDidTerminateApplicationNotification");
    const struct
    {
        const char *name;
        Notification note;
    } ignored[] = {
        {"no user information", noInfo},
        {"no process identifier", terminationNotice(PlistValue())},
        {"a text", terminationNotice(PlistValue(QStringLiteral("31")))},
        {"a real", terminationNotice(PlistValue(31.0))},
        {"another process", terminationNotice(PlistValue(qint64(32)))},
    };
    for (const auto &c : ignored) {
        SCOPED_TRACE(c.name);
        NotificationCenter::defaultCenter().post(c.note);
        drainMainQueue();
        EXPECT_TRUE(platform.calls.isEmpty());
        EXPECT_TRUE(run->observesTermination());
    }
    // Through the default centre, where the workspace posts.
    NotificationCenter::defaultCenter().post(terminationNotice(PlistValue(qint64(31))));
    drainMainQueue();
    EXPECT_EQ(platform.calls.value(0), QStringLiteral("apply Mine.qorvt"));
    EXPECT_FALSE(run->observesTermination());
}

// The version noted at start against the host's Info.plist: a changed version stops the run with
// the alert and quits the application before anything is applied; an Info.plist of another bundle
// identifier, or one that cannot be read, lets the run go on.
TEST_F(ColorizeRunTest, versionCheck_quitsOnlyWhenTheHostsOwnVersionChanged)
{
    const struct
    {
        const char *name;
        PlistValue info;
        bool stops;
    } cases[] = {
        {"same version",
         PlistDict{{"CFBundleIdentifier", "com.apple.logic10"}, {"CFBundleShortVersionString", "12.0.1"}},
         false},
        {"updated",
         PlistDict{{"CFBundleIdentifier", "com.apple.logic10"}, {"CFBundleShortVersionString", "12.1"}},
         true},
        {"another identifier",
         PlistDict{{"CFBundleIdentifier", "com.example.other"}, {"CFBundleShortVersionString", "12.1"}},
         false},
        {"version not a text",
         PlistDict{{"CFBundleIdentifier", "com.apple.logic10"}, {"CFBundleShortVersionString", 12}}, false},
        {"unreadable", PlistValue(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder().reset();
        platform = RecordingPlatform();
        const QString host = recordHost(QStringLiteral("12.0.1"));
        const QString info = host + QStringLiteral("/Contents/Info.plist");
        if (c.info.isNull()) {
            QFile f(info);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a property list");
        } else {
            ASSERT_TRUE(plist::writeFile(info, c.info));
        }
        auto run = makeRun();
        run->applyThemeToHost([] {});
        drainMainQueue();
        EXPECT_EQ(platform.applicationQuits, c.stops ? 1 : 0);
        EXPECT_EQ(platform.calls.isEmpty(), c.stops);
        ASSERT_EQ(responder().alerts.size(), c.stops ? 1u : 0u);
        if (c.stops) {
            EXPECT_EQ(responder().alerts[0].title, QStringLiteral("Logic Pro Version Issue"));
            EXPECT_EQ(responder().alerts[0].firstButton, QStringLiteral("Quit"));
            EXPECT_TRUE(responder().alerts[0].secondButton.isEmpty());
            EXPECT_EQ(responder().alerts[0].informativeText,
                      QStringLiteral(
                          "Attention! It seems you updated Logic Pro. Please quit and restart Tintora."));
        }
    }
}

// "Default" is recorded as such and starts the Default check; another theme records its name and
// starts none. Both publish the state file.
TEST_F(ColorizeRunTest, appliedTheme_isRecordedAndPublished_andDefaultIsChecked)
{
    for (const char *theme : {"Default", "Mine"}) {
        SCOPED_TRACE(theme);
        platform = RecordingPlatform();
        QFile::remove(ThemeState::fileURL());
        recordHost(QStringLiteral("12.0.1"));
        window.themeName = QString::fromLatin1(theme);
        auto run = makeRun();
        runWithoutHost(*run);
        EXPECT_EQ(platform.calls, QStringList{QStringLiteral("apply %1.qorvt").arg(theme)});
        EXPECT_EQ(lastSelectedTheme(), QString::fromLatin1(theme));
        const std::optional<PlistDict> state = plist::readDictionaryFile(ThemeState::fileURL());
        EXPECT_TRUE(state);
        EXPECT_EQ(platform.defaultChecks, QLatin1String(theme) == QLatin1String("Default") ? 1 : 0);
    }
}

// A failed apply records and publishes nothing and starts no check, but the host is started again
// and the overlay ended as after success; then the user is told.
TEST_F(ColorizeRunTest, failedApply_recordsNothingRelaunchesAndAlerts)
{
    for (const char *theme : {"Default", "Mine"}) {
        for (const bool hostRunning : {false, true}) {
            SCOPED_TRACE(testing::Message() << theme << ", host running " << hostRunning);
            responder().reset();
            window.calls.clear();
            platform = RecordingPlatform();
            platform.applyAnswer = false;
            EXPECT_TRUE(UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"),
                                                           PlistValue("Before")));
            QFile::remove(ThemeState::fileURL());
            const QString host = recordHost(QStringLiteral("12.0.1"));
            installLoader();
            window.themeName = QString::fromLatin1(theme);
            // The alert comes after the overlay has ended.
            responder().alertAnswers = {};
            auto run = makeRun();
            if (hostRunning) {
                platform.hosts = {runningHost(60, host)};
                runWithHost(*run, 60);
            } else {
                runWithoutHost(*run);
            }
            EXPECT_EQ(lastSelectedTheme(), QStringLiteral("Before"));
            EXPECT_FALSE(QFile::exists(ThemeState::fileURL()));
            EXPECT_EQ(platform.defaultChecks, 0);
            EXPECT_EQ(platform.launches.size(), 1u);
            EXPECT_EQ(window.calls.mid(window.calls.size() - 2),
                      QStringList({"endPorting", "refreshControls"}));
            EXPECT_FALSE(run->observesTermination());
            ASSERT_EQ(responder().alerts.size(), 1u);
            EXPECT_EQ(responder().alerts[0].title, QStringLiteral("Colorize failed"));
            EXPECT_EQ(responder().alerts[0].firstButton, QStringLiteral("OK"));
            EXPECT_TRUE(responder().alerts[0].secondButton.isEmpty());
        }
    }
}

// The apply's completion may come before the apply answers, after it, or from another thread: the
// run goes on exactly once, on the main thread, with the apply's answer.
TEST_F(ColorizeRunTest, applyCompletion_continuesOnceOnTheMainThreadWhenEverItComes)
{
    std::thread worker;
    std::function<void()> later;
    const struct
    {
        const char *name;
        std::function<void(std::function<void()>)> complete;
    } cases[] = {
        {"before the answer",
         [](std::function<void()> c) {
             c();
         }},
        {"twice",
         [](std::function<void()> c) {
             c();
             c();
         }},
        {"after the answer",
         [&](std::function<void()> c) {
             later = std::move(c);
         }},
        {"on another thread",
         [&](std::function<void()> c) {
             worker = std::thread([c] { c(); });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.calls.clear();
        platform = RecordingPlatform();
        platform.complete = c.complete;
        recordHost(QStringLiteral("12.0.1"));
        auto run = makeRun();
        bool onMainThread = false;
        int continued = 0;
        run->applyThemeToHost([&] {
            ++continued;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        if (later)
            std::exchange(later, {})();
        if (worker.joinable())
            worker.join();
        ASSERT_TRUE(runUntil([&] { return continued > 0; }));
        drainMainQueue();
        EXPECT_EQ(continued, 1);
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(lastSelectedTheme(), QStringLiteral("Mine"));
    }
}

// The host is not started with the loader when the loader is missing, a host runs again or the
// system is older than 10.15; a loader path that LD_PRELOAD cannot carry starts the host without it
// and tells the user. The run ends normally in every case.
TEST_F(ColorizeRunTest, launchWithLoader_conditions)
{
    enum Condition { Fine, NoLoader, HostRunning, OldSystem, SpaceInPath, ColonInPath };
    const struct
    {
        const char *name;
        Condition condition;
        int launches;
        bool withLoader;
        bool alert;
    } cases[] = {
        {"all conditions hold", Fine, 1, true, false},
        {"no loader file", NoLoader, 0, false, false},
        {"a host is running", HostRunning, 0, false, false},
        {"system 10.14", OldSystem, 0, false, false},
        {"a space in the loader's path", SpaceInPath, 1, false, true},
        {"a colon in the loader's path", ColonInPath, 1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder().reset();
        window.calls.clear();
        platform = RecordingPlatform();
        systeminfo::setSystemVersion(c.condition == OldSystem ? QStringLiteral("10.14") : QString());
        QString data = QDir::home().filePath(QStringLiteral("data"));
        if (c.condition == SpaceInPath)
            data = QDir::home().filePath(QStringLiteral("my data"));
        if (c.condition == ColonInPath)
            data = QDir::home().filePath(QStringLiteral("my:data"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        const QString host = recordHost(QStringLiteral("12.0.1"));
        const QString loader = installLoader();
        ASSERT_FALSE(loader.isEmpty());
        if (c.condition == NoLoader)
            QFile::remove(loader);
        if (c.condition == HostRunning)
            platform.hosts = {runningHost(90, QDir::home().filePath(QStringLiteral("Other/Logic Pro.app")))};
        auto run = makeRun();
        run->finishColorizeHostNotRunning();

        ASSERT_EQ(int(platform.launches.size()), c.launches);
        if (c.launches) {
            EXPECT_EQ(platform.launches[0].bundlePath, host);
            EXPECT_EQ(platform.launches[0].environment.value(QStringLiteral("LD_PRELOAD")),
                      c.withLoader ? loader : QString());
            EXPECT_EQ(platform.launches[0].environment.value(QStringLiteral("HOME")), QDir::homePath());
        }
        ASSERT_EQ(responder().alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_TRUE(responder().alerts[0].informativeText.contains(loader));
        }
        EXPECT_EQ(window.calls, QStringList({"endPorting", "refreshControls"}));
    }
}

// The run's observer goes away with the run: a notice posted afterwards reaches nothing.
TEST_F(ColorizeRunTest, destroyedRun_leavesNoObserverBehind)
{
    const QString host = recordHost(QStringLiteral("12.0.1"));
    platform.hosts = {runningHost(44, host)};
    auto run = makeRun();
    colorize(*run);
    run.reset();
    platform.calls.clear();
    NotificationCenter::defaultCenter().post(terminationNotice(PlistValue(qint64(44))));
    drainMainQueue();
    EXPECT_TRUE(platform.calls.isEmpty());
}

// The run may go away while its host's notice is being delivered (an earlier observer closes the
// window): its observer, removed before its turn, is not called.
TEST_F(ColorizeRunTest, runRemovedDuringTheNoticesDelivery_isNotCalled)
{
    const QString host = recordHost(QStringLiteral("12.0.1"));
    platform.hosts = {runningHost(45, host)};
    std::unique_ptr<ColorizeRun> run;
    const NotificationCenter::Token closer = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NSWorkspaceDidTerminateApplicationNotification"), nullptr,
        [&](const Notification &) { run.reset(); });
    run = makeRun();
    colorize(*run);
    platform.calls.clear();
    NotificationCenter::defaultCenter().post(terminationNotice(PlistValue(qint64(45))));
    drainMainQueue();
    NotificationCenter::defaultCenter().removeObserver(closer);
    EXPECT_FALSE(run);
    EXPECT_TRUE(platform.calls.isEmpty());
    EXPECT_TRUE(window.calls.filter(QStringLiteral("stopTimer")).isEmpty());
}
