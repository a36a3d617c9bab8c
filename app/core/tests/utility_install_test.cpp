/*
 * Checks that a start of the application puts the plug-in bundle, the loader library and the
 * status bar helper where the host release needs them, and clears what older installs left. The
 * tests share one Utility object, the modal responder that records alerts, and real folders and
 * processes. A typical test makes a host of a given version, plants old or broken items, runs a
 * verify call or a full initialize, then looks at files, alerts and process ids. Helper processes
 * outlive the call that starts them, so tests wait for them to appear and the fixture ends them
 * before the next test counts.
 */
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "system/systemversion.h"
#include "testsupport/modalresponder.h"
#include "testsupport/permissionfixture.h"
#include "workspace/runningapps.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissiontest;
using testsupport::ModalResponder;

namespace {

const QString kHelperId = QStringLiteral("veltrosa.helper.Tintora-Helper");

QString AS()
{
    return standardpaths::applicationSupport();
}

QString installedHelper()
{
    return standardpaths::applications() + "/Tintora Helper.app";
}

QString shippedBundle()
{
    return Bundle::main().resourcePath() + "/TintoraHelper.bundle";
}

QString shippedLoader()
{
    return Bundle::main().privateFrameworksPath() + "/libbrevamod.so";
}

// Gives an empty string when no bundle can be read at the path, so a missing copy shows up as a
// mismatch against a shipped version.
QString versionOf(const QString &bundle)
{
    const auto b = Bundle::fromPath(bundle);
    return b ? b->shortVersion() : QString();
}

// A bundle folder with an Info.plist of that short version (none when empty) and a marker file.
void makeOldBundle(const QString &path, const QString &version, const QString &identifier = "old")
{
    // mkpath makes the missing parents as well, so a copy can be planted in a folder the host does
    // not have yet.
    QDir().mkpath(path + "/Contents");
    PlistDict info{{"CFBundleIdentifier", PlistValue(identifier)}};
    if (!version.isEmpty())
        info.insert("CFBundleShortVersionString", PlistValue(version));
    EXPECT_TRUE(plist::writeFile(path + "/Contents/Info.plist", PlistValue(info)));
    // The marker tells replacement from leaving alone: a bundle copied afresh from the shipped one
    // has no marker, while an untouched or merely merged one still has it.
    touch(path + "/Contents/marker");
}

// A file that cannot be opened reads as empty, so a missing loader fails the comparison with the
// shipped one instead of stopping the test.
QByteArray contents(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

std::vector<workspace::RunningApplication> helpers()
{
    return workspace::runningApplicationsWithBundleIdentifier(kHelperId);
}

// A sanitized helper on a loaded machine can take several seconds to show: a missing one still
// fails, only later.
std::vector<workspace::RunningApplication> waitForHelpers(size_t count)
{
    // 1500 rounds of 10 ms give about 15 seconds at most; the loop leaves at the first look that
    // finds enough helpers.
    for (int i = 0; i < 1500; ++i) {
        auto found = helpers();
        // More than the wanted number is also returned, so a caller that then asserts a size of
        // exactly 1 notices a second helper.
        if (found.size() >= count)
            return found;
        QThread::msleep(10);
    }
    // After the time is up, one last look returns whatever is there, so the failing assertion
    // shows the real number.
    return helpers();
}

// Whether the process is gone (or only a zombie) within two seconds, whatever its executable now is.
bool processEnds(pid_t pid)
{
    // 200 rounds of 10 ms make the two seconds.
    for (int i = 0; i < 200; ++i) {
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        // The /proc entry goes away once the process has ended and been reaped, so failing to open
        // it counts as ended.
        if (!status.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = status.readAll();
        // The process name stands in parentheses and may hold some itself, so the last one closes
        // it. In "41 (a) b) Z 7" the state is two characters after that last parenthesis.
        const qsizetype close = line.lastIndexOf(')');
        // A zombie has already ended and merely waits for its parent to collect it, so it counts
        // as gone.
        if (close >= 0 && line.mid(close + 2, 1) == "Z")
            return true;
        QThread::msleep(10);
    }
    return false;
}

// The processes whose parent is this one.
std::set<pid_t> childProcesses()
{
    std::set<pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        // Entries such as "self" or "sys" are not numbers: toInt then clears the flag and the
        // entry is skipped below.
        const pid_t pid = pid_t(entry.toInt(&numeric));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the listing and this open; it is passed over, not treated as
        // an error.
        if (!numeric || !stat.open(QIODevice::ReadOnly))
            continue;
        // "<pid> (<name>) <state> <parent> ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // For "41 (Tintora Helper) S 7 ..." the split starts after the name and gives "S", "7" and
        // so on, so index 1 is the parent's pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid())
            children.insert(pid);
    }
    return children;
}

// What the application starts detached becomes a child of this process as soon as the start
// returns, before it has run anything (the shared test main makes this process the reaper of its
// orphans): a start shows at once, with no wait for it.
class AdoptedStarts final
{
public:
    // The snapshot is taken here, so the object has to be made before the call whose starts are to
    // be seen.
    AdoptedStarts() : m_before(childProcesses()) {}
    AdoptedStarts(const AdoptedStarts &) = delete;
    AdoptedStarts &operator=(const AdoptedStarts &) = delete;

    // Today's children minus those of the snapshot. Erasing a pid that has ended since is
    // harmless, so older children coming to an end do not disturb the result.
    std::set<pid_t> started() const
    {
        std::set<pid_t> now = childProcesses();
        for (pid_t pid : m_before)
            now.erase(pid);
        return now;
    }

private:
    std::set<pid_t> m_before;
};

void endHelpers()
{
    for (const auto &h : helpers())
        workspace::forceTerminate(h, 5000);
}

// Nothing group- or other-writable anywhere in an installed item.
void expectNotWritableByOthers(const QString &path)
{
    // 022 masks the write bits of group and others: 0755 leaves 0, while 0775 leaves 020 and
    // fails. The item itself is checked here because the iterator below yields just what is inside
    // it.
    EXPECT_EQ(ownerOf(path).mode & 022, 0u) << path.toStdString();
    // Without the Hidden flag, entries whose names begin with a dot would escape the check.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // A symbolic link's own mode on Linux is 0777 and does not govern access, so testing it
        // would fail for no reason.
        if (!QFileInfo(entry).isSymLink()) {
            EXPECT_EQ(ownerOf(entry).mode & 022, 0u) << entry.toStdString();
        }
    }
}

// Tells a file that was left alone from one replaced by an identical copy, which a comparison of
// contents cannot do. The zeroed struct makes a failed stat give 0.
ino_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Each test works on the shared Utility object, so anything set on it or around it carries over to
// the next test unless it is set again. SetUp brings the pauses, system version and alerts to a
// known state, and TearDown ends the helpers and resets the shared object.
class Install : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is set on the class and so outlasts the fixture object; TearDown sets it again with
        // other values.
        Utility::setInstallPausesForTesting(0, 200);
        systeminfo::setSystemVersion({});
        ModalResponder::current().reset();
        // Hosts and the helper are placed in this folder, so it has to exist before a test builds
        // a host. The test of a missing folder points the application at another path.
        QDir().mkpath(standardpaths::applications());
    }
    void TearDown() override
    {
        // Helpers are processes of their own and would survive the test; one left running would be
        // counted by the next test that expects exactly one.
        endHelpers();
        Utility::setInstallPausesForTesting(-1, 2000);
        systeminfo::setSystemVersion({});
        u.resetForTesting();
    }
    // Returns the path of the host bundle it makes, which tests need when they plant copies inside
    // the host.
    QString start(const QString &version) { return startWithHost(standardpaths::applications(), version); }
    Utility &u = Utility::sharedInstance();
};

} // namespace

