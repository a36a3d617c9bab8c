/*
 * Clicks through the panel that puts the host's shipped resources back, checking status texts,
 * files on disk and calls to the platform. SetUp prepares a host, a changed backup and an archive
 * holding the shipped bytes; FakePlatform hands the panel services that record what is asked of
 * them. A test sets the platform's answers first, then makes the panel, clicks Restore and pumps
 * events with runUntil until the run has ended. Where a host is running, the test itself advances
 * the hosts' clock and posts the termination notice. The last test uses the real platform services
 * instead.
 */
#include "crypto/crypto.h"
#include "forcelogicresourceupdate.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/modalresponder.h"
#include "testsupport/portingfixture.h"
#include "testsupport/recordedhosts.h"
#include "testsupport/zipwriter.h"
#include "workspace/terminationnotices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <deque>
#include <gtest/gtest.h>

using porting::IntegrityResult;

namespace {

// Names the version folder in the backup path. The archive entries below spell it out again, so
// the two must agree.
const QString kVersion = QStringLiteral("12.0.1");
const QByteArray kShipped = "shipped assets";
const QByteArray kChanged = "changed backup";
// The expected call records spell this number out, as in "quit 4242", so both change together.
constexpr pid_t kHostPid = 4242;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The key is the path below the version folder, so it matches the archive entry
// 12.0.1/Resources/Assets.car once that folder is taken off. The digest comes from kShipped
// itself, which is why an archive holding other bytes is refused.
porting::ManifestFiles shippedFiles()
{
    return {{"Resources/Assets.car", QString::fromLatin1(crypto::sha256(kShipped).toHex())}};
}

// The platform as the panel sees it, recorded: a verified manifest (or none), an archive
// "downloaded" from the test's own bytes into the caches folder, and the hosts (RecordedHosts: a
// host may hold its quit; time passes when the test moves their clock; the tests post the
// termination notices themselves).
struct FakePlatform
{
    IntegrityResult check{true, 0, shippedFiles()};
    QByteArray archive;
    QString downloadedPath = standardpaths::caches() + "/download.zip";
    // Counts requests, failed ones included, so 0 proves that the panel stopped before asking.
    int downloads = 0;
    testsupport::RecordedHosts hosts;
    int restores = 0;
    bool restoreSucceeds = true;

    void startHost() { hosts.hosts = {testsupport::RecordedHosts::host(kHostPid, "/Applications/Host.app")}; }

    QStringList opened() const
    {
        QStringList paths;
        for (const auto &launch : hosts.launches)
            paths << launch.bundlePath;
        return paths;
    }

