/*
 * Drives the repair of a changed backup through a fake platform, with no network and no real host.
 * A failed check leads to a download, the archive is held against the manifest's digests, a
 * running host is made to quit, the backup is restored, and a recheck decides which alert is
 * shown. The fake check and download answer inside the call, while waits for the host run on a
 * clock that waitForAlerts moves. Each test therefore queues its check results before it calls
 * verifyDefaultIntegrity.
 */
#include "crypto/crypto.h"
#include "defaultintegrityrepair.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/modalresponder.h"
#include "testsupport/portingfixture.h"
#include "testsupport/recordedhosts.h"
#include "testsupport/zipwriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <deque>
#include <gtest/gtest.h>

using porting::IntegrityResult;

namespace {

const QString kVersion = QStringLiteral("12.0.1");
const QByteArray kShipped = "shipped assets";
const char kFailedKey[] = "defaultIntegrityFailed";

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The key has no version folder, while the matching archive entry is
// "12.0.1/Resources/Assets.car".
porting::ManifestFiles shippedFiles()
{
    return {{"Resources/Assets.car", QString::fromLatin1(crypto::sha256(kShipped).toHex())}};
}

// A failure with the manifest's files attached, which the repair needs to judge an archive.
IntegrityResult failed()
{
    return {false, 1, shippedFiles()};
}

IntegrityResult passed()
{
    return {true, 0, shippedFiles()};
}

// The platform as the repair sees it, recorded: scripted check results, an archive "downloaded"
// from the test's own bytes, and the hosts (RecordedHosts: a host may hold its quit until it is
// ended by force; time passes when the test moves their clock).
struct FakePlatform
{
    std::deque<IntegrityResult> checks; // answered in order; passed once empty
    int checksRun = 0;
    QByteArray archive;
    int downloads = 0;
    testsupport::RecordedHosts hosts;
    int restores = 0;
    QStringList events; // downloads and restores

    void startHost() { hosts.hosts = {testsupport::RecordedHosts::host(4242, "/Applications/Host.app")}; }

    // The lambdas hold this, so the platform must outlive every repair built from it. As a fixture
    // member it outlives the repairs local to a test.
    DefaultIntegrityRepair::Services services()
    {
        DefaultIntegrityRepair::Services s;
        // Answers before returning, so a test can look at the outcome of a passed check straight
        // after verifyDefaultIntegrity.
        s.check = [this](std::function<void(const IntegrityResult &)> done) {
            ++checksRun;
            IntegrityResult result;
            if (!checks.empty()) {
                result = checks.front();
                // Taken off the queue before done runs, because done may lead to the next check,
                // which must find the next entry.
                checks.pop_front();
            }
            done(result);
        };
        // Ignores the size cap and reports an empty archive as a failed download, without creating
        // a file. Other bytes, even an HTML page, are written out and handed on as a success.
        s.download = [this](const QString &url, qint64, std::function<void(std::optional<QString>)> done) {
            ++downloads;
            events << "download " + url;
            const QString path = standardpaths::caches() + "/download.zip";
            QDir().mkpath(standardpaths::caches());
            QFile file(path);
            if (archive.isEmpty() || !file.open(QIODevice::WriteOnly) ||
                file.write(archive) != archive.size())
                return done(std::nullopt);
            // Closed before the path is handed on, so that a reader finds all the bytes on disk.
            file.close();
            done(path);
        };
        s.host = hosts.services();
        s.restoreLogicState = [this] {
            ++restores;
            events << "restore";
            return true;
        };
        return s;
    }
};

class DefaultIntegrityRepairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startWithHost(kVersion);
        EXPECT_TRUE(UserDefaults::standard().setObject(
            porting::integritykeys::kArchiveServer, PlistValue(QStringLiteral("https://archives.invalid"))));
        EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kSupportEmail,
                                                       PlistValue(QStringLiteral("help@example.org"))));
        backup = standardpaths::applicationSupport() + "/Tintora/Qorv/" + kVersion;
        // Differs from kShipped, so reading it back tells whether the restore took place.
        writeFile(backup + "/Resources/Assets.car", "changed backup");
        testsupport::ZipWriter zip;
        zip.addFile("12.0.1/Resources/Assets.car", kShipped);
        platform.archive = zip.bytes();
    }

    // Runs the event loop until the repair has shown its alerts (a guard against a hang only),
    // moving the hosts' clock on a poll at a time once the host has been asked to quit.
    void waitForAlerts(size_t count)
    {
        const QDeadlineTimer guard(60 * 1000);
        while (responder.alerts.size() < count && !guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Waits for the host follow the fake clock, not real time, so without this step they
            // would never end. The clock counts seconds and pollMs is in milliseconds, hence the
            // division.
            if (platform.hosts.clock.pendingCount() > 0)
                platform.hosts.clock.advance(HostSession::kPolicy.pollMs / 1000.0);
        }
        ASSERT_EQ(responder.alerts.size(), count);
    }

    bool integrityFailed() const { return UserDefaults::standard().boolean(kFailedKey); }

    testsupport::ModalResponder &responder = testsupport::ModalResponder::current();
    FakePlatform platform;
    QString backup;
};