// Old copies are planted in both in-host places and in the component folder for each release. Just
// one place is right per release, so the same run shows the right copy replaced and the wrong ones
// removed or kept.
TEST_F(Install, bundleAndLoaderGoWhereTheHostReleaseLoadsThem_leftoversAreRemoved)
{
    struct Case
    {
        const char *version;
        const char *target;    // relative to the host, or "AS" for Application Support
        bool keepsPlugInsCopy; // the copy in Contents/PlugIns is not touched
        bool loader;
    };
    // The target moves with the release: 11.0.1 uses PlugIns itself, 12.0.0 a subfolder of it, and
    // 12.0.1 a folder outside the host together with the loader.
    for (const Case &c :
         {Case{"11.0.1", "Contents/PlugIns/TintoraHelper.bundle", true, false},
          Case{"12.0.0", "Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle", false, false},
          Case{"12.0.1", "AS", true, true}}) {
        SCOPED_TRACE(c.version);
        // The cases share these folders, so what the previous one installed must go first, or a
        // bundle or loader from it could satisfy the checks.
        QDir(standardpaths::applications()).removeRecursively();
        QDir(AS() + "/Tintora").removeRecursively();
        ModalResponder::current().reset();
        const QString host = start(c.version);
        const QString plugIns = host + "/Contents/PlugIns/TintoraHelper.bundle";
        const QString midi = host + "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle";
        const QString component = standardpaths::audioComponents() + "/TintoraHelper.component";
        // Version 0.1 differs from the shipped one, so a copy at the target is due for replacement
        // and cannot pass as current.
        makeOldBundle(plugIns, "0.1");
        makeOldBundle(midi, "0.1");
        makeOldBundle(component, "0.1");

        u.verifyAudioPlugin();
        const QString target = QString(c.target) == "AS" ? AS() + "/Tintora/Helper/V1/TintoraHelper.bundle"
                                                         : host + "/" + c.target;
        EXPECT_EQ(u.getPluginHelperPath(), target);
        EXPECT_EQ(versionOf(target), versionOf(shippedBundle()));
        EXPECT_FALSE(QFile::exists(target + "/Contents/marker")); // replaced
        EXPECT_TRUE(QFile::exists(target + "/Contents/MacOS/TintoraHelper"));
        expectNotWritableByOthers(target);
        EXPECT_FALSE(QFile::exists(component));
        // This copy goes unless it is the target itself, which is so for 12.0.0.
        if (target != midi) {
            EXPECT_FALSE(QFile::exists(midi));
        }
        // For 11.0.1 this copy is the target and the case's flag is not consulted. For 12.0.0 it
        // must be gone, and for 12.0.1 it must still be there.
        if (target != plugIns) {
            EXPECT_EQ(QFile::exists(plugIns), c.keepsPlugInsCopy);
        }
        const QString loader = AS() + "/Tintora/Helper/libbrevamod.so";
        EXPECT_EQ(QFile::exists(loader), c.loader);
        if (c.loader) {
            EXPECT_EQ(contents(loader), contents(shippedLoader()));
            expectNotWritableByOthers(loader);
        }
        EXPECT_TRUE(ModalResponder::current().alerts.size() <= 1); // the helper's alert only
        // Ended inside the loop because the next round removes the folder the helper runs from.
        endHelpers();
    }
}

