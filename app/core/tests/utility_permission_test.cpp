/*
 * Checks how Utility finds out whether it may write to the host, repairs ownership when it may
 * not, and answers the privacy questions about disk access, app management and accessibility. Each
 * host is built under a folder owned by the fixture, and results are read from the file system:
 * leftover probe files, owners, modes, and logs written by a child process. Since root passes
 * ordinary permission checks, refused access is shown in a child run as nobody, whose exit status
 * carries the answer back; those tests are skipped where that switch is impossible. System
 * version, pkexec program, trust answer and URL opener are replaced through process-wide hooks
 * that have to be put back.
 */
#include "editorbridge.h"
#include "foundation/bundle.h"
#include "modal/modalui.h"
#include "privacy/privacydatabase.h"
#include "shell/shellrunner.h"
#include "system/accessibility.h"
#include "system/systemversion.h"
#include "testsupport/modalresponder.h"
#include "testsupport/permissionfixture.h"
#include "workspace/urlopener.h"

#include <QCryptographicHash>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace permissiontest;

namespace {

// The file name CheckPermission uses for its trial write. Tests plant a file of this name
// beforehand: a probe removes it, so one that is still there marks a folder that was not probed.
const QString kProbe = QStringLiteral("veltrosadummy.plist");

QString frameworkFolder(const QString &host, const char *framework)
{
    return host + "/Contents/Frameworks/" + framework + ".framework/Versions/A/Resources";
}

// The hooks hold for the whole process, so they are cleared before a test, in case something else
// left them set, and again after it.
class Permissions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        systeminfo::setSystemVersion({});
        shell::setPkexecProgram({});
        shell::setNeedsElevationForTesting(-1);
    }
    void TearDown() override
    {
        systeminfo::setSystemVersion({});
        shell::setPkexecProgram({});
        shell::setNeedsElevationForTesting(-1);
        systeminfo::setAccessibilityTrusted(std::nullopt);
        // TearDown runs before the members are destroyed, so the instance lets go of the host
        // while the shared folder still exists.
        Utility::sharedInstance().resetForTesting();
    }
    Utility &u = Utility::sharedInstance();
    SharedFolder shared;
};

} // namespace

TEST_F(Permissions, probesThePlacesOfTheHostRelease_leftoverProbesShowWhich)
{
    struct Case
    {
        const char *version;
        bool mixer, generative;
    };
    for (const Case &c :
         {Case{"10.6.3", false, false}, Case{"10.7.0", true, false}, Case{"11.0.0", true, true}}) {
        SCOPED_TRACE(c.version);
        // Each version gets a parent of its own, so leftovers of one row cannot be mistaken for
        // those of the next.
        const QString parent = shared.path() + "/" + c.version;
        const QString host = startWithHost(parent, c.version);
        const QStringList all{frameworkFolder(host, "MAResources"),
                              frameworkFolder(host, "MAGUI"),
                              u.logicProFrameworkPaths()[2],
                              frameworkFolder(host, "MAMixer"),
                              frameworkFolder(host, "MAGenerativeInstrumentsUI"),
                              host + "/Contents/PlugIns"};
        // All six folders are created and given a leftover, whether or not the release uses them;
        // otherwise a missing file could not be told from a probed folder.
        for (const QString &folder : all) {
            QDir().mkpath(folder);
            touch(folder + "/" + kProbe);
        }
        EXPECT_TRUE(u.CheckPermission());
        // In the same order as the folder list. Index 2, the helper bundle's resources, is not
        // probed for any of these releases, while the plug-in folder at the end is. For 10.6.3 the
        // leftovers at 2, 3 and 4 therefore survive.
        const bool probed[] = {true, true, false, c.mixer, c.generative, true};
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(QFile::exists(all[i] + "/" + kProbe), !probed[i]) << all[i].toStdString();
    }
}

