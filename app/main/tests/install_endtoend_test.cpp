// The whole chain of a start: the launch sequence (in-process, as main() runs it, with the real
// backup and installation) on a generated stand-in host under umask 002, then that host started
// with what was installed, reporting the bundle loaded.
#include "appdelegate.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostinstaller.h"
#include "launchreset.h"
#include "nstreenodeutility.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "utility.h"
#include "workspace/runningapps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Initialising this constant registers the reset while the program loads, before any test runs;
// the number itself is not used.
const int kNewProcess = testsupport::addTestReset([] { launchtest::forgetEarlierLaunch(); });

// Stands in for the editor window and counts how often it is shown. Rendering completes at once,
// so whoever waits for the pictures can go on without any being drawn.
class CountingEditorWindow final : public EditorWindow
{
public:
    explicit CountingEditorWindow(int &shown) : m_shown(shown) {}
    bool selectTheme(const QString &) override { return true; }
    void showRestoreThemeDialog() override {}
    void renderSVGCollections(const PlistDict &, std::function<void()> completion) override { completion(); }
    void show() override { ++m_shown; }
    void close() override {}

private:
    // The counter belongs to the caller and must outlive the window.
    int &m_shown;
};

// One start of the application, up to its editor window; the rest of the services are the real ones.
void launch()
{
    // Declared before the delegate, so it is destroyed after it and the window's reference stays
    // valid.
    int shown = 0;
    LaunchServices services;
    services.makeEditorWindow = [&shown] {
        return std::make_unique<CountingEditorWindow>(shown);
    };
    // ADD_FAILURE only records the failure; the throw is what stops the launch from running on
    // past its end.
    services.terminate = [](int status) {
        ADD_FAILURE() << "the launch ended with status " << status;
        throw std::runtime_error("terminated");
    };
    AppDelegate delegate(services);
    delegate.start();
    QElapsedTimer timer;
    timer.start();
    // Ends at the first show or after 120 seconds. The check below then fails both for no window
    // and for a second one shown by that time.
    while (shown == 0 && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(shown, 1) << "the editor window did not open";
}

// Looks at a link itself, not its target, and drops the file type: 0100664 becomes 0664. A missing
// path gives 0, which would pass a test for absent write bits, so callers check that the path
// exists first.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0);
}

// Inode and change time: a copy or a rename in place shows in either.
std::pair<ino_t, qint64> identity(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    // Seconds and nanoseconds are joined in one number, so two changes within a second still
    // differ: 5 s and 7 ns give 5000000007. A path that cannot be read gives the pair of zeros
    // above.
    return {st.st_ino, qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

std::vector<workspace::RunningApplication> runningHelpers()
{
    return workspace::runningApplicationsWithBundleIdentifier(
        QStringLiteral("veltrosa.helper.Tintora-Helper"));
}

class InstallEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Utility::setInstallPausesForTesting(0, 2000);
        // Under this mask a new folder gets 0775 and a new file 0664 unless the installation sets
        // the mode itself. The mask belongs to the whole process, so the old one is kept for
        // TearDown().
        m_umask = ::umask(002);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        Utility::setInstallPausesForTesting(-1, 2000);
    }
    QString support() const { return standardpaths::applicationSupport(); }

private:
    mode_t m_umask = 022;
};

} // namespace

