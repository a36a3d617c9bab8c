/*
 * Drives the controller's answer to a host launch against a fake workspace and a clock moved by
 * hand, then checks what was scanned, killed and started. A will-launch notice passes a series of
 * checks; when they all pass, the host is killed, polled for until it is gone, and started again
 * with the loader preloaded. The stored preferences and the workspace's list of hosts decide how
 * far a notice gets. Delayed steps run when a test advances the clock, so the timing limits can be
 * checked just before and at the moment they fall due.
 */
#include "helperfixture.h"

#include <QFile>

using namespace helpertest;

namespace {

const QString kAutoRelaunchKey = QStringLiteral("com.veltrosa.TintoraHelper.autoRelaunch");

// A host of the stored installation with a theme selected: every check passes.
struct RelaunchFixture : HelperFixture
{
    QString host;
    void SetUp() override
    {
        // The loader, the host bundle and the preferences are in place before the controller is
        // made, so a test only has to change the one thing it is about.
        installLoader();
        host = makeHost("Apps", "12.0.1");
        writePreferences({{QStringLiteral("LogicProPath"), host},
                          {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")}});
        makeController();
    }
    workspace::RunningApplication launched(pid_t pid = 500) const { return hostProcess(pid, host); }
    // A will-launch notice for a host that is now running.
    void noticeLaunch(const workspace::RunningApplication &application)
    {
        // The host has to be in the list before the notice, since the relaunch looks through the
        // list at once: the first scan is already done when appWillLaunch returns.
        workspace.hosts.push_back(application);
        controller->appWillLaunch(application);
    }
};

} // namespace

TEST_F(RelaunchFixture, appWillLaunch_stopsAtEachCheckInOrder)
{
    // prepare changes the state and returns the application to notify with. The table follows the
    // order of the checks, so expectLoaderCheck turns true at the host that carries the loader and
    // stays true from there on.
    struct Case
    {
        const char *name;
        std::function<std::optional<workspace::RunningApplication>(RelaunchFixture &)> prepare;
        bool expectLoaderCheck;
        std::vector<QString> alerts;
    };
    // Builds a prepare step that replaces the preferences and notifies with the usual host. The
    // dictionary is captured by value because the step runs later, in the loop, when the argument
    // no longer exists.
    const auto withPreferences = [](PlistDict preferences) {
        return [preferences](RelaunchFixture &f) {
            writePreferences(preferences);
            return std::optional(f.launched());
        };
    };
    const QString theme = QStringLiteral("kLastSelectedTheme");
    const QString path = QStringLiteral("LogicProPath");
    // Of these cases only the one without a stored path tells the user; the others must end
    // silently.
    const Case cases[] = {
        {"no application",
         [](RelaunchFixture &) { return std::optional<workspace::RunningApplication>(); },
         false,
         {}},
        {"another application",
         [](RelaunchFixture &f) {
             auto a = f.launched();
             a.bundleIdentifier = QStringLiteral("org.example.editor");
             return std::optional(a);
         },
         false,
         {}},
        {"no bundle identifier",
         [](RelaunchFixture &f) {
             auto a = f.launched();
             a.bundleIdentifier.clear();
             return std::optional(a);
         },
         false,
         {}},
        {"no bundle",
         [](RelaunchFixture &f) {
             auto a = f.launched();
             a.bundlePath.clear();
             return std::optional(a);
         },
         false,
         {}},
        {"carries the loader",
         [](RelaunchFixture &f) {
             // 500 is the pid that launched() gives by default, so the loader check finds the
             // loader in this very host and nothing is left to do.
             f.workspace.carrying = {500};
             return std::optional(f.launched());
         },
         true,
         {}},
        {"no stored path",
         withPreferences({{theme, QStringLiteral("Neon")}}),
         true,
         {QStringLiteral("Logic Pro path not set in tintora preferences")}},
        {"stored path missing on disk",
         withPreferences({{path, home() + "/Gone/Logic Pro X.app"}, {theme, QStringLiteral("Neon")}}),
         true,
         {}},
        {"Default theme",
         [](RelaunchFixture &f) {
             writePreferences({{QStringLiteral("LogicProPath"), f.host},
                               {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Default")}});
             return std::optional(f.launched());
         },
         true,
         {}},
        {"no theme recorded",
         [](RelaunchFixture &f) {
             writePreferences({{QStringLiteral("LogicProPath"), f.host}});
             return std::optional(f.launched());
         },
         true,
         {}},
        {"host older than 12.0.1",
         [](RelaunchFixture &) {
             // 12.0.0 is one step below the version that passes in the fixture. The stored path is
             // moved to this host too, so that the version alone stops the relaunch and not a
             // mismatch of folders.
             const QString old = makeHost("Old", "12.0.0");
             writePreferences({{QStringLiteral("LogicProPath"), old},
                               {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")}});
             return std::optional(hostProcess(500, old));
         },
         true,
         {}},
        {"another installation",
         [](RelaunchFixture &) { return std::optional(hostProcess(500, makeHost("Other", "12.0.1"))); },
         true,
         {}},
        {"stored path ends in a slash",
         [](RelaunchFixture &f) {
             // The slash alone keeps the stored path from matching, although both spellings name
             // the same folder. A link to the folder does match, as a later test shows.
             writePreferences({{QStringLiteral("LogicProPath"), f.host + "/"},
                               {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")}});
             return std::optional(f.launched());
         },
         true,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one controller, so each round goes back to the state that passes every
        // check before prepare spoils one part of it. The workspace is assigned in place, because
        // the controller works on this object.
        writePreferences({{QStringLiteral("LogicProPath"), host}, {theme, QStringLiteral("Neon")}});
        workspace = FakeHostWorkspace();
        testsupport::ModalResponder::current().alerts.clear();
        const std::optional<workspace::RunningApplication> application = c.prepare(*this);
        controller->appWillLaunch(application);
        EXPECT_EQ(workspace.loaderChecks.size(), c.expectLoaderCheck ? 1u : 0u);
        EXPECT_TRUE(workspace.killed.empty());
        EXPECT_TRUE(workspace.launches.empty());
        EXPECT_EQ(alertTexts(), c.alerts);
        // A relaunch that was only put off would slip past the two checks for empty lists, so
        // nothing may be waiting in the clock either.
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST_F(RelaunchFixture, appWillLaunch_relaunchesAHostStartedWithoutTheLoader)
{
    noticeLaunch(launched(500));
    EXPECT_EQ(workspace.killed, std::vector<pid_t>{500});
    // The clock has not moved since the notice, so the stamp must equal the current time exactly.
    EXPECT_EQ(controller->lastAutoRelaunch(), clock.now());
    // The host is gone at the first look: started again at once, with the loader.
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].preload, exchange::helperLoaderFile());
    EXPECT_TRUE(workspace.launches[0].documents.isEmpty());
    // The flag is set across the start so that the new host's own notice is not taken for a launch
    // that needs another relaunch.
    EXPECT_TRUE(controller->suppressRelaunchDetection());

    // The will-launch notice of that start only clears the flag.
    noticeLaunch(launched(501));
    EXPECT_FALSE(controller->suppressRelaunchDetection());
    // Pid 501 appears in neither list: its notice ended before the loader check.
    EXPECT_EQ(workspace.loaderChecks, std::vector<pid_t>{500});
    EXPECT_EQ(workspace.killed, std::vector<pid_t>{500});
}

TEST_F(RelaunchFixture, appWillLaunch_matchesTheStoredPathThroughALink)
{
    // The stored path is the link while the application reports its target. Comparing the two as
    // plain text would find different installations and leave the host alone.
    const QString link = home() + "/Linked Logic.app";
    ASSERT_TRUE(QFile::link(host, link));
    writePreferences({{QStringLiteral("LogicProPath"), link},
                      {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")}});
    noticeLaunch(launched(500)); // the exe link names the real folder
    EXPECT_EQ(workspace.killed, std::vector<pid_t>{500});
}

TEST_F(RelaunchFixture, appWillLaunch_ignoresLaunchesWithinEightSecondsOfARelaunch)
{
    noticeLaunch(launched(500));
    noticeLaunch(launched(501)); // the relaunched host's own notice
    const double stamp = controller->lastAutoRelaunch();
    // Emptied so that what follows counts only the notices sent after the relaunch was over.
    workspace.hosts.clear();
    workspace.loaderChecks.clear();

    // advance takes a step and not a point in time, so the time already gone since the stamp is
    // subtracted. This lands at 7.9 s, still inside the window; the 0.1 s added further down makes
    // 8.0 s, where a notice counts again.
    clock.advance(7.9 - (clock.now() - stamp));
    noticeLaunch(launched(502));
    EXPECT_TRUE(workspace.loaderChecks.empty());
    workspace.hosts.clear();

    clock.advance(0.1);
    workspace.carrying = {503}; // goes on to the loader check, which stops it
    noticeLaunch(launched(503));
    EXPECT_EQ(workspace.loaderChecks, std::vector<pid_t>{503});
    EXPECT_EQ(workspace.killed, std::vector<pid_t>{500});
}

TEST_F(RelaunchFixture, relaunch_pollsTwentyOneTimesThenEndsOnlyHostsOfTheStoredBundle)
{
    const workspace::RunningApplication stubborn = launched(500);
    const workspace::RunningApplication other = hostProcess(600, makeHost("Other", "12.0.1"));
    workspace.hosts = {other};
    // A kill of pid 500 is recorded but leaves it running, so at attempt 20 there is still a host
    // of the stored installation to end a second time.
    workspace.survivesKill = {500};
    noticeLaunch(stubborn);
    ASSERT_EQ(workspace.killed, std::vector<pid_t>{500});
    EXPECT_EQ(workspace.scans, 1); // attempt 0

    // Attempt 0 ran with the notice. Attempts 1 to 20 follow 0.3 s apart, which makes 21 scans,
    // the last at 20 x 0.3 = 6.0 s.
    for (int attempt = 1; attempt <= 20; ++attempt) {
        clock.advance(0.3);
        EXPECT_EQ(workspace.scans, attempt + 1) << attempt;
    }
    // Attempt 20, at about 6.0 s: the stored installation's host is ended again; the other
    // installation's host keeps running with its work.
    EXPECT_EQ(workspace.killed, (std::vector<pid_t>{500, 500}));
    workspace.survivesKill.clear();
    // Pid 500 is taken out by hand, as if the second kill had worked, which leaves only pid 600
    // for the last look.
    std::erase_if(workspace.hosts, [](const auto &h) { return h.pid == 500; });
    EXPECT_TRUE(workspace.launches.empty());

    // One last look 1.0 s later: a host still runs (the other one), so nothing starts.
    clock.advance(0.9);
    // At 0.9 s the count still stands at 21; the next 0.1 s completes the second and brings scan
    // 22.
    EXPECT_EQ(workspace.scans, 21);
    clock.advance(0.1);
    EXPECT_EQ(workspace.scans, 22);
    EXPECT_TRUE(workspace.launches.empty());
    // Finding a host at the last look ends the relaunch for good: no further attempt is waiting.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(RelaunchFixture, relaunch_startsTheHostAfterTheFinalCheckFindsNone)
{
    workspace.survivesKill = {500};
    noticeLaunch(launched(500));
    // One step of 6.0 s runs attempts 1 to 20. The kill at the notice and the one at attempt 20
    // make two.
    clock.advance(6.0);
    // The final force-termination ends it.
    EXPECT_EQ(workspace.killed.size(), 2u);
    workspace.survivesKill.clear();
    // Unlike in the test before, no host of any installation is left when the last look comes, so
    // that look starts the host.
    workspace.hosts.clear();
    clock.advance(1.0);
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].preload, exchange::helperLoaderFile());
}

TEST_F(RelaunchFixture, appWillLaunch_asksFirstWhenAutomaticRelaunchIsOff)
{
    ASSERT_TRUE(helperDefaults.setObject(kAutoRelaunchKey, false));
    EXPECT_FALSE(controller->automaticRelaunchEnabled());
    struct Case
    {
        const char *name;
        int answer;
        bool expectRelaunch;
    };
    const Case cases[] = {{"Launch Logic Pro", modal::kFirstButton, true},
                          {"Cancel", modal::kSecondButton, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh workspace drops the kills and launches of the case before, which would otherwise
        // count here.
        workspace = FakeHostWorkspace();
        auto &responder = testsupport::ModalResponder::current();
        responder.alerts.clear();
        // The answer is queued before the notice because the question is asked and answered while
        // appWillLaunch is still running.
        responder.alertAnswers = {c.answer};
        noticeLaunch(launched(500));
        ASSERT_EQ(responder.alerts.size(), 1u);
        EXPECT_EQ(responder.alerts[0].title, QStringLiteral("Launch Logic Pro?"));
        EXPECT_EQ(responder.alerts[0].informativeText,
                  QStringLiteral(
                      "A theme is applied to Logic Pro in Tintora, Please select \"Launch Logic Pro\" here "
                      "or from the Tintora Helper tool for all the colors to port to Logic Pro."));
        EXPECT_EQ(responder.alerts[0].firstButton, QStringLiteral("Launch Logic Pro"));
        EXPECT_EQ(responder.alerts[0].secondButton, QStringLiteral("Cancel"));
        EXPECT_EQ(responder.alerts[0].style, modal::AlertStyle::Informational); // a question, no warning
        EXPECT_EQ(workspace.killed, c.expectRelaunch ? std::vector<pid_t>{500} : std::vector<pid_t>{});
        // After a question the start waits a fixed 2.0 s instead of following the first look:
        // nothing at 1.9 s, one launch at 2.0 s, and none at all after Cancel.
        clock.advance(1.9);
        EXPECT_TRUE(workspace.launches.empty());
        clock.advance(0.1);
        EXPECT_EQ(workspace.launches.size(), c.expectRelaunch ? 1u : 0u);
        EXPECT_FALSE(std::isfinite(controller->lastAutoRelaunch())); // the asked path leaves no stamp
        controller->appWillLaunch(std::nullopt);                     // nothing pending for the next case
        clock.advance(10);
    }
}

TEST_F(RelaunchFixture, automaticRelaunchEnabled_unlessTheKeyIsFalse)
{
    // Nothing is stored under the key yet, and a missing value counts as on.
    EXPECT_TRUE(controller->automaticRelaunchEnabled());
    ASSERT_TRUE(helperDefaults.setObject(kAutoRelaunchKey, true));
    EXPECT_TRUE(controller->automaticRelaunchEnabled());
    ASSERT_TRUE(helperDefaults.setObject(kAutoRelaunchKey, false));
    EXPECT_FALSE(controller->automaticRelaunchEnabled());
}

TEST_F(RelaunchFixture, delayedBlocks_doNothingOnceTheControllerIsGone)
{
    // The surviving host keeps a poll waiting in the clock. Without it the relaunch would be over
    // at the first look and no delayed block would be left to test.
    workspace.survivesKill = {500};
    noticeLaunch(launched(500));
    const int scans = workspace.scans;
    // The controller goes while a poll is still due. The 10 s that follow cover the remaining
    // attempts, up to 6.0 s, and the last look at 7.0 s, so a block that still acted would show as
    // an extra scan or a launch.
    controller.reset();
    clock.advance(10);
    EXPECT_EQ(workspace.scans, scans);
    EXPECT_TRUE(workspace.launches.empty());
}