TEST_F(Install, foldersOfTheLoaderEnd0755UnderAGroupWritableUmask)
{
    // Under umask 002 a new folder gets 0777 less 002, which is 0775, so 0755 can only come from
    // the install setting the mode itself. The umask belongs to the whole process and is put back
    // after the call.
    const mode_t saved = ::umask(002);
    // mkpath leaves a folder that exists as it is, so the chmod below makes sure the test begins
    // from 0775 either way.
    QDir().mkpath(AS() + "/Tintora"); // start-up made it with the umask's mode
    ::chmod(QFile::encodeName(AS() + "/Tintora").constData(), 0775);
    start("12.0.1");
    u.verifyAudioPlugin();
    ::umask(saved);
    for (const QString &folder : {AS() + "/Tintora", AS() + "/Tintora/Helper", AS() + "/Tintora/Helper/V1"}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(ownerOf(folder).mode, 0755u);
    }
    expectNotWritableByOthers(AS() + "/Tintora/Helper/V1/TintoraHelper.bundle");
}

// The first verify installs everything. The marker then shows whether the bundle is copied again,
// while the removed loader shows that it is restored independently of the bundle.
TEST_F(Install, equalVersionCopiesNothingButAMissingLoader)
{
    start("12.0.1");
    u.verifyAudioPlugin();
    const QString target = u.getPluginHelperPath();
    // The path is optional, and reading it like this relies on a host release that uses the
    // loader, as 12.0.1 does.
    const QString loader = *u.getMixerHelperDylibPath();
    touch(target + "/Contents/marker");
    QFile::remove(loader);
    u.verifyAudioPlugin();
    EXPECT_TRUE(QFile::exists(target + "/Contents/marker"));
    EXPECT_EQ(contents(loader), contents(shippedLoader()));

    // Bundle current and loader present: the loader is left alone.
    QFile::remove(loader);
    // The contents differ from the shipped loader on purpose: surviving the next verify shows
    // that, with a current bundle, the presence of the loader is enough.
    touch(loader, "someone else's");
    u.verifyAudioPlugin();
    EXPECT_EQ(contents(loader), "someone else's");
}

TEST_F(Install, bundleWithoutShortVersionIsReplacedAndTakesTheLoaderWithIt)
{
    start("12.0.1");
    // Both paths are known before anything is installed, which lets the test plant old items
    // exactly where the install will look.
    const QString target = u.getPluginHelperPath();
    const QString loader = *u.getMixerHelperDylibPath();
    // An empty version leaves the key out of the Info.plist, so the installed bundle has no
    // version to compare.
    makeOldBundle(target, "");
    // A loader is present here, as in the previous test, but the bundle is being replaced, and
    // then the loader must be replaced along with it.
    touch(loader, "old loader");
    u.verifyAudioPlugin();
    EXPECT_FALSE(QFile::exists(target + "/Contents/marker"));
    EXPECT_EQ(versionOf(target), versionOf(shippedBundle()));
    EXPECT_EQ(contents(loader), contents(shippedLoader()));
}

TEST_F(Install, copyFailingMidwayLeavesTheOldBundleWhole)
{
    // A shipped bundle with an entry that cannot be copied (a named pipe) stands for a copy that
    // fails halfway.
    const QString app = QDir::tempPath() + "/Shipped/Tintora.app";
    // The doctored application still needs the real frameworks folder, since the loader is taken
    // from there.
    ASSERT_TRUE(testsupport::copyFolder(Bundle::main().bundlePath() + "/Contents/Frameworks",
                                        app + "/Contents/Frameworks"));
    QDir().mkpath(app + "/Contents/Resources");
    QFile::copy(Bundle::main().bundlePath() + "/Contents/Info.plist", app + "/Contents/Info.plist");
    // 9.0 against the 1.0 planted at the target makes an install due; with equal versions no copy
    // would be tried and the test would prove nothing.
    makeOldBundle(app + "/Contents/Resources/TintoraHelper.bundle", "9.0");
    QDir().mkpath(app + "/Contents/Resources/TintoraHelper.bundle/Contents/Z");
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(app + "/Contents/Resources/TintoraHelper.bundle/Contents/Z/pipe").constData(),
            0644),
        0);
    // The variable is kept so that the real bundle is the main one again once the verify call has
    // returned.
    const QByteArray savedBundle = qgetenv("TINTORA_BUNDLE_DIR");
    qputenv("TINTORA_BUNDLE_DIR", app.toUtf8());
    systeminfo::setSystemVersion("10.14"); // the helper is not part of this test

    start("12.0.1");
    const QString target = u.getPluginHelperPath();
    makeOldBundle(target, "1.0");
    u.verifyAudioPlugin();
    qputenv("TINTORA_BUNDLE_DIR", savedBundle);

    // Version and marker together show that the old bundle is there unchanged, neither swapped for
    // the partial copy nor mixed with it.
    EXPECT_EQ(versionOf(target), "1.0");
    EXPECT_TRUE(QFile::exists(target + "/Contents/marker"));
    // Staging names begin with a dot, so the listing has to include hidden entries for this
    // comparison to notice one.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"TintoraHelper.bundle"}); // no staging copy left behind
}