// Every start probes the folders; the backup check that follows trusts a folder whose times have not
// moved since its last look, so the probe leaves them as they were.
TEST_F(Permissions, probingLeavesTheFoldersTimesAsTheyWere)
{
    const QString host = startWithHost(shared.path(), "12.0.1");
    const QStringList folders{frameworkFolder(host, "MAResources"), frameworkFolder(host, "MAGUI"),
                              frameworkFolder(host, "MAMixer"),
                              frameworkFolder(host, "MAGenerativeInstrumentsUI"), host + "/Contents/PlugIns"};
    // Creating and deleting a file sets a folder's modification time to now, so a time one hour
    // back makes even a quick probe visible in whole seconds.
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    for (const QString &folder : folders) {
        QDir().mkpath(folder);
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }
    EXPECT_TRUE(u.CheckPermission());
    for (const QString &folder : folders) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, anHourAgo.tv_sec) << folder.toStdString();
        // Rules out the other way to pass: the times must be kept although a file was written and
        // removed, not because the probe was left behind.
        EXPECT_FALSE(QFile::exists(folder + "/" + kProbe));
    }
}

TEST_F(Permissions, readOnlyAssetListInAWritableFolderFails)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to show a refused write in a child run as nobody";
    const QString host = startWithHost(shared.path(), "12.0.1");
    giveTo(host, nobody()->pw_uid, nobody()->pw_gid, 0755);
    // The baseline: with everything owned by nobody the answer is yes, so the refusal further down
    // can come from the asset list alone.
    EXPECT_EQ(runAsNobody([&] { return u.CheckPermission() ? 0 : 1; }), 0); // all writable for nobody

    // Index 1 is the MAGUI asset list. Mode 0444 denies writing even to its owner, while the
    // folder around it stays writable, so a probe of the folder by itself would not notice.
    const QString assetList = u.logicFrameworkAssetPlistPaths()[1];
    touch(assetList, "<plist/>");
    ::chown(QFile::encodeName(assetList).constData(), nobody()->pw_uid, nobody()->pw_gid);
    ::chmod(QFile::encodeName(assetList).constData(), 0444);
    EXPECT_EQ(runAsNobody([&] { return u.CheckPermission() ? 0 : 1; }), 1);
}

TEST_F(Permissions, failingFrameworkStopsTheLoopButThePlugInFolderIsStillProbed)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to show a refused write in a child run as nobody";
    const QString host = startWithHost(shared.path(), "12.0.1");
    giveTo(host, nobody()->pw_uid, nobody()->pw_gid, 0755);
    ::chown(QFile::encodeName(frameworkFolder(host, "MAResources")).constData(), 0, 0); // index 0 refused
    const QString later = frameworkFolder(host, "MAGUI") + "/" + kProbe;
    const QString plugIns = host + "/Contents/PlugIns/" + kProbe;
    // The planted files are given to nobody as well, so that the child could overwrite and delete
    // them; a survivor then means the folder was not visited, not that access was refused.
    for (const QString &leftover : {later, plugIns}) {
        touch(leftover);
        ::chown(QFile::encodeName(leftover).constData(), nobody()->pw_uid, nobody()->pw_gid);
    }
    EXPECT_EQ(runAsNobody([&] { return u.CheckPermission() ? 0 : 1; }), 1);
    EXPECT_TRUE(QFile::exists(later)); // not reached
    // The refusal at index 0 ends the walk over the frameworks, yet the plug-in folder is handled
    // apart from that walk, so its leftover is gone.
    EXPECT_FALSE(QFile::exists(plugIns));
}

TEST_F(Permissions, repairListIsThePlugInFolderThenThePresentPlaces)
{
    const QString host = startWithHost(shared.path(), "10.7.0");
    // 10.7.0 has the mixer but not the generative instruments, which leaves three frameworks
    // behind the plug-in folder.
    EXPECT_EQ(u.getLogicResourceFolder(),
              (QStringList{host + "/Contents/PlugIns", frameworkFolder(host, "MAResources"),
                           frameworkFolder(host, "MAGUI"), frameworkFolder(host, "MAMixer")}));
    const auto command = u.getCommnadForFixPermission();
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->script.contains(host)); // data travels as arguments only
    // The first argument is the user who is to own the folders, and everything after it is a
    // folder. The order has to match what the script expects.
    EXPECT_EQ(command->arguments.mid(1), u.getLogicResourceFolder());
    EXPECT_EQ(command->arguments.first(), QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
}