TEST_F(DefaultIntegrityRepairTest, startsOneRepairForTwoFailures_andAPassedCheckAllowsTheNext)
{
    DefaultIntegrityRepair repair(platform.services());
    platform.checks = {failed(), passed()}; // the check, then the recheck after the repair
    repair.verifyDefaultIntegrity();
    waitForAlerts(1);
    EXPECT_EQ(platform.downloads, 1);
    EXPECT_TRUE(repair.triedDefaultRecoveryThisSession());

    // The tried state is still set here although the recheck after the first repair passed; it
    // takes a separate passed check to clear it.
    platform.checks = {failed()};
    repair.verifyDefaultIntegrity();
    // Lets queued work run, so that a wrongly started second repair has a chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.downloads, 1) << "a second failure in the same session starts no repair";
    EXPECT_TRUE(integrityFailed());
    EXPECT_EQ(responder.alerts.size(), 1u) << "the user is not told";

    platform.checks = {passed()};
    repair.verifyDefaultIntegrity();
    // One passed check clears both the saved flag and the tried state, which lets the next failure
    // start a download again.
    EXPECT_FALSE(integrityFailed());
    EXPECT_FALSE(repair.triedDefaultRecoveryThisSession());

    platform.checks = {failed(), passed()};
    repair.verifyDefaultIntegrity();
    waitForAlerts(2);
    EXPECT_EQ(platform.downloads, 2);
}