TEST_F(Install, undeletableOldCopyAlertsWithItsPathThenGoesOn)
{
    // The test needs two users: root to own the old copy, and nobody to run the install that fails
    // to delete it.
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to leave a copy the application cannot delete";
    SharedFolder shared;
    const QString data = shared.path() + "/data";
    const QString apps = shared.path() + "/apps";
    const QString logs = shared.path() + "/log.txt";
    const QString shipped =
        copyOfTheBundle(shared.path(), {"Contents/Info.plist", "Contents/Resources/TintoraHelper.bundle",
                                        "Contents/Frameworks/libbrevamod.so"});
    ASSERT_FALSE(shipped.isEmpty());
    QDir().mkpath(data);
    QDir().mkpath(apps);
    const QString host = startWithHost(shared.path(), "12.0.1");
    const QString midi = host + "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle";
    makeOldBundle(midi, "0.1"); // root's: nobody cannot delete it
    // Data, applications and log are handed to nobody so that the rest of the install can succeed;
    // the old copy in the host is the one obstacle.
    giveTo(data, nobody()->pw_uid, nobody()->pw_gid, 0755);
    giveTo(apps, nobody()->pw_uid, nobody()->pw_gid, 0755);
    touch(logs);
    giveTo(logs, nobody()->pw_uid, nobody()->pw_gid, 0644);
    systeminfo::setSystemVersion("10.14");

    // The variables are set inside the callback, next to the install that depends on them. The
    // alerts are written to the log as title|button|text, one line per alert, and checked after
    // the call.
    const int status = runAsNobody([&] {
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("TINTORA_APPLICATIONS_DIR", apps.toUtf8());
        qputenv("TINTORA_BUNDLE_DIR", QFile::encodeName(shipped));
        u.verifyAudioPlugin();
        QFile f(logs);
        f.open(QIODevice::WriteOnly);
        for (const auto &a : ModalResponder::current().alerts)
            f.write((a.title + "|" + a.firstButton + "|" + a.informativeText + "\n").toUtf8());
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Comparing the whole log also proves that there was one alert and no more.
    EXPECT_EQ(QString::fromUtf8(contents(logs)),
              "Permissions Issue|Ok|Attention! Unable to delete the old helper from Logic Pro/" + midi +
                  "\n");
    EXPECT_TRUE(QFile::exists(midi));
    // Bundle and loader are in place although the old copy could not be deleted: the failure is
    // reported without ending the install.
    EXPECT_EQ(versionOf(data + "/Tintora/Helper/V1/TintoraHelper.bundle"), versionOf(shippedBundle()));
    EXPECT_TRUE(QFile::exists(data + "/Tintora/Helper/libbrevamod.so"));
}

TEST_F(Install, helperAbsentIsInstalledWithTheAlertOfTheHostRelease)
{
    struct Case
    {
        const char *version;
        QString text;
    };
    const Case cases[] = {
        {"12.0.0", "Install a status bar helper menu app.\n\n To access Region Grid lines"},
        {"12.0.1",
         "Logic 12.0.1 requires the Tintora Helper. This will install a status bar menu app.\n\n To "
         "ensure mixer area colors work correctly, please launch Logic Pro from the Helper in status "
         "bar menu."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        endHelpers();
        // The first case leaves a current helper behind, with which the second would show no
        // alert, so it is removed along with its process.
        QDir(installedHelper()).removeRecursively();
        ModalResponder::current().reset();
        start(c.version);
        u.verifyHelperApp();
        // An assertion that stops the test, since the next line indexes the first alert.
        ASSERT_EQ(ModalResponder::current().alerts.size(), 1u);
        const auto &alert = ModalResponder::current().alerts[0];
        EXPECT_EQ(alert.title, "Logic Pro requirements");
        EXPECT_EQ(alert.firstButton, "Install Helper");
        EXPECT_TRUE(alert.secondButton.isEmpty());
        EXPECT_EQ(alert.informativeText, c.text);
        EXPECT_EQ(versionOf(installedHelper()),
                  versionOf(Bundle::main().resourcePath() + "/Tintora Helper.app"));
        expectNotWritableByOthers(installedHelper());
        const auto running = waitForHelpers(1);
        ASSERT_EQ(running.size(), 1u);
        // The canonical path resolves symbolic links, so a temporary folder reached through a link
        // still compares equal to the path of the running application.
        EXPECT_EQ(running[0].bundlePath, QFileInfo(installedHelper()).canonicalFilePath());
    }
}

TEST_F(Install, helperSameVersionRunningIsLeftAlone_stoppedIsOpenedWithoutAlert)
{
    start("12.0.1");
    u.verifyHelperApp();
    const auto first = waitForHelpers(1);
    ASSERT_EQ(first.size(), 1u);
    // Drops the alert of the first install, so that the checks below see just what the later calls
    // cause.
    ModalResponder::current().reset();

    {
        // Made after the first helper is up, so that one is in the snapshot and does not count as
        // a start. An equal pid alone would not show a second helper that was started and quit at
        // once.
        const AdoptedStarts starts;
        u.verifyHelperApp(); // same version, running
        EXPECT_TRUE(starts.started().empty());
    }
    EXPECT_TRUE(ModalResponder::current().alerts.empty());
    const auto still = helpers();
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].pid, first[0].pid);

    endHelpers();
    // A lock left by a helper that crashed, its pid since taken by a process that is no helper:
    // the helper is still opened.
    QFile lock(standardpaths::runtime() + "/helper.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Pid, application name and host name on lines of their own are how Qt's QLockFile begins its
    // file. This test's own pid is alive, so a check that merely asks whether the process exists
    // would take the lock as held.
    lock.write(QByteArray::number(qint64(::getpid())) + "\nTintora Helper\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    u.verifyHelperApp(); // same version, stopped
    EXPECT_TRUE(ModalResponder::current().alerts.empty());
    const auto reopened = waitForHelpers(1);
    ASSERT_EQ(reopened.size(), 1u);
    // A new pid shows that a helper was really opened and that the old one was not simply still
    // being listed.
    EXPECT_NE(reopened[0].pid, first[0].pid);
}

TEST_F(Install, olderRunningHelperIsEndedReplacedAndStartedAgain)
{
    start("12.0.1");
    u.verifyHelperApp();
    const auto old = waitForHelpers(1);
    ASSERT_EQ(old.size(), 1u);
    // Only the file on disk is changed; the process goes on running. The installed helper thus
    // looks older than the shipped one while it is in use.
    PlistDict info = *plist::readDictionaryFile(installedHelper() + "/Contents/Info.plist");
    info.insert("CFBundleShortVersionString", PlistValue("0.1"));
    EXPECT_TRUE(plist::writeFile(installedHelper() + "/Contents/Info.plist", PlistValue(info)));
    ModalResponder::current().reset();

    u.verifyHelperApp();
    EXPECT_EQ(ModalResponder::current().alerts.size(), 1u);
    // isRunning goes by what the workspace reports, so the pid is also followed through /proc
    // below.
    EXPECT_FALSE(workspace::isRunning(old[0]));
    // The old process itself has ended, not only left its path: none is left behind unseen.
    EXPECT_TRUE(processEnds(old[0].pid));
    EXPECT_EQ(versionOf(installedHelper()), versionOf(Bundle::main().resourcePath() + "/Tintora Helper.app"));
    const auto now = waitForHelpers(1);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0].pid, old[0].pid);
}

TEST_F(Install, helperIntoAnApplicationsFolderNotYetMade_makesItAndInstalls_laterStartsAskNothing)
{
    start("12.0.1");
    // A fresh desktop has no ~/Applications: the folder the install needs is made.
    const QString apps = QDir::tempPath() + "/Fresh/Applications";
    qputenv("TINTORA_APPLICATIONS_DIR", apps.toUtf8());
    // A precondition: if the folder were there already, the test would pass without showing that
    // the install makes it.
    ASSERT_FALSE(QFileInfo::exists(apps));

    u.verifyHelperApp();
    ASSERT_EQ(ModalResponder::current().alerts.size(), 1u); // the install's own, no failure
    EXPECT_EQ(ModalResponder::current().alerts[0].firstButton, "Install Helper");
    EXPECT_EQ(versionOf(apps + "/Tintora Helper.app"),
              versionOf(Bundle::main().resourcePath() + "/Tintora Helper.app"));
    const auto running = waitForHelpers(1);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].bundlePath, QFileInfo(apps + "/Tintora Helper.app").canonicalFilePath());

    // The next start finds it installed and running: no alert comes back.
    ModalResponder::current().reset();
    u.verifyHelperApp();
    EXPECT_TRUE(ModalResponder::current().alerts.empty());
    // Size and pid together show that the same helper is still running, with no second one beside
    // it.
    ASSERT_EQ(helpers().size(), 1u);
    EXPECT_EQ(helpers()[0].pid, running[0].pid);
}

