/*
 * Carries one Colorize click from the permission check to the restarted host. With a host running,
 * quitHostAndColorize puts up the overlay, watches for that host's end and then has it saved and
 * asked to quit; the matching termination notice leads through colorizeAfterHostQuit to
 * applyThemeToHost. With none running, a posted step goes there directly. Both paths hand over a
 * continuation that decides whether and how the host is started and ends the overlay.
 * m_processIdentifier ties the notice to the run, and m_alive makes steps still queued after the
 * run's destruction do nothing.
 */
#include "colorizerun.h"

#include "colorizerunwindow.h"
#include "colorizethemehelper.h"
#include "common/defaultskeys.h"
#include "common/hostversion.h"
#include "defaultintegrityrepair.h"
#include "editorbridge.h"
#include "foundation/dispatch.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "system/systemversion.h"
#include "themestate.h"
#include "utility.h"
#include "workspace/launchenvironment.h"
#include "workspace/terminationnotices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcColorizeRun, "tintora.editor.colorize")

QString canonical(const QString &path)
{
    // canonicalFilePath gives an empty string for a path that does not exist, so an empty result
    // means "location unknown"; callers test for it before they trust a match.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

ColorizeRun::Services ColorizeRun::platformServices()
{
    Services s;
    s.host = HostSession::platformServices();
    s.applyTheme = [](const QString &themeFileName, std::function<void()> completion) {
        return ColorizeThemeHelper::sharedInstance().ApplyTheme(themeFileName, std::move(completion));
    };
    // One repair per run, and so per editor window: it starts at most one repair per session.
    s.verifyDefaultIntegrity = [repair = std::make_shared<DefaultIntegrityRepair>()] {
        repair->verifyDefaultIntegrity();
    };
    s.quitApplication = [] {
        // Posted rather than called, so applyThemeToHost returns before the application is told to
        // quit.
        dispatch::mainAsync([] { QCoreApplication::quit(); });
    };
    return s;
}

// m_session is built from m_services, not from the moved-from parameter, so m_services must stay
// declared before m_session.
ColorizeRun::ColorizeRun(ColorizeRunWindow &window, Services services)
    : m_window(window), m_services(std::move(services)), m_session(m_services.host)
{}

ColorizeRun::~ColorizeRun()
{
    *m_alive = false;
    // The flag is cleared first; queued lambdas hold their own reference to it and can still read
    // it once the run is gone.
    removeTerminationObserver();
}

void ColorizeRun::colorizeLogicPro(QObject *)
{
    quitHostAndColorize();
}

void ColorizeRun::quitHostAndColorize()
{
    Utility &utility = Utility::sharedInstance();
    const QString hostPath = utility.logicProApplicationPath();
    const QString configured = canonical(hostPath);

    // Of several running hosts the one at the configured path is the one quit and waited for, so
    // its files are never written while it runs.
    m_processIdentifier = 0;
    // `host` points into this vector, so the vector must stay unchanged for the rest of the
    // method.
    const std::vector<workspace::RunningApplication> hosts = m_session.services().runningHosts();
    const workspace::RunningApplication *host = nullptr;
    for (const workspace::RunningApplication &candidate : hosts) {
        if (candidate.pid <= 0)
            continue;
        // The first live host is taken, and one at the configured path replaces it once. With
        // hosts at /A, /B and /B again and /B configured, the choice goes from /A to the first /B
        // and stays there. With no configured path the first is kept.
        if (!host || (!configured.isEmpty() && canonical(candidate.bundlePath) == configured &&
                      canonical(host->bundlePath) != configured))
            host = &candidate;
    }
    if (host)
        m_processIdentifier = host->pid;

    if (!utility.CheckPermission()) {
        const int answer =
            utility.showAlert(QStringLiteral("⚠️ Permissions Issue"), QStringLiteral("Check Permissions"),
                              QStringLiteral("Cancel"),
                              QStringLiteral("Attention! \r\n It seems you haven't granted permission."));
        if (answer == modal::kFirstButton) {
            if (EditorBridge *bridge = EditorBridge::shared())
                bridge->showPermissionIssueAlert();
            else
                qCWarning(lcColorizeRun) << "no permission window to show";
        }
        // Both answers end the run here, before the overlay or the observer exists, so there is
        // nothing to undo.
        return;
    }

    if (host) {
        bool otherInstallation = false;
        if (!configured.isEmpty()) {
            for (const workspace::RunningApplication &candidate : hosts) {
                const QString location = canonical(candidate.bundlePath);
                // A host whose location cannot be resolved counts as another installation, so the
                // user is asked rather than left unaware.
                if (candidate.pid > 0 && (location.isEmpty() || location != configured))
                    otherInstallation = true;
            }
        }
        if (otherInstallation) {
            const int answer = utility.showAlert(
                QStringLiteral("Conflicting Logic Pro Installation"), QStringLiteral("Continue"),
                QStringLiteral("Cancel"),
                QStringLiteral(
                    "We found multiple version of Logic Pro installed on your computer, Colorizing "
                    "will take effect for:  \"%1\"")
                    .arg(hostPath));
            if (answer != modal::kFirstButton)
                return;
        }
        m_window.showPorting();
        m_window.startTimer();
        // Registered before the quit is requested; a host that ends at once would otherwise go
        // unnoticed and the overlay would stay.
        addTerminationObserver(host->pid);
        // Continuing past the conflict quits the other installations too, as the alert promised;
        // only the one waited for decides when the run goes on.
        std::vector<workspace::RunningApplication> others;
        if (otherInstallation) {
            for (const workspace::RunningApplication &other : hosts)
                if (other.pid > 0 && other.pid != host->pid)
                    others.push_back(other);
        }
        // `others` is captured by value because the callback must not depend on `hosts`, which
        // ends with this method.
        m_session.saveAndRequestQuit(*host, [this, others] {
            for (const workspace::RunningApplication &other : others)
                m_session.services().requestQuit(other);
        });
    } else {
        m_window.showPorting();
        const std::shared_ptr<bool> alive = m_alive;
        // Posted so that refreshControls below runs with the overlay up before the apply begins.
        dispatch::mainAsync([this, alive] {
            if (*alive)
                colorizeWithHostNotRunning();
        });
    }
    m_window.refreshControls();
}

void ColorizeRun::applicationDidTerminateWithNotification(const Notification &notification)
{
    if (notification.userInfo.isEmpty())
        return;
    const PlistValue value = notification.userInfo.value(workspace::kApplicationProcessIdentifierKey);
    // A notice without an integer pid reads as 0, which never matches: the observer is added only
    // for a host with a positive pid.
    const qint64 pid = value.isInteger() ? value.toInteger() : 0;
    const QString hostPath = Utility::sharedInstance().logicProApplicationPath();
    if (hostPath.isEmpty())
        return;
    if (pid != m_processIdentifier)
        return; // another application quit
    const std::shared_ptr<bool> alive = m_alive;
    // Leaves the notice's delivery before going on, since the relaunch later removes the very
    // observer that is being called. The path is the one read now, and the relaunch uses it.
    dispatch::mainAsync([this, alive, hostPath] {
        if (*alive)
            colorizeAfterHostQuit(hostPath);
    });
}

void ColorizeRun::colorizeAfterHostQuit(const QString &hostPath)
{
    m_window.activateApplication();
    m_window.stopTimer();
    applyThemeToHost([this, hostPath] { relaunchHostAfterColorize(hostPath); });
}

void ColorizeRun::colorizeWithHostNotRunning()
{
    applyThemeToHost([this] { finishColorizeHostNotRunning(); });
}

// Checks that the host is still the version noted earlier, applies the selected theme and passes
// the result to themeAppliedToHost, which runs the continuation.
void ColorizeRun::applyThemeToHost(std::function<void()> continuation)
{
    Utility &utility = Utility::sharedInstance();
    const std::optional<PlistDict> info =
        plist::readDictionaryFile(utility.logicProApplicationPath() + QStringLiteral("/Contents/Info.plist"));
    if (info) {
        const PlistValue version = info->value(QStringLiteral("CFBundleShortVersionString"));
        const PlistValue identifier = info->value(QStringLiteral("CFBundleIdentifier"));
        if (version.isString() && identifier.isString() &&
            identifier.toString() == QLatin1String(hostversion::kHostBundleIdentifier)) {
            const QString noted = utility.getLogicProVersionStr();
            // With 12.0.1 noted and 12.0.2 in Info.plist the run stops here, as it does when
            // nothing was noted. The continuation is dropped, so no theme is applied and no host
            // started. An unreadable Info.plist or another bundle identifier skips this check.
            if (noted.isEmpty() || noted != version.toString()) {
                (void)utility.showAlert(
                    QStringLiteral("Logic Pro Version Issue"), QStringLiteral("Quit"), QString(),
                    QStringLiteral(
                        "Attention! It seems you updated Logic Pro. Please quit and restart Tintora."));
                m_services.quitApplication();
                return;
            }
        }
    }

    const QString themeName = m_window.selectedThemeName();
    const QString themeFileName = themeName + QStringLiteral(".qorvt");
    // The completion may come before the apply answers or after, on any thread: the run goes on
    // once on the main thread when it has both.
    struct Outcome
    {
        bool answered = false;
        bool applied = false;
        bool completed = false;
    };
    // Shared with the completion, which may outlive this call.
    const auto outcome = std::make_shared<Outcome>();
    const std::shared_ptr<bool> alive = m_alive;
    auto completion = [this, alive, outcome, themeName, continuation] {
        dispatch::mainAsync([this, alive, outcome, themeName, continuation] {
            if (!*alive || outcome->completed)
                return;
            outcome->completed = true;
            // Usually the answer is already in and the run goes on from here. If the main queue
            // ran during the apply, `answered` is still false and the check after applyTheme goes
            // on instead, so exactly one of the two does.
            if (outcome->answered)
                themeAppliedToHost(themeName, continuation, outcome->applied);
        });
    };
    const bool applied = m_services.applyTheme(themeFileName, completion);
    // The run may have been destroyed while the apply was at work; no member may be touched then.
    if (!*alive)
        return;
    outcome->answered = true;
    outcome->applied = applied;
    if (outcome->completed)
        themeAppliedToHost(themeName, continuation, applied);
}

void ColorizeRun::themeAppliedToHost(const QString &themeName, std::function<void()> continuation,
                                     bool applied)
{
    if (applied) {
        // The name is recorded before publish(), which is not handed it. A failure of either is
        // only logged, as the host already has the theme.
        if (!UserDefaults::standard().setObject(QLatin1String(defaultskeys::kLastSelectedTheme),
                                                PlistValue(themeName)))
            qCWarning(lcColorizeRun) << "the applied theme could not be recorded";
        if (!ThemeState::publish())
            qCWarning(lcColorizeRun) << "the applied-theme state could not be written";
        startDefaultIntegrityCheckIfDefault(themeName);
    } else {
        qCWarning(lcColorizeRun) << "applying" << themeName << "failed";
    }
    continuation();
    // showAlert returns only with the user's answer, so raising it before the continuation would
    // keep the overlay up and the host closed until then.
    if (!applied) {
        (void)Utility::sharedInstance().showAlert(
            QStringLiteral("Colorize failed"), QStringLiteral("OK"), QString(),
            QStringLiteral("The theme \"%1\" could not be applied to Logic Pro.").arg(themeName));
    }
}

void ColorizeRun::startDefaultIntegrityCheckIfDefault(const QString &themeName)
{
    if (themeName == QLatin1String("Default"))
        m_services.verifyDefaultIntegrity();
}

void ColorizeRun::relaunchHostAfterColorize(const QString &hostPath)
{
    // A host such as 11.0.1 is started again without the loader; from 12.0.1 on, the start goes
    // through the loader's checks.
    if (Utility::sharedInstance().getLogicProversion() < hostversion::k12_0_1)
        openHost(hostPath, workspace::environmentWithInsertedLibrary());
    else
        launchLogicWithLogicProPath(hostPath);
    // Reached whether or not a host was started, so a refused or failed start cannot leave the
    // overlay up.
    removeTerminationObserver();
    endPortingDisplay();
}

void ColorizeRun::finishColorizeHostNotRunning()
{
    Utility &utility = Utility::sharedInstance();
    const QString hostPath = utility.logicProApplicationPath();
    // The user had no host open, so an older one, which takes no loader, is left closed.
    if (!hostPath.isEmpty() && utility.getLogicProversion() >= hostversion::k12_0_1)
        launchLogicWithLogicProPath(hostPath);
    endPortingDisplay();
}

void ColorizeRun::launchLogicWithLogicProPath(const QString &hostPath)
{
    const std::optional<QString> loader = Utility::sharedInstance().getMixerHelperDylibPath();
    if (!loader || !QFileInfo::exists(*loader))
        return;
    // Any host still running, of whichever installation, prevents the start, so no second one is
    // opened beside it.
    if (!m_session.services().runningHosts().empty())
        return;
    if (!systeminfo::isAtLeast(QStringLiteral("10.15")))
        return;
    // The list is split at spaces and colons: a loader under "/My Apps" would be read as two
    // entries, neither of them the loader.
    if (!workspace::isInsertableLibraryPath(*loader)) {
        // The library list cannot carry this path: the host starts without the loader, and the user
        // learns why the theme's drawing is missing.
        openHost(hostPath, workspace::environmentWithInsertedLibrary());
        (void)Utility::sharedInstance().showAlert(
            QStringLiteral("Logic Pro Started Without Tintora"), QStringLiteral("OK"), QString(),
            QStringLiteral(
                "Tintora's loader could not be added to Logic Pro because its path contains a space "
                "or a colon:  \"%1\"")
                .arg(*loader));
        return;
    }
    openHost(hostPath, workspace::environmentWithInsertedLibrary(*loader));
}

void ColorizeRun::openHost(const QString &hostPath, const QProcessEnvironment &environment)
{
    if (const Result<void> started = m_session.services().openApplication(hostPath, environment); !started)
        qCWarning(lcColorizeRun).noquote() << started.error();
}

void ColorizeRun::addTerminationObserver(pid_t pid)
{
    // Keeps at most one observer and watch. The observer is added before the watch starts, so the
    // watch's notice finds it listening.
    removeTerminationObserver();
    const std::shared_ptr<bool> alive = m_alive;
    m_terminationObserver = NotificationCenter::defaultCenter().addObserver(
        workspace::kDidTerminateApplicationNotification, nullptr, [this, alive](const Notification &note) {
            if (*alive)
                applicationDidTerminateWithNotification(note);
        });
    m_terminationWatch = m_session.services().watchTermination(pid);
}

void ColorizeRun::removeTerminationObserver()
{
    // May be called with nothing registered, as the destructor does after a finished run.
    if (m_terminationObserver)
        NotificationCenter::defaultCenter().removeObserver(*m_terminationObserver);
    m_terminationObserver.reset();
    m_terminationWatch.reset();
}

void ColorizeRun::endPortingDisplay()
{
    // The overlay goes first, so the controls are refreshed for a window that takes mouse events
    // again.
    m_window.endPorting();
    m_window.refreshControls();
}