    // The functions capture this and read the fields when called, so a test may change an answer
    // after the panel is made, and the FakePlatform must neither move nor die before the panel.
    // Check and download call back before they return, so the panel gets its answer while still
    // inside the request.
    ForceLogicResourceUpdate::Services services()
    {
        ForceLogicResourceUpdate::Services s;
        s.check = [this](std::function<void(const IntegrityResult &)> done) {
            done(check);
        };
        s.download = [this](const QString &, qint64, std::function<void(std::optional<QString>)> done) {
            ++downloads;
            if (archive.isEmpty() || !writeFile(downloadedPath, archive))
                return done(std::nullopt);
            done(downloadedPath);
        };
        s.host = hosts.services();
        s.restoreLogicState = [this] {
            ++restores;
            return restoreSucceeds;
        };
        return s;
    }
};

void postTermination(pid_t pid)
{
    NotificationCenter::defaultCenter().post(
        workspace::kDidTerminateApplicationNotification, nullptr,
        {{workspace::kApplicationProcessIdentifierKey, PlistValue(qint64(pid))}});
}

// The condition is tried before events are processed, so a run that finished inside click()
// returns at once. It is tried again after the loop, so one that came true just as the minute ran
// out still passes.
bool runUntil(const std::function<bool()> &condition)
{
    const QDeadlineTimer guard(60 * 1000); // a guard against a hang only
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// For checks that nothing happens, where there is no condition to wait for. Several passes give an
// event that queues another the chance to be followed by it.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class ForceLogicResourceUpdateTest : public ::testing::Test
{
protected:
    // Starts from a state in which a change shows: the backup holds the wrong bytes, and the
    // selected theme is neither Default nor of type Theme.
    void SetUp() override
    {
        hostPath = startWithHost(kVersion).logicProApplicationPath();
        UserDefaults &defaults = UserDefaults::standard();
        // Names under .invalid are reserved never to resolve, so this cannot reach a real server.
        EXPECT_TRUE(defaults.setObject(porting::integritykeys::kArchiveServer,
                                       PlistValue(QStringLiteral("https://archives.invalid"))));
        EXPECT_TRUE(
            defaults.setObject(QStringLiteral("kLastSelectedTheme"), PlistValue(QStringLiteral("Mine"))));
        EXPECT_TRUE(defaults.setObject(QStringLiteral("kLastSelectedThemeType"),
                                       PlistValue(QStringLiteral("Store"))));
        backupFile =
            standardpaths::applicationSupport() + "/Tintora/Qorv/" + kVersion + "/Resources/Assets.car";
        ASSERT_TRUE(writeFile(backupFile, kChanged));
        testsupport::ZipWriter zip;
        zip.addFile("12.0.1/Resources/Assets.car", kShipped);
        platform.archive = zip.bytes();
        refreshToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("NeedRefreshControlsNotification"), nullptr,
            [this](const Notification &) { ++refreshes; });
    }

    // The default centre outlives the fixture; an observer left in it would later count into a
    // destroyed object.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(refreshToken); }

    // The panel in a container, as the editor window shows it, its status texts recorded.
    ForceLogicResourceUpdate *makePanel()
    {
        // Replacing the container deletes the former one with the panel still in it, so a pointer
        // from an earlier makePanel must not be used after this.
        container = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(container.get());
        auto *panel = new ForceLogicResourceUpdate(platform.services(), container.get());
        layout->addWidget(panel);
        container->show();
        // Connected after construction, so texts set by the constructor are not in statuses.
        QObject::connect(panel, &ForceLogicResourceUpdate::statusChanged, panel,
                         [this](const QString &text) { statuses << text; });
        return panel;
    }

    // Also true before the first click. Waiting for it after a click therefore relies on click()
    // returning with the buttons already disabled or the run over.
    static bool idle(const ForceLogicResourceUpdate *panel)
    {
        return panel->restoreButton()->isEnabled() && panel->cancelButton()->isEnabled() &&
               panel->crossButton()->isEnabled();
    }

    // Both keys must have changed, since SetUp stored Mine and Store.
    bool selectedDefault() const
    {
        const UserDefaults &defaults = UserDefaults::standard();
        return defaults.string(QStringLiteral("kLastSelectedTheme")) == QLatin1String("Default") &&
               defaults.string(QStringLiteral("kLastSelectedThemeType")) == QLatin1String("Theme");
    }

    // Declared before container and so destroyed after it: the panel's services point into this
    // object.
    FakePlatform platform;
    QString hostPath;
    QString backupFile;
    std::unique_ptr<QWidget> container;
    QStringList statuses;
    int refreshes = 0;
    NotificationCenter::Token refreshToken = 0;
};

TEST_F(ForceLogicResourceUpdateTest, opensIdle_fromTheRegisteredScene)
{
    {
        // The scene stays registered as long as this object lives, hence the inner block; the
        // check after the block finds it gone.
        const auto registration = ForceLogicResourceUpdate::registerScene();
        std::unique_ptr<QObject> made =
            SceneRegistry::shared().instantiate("ForceLogicResourceUpdate", "ForceLogicResourceUpdate");
        ASSERT_TRUE(made && made->inherits("ForceLogicResourceUpdate"));
        const auto *panel = static_cast<ForceLogicResourceUpdate *>(made.get());
        EXPECT_TRUE(idle(panel));
        EXPECT_EQ(panel->restoreButton()->text(), "Restore");
        EXPECT_TRUE(panel->statusLabel()->text().isEmpty());
        EXPECT_TRUE(panel->progressIndicator()->isHidden());
        EXPECT_FALSE(panel->isUpdateDone());
        // Zero before a run. Later tests see the host's identifier while its exit is awaited, and
        // -1 after a run that found no host.
        EXPECT_EQ(panel->processIdentifier(), 0);
    }
    EXPECT_FALSE(SceneRegistry::shared().hasScene("ForceLogicResourceUpdate", "ForceLogicResourceUpdate"));
}

TEST_F(ForceLogicResourceUpdateTest, hostNotRunning_restoresAtOnce_withoutStartingIt)
{
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return panel->isUpdateDone(); }));

    // The whole sequence is compared, so a missing, repeated or reordered text fails. The leading
    // empty text comes from the run, since recording began after construction.
    EXPECT_EQ(statuses, QStringList({"", "Downloading Resources...", "Unarchive start", "Restoring resources",
                                     "Logic State Restored."}));
    EXPECT_EQ(readFile(backupFile), kShipped) << "the archive is the new backup";
    EXPECT_EQ(platform.restores, 1);
    EXPECT_TRUE(platform.hosts.calls.isEmpty()) << platform.hosts.calls.join(", ").toStdString();
    EXPECT_TRUE(platform.opened().isEmpty());
    EXPECT_EQ(panel->processIdentifier(), -1);
    EXPECT_TRUE(selectedDefault());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(idle(panel));
    EXPECT_EQ(panel->restoreButton()->text(), "Done");
    EXPECT_EQ(panel->progressIndicator()->maximum(), 100);
    EXPECT_EQ(panel->progressIndicator()->value(), 100);
    EXPECT_FALSE(QFile::exists(platform.downloadedPath));
    EXPECT_FALSE(QFile::exists(ForceLogicResourceUpdate::temporaryArchivePath(platform.downloadedPath)));
}