TEST_F(Install, helperInstallFailing_alertsWithTheReason_andLeavesTheRunningHelperRunning)
{
    // The helper the user has, running from another folder; the new copy cannot be made.
    start("12.0.1");
    u.verifyHelperApp();
    const auto before = waitForHelpers(1);
    ASSERT_EQ(before.size(), 1u);
    // An ordinary file in place of a parent folder makes every mkdir beneath it fail with "not a
    // directory", which permissions do not influence, so this also works for root.
    const QString blocker = QDir::tempPath() + "/NotAFolder";
    touch(blocker);
    qputenv("TINTORA_APPLICATIONS_DIR", (blocker + "/Applications").toUtf8()); // even root cannot make it
    ModalResponder::current().reset();

    u.verifyHelperApp();
    // The question to install comes first and the failure second; a third alert would mean that
    // the failure was reported twice.
    ASSERT_EQ(ModalResponder::current().alerts.size(), 2u);
    EXPECT_EQ(ModalResponder::current().alerts[0].firstButton, "Install Helper");
    const auto &failure = ModalResponder::current().alerts[1];
    EXPECT_EQ(failure.title, "Tintora Helper");
    EXPECT_EQ(failure.firstButton, "Ok");
    EXPECT_TRUE(failure.informativeText.startsWith("Tintora Helper could not be installed: "))
        << failure.informativeText.toStdString();
    // The text has to name the path, so the user can see which place stopped the install.
    EXPECT_TRUE(failure.informativeText.contains(blocker)) << failure.informativeText.toStdString();
    // A failed copy must not cost the user the helper already running, so the same process is
    // expected to be there afterwards.
    EXPECT_TRUE(workspace::isRunning(before[0]));
    ASSERT_EQ(helpers().size(), 1u);
    EXPECT_EQ(helpers()[0].pid, before[0].pid);
}