TEST_F(Permissions, hostileHostPathRepairsExactlyTheListedFolders)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to give folders to another user";
    const QString marker = shared.path() + "/injected";
    // The name contains a space, both kinds of quotes, a semicolon and a command substitution.
    // Were a shell to interpret any of it, the marker file would appear. The marker's own slashes
    // make this several nested folders.
    const QString parent = shared.path() + "/a b 'q\" ;touch " + marker + "; $(touch " + marker + ")";
    const QString host = startWithHost(parent, "11.0.0");
    const QString unlisted = host + "/Contents/Frameworks/Other.framework";
    QDir().mkpath(unlisted);
    touch(frameworkFolder(host, "MAGUI") + "/inside.plist");
    // Covers the whole host, including the unlisted framework, so that every change of owner seen
    // below is the work of the repair.
    giveTo(host, nobody()->pw_uid, nobody()->pw_gid, 0700);

    EXPECT_TRUE(u.runShellCommandToFixPermission());
    EXPECT_FALSE(QFile::exists(marker));
    for (const QString &folder : u.getLogicResourceFolder()) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(ownerOf(folder).uid, ::getuid());
        EXPECT_EQ(ownerOf(folder).mode, 0775u);
    }
    // The repair goes down into a listed folder: the file inside changes owner too.
    EXPECT_EQ(ownerOf(frameworkFolder(host, "MAGUI") + "/inside.plist").uid, ::getuid());
    // The folder next to the listed ones and the host itself keep their owner, so the repair
    // neither climbs up nor spreads sideways.
    EXPECT_EQ(ownerOf(unlisted).uid, nobody()->pw_uid);
    EXPECT_EQ(ownerOf(unlisted).mode, 0700u);
    EXPECT_EQ(ownerOf(host).uid, nobody()->pw_uid);
}

TEST_F(Permissions, listedFolderThatIsASymbolicLinkIsSkipped)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to give folders to another user";
    const QString host = startWithHost(shared.path(), "12.0.1");
    const QString outside = shared.path() + "/outside";
    QDir().mkpath(outside);
    touch(outside + "/secret");
    giveTo(outside, nobody()->pw_uid, nobody()->pw_gid, 0700);
    // The real folder has to go first, since a link cannot be created where something already
    // exists.
    QDir(host + "/Contents/PlugIns").removeRecursively();
    ASSERT_TRUE(QFile::link(outside, host + "/Contents/PlugIns"));

    // The outcome is judged by its effects, not by the returned value: nothing behind the link may
    // change, while the real folders are still handled.
    u.runShellCommandToFixPermission();
    EXPECT_EQ(ownerOf(outside).uid, nobody()->pw_uid);
    EXPECT_EQ(ownerOf(outside).mode, 0700u);
    EXPECT_EQ(ownerOf(outside + "/secret").mode, 0600u);
    EXPECT_EQ(ownerOf(frameworkFolder(host, "MAGUI")).mode, 0775u); // the others are repaired
}

namespace {

// In the child: alerts and permission windows are appended to a log file the parent reads.
class LoggingModal final : public modal::ModalUI
{
public:
    LoggingModal(QString log, int answer) : m_log(std::move(log)), m_answer(answer) {}
    int runAlert(const modal::AlertRequest &request) override
    {
        // Line breaks are turned into visible marks, because the log holds one entry per line and
        // is split at newlines when read back.
        QString text = request.informativeText;
        text.replace("\r", "<CR>").replace("\n", "<LF>");
        append("alert: " + request.title + " | " + text);
        return m_answer;
    }
    std::optional<QString> runOpenPanel(const modal::OpenPanelRequest &) override { return std::nullopt; }
    // The file is opened and closed for each line, so an entry is on disk even if the application
    // ends the process right afterwards.
    void append(const QString &line) const
    {
        QFile f(m_log);
        f.open(QIODevice::Append);
        f.write((line + "\n").toUtf8());
    }

private:
    QString m_log;
    int m_answer;
};

class LoggingBridge final : public EditorBridge
{
public:
    explicit LoggingBridge(const LoggingModal &log) : m_log(log) {}
    // Reports completion at once, so that a caller waiting for it can go on.
    void collectNSImageForSVGWithSvgCollections(const PlistDict &, std::function<void()> completion) override
    {
        completion();
    }
    void showPermissionIssueAlert() override { m_log.append("permission window"); }

private:
    // Held by reference, so the modal has to outlive the bridge; the child declares it first for
    // that reason.
    const LoggingModal &m_log;
};

// A file that does not exist gives an empty list, which stands for "nothing was shown". The
// closing newline would add an empty entry, so empty ones are dropped: "a\n" gives just "a".
QStringList readLines(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    lines.removeAll(QString());
    return lines;
}

} // namespace