// A host that could not be put back whole still carries a theme: the panel says the restore
// failed, tells the user, records nothing and returns to idle for another try.
TEST_F(ForceLogicResourceUpdateTest, restoreThatFails_isToldAndRecordsNothing)
{
    platform.restoreSucceeds = false;
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    // Counting the attempt is not enough: it is counted inside the service call, before the panel
    // has seen the failure.
    ASSERT_TRUE(runUntil([&] { return platform.restores == 1 && idle(panel); }));

    EXPECT_EQ(statuses.last(), QStringLiteral("Restore failed"));
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The host could not be restored."));
    EXPECT_FALSE(panel->isUpdateDone());
    EXPECT_EQ(panel->restoreButton()->text(), "Restore");
    EXPECT_TRUE(panel->progressIndicator()->isHidden());
    EXPECT_FALSE(selectedDefault());
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), QStringLiteral("Mine"));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ForceLogicResourceUpdateTest, hostRunning_savedQuitRestoredAndStartedAgain_onItsOwnNoticeOnly)
{
    platform.startHost();
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return platform.hosts.calls.contains(QStringLiteral("activate 4242")); }));
    // Watching starts before the host is touched, so an exit that comes early is not missed.
    EXPECT_EQ(platform.hosts.calls, QStringList({"watch 4242", "activate 4242"}));
    platform.hosts.clock.advance(0.5); // the half second the host is given after coming forward
    EXPECT_EQ(platform.hosts.calls, QStringList({"watch 4242", "activate 4242", "save 4242", "quit 4242"}));
    EXPECT_EQ(panel->processIdentifier(), kHostPid);
    EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Restoring resources");

    // Another process's exit, and a notice without a process identifier, change nothing.
    postTermination(kHostPid + 1);
    NotificationCenter::defaultCenter().post(workspace::kDidTerminateApplicationNotification);
    drainEvents();
    EXPECT_FALSE(panel->isUpdateDone());
    EXPECT_EQ(platform.restores, 0);
    EXPECT_FALSE(idle(panel));

    postTermination(kHostPid);
    ASSERT_TRUE(runUntil([&] { return panel->isUpdateDone(); }));
    EXPECT_EQ(platform.restores, 1);
    // hostPath came from Utility in SetUp, while the running host's entry gives
    // /Applications/Host.app, so the restart goes by Utility's path.
    EXPECT_EQ(platform.opened(), QStringList{hostPath});
    EXPECT_TRUE(selectedDefault());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(statuses.last().toStdString(), "Logic State Restored.");

    // Observing ended with the host's notice.
    postTermination(kHostPid);
    drainEvents();
    EXPECT_EQ(platform.restores, 1);
    EXPECT_EQ(platform.opened().size(), 1);
}

TEST_F(ForceLogicResourceUpdateTest, hostHoldingItsQuit_isEndedByForceAfterFiveSeconds)
{
    platform.startHost();
    platform.hosts.activeHosts = {kHostPid}; // frontmost: neither activated nor waited for
    platform.hosts.holdQuit = true;
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return platform.hosts.calls.contains(QStringLiteral("quit 4242")); }));
    // At 4.75 seconds after the quit nothing more has been called; the next quarter makes 5.0 and
    // brings the force. Both steps are exact in binary, so the sum has no rounding.
    platform.hosts.clock.advance(4.75);
    EXPECT_EQ(platform.hosts.calls, QStringList({"watch 4242", "save 4242", "quit 4242"}));
    platform.hosts.clock.advance(0.25);
    EXPECT_EQ(platform.hosts.calls.last(), QStringLiteral("force 4242"));
    EXPECT_DOUBLE_EQ(platform.hosts.forcedAt, 5.0);

    postTermination(kHostPid);
    ASSERT_TRUE(runUntil([&] { return panel->isUpdateDone(); }));
    EXPECT_EQ(platform.opened(), QStringList{hostPath});
}