TEST_F(Install, helperIgnoringSigtermIsForceEnded)
{
    // A running helper (same identifier) that does not quit when asked.
    const QString stubborn = QDir::tempPath() + "/Stubborn/Tintora Helper.app";
    QDir().mkpath(stubborn + "/Contents/MacOS");
    // A shell dressed as the helper: the identifier makes the workspace count it, and the
    // executable entry makes it start the copied sh.
    EXPECT_TRUE(plist::writeFile(stubborn + "/Contents/Info.plist",
                                 PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue(kHelperId)},
                                                      {"CFBundleExecutable", PlistValue("sh")},
                                                      {"CFBundleShortVersionString", PlistValue("0.1")}})));
    QFile::copy("/bin/sh", stubborn + "/Contents/MacOS/sh");
    // Passed after the script, so it is $0 there. The file appears after the trap is set, and
    // reading from a fifo that nobody writes to then keeps the shell waiting.
    const QString ready = QDir::tempPath() + "/ready";
    // It waits without starting any child: a child is briefly a second copy of the helper between
    // its fork and its exec, and would be counted as a second running helper.
    ASSERT_TRUE(workspace::openApplication(
        stubborn, {"-c", "trap '' TERM; mkfifo \"$0.fifo\"; touch \"$0\"; read line < \"$0.fifo\"", ready}));
    // Waits up to 500 times 10 ms, about 5 seconds. Without this wait the shell could be asked to
    // quit before its trap is set and would end normally, leaving the forced end untested.
    for (int i = 0; i < 500 && !QFile::exists(ready); ++i)
        QThread::msleep(10);
    const auto before = waitForHelpers(1);
    ASSERT_EQ(before.size(), 1u);

    start("12.0.1");
    u.verifyHelperApp(); // nothing installed: an install is needed
    EXPECT_FALSE(workspace::isRunning(before[0]));
    const auto now = waitForHelpers(1);
    ASSERT_EQ(now.size(), 1u);
    // The path tells the newly installed helper from the stubborn one, which has the same
    // identifier but runs from another folder.
    EXPECT_EQ(now[0].bundlePath, QFileInfo(installedHelper()).canonicalFilePath());
}

TEST_F(Install, systemBefore10_15LeavesTheHelperAlone)
{
    // The bundle and the helper are decided separately: below 10.15 the helper step is left out,
    // while the bundle is still installed for the host.
    systeminfo::setSystemVersion("10.14");
    start("12.0.1");
    u.verifyAudioPlugin();
    EXPECT_TRUE(ModalResponder::current().alerts.empty());
    EXPECT_FALSE(QFile::exists(installedHelper()));
    EXPECT_TRUE(helpers().empty());
    EXPECT_TRUE(QFile::exists(u.getPluginHelperPath())); // the bundle is still installed
}

TEST_F(Install, startUpChecksPermissionsThenInstallsThenFillsTheNodeColours)
{
    struct Case
    {
        const char *version;
        const char *bundle; // relative to the host, or "AS"
        bool loader;
    };
    for (const Case &c :
         {Case{"12.0.1", "AS", true}, Case{"11.0.1", "Contents/PlugIns/TintoraHelper.bundle", false}}) {
        SCOPED_TRACE(c.version);
        endHelpers();
        QDir(standardpaths::applications()).removeRecursively();
        QDir(AS() + "/Tintora").removeRecursively();
        QDir().mkpath(standardpaths::applications());
        u.resetForTesting();
        // Just the host bundle is made here, because initialize is expected to find the host
        // itself as a real start does.
        const QString host = testsupport::makeHostBundle(standardpaths::applications(), c.version);
        // With a group-writable umask the folders would end as 0775 by default, so the 0755
        // checked below shows that the whole start sets the mode too.
        const mode_t saved = ::umask(002);
        ASSERT_TRUE(u.initialize());
        ::umask(saved);

        const QString bundle = QString(c.bundle) == "AS" ? AS() + "/Tintora/Helper/V1/TintoraHelper.bundle"
                                                         : host + "/" + c.bundle;
        EXPECT_EQ(versionOf(bundle), versionOf(shippedBundle()));
        EXPECT_EQ(QFile::exists(AS() + "/Tintora/Helper/libbrevamod.so"), c.loader);
        if (c.loader) {
            for (const QString &folder :
                 {AS() + "/Tintora", AS() + "/Tintora/Helper", AS() + "/Tintora/Helper/V1"})
                EXPECT_EQ(ownerOf(folder).mode, 0755u) << folder.toStdString();
        }
        EXPECT_EQ(waitForHelpers(1).size(), 1u);
        EXPECT_TRUE(u.defaultImageNodeColors().has_value());
        EXPECT_FALSE(QFile::exists(host + "/Contents/PlugIns/veltrosadummy.plist")); // probed and removed
        // The write probe must take away its own file and leave the folder that held it.
        EXPECT_TRUE(QFileInfo(host + "/Contents/PlugIns").isDir());
    }
}