// Follows a 12.0.1 host from installation to a running process that reports the bundle, then
// launches again to show that the files and the helper process are left as they were.
TEST_F(InstallEndToEnd, hostLoadsTheInstalledBundle_andASecondStartCopiesNothing)
{
    const hostinstaller::Result host =
        hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    ASSERT_TRUE(host) << host.error.toStdString();
    launch();

    // With the mask alone these would be 0775, so 0755 shows that the mode was set on purpose.
    for (const char *folder : {"/Tintora", "/Tintora/Helper", "/Tintora/Helper/V1"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(support() + QLatin1String(folder)), mode_t(0755));
    }
    const QString bundle = support() + QStringLiteral("/Tintora/Helper/V1/TintoraHelper.bundle");
    const QString loader = support() + QStringLiteral("/Tintora/Helper/libbrevamod.so");
    const QString helper = standardpaths::applications() + QStringLiteral("/Tintora Helper.app");
    for (const QString &path : {bundle, loader, helper}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(modeOf(path) & 022, mode_t(0)); // nothing installed is group- or other-writable
    }
    // This host version gets the bundle through the loader, so its own PlugIns folder must stay
    // without one.
    EXPECT_FALSE(
        QFileInfo::exists(host.bundlePath + QStringLiteral("/Contents/PlugIns/TintoraHelper.bundle")));
    // An assertion, because front() below must not be called on an empty list.
    ASSERT_EQ(runningHelpers().size(), 1u);
    EXPECT_TRUE(runningHelpers().front().executablePath.startsWith(QFileInfo(helper).canonicalFilePath()));
    // The backup service is not replaced in this launch, so the start must have left real images
    // here.
    EXPECT_FALSE(QDir(Utility::sharedInstance().backupImagesFolderPaths()[0]).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Utility::sharedInstance().getThemeFolderPath() +
                                  QStringLiteral("/Demo Default.qorvt")));
    // The helper's install alert, and nothing else.
    EXPECT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);

    HostProcess hostProcess(host.bundlePath);
    HostProcess::Options options;
    // The host is started with the loader just installed, which is the way the bundle reaches this
    // version.
    options.preload = loader;
    ASSERT_TRUE(hostProcess.start(options)) << hostProcess.standardError().toStdString();
    const std::optional<QJsonObject> state = hostProcess.request(QStringLiteral("state"));
    ASSERT_TRUE(state);
    // A reply without this key turns into an empty list, so the check fails and prints the host's
    // error output.
    EXPECT_TRUE(state->value(QStringLiteral("bundles"))
                    .toVariant()
                    .toStringList()
                    .contains(QFileInfo(bundle).absoluteFilePath()))
        << hostProcess.standardError().toStdString();
    EXPECT_TRUE(hostProcess.quit());

    // A second start: same versions, all present, the helper running.
    const auto before = std::vector{identity(bundle), identity(loader), identity(helper)};
    const qint64 helperPid = runningHelpers().front().pid;
    testsupport::ModalResponder::current().reset();
    Utility::sharedInstance().resetForTesting(); // a new process
    launch();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector{identity(bundle), identity(loader), identity(helper)}), before);
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
    ASSERT_EQ(runningHelpers().size(), 1u);
    // The same process number shows that the helper was neither stopped nor started again.
    EXPECT_EQ(runningHelpers().front().pid, helperPid);
}

// An 11.0.1 host takes the other route: the bundle goes into the host's own PlugIns folder, and
// neither the loader nor the V1 folder is created.
TEST_F(InstallEndToEnd, olderHostGetsTheBundleAmongItsPlugIns_withoutTheLoader)
{
    const hostinstaller::Result host =
        hostinstaller::install(QStringLiteral("11.0.1"), standardpaths::applications());
    ASSERT_TRUE(host) << host.error.toStdString();
    launch();

    const QString bundle = host.bundlePath + QStringLiteral("/Contents/PlugIns/TintoraHelper.bundle");
    ASSERT_TRUE(QFileInfo::exists(bundle));
    EXPECT_EQ(modeOf(bundle) & 022, mode_t(0));
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/Tintora/Helper/libbrevamod.so")));
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/Tintora/Helper/V1")));

    HostProcess hostProcess(host.bundlePath);
    // Started without a preload, so the bundle can only have come from the host's own folder.
    ASSERT_TRUE(hostProcess.start()) << hostProcess.standardError().toStdString();
    const std::optional<QJsonObject> state = hostProcess.request(QStringLiteral("state"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->value(QStringLiteral("bundles"))
                    .toVariant()
                    .toStringList()
                    .contains(QFileInfo(bundle).absoluteFilePath()))
        << hostProcess.standardError().toStdString();
    EXPECT_TRUE(hostProcess.quit());
}