// A host that outlives even its force leaves the panel idle with the restore failed and the user
// told, the host's files not restored, rather than busy for good.
TEST_F(ForceLogicResourceUpdateTest, hostOutlivingItsForce_returnsToIdleWithTheFailureNamed)
{
    platform.startHost();
    platform.hosts.activeHosts = {kHostPid};
    platform.hosts.holdQuit = true;
    platform.hosts.survivesForce = true;
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return platform.hosts.calls.contains(QStringLiteral("quit 4242")); }));
    // The force falls due at 5.0 and the panel gives up three seconds later: at 7.75 it is still
    // busy, and the quarter below reaches 8.0.
    platform.hosts.clock.advance(5.0 + 2.75);
    EXPECT_FALSE(idle(panel));
    platform.hosts.clock.advance(0.25);
    // Checked without pumping events, so the panel must have returned to idle inside advance().
    EXPECT_TRUE(idle(panel));
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("Restore failed"));
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Logic Pro could not be quit."));
    EXPECT_FALSE(panel->isUpdateDone());
    EXPECT_EQ(platform.restores, 0);
    EXPECT_TRUE(platform.opened().isEmpty());
    // Its notice coming late changes nothing.
    postTermination(kHostPid);
    drainEvents();
    EXPECT_EQ(platform.restores, 0);
}

// A failed download or a refused archive returns to idle with the failure named, leaves the old
// backup as it was, and restores nothing; Restore then starts over.
TEST_F(ForceLogicResourceUpdateTest, failures_leaveTheBackupAndReturnToIdle)
{
    const auto archiveOf = [](const QByteArray &name, const QByteArray &data) {
        testsupport::ZipWriter zip;
        zip.addFile(name, data);
        return zip.bytes();
    };
    // The rows stop the run at successive stages: before any request, at the download, and at
    // unpacking, where the version folder is missing, the bytes are no zip, or the entry's name is
    // right but its digest is not.
    const struct
    {
        const char *name;
        bool verified;
        QByteArray archive;
        const char *status;
        int downloads;
    } cases[] = {
        {"no verified manifest", false, archiveOf("12.0.1/Resources/Assets.car", kShipped), "Download Failed",
         0},
        {"download failed", true, {}, "Download Failed", 1},
        {"no version folder", true, archiveOf("10.8.1/Resources/Assets.car", kShipped), "Unarchive failed",
         1},
        {"an error page", true, "<html><body>502 Bad Gateway</body></html>", "Unarchive failed", 1},
        {"wrong digest", true, archiveOf("12.0.1/Resources/Assets.car", "other"), "Unarchive failed", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform.check = c.verified ? IntegrityResult{true, 0, shippedFiles()} : IntegrityResult{};
        platform.archive = c.archive;
        // Cleared for each row. restores and refreshes are left to add up, so their checks against
        // 0 cover the earlier rows as well.
        platform.downloads = 0;
        statuses.clear();
        ForceLogicResourceUpdate *panel = makePanel();
        panel->restoreButton()->click();
        ASSERT_TRUE(runUntil([&] { return idle(panel); }));
        EXPECT_EQ(statuses.last().toStdString(), c.status);
        EXPECT_EQ(platform.downloads, c.downloads);
        EXPECT_EQ(readFile(backupFile), kChanged);
        EXPECT_EQ(platform.restores, 0);
        EXPECT_TRUE(panel->progressIndicator()->isHidden());
        EXPECT_FALSE(panel->isUpdateDone());
        EXPECT_EQ(panel->restoreButton()->text(), "Restore");
        EXPECT_FALSE(QFile::exists(ForceLogicResourceUpdate::temporaryArchivePath(platform.downloadedPath)));
        EXPECT_EQ(refreshes, 0);
    }

    platform.check = {true, 0, shippedFiles()};
    platform.archive = archiveOf("12.0.1/Resources/Assets.car", kShipped);
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return idle(panel); }));
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return panel->isUpdateDone(); }));
    EXPECT_EQ(readFile(backupFile), kShipped);
}

// Without a host version nothing can be downloaded: the panel says so and can be closed.
TEST_F(ForceLogicResourceUpdateTest, noHostVersion_isAFailedDownload_notABusyPanel)
{
    Utility::sharedInstance().resetForTesting();
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    // A fixed number of passes, so a panel that stayed busy would show in the checks below rather
    // than after a minute's wait.
    drainEvents();
    EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Download Failed");
    EXPECT_TRUE(idle(panel));
    EXPECT_TRUE(panel->progressIndicator()->isHidden());
    EXPECT_EQ(platform.downloads, 0);
}