TEST_F(Install, secondStartUpCopiesNothing)
{
    testsupport::makeHostBundle(standardpaths::applications(), "12.0.1");
    ASSERT_TRUE(u.initialize());
    const QString bundle = AS() + "/Tintora/Helper/V1/TintoraHelper.bundle";
    const QString loader = AS() + "/Tintora/Helper/libbrevamod.so";
    touch(bundle + "/Contents/marker");
    // A loader copied again would have equal contents, so its inode is kept to show whether the
    // file itself was replaced.
    const ino_t loaderNode = inodeOf(loader);
    const auto helper = waitForHelpers(1);
    ModalResponder::current().reset();

    // Resetting the shared object lets the next initialize act as a new start, while the files and
    // the helper process stay as the first one left them.
    u.resetForTesting();
    ASSERT_TRUE(u.initialize());
    EXPECT_TRUE(QFile::exists(bundle + "/Contents/marker"));
    EXPECT_EQ(inodeOf(loader), loaderNode);
    EXPECT_TRUE(ModalResponder::current().alerts.empty());
    ASSERT_EQ(helpers().size(), 1u);
    EXPECT_EQ(helpers()[0].pid, helper[0].pid);
}

// A later start asks on the side whether anything is due while it probes the host; whatever is due
// is still done, in the start's own order.
TEST_F(Install, aLaterStartStillDoesWhatIsDue)
{
    // One thing that can be due: change breaks a finished installation in a single respect, and
    // expect checks that the next start repaired it.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<void()> expect;
    };
    const QString bundle = AS() + "/Tintora/Helper/V1/TintoraHelper.bundle";
    const QString loader = AS() + "/Tintora/Helper/libbrevamod.so";
    const QString component = standardpaths::audioComponents() + "/TintoraHelper.component";
    // Assigned anew in each round of the loop. The lambdas hold it by reference and run after that
    // assignment, so they see the current host.
    QString host;
    const std::vector<Case> cases{
        {"an in-host copy the host does not load",
         [&] { makeOldBundle(host + "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle", "1.0"); },
         [&] {
             EXPECT_FALSE(
                 QFileInfo::exists(host + "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle"));
         }},
        {"the old component", [&] { makeOldBundle(component, "1.0"); },
         [&] {
             EXPECT_FALSE(QFileInfo::exists(component));
         }},
        {"an older bundle", [&] { makeOldBundle(bundle, "0.1"); },
         [&] {
             EXPECT_EQ(versionOf(bundle), versionOf(shippedBundle()));
         }},
        {"a missing loader", [&] { QFile::remove(loader); },
         [&] {
             EXPECT_EQ(contents(loader), contents(shippedLoader()));
         }},
        {"an older helper",
         [&] {
             // The running helper is ended before its bundle is swapped, so no process of the
             // current version is left to be counted.
             endHelpers();
             QDir(installedHelper()).removeRecursively();
             // Needs the real identifier; with the default one the planted copy would not be
             // recognised as an older version of this helper.
             makeOldBundle(installedHelper(), "0.1", kHelperId);
         },
         [&] {
             EXPECT_EQ(versionOf(installedHelper()),
                       versionOf(Bundle::main().resourcePath() + "/Tintora Helper.app"));
             EXPECT_EQ(ModalResponder::current().alerts.size(), 1u);
         }},
        {"a helper that is not running", [&] { endHelpers(); },
         [&] {
             EXPECT_EQ(waitForHelpers(1).size(), 1u);
             // The installed version is current here, so opening the helper is enough and the user
             // is not asked.
             EXPECT_TRUE(ModalResponder::current().alerts.empty());
         }},
    };
    // Every round starts from empty folders and one full start, so that the change is the sole
    // thing due at the second start.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        endHelpers();
        QDir(standardpaths::applications()).removeRecursively();
        QDir(AS() + "/Tintora").removeRecursively();
        QDir(component).removeRecursively();
        QDir().mkpath(standardpaths::applications());
        u.resetForTesting();
        host = testsupport::makeHostBundle(standardpaths::applications(), "12.0.1");
        ASSERT_TRUE(u.initialize());
        ASSERT_EQ(waitForHelpers(1).size(), 1u);
        c.change();
        // Cleared after the change and before the second start, so the alerts counted by expect
        // belong to that start alone.
        ModalResponder::current().reset();
        u.resetForTesting();
        ASSERT_TRUE(u.initialize());
        c.expect();
    }
    endHelpers();
}

