// Quitting a host started without the loader and starting it again with it.
#include "common/hostversion.h"
#include "foundation/userdefaults.h"
#include "helperclock.h"
#include "hostworkspace.h"
#include "modal/modalui.h"
#include "statusbarcontroller.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kAutoRelaunchEnabledKey = QStringLiteral("com.veltrosa.TintoraHelper.autoRelaunch");
constexpr double kRelaunchWindowSeconds = 8.0;
// Twenty polls of 300 ms make 6 seconds, and the final check adds 1 more. The whole wait of about
// 7 seconds thus stays within the 8-second window that holds off another automatic relaunch.
constexpr int kRelaunchPolls = 20;
constexpr int kRelaunchPollMilliseconds = 300;
constexpr int kFinalCheckMilliseconds = 1000;
constexpr int kAskedRelaunchMilliseconds = 2000;

// The stored path as the exe link names it (links resolved); none when it does not resolve or
// ends in "/", which never names the launched bundle.
std::optional<QString> canonicalStoredPath(const QString &stored)
{
    if (stored.endsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString canonical = QFileInfo(stored).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return canonical;
}

} // namespace

// A key never stored means on. Looking for a stored value first keeps that case apart from a
// stored false.
bool StatusBarController::automaticRelaunchEnabled() const
{
    if (!m_helperDefaults.hasStoredValue(kAutoRelaunchEnabledKey))
        return true;
    return m_helperDefaults.boolean(kAutoRelaunchEnabledKey);
}

bool StatusBarController::isAlreadyInjected(pid_t pid)
{
    return m_workspace.carriesLoader(pid);
}

// Decides whether a host that has just started must be ended and started again with the loader.
// Each test that fails leaves the host running; only a missing stored path is shown to the user.
void StatusBarController::appWillLaunch(const std::optional<workspace::RunningApplication> &launched)
{
    if (!launched)
        return;
    if (launched->bundleIdentifier != QLatin1String(hostversion::kHostBundleIdentifier))
        return;
    if (launched->bundlePath.isEmpty())
        return;
    // Holds for one launch: the first host with a bundle path uses it up, and the launch after
    // that is examined as usual.
    if (m_suppressRelaunchDetection) {
        m_suppressRelaunchDetection = false;
        return;
    }
    // The relaunched host is reported as a launch too. Without this pause, a host that came up
    // without the loader would be ended and started again without end.
    if (m_clock.now() - m_lastAutoRelaunch < kRelaunchWindowSeconds)
        return;
    if (isAlreadyInjected(launched->pid))
        return;
    const std::optional<QString> stored = storedLogicProPath();
    if (!stored || stored->isEmpty()) {
        showError(QStringLiteral("Logic Pro path not set in tintora preferences"));
        return;
    }
    if (!QFileInfo::exists(*stored))
        return;
    if (getSelectedTheme() == QLatin1String("Default"))
        return;
    if (static_cast<int>(getLogicProVersion(*stored)) < hostversion::k12_0_1)
        return;
    // The exe link names the bundle with every link resolved; the stored path is compared alike.
    if (canonicalStoredPath(*stored) != QDir::cleanPath(launched->bundlePath))
        return;

    if (automaticRelaunchEnabled()) {
        // The time is noted before the host is ended, so the window already covers the launch that
        // follows.
        m_lastAutoRelaunch = m_clock.now();
        m_workspace.forceTerminate(*launched);
        relaunchLogicWithInjection(0);
        return;
    }

    modal::AlertRequest alert;
    alert.title = QStringLiteral("Launch Logic Pro?");
    alert.informativeText = QStringLiteral(
        "A theme is applied to Logic Pro in Tintora, Please select \"Launch Logic Pro\" here or from the "
        "Tintora Helper tool for all the colors to port to Logic Pro.");
    alert.firstButton = QStringLiteral("Launch Logic Pro");
    alert.secondButton = QStringLiteral("Cancel");
    alert.style = modal::AlertStyle::Informational;
    if (modal::runAlert(alert) != modal::kFirstButton)
        return;
    m_workspace.forceTerminate(*launched);
    // The asked relaunch waits a fixed 2 seconds for the old process to go, where the automatic
    // one polls for its end.
    m_clock.after(kAskedRelaunchMilliseconds, this, [this] { launchLogic(); });
}

// Waits for all hosts to be gone before launching. Attempts 0 to 19 each schedule the next one;
// attempt 20 stops polling, ends what is left of the stored installation and leaves one last
// check.
void StatusBarController::relaunchLogicWithInjection(int attempt)
{
    const std::vector<workspace::RunningApplication> hosts = m_workspace.runningHosts();
    if (hosts.empty()) {
        launchLogicPro({});
        return;
    }
    if (attempt < kRelaunchPolls) {
        m_clock.after(kRelaunchPollMilliseconds, this,
                      [this, attempt] { relaunchLogicWithInjection(attempt + 1); });
        return;
    }
    // Only hosts of the stored installation are ended: another installation's host may hold
    // unsaved work and was never the one relaunched.
    const std::optional<QString> stored = storedLogicProPath();
    // When the stored path does not resolve, no host is ended here, but the final check still
    // runs.
    const std::optional<QString> bundle = stored ? canonicalStoredPath(*stored) : std::nullopt;
    if (bundle) {
        for (const workspace::RunningApplication &host : hosts) {
            // The added slash keeps a neighbour with the same beginning out: "/opt/Logic" must not
            // match "/opt/Logic2/bin/host".
            if (host.executablePath.startsWith(*bundle + QLatin1Char('/')))
                m_workspace.forceTerminate(host);
        }
    }
    // The last try: if a host is still running after this second, nothing is launched and no
    // further check follows.
    m_clock.after(kFinalCheckMilliseconds, this, [this] {
        if (m_workspace.runningHosts().empty())
            launchLogicPro({});
    });
}