TEST_F(DefaultIntegrityRepairTest, tellsTheOutcomeOfTheRecheck)
{
    struct Case
    {
        const char *name;
        // The second answer in the queue; the first is a failure, which starts the repair.
        IntegrityResult recheck;
        const char *title;
        QString text;
        bool failedAfter;
    };
    const std::vector<Case> cases = {
        {"recheck passes", passed(), "Logic Pro resources restored",
         "Some original Logic Pro files had been modified, so Tintora downloaded and restored the authentic "
         "resources.",
         false},
        {"recheck fails", failed(), "Logic Pro resources",
         "Some Logic Pro resources appear modified and couldn't be fully restored. Please reinstall Logic "
         "Pro or "
         "contact help@example.org.",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The responder is shared by the cases, and waitForAlerts counts every alert it still
        // holds.
        responder.reset();
        DefaultIntegrityRepair repair(platform.services());
        platform.checks = {failed(), c.recheck};
        repair.verifyDefaultIntegrity();
        waitForAlerts(1);
        EXPECT_EQ(responder.alerts[0].title, c.title);
        EXPECT_EQ(responder.alerts[0].informativeText, c.text);
        EXPECT_EQ(responder.alerts[0].firstButton, "OK");
        EXPECT_TRUE(responder.alerts[0].secondButton.isEmpty());
        EXPECT_EQ(integrityFailed(), c.failedAfter);
    }
}

TEST_F(DefaultIntegrityRepairTest, restoresWithoutStartingTheHost_whenItIsNotRunning)
{
    DefaultIntegrityRepair repair(platform.services());
    platform.checks = {failed(), passed()};
    repair.verifyDefaultIntegrity();
    waitForAlerts(1);
    EXPECT_EQ(readFile(backup + "/Resources/Assets.car"), kShipped);
    EXPECT_EQ(platform.restores, 1);
    // Empty lists show that a host which was not running is neither asked to quit nor started
    // afterwards.
    EXPECT_TRUE(platform.hosts.launches.empty());
    EXPECT_TRUE(platform.hosts.calls.isEmpty());
    EXPECT_EQ(platform.checksRun, 2);
}

TEST_F(DefaultIntegrityRepairTest, endsAHostThatHoldsItsQuitAfterFiveSeconds_thenRestoresAndStartsIt)
{
    platform.startHost();
    // The host doesn't leave when asked to quit, so the repair has to run into its time limit and
    // end it by force.
    platform.hosts.holdQuit = true;
    DefaultIntegrityRepair repair(platform.services());
    platform.checks = {failed(), passed()};
    repair.verifyDefaultIntegrity();
    waitForAlerts(1);
    EXPECT_EQ(platform.hosts.calls, (QStringList{"activate 4242", "save 4242", "quit 4242", "force 4242"}));
    EXPECT_DOUBLE_EQ(platform.hosts.forcedAt, 0.5 + 5.0); // the settle, then five seconds
    // Skips the download entry, which comes first.
    EXPECT_EQ(platform.events.mid(1), QStringList{"restore"});
    ASSERT_EQ(platform.hosts.launches.size(), 1u);
    EXPECT_EQ(platform.hosts.launches[0].bundlePath, Utility::sharedInstance().logicProApplicationPath());
    EXPECT_FALSE(platform.hosts.launches[0].environment.contains(QStringLiteral("LD_PRELOAD")));
    EXPECT_EQ(responder.alerts[0].title, "Logic Pro resources restored");
}

TEST_F(DefaultIntegrityRepairTest, leavesTheBackupAndTheHostAlone_whenTheArchiveIsRefusedOrMissing)
{
    // A readable zip with the expected path, so the digest is the one reason to refuse it.
    testsupport::ZipWriter tampered;
    tampered.addFile("12.0.1/Resources/Assets.car", "not what the manifest says");
    struct Case
    {
        const char *name;
        QByteArray archive;
        IntegrityResult check;
    };
    const std::vector<Case> cases = {
        {"wrong digest", tampered.bytes(), failed()},
        {"download failed", QByteArray(), failed()},
        {"an error page", "<html>Not Found</html>", failed()},
    };
    // With a host running, the empty call list below has a meaning: there was something to
    // disturb, and it was left alone.
    platform.startHost();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        responder.reset();
        platform.archive = c.archive;
        platform.events.clear();
        // A new object for each case, since one that has tried a repair starts no other until a
        // check passes, and no check queued here does.
        DefaultIntegrityRepair repair(platform.services());
        platform.checks = {c.check, failed()};
        repair.verifyDefaultIntegrity();
        waitForAlerts(1);
        EXPECT_EQ(readFile(backup + "/Resources/Assets.car"), "changed backup");
        EXPECT_EQ(platform.events.size(), 1);        // the download only: no restore
        EXPECT_TRUE(platform.hosts.calls.isEmpty()); // nothing asked of the host
        EXPECT_EQ(responder.alerts[0].title, "Logic Pro resources");
        // In the first and third cases the file was written and has to be gone after the refusal;
        // in the second it never existed.
        EXPECT_FALSE(QFileInfo::exists(standardpaths::caches() + "/download.zip"));
    }
}

} // namespace