// The helper is asked about before the host is found. A start that has to ask the user for the host
// asks again: the helper may be quit while the panel is open, and must still be opened.
TEST_F(Install, aHelperQuitWhileTheUserPicksTheHostIsStillOpened)
{
    const QString host = testsupport::makeHostBundle(standardpaths::applications(), "12.0.1");
    ASSERT_TRUE(u.initialize());
    ASSERT_EQ(waitForHelpers(1).size(), 1u);

    // The host moved where no saved path or usual place finds it: the start shows the panel.
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.path() + "/Logic Pro.app";
    ASSERT_TRUE(QDir().rename(host, moved));
    // The saved path is removed too, so that the start has neither a stored path nor a host in the
    // usual folder and must ask.
    ASSERT_TRUE(UserDefaults::standard().remove(QStringLiteral("LogicProPath")));
    class QuitsTheHelperMeanwhile final : public modal::ModalUI
    {
    public:
        explicit QuitsTheHelperMeanwhile(QString pick) : m_pick(std::move(pick)) {}
        // Alerts are answered with the first button, so that a question along the way does not
        // block the start.
        int runAlert(const modal::AlertRequest &) override { return modal::kFirstButton; }
        std::optional<QString> runOpenPanel(const modal::OpenPanelRequest &) override
        {
            // Counted so that the test can tell that the panel was really shown, and just once;
            // without it the helper would not have quit at all.
            ++panels;
            // The question asked on the side has its answer (the helper runs) before the helper goes.
            answeredBeforeTheQuit = QThreadPool::globalInstance()->waitForDone(60000);
            endHelpers();
            return m_pick;
        }
        int panels = 0;
        bool answeredBeforeTheQuit = false;

    private:
        QString m_pick;
    } ui(moved);
    // The installed object lives on this test's stack, so the usual responder has to be back
    // before the test can return. That is why the result of initialize is kept and asserted after
    // the swap.
    modal::install(&ui);
    u.resetForTesting();
    const bool started = u.initialize();
    modal::install(&ModalResponder::current());
    ASSERT_TRUE(started);
    EXPECT_EQ(ui.panels, 1);
    EXPECT_TRUE(ui.answeredBeforeTheQuit);
    EXPECT_EQ(waitForHelpers(1).size(), 1u);
}

TEST_F(Install, leftoverStagingOfAKilledInstallIsRemoved_withoutFollowingLinks)
{
    testsupport::makeHostBundle(standardpaths::applications(), "12.0.1");
    ASSERT_TRUE(u.initialize());
    const QString helperFolder = AS() + "/Tintora/Helper";
    const QString v1 = helperFolder + "/V1";
    // What a killed install leaves: a partial copy inside a staging folder, beside each target.
    const QStringList leftovers{v1 + "/.TintoraHelper.bundle.tintora-tmp-Ab12Cd",
                                helperFolder + "/.libbrevamod.so.tintora-tmp-0Zz9yY",
                                standardpaths::applications() + "/.Tintora Helper.app.tintora-tmp-q1W2e3"};
    // Outside, reached only through links inside or as a staging name.
    QTemporaryDir outside;
    touch(outside.path() + "/precious");
    // Each folder gets contents and a link to the outside folder, so a removal that followed links
    // would delete the file kept there.
    for (const QString &leftover : leftovers) {
        QDir().mkpath(leftover + "/Contents/MacOS");
        touch(leftover + "/Contents/Info.plist");
        QFile::link(outside.path(), leftover + "/Contents/link");
    }
    // Here the staging name itself is a link. The link has to go, while the folder it points to
    // keeps its contents.
    const QString linkedStaging = v1 + "/.TintoraHelper.bundle.tintora-tmp-LiNk00";
    ASSERT_TRUE(QFile::link(outside.path(), linkedStaging));
    // Names that are not this installation's staging folders stay.
    const QStringList kept{v1 + "/.TintoraHelper.bundle.tintora-tmp-Ab12C",   // too short
                           v1 + "/.TintoraHelper.bundle.tintora-tmp-Ab12Cde", // too long
                           v1 + "/.TintoraHelper.bundle.tintora-tmp-Ab-2Cd",  // not of the template
                           v1 + "/.Other.bundle.tintora-tmp-Ab12Cd",
                           v1 + "/TintoraHelper.bundle.tintora-tmp-Ab12Cd"};
    for (const QString &path : kept)
        QDir().mkpath(path);

    // A later start with everything current copies nothing, yet clears the leftovers.
    u.resetForTesting();
    ASSERT_TRUE(u.initialize());
    for (const QString &path : leftovers + QStringList{linkedStaging}) {
        SCOPED_TRACE(path.toStdString());
        // exists() follows a link and says false for one that dangles, so isSymLink is asked as
        // well to notice a link left behind.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    }
    for (const QString &path : kept) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    EXPECT_TRUE(QFile::exists(outside.path() + "/precious"));
    // The installed items share their folders with the leftovers, so they are checked last to show
    // that the clearing did not take them along.
    EXPECT_TRUE(QFileInfo::exists(v1 + "/TintoraHelper.bundle/Contents/Info.plist"));
    EXPECT_TRUE(QFileInfo::exists(helperFolder + "/libbrevamod.so"));
    EXPECT_TRUE(QFileInfo::exists(installedHelper()));
}