TEST_F(Permissions, startUpRepairBySystemAndAnswer)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to show a refused write in a child run as nobody";
    const QString host = startWithHost(shared.path(), "12.0.1"); // root's, 0755: nobody cannot write
    const QString logs = shared.path() + "/logs";
    QDir().mkpath(logs);
    giveTo(logs, nobody()->pw_uid, nobody()->pw_gid, 0755);
    const QString kAlert =
        "alert: Permissions Issue | Attention! It seems you don't have write permission.<CR><LF>"
        "Please authorize Tintora.";
    // Tells a normal return apart from the application ending itself: 42 means the call returned
    // true, 1 that it returned false, and 0 that the process was ended inside the call.
    constexpr int kReturned = 42;
    struct Case
    {
        const char *name;
        const char *system;
        int answer;
        const char *pkexecBody; // null: pkexec must not run
        int exitStatus;
        QStringList log;
    };
    // On 13 a window is shown and start-up continues without a repair. On 12 the user is asked,
    // and start-up continues only if pkexec runs and reports success; cancelling, exit 126 and
    // exit 1 each end the process with status 0 and no second alert.
    const Case cases[] = {
        {"13: the permission window, start-up goes on",
         "13.0",
         modal::kFirstButton,
         nullptr,
         kReturned,
         {"permission window"}},
        {"12: Authorize and the repair succeeds", "12.6", modal::kFirstButton, "exit 0", kReturned, {kAlert}},
        {"12: Cancel ends the application", "12.6", modal::kSecondButton, nullptr, 0, {kAlert}},
        {"12: dismissed prompt ends it with no other alert",
         "12.6",
         modal::kFirstButton,
         "exit 126",
         0,
         {kAlert}},
        {"12: failed repair ends it", "12.6", modal::kFirstButton, "exit 1", 0, {kAlert}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = logs + "/log.txt";
        const QString pkexecArgs = logs + "/pkexec.args";
        // Both files are removed first, as their absence is itself a result: a pkexec record left
        // from the row before would look like a call.
        QFile::remove(log);
        QFile::remove(pkexecArgs);
        const QString pkexec = shared.path() + "/pkexec";
        touch(pkexec, QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '") +
                          QFile::encodeName(pkexecArgs) + "'\n" + (c.pkexecBody ? c.pkexecBody : "exit 0") +
                          "\n");
        ::chmod(QFile::encodeName(pkexec).constData(), 0755);
        systeminfo::setSystemVersion(c.system);
        shell::setPkexecProgram(pkexec);

        const int status = runAsNobody([&] {
            LoggingModal modal(log, c.answer);
            modal::install(&modal);
            LoggingBridge bridge(modal);
            const EditorBridge::Registration registration(bridge);
            const bool answer = u.CheckAndFixPermission();
            // Reached only if the call returns.
            return answer ? kReturned : 1;
        });
        EXPECT_EQ(status, c.exitStatus);
        EXPECT_EQ(readLines(log), c.log);
        if (c.pkexecBody) {
            QFile argsFile(pkexecArgs);
            argsFile.open(QIODevice::ReadOnly);
            QStringList args = QString::fromUtf8(argsFile.readAll()).split(QChar(0));
            // The record ends with a NUL, so the split leaves one empty piece at the end.
            args.removeLast();
            // Stops here if the record is too short, since the checks below index into it.
            ASSERT_GE(args.size(), 6);
            // Index 3 is the script text. With "sh -c" the word after it becomes $0, here
            // "tintora", so the script sees the user as $1 and the folders from $2 on.
            EXPECT_EQ(args.mid(0, 3), (QStringList{"--disable-internal-agent", "/bin/sh", "-c"}));
            EXPECT_EQ(args[4], "tintora");
            EXPECT_EQ(args[5], QString::fromLocal8Bit(nobody()->pw_name)); // the application's user
            EXPECT_EQ(args.mid(6), u.getLogicResourceFolder());
        } else {
            EXPECT_FALSE(QFile::exists(pkexecArgs));
        }
    }
    // Later tests read their alerts from the shared responder, so it has to be the installed one
    // again.
    modal::install(&testsupport::ModalResponder::current());
}