// The download is moved to its temporary path before it is unpacked: a file an earlier run left
// there is never unpacked in its place, and a move that fails is a failed download.
TEST_F(ForceLogicResourceUpdateTest, temporaryArchive_staleFileReplaced_failedMoveIsADownloadFailure)
{
    const QString temporary = ForceLogicResourceUpdate::temporaryArchivePath(platform.downloadedPath);
    // The extension is replaced: download.zip becomes download_tintora.tmp in the same folder, so
    // the move stays within one folder.
    EXPECT_EQ(temporary, standardpaths::caches() + "/download_tintora.tmp");
    const struct
    {
        const char *name;
        bool folderInTheWay; // else an older download is left there
        const char *status;
        QByteArray backup;
    } cases[] = {
        {"an older download", false, "Logic State Restored.", kShipped},
        {"a folder in the way", true, "Download Failed", kChanged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(backupFile, kChanged));
        // The path may hold a folder or a file from before; the first call clears the one and the
        // second the other.
        QDir(temporary).removeRecursively();
        QFile::remove(temporary);
        // Writing a file below the path makes the path itself a folder, and one that is not empty,
        // so it cannot be removed like a stale file.
        if (c.folderInTheWay)
            ASSERT_TRUE(writeFile(temporary + "/inside", "x"));
        else
            ASSERT_TRUE(writeFile(temporary, "<html>an older answer that is no archive</html>"));
        ForceLogicResourceUpdate *panel = makePanel();
        panel->restoreButton()->click();
        ASSERT_TRUE(runUntil([&] { return idle(panel); }));
        // The stale text is not a zip, so unpacking it by mistake would end in a failure and not
        // in the success expected of the first row.
        EXPECT_EQ(panel->statusLabel()->text().toStdString(), c.status);
        EXPECT_EQ(readFile(backupFile), c.backup);
        EXPECT_FALSE(QFile::exists(platform.downloadedPath));
    }
}

// "Done" hides the container and keeps the panel in it; Cancel and the cross take it out.
TEST_F(ForceLogicResourceUpdateTest, doneHidesTheContainer_cancelAndCrossRemoveThePanel)
{
    ForceLogicResourceUpdate *panel = makePanel();
    panel->restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return panel->isUpdateDone(); }));
    // The same button has changed its meaning: once the update is done it closes instead of
    // restoring.
    panel->restoreButton()->click();
    EXPECT_TRUE(container->isHidden());
    EXPECT_EQ(panel->parentWidget(), container.get());
    EXPECT_EQ(platform.downloads, 1) << "Done starts nothing";
    // Shown again, the finished panel can still be closed.
    EXPECT_TRUE(idle(panel));
    EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Logic State Restored.");

    for (const char *button : {"cancel", "cross"}) {
        SCOPED_TRACE(button);
        panel = makePanel();
        // QPointer turns null when its object dies, so it can be asked after the panel is gone,
        // which the plain pointer cannot.
        QPointer<ForceLogicResourceUpdate> guard(panel);
        (std::string(button) == "cancel" ? panel->cancelButton() : panel->crossButton())->click();
        EXPECT_TRUE(container->isHidden());
        EXPECT_EQ(panel->parentWidget(), nullptr);
        // processEvents does not deliver deletions deferred at this level, so they are sent
        // explicitly; drainEvents would leave the panel alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }
}

// No network: the real platform's check and download, against a port nobody listens on.
TEST_F(ForceLogicResourceUpdateTest, noNetwork_downloadFailed)
{
    // The manifest address matters here because the real check is used; the other tests get their
    // check from FakePlatform.
    EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kManifestServer,
                                                   PlistValue(QStringLiteral("https://127.0.0.1:1"))));
    EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kArchiveServer,
                                                   PlistValue(QStringLiteral("https://127.0.0.1:1"))));
    // Lives on the stack without a container or a recorder, so the label is read instead of
    // statuses.
    ForceLogicResourceUpdate panel(ForceLogicResourceUpdate::platformServices());
    panel.restoreButton()->click();
    ASSERT_TRUE(runUntil([&] { return idle(&panel); }));
    EXPECT_EQ(panel.statusLabel()->text().toStdString(), "Download Failed");
    EXPECT_EQ(readFile(backupFile), kChanged);
}

} // namespace