TEST_F(Permissions, writableHostNeedsNoRepairAndShowsNothing)
{
    // The user running the test has just created this host and can write to it, so the check
    // passes and no question is asked.
    startWithHost(shared.path(), "12.0.1");
    EXPECT_TRUE(u.CheckAndFixPermission());
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}

namespace {

// An ASSERT ends just this helper, not the test that calls it, and is possible here because the
// function returns nothing.
void makePrivacyDatabase(const QString &path, const std::vector<std::pair<QString, QString>> &serviceValues)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE access(service TEXT, client TEXT, auth_value INTEGER)", nullptr, nullptr,
                 nullptr);
    for (const auto &[service, value] : serviceValues) {
        // The rows are written for this application's identifier. The value goes in without quotes
        // and so becomes a number: the pair of a service and "2" gives that service, the
        // identifier and auth_value 2.
        const QString sql = QString("INSERT INTO access VALUES('%1', '%2', %3)")
                                .arg(service, Bundle::main().identifier(), value);
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(Permissions, withoutAConsentDatabase_whatLinuxAllowsIsGranted)
{
    // Linux keeps no consent records: readable host files and an X11 session are all it takes.
    startWithHost(shared.path(), "12.0.1");
    // Everything below depends on this: with a database present, app management would be answered
    // from its rows.
    ASSERT_FALSE(QFileInfo::exists(privacy::databasePath()));
    EXPECT_TRUE(u.isFullDiskAccessEnabled());
    EXPECT_TRUE(u.isAppManagementEnabled());

    struct Case
    {
        const char *type, *display, *wayland;
        bool accessibility;
    };
    // An X11 session is recognised by its type, or by DISPLAY when no type is given. Under Wayland
    // the answer is no even though DISPLAY is set, as it commonly is for X11 programs running
    // there.
    const Case sessions[] = {
        {"x11", ":0", "", true}, {"", ":99", "", true}, {"wayland", ":0", "wayland-0", false}};
    for (const Case &c : sessions) {
        SCOPED_TRACE(c.type);
        qputenv("XDG_SESSION_TYPE", c.type);
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(u.isAccessibiltyEnabled(), c.accessibility);
    }
}

TEST_F(Permissions, hostFilesTheUserCannotRead_meanNoFullDiskAccessAndNoAppManagement)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to make host files another user cannot read";
    const QString host = startWithHost(shared.path(), "12.0.1");
    // Mode 0755 lets nobody read but not write, and both answers are still yes: reading is what
    // counts here, unlike in CheckPermission.
    giveTo(host, 0, 0, 0755);
    // One exit status carries both answers: 1 for full disk access plus 2 for app management, so 3
    // means both and 0 neither.
    EXPECT_EQ(runAsNobody([&] {
                  return (u.isFullDiskAccessEnabled() ? 1 : 0) + (u.isAppManagementEnabled() ? 2 : 0);
              }),
              3);
    // A resource folder closed to others: the files there cannot be read.
    ::chmod(QFile::encodeName(frameworkFolder(host, "MAGUI")).constData(), 0700);
    // A single closed framework folder is enough to turn both answers from yes to no.
    EXPECT_EQ(runAsNobody([&] {
                  return (u.isFullDiskAccessEnabled() ? 1 : 0) + (u.isAppManagementEnabled() ? 2 : 0);
              }),
              0);
}

TEST_F(Permissions, aConsentDatabaseAnswersFullDiskAccessAndAppManagement_neverAccessibility)
{
    startWithHost(shared.path(), "12.0.1");
    const QString db = privacy::databasePath();
    EXPECT_TRUE(db.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));

    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, QString>> rows;
        bool appManagement;
    };
    // A value of 2 grants and 0 denies, and a missing row counts as denied. The accessibility rows
    // are there to show that they have no influence.
    const Case cases[] = {
        {"granted", {{privacy::kAppBundlesService, "2"}, {privacy::kAccessibilityService, "2"}}, true},
        {"denied", {{privacy::kAppBundlesService, "0"}, {privacy::kAccessibilityService, "0"}}, false},
        {"absent", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old file has to go, or rows from the case before would still be in the table and
        // could answer for this one.
        QFile::remove(db);
        makePrivacyDatabase(db, c.rows);
        const QByteArray before = digest(db);
        // Expected in all three cases: it takes a database that can be read, whatever its rows
        // say.
        EXPECT_TRUE(u.isFullDiskAccessEnabled());
        EXPECT_EQ(u.isAppManagementEnabled(), c.appManagement);
        // The system's own trust test: the database's accessibility rows play no part.
        for (const bool trusted : {true, false}) {
            systeminfo::setAccessibilityTrusted(trusted);
            EXPECT_EQ(u.isAccessibiltyEnabled(), trusted);
        }
        systeminfo::setAccessibilityTrusted(std::nullopt);
        // The same digest before and after shows that asking changes nothing in the file.
        EXPECT_EQ(digest(db), before);
    }
}

TEST_F(Permissions, noFullDiskAccessMeansNoAppManagement)
{
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to read the database as a user without access";
    const QString db = shared.path() + "/TCC.db";
    makePrivacyDatabase(db, {{privacy::kAppBundlesService, "2"}});
    ::chmod(QFile::encodeName(db).constData(), 0600); // root's: nobody cannot read it
    privacy::setDatabasePath(db);
    // The baseline: a user who can read the file finds the grant, so the row itself is in order.
    EXPECT_TRUE(u.isAppManagementEnabled());
    // For nobody the file is closed, so app management is refused as well, although the row still
    // grants it.
    EXPECT_EQ(runAsNobody([&] {
                  return (u.isFullDiskAccessEnabled() ? 1 : 0) + (u.isAppManagementEnabled() ? 2 : 0);
              }),
              0);
    privacy::setDatabasePath({});
}

TEST_F(Permissions, resetRemovesTheApplicationsRowsAndPanesOpenByAddress)
{
    const QString db = privacy::databasePath();
    makePrivacyDatabase(db, {{privacy::kAppBundlesService, "2"}, {privacy::kAccessibilityService, "2"}});
    // Set just for the reset and removed before the next question is asked.
    qputenv("TINTORA_PRIVACY_DB", db.toUtf8());
    EXPECT_TRUE(u.resetAllSystemPermission());
    qunsetenv("TINTORA_PRIVACY_DB");
    // The database is still there but the row is gone, and a missing row means no.
    EXPECT_FALSE(u.isAppManagementEnabled());

    QStringList opened;
    // Addresses are collected instead of opened. The function refers to the local list, so it is
    // taken out again before the list goes out of scope.
    workspace::setURLOpenerForTesting([&](const QString &url) {
        opened << url;
        return true;
    });
    u.ShowAppManagementSystemPref();
    u.ShowFullDiskAccessSystemPref();
    u.ShowAccessibilitySystemPref();
    workspace::setURLOpenerForTesting({});
    // Listed in the order of the three calls, so a pane that opens another one's address is
    // noticed.
    EXPECT_EQ(opened,
              (QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_AppBundles",
                           "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles",
                           "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}));
}
