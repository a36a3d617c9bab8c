#include "colorizerun.h"

#include "colorizerunwindow.h"
#include "colorizethemehelper.h"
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
#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcColorizeRun, "tintora.editor.colorize")

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

ColorizeRun::Services ColorizeRun::platformServices()
{
    Services s;
    s.host = HostSession::platformServices();
    s.applyTheme = [](const QString &themeFileName, std::function<void(ApplyOutcome)> completion) {
        ColorizeThemeHelper::sharedInstance().ApplyTheme(themeFileName, std::move(completion));
    };
    // One repair per run, and so per editor window: it starts at most one repair per session.
    s.verifyDefaultIntegrity = [repair = std::make_shared<DefaultIntegrityRepair>()] {
        repair->verifyDefaultIntegrity();
    };
    s.quitApplication = [] {
        dispatch::mainAsync([] { QCoreApplication::quit(); });
    };
    return s;
}

ColorizeRun::ColorizeRun(ColorizeRunWindow &window, Services services)
    : m_window(window), m_services(std::move(services)), m_session(m_services.host)
{}

ColorizeRun::~ColorizeRun()
{
    *m_alive = false;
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
    const std::vector<workspace::RunningApplication> hosts = m_session.services().runningHosts();
    const workspace::RunningApplication *host = nullptr;
    for (const workspace::RunningApplication &candidate : hosts) {
        if (candidate.pid <= 0)
            continue;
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
        return;
    }

    if (host) {
        bool otherInstallation = false;
        if (!configured.isEmpty()) {
            for (const workspace::RunningApplication &candidate : hosts) {
                const QString location = canonical(candidate.bundlePath);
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
        addTerminationObserver(host->pid);
        // Continuing past the conflict quits the other installations too, as the alert promised;
        // only the one waited for decides when the run goes on.
        std::vector<workspace::RunningApplication> others;
        if (otherInstallation) {
            for (const workspace::RunningApplication &other : hosts)
                if (other.pid > 0 && other.pid != host->pid)
                    others.push_back(other);
        }
        m_session.saveAndRequestQuit(*host, [this, others] {
            for (const workspace::RunningApplication &other : others)
                m_session.services().requestQuit(other);
        });
    } else {
        m_window.showPorting();
        const std::shared_ptr<bool> alive = m_alive;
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
    const qint64 pid = value.isInteger() ? value.toInteger() : 0;
    const QString hostPath = Utility::sharedInstance().logicProApplicationPath();
    if (hostPath.isEmpty())
        return;
    if (pid != m_processIdentifier)
        return; // another application quit
    const std::shared_ptr<bool> alive = m_alive;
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
    // Noted before anything in the host changes: a run ended part-way is put right at the next start.
    if (const Result<void> noted = ThemeState::beginApply(themeName, utility.getLogicProVersionStr());
        !noted) {
        continuation();
        utility.showFailure(QStringLiteral("Colorize failed"),
                            QStringLiteral("The theme \"%1\" was not applied to Logic Pro: Tintora could not "
                                           "note that it was writing to Logic Pro.\n\n%2")
                                .arg(themeName, noted.error()));
        return;
    }
    // The completion may come before the apply returns, on any thread: the run goes on, once, on
    // the main thread after the current event.
    const std::shared_ptr<bool> alive = m_alive;
    const auto completed = std::make_shared<std::atomic<bool>>(false);
    m_services.applyTheme(
        themeFileName, [this, alive, completed, themeName, continuation](ApplyOutcome outcome) {
            if (completed->exchange(true))
                return;
            dispatch::mainAsync([this, alive, themeName, continuation, outcome = std::move(outcome)] {
                if (*alive)
                    themeAppliedToHost(themeName, continuation, outcome);
            });
        });
}

void ColorizeRun::themeAppliedToHost(const QString &themeName, std::function<void()> continuation,
                                     const ApplyOutcome &outcome)
{
    Utility &utility = Utility::sharedInstance();
    if (outcome.result) {
        const Result<void> recorded = ThemeState::record(themeName);
        startDefaultIntegrityCheckIfDefault(themeName);
        continuation();
        if (!recorded)
            utility.showFailure(
                QStringLiteral("Colorize failed"),
                QStringLiteral(
                    "The theme \"%1\" is in Logic Pro, but it could not be recorded as Logic Pro's "
                    "theme.\n\n%2")
                    .arg(themeName, recorded.error()));
        return;
    }
    const QString reason = outcome.result.error();
    qCWarning(lcColorizeRun).noquote() << "applying" << themeName << "failed:" << reason;
    if (!outcome.hostChanged) {
        if (const Result<void> ended = ThemeState::endApply(); !ended)
            qCWarning(lcColorizeRun).noquote()
                << "the run's note stays; the next start restores Logic Pro:" << ended.error();
        continuation();
        utility.showFailure(
            QStringLiteral("Colorize failed"),
            QStringLiteral("The theme \"%1\" could not be applied to Logic Pro. Nothing in Logic "
                           "Pro was changed.\n\n%2")
                .arg(themeName, reason));
        return;
    }
    if (themeName == QLatin1String("Default")) {
        // The records say Default, the nearest to what the host holds; what is left is named.
        const Result<void> recorded = ThemeState::record(themeName);
        continuation();
        utility.showFailure(
            QStringLiteral("Colorize failed"),
            QStringLiteral(
                "Logic Pro could not be restored whole; it may still show parts of a theme. Restore "
                "Logic Pro's original resources to put back its own files.\n\n%1%2")
                .arg(reason, recorded ? QString() : QStringLiteral("\n") + recorded.error()));
        return;
    }
    putHostBack(themeName, continuation, reason);
}

void ColorizeRun::putHostBack(const QString &themeName, std::function<void()> continuation,
                              const QString &reason)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_services.applyTheme(QStringLiteral("Default.qorvt"), [this, alive, themeName, continuation,
                                                            reason](ApplyOutcome restored) {
        dispatch::mainAsync([this, alive, themeName, continuation, reason, restored = std::move(restored)] {
            if (!*alive)
                return;
            const Result<void> recorded = ThemeState::record(QStringLiteral("Default"));
            continuation();
            QString text = QStringLiteral("The theme \"%1\" could not be applied to Logic Pro:\n%2\n\n")
                               .arg(themeName, reason);
            text +=
                restored.result
                    ? QStringLiteral("Logic Pro's own look was put back, and Default is now its theme.")
                    : QStringLiteral("Logic Pro could not be put back whole either; it may still show parts "
                                     "of the theme. Restore Logic Pro's original resources to put back its "
                                     "own files.\n%1")
                          .arg(restored.result.error());
            if (!recorded)
                text += QStringLiteral("\n") + recorded.error();
            Utility::sharedInstance().showFailure(QStringLiteral("Colorize failed"), text);
        });
    });
}

void ColorizeRun::startDefaultIntegrityCheckIfDefault(const QString &themeName)
{
    if (themeName == QLatin1String("Default"))
        m_services.verifyDefaultIntegrity();
}

void ColorizeRun::relaunchHostAfterColorize(const QString &hostPath)
{
    if (Utility::sharedInstance().getLogicProversion() < hostversion::k12_0_1)
        openHost(hostPath, workspace::environmentWithInsertedLibrary());
    else
        launchLogicWithLogicProPath(hostPath);
    removeTerminationObserver();
    endPortingDisplay();
}

void ColorizeRun::finishColorizeHostNotRunning()
{
    Utility &utility = Utility::sharedInstance();
    const QString hostPath = utility.logicProApplicationPath();
    if (!hostPath.isEmpty() && utility.getLogicProversion() >= hostversion::k12_0_1)
        launchLogicWithLogicProPath(hostPath);
    endPortingDisplay();
}

void ColorizeRun::launchLogicWithLogicProPath(const QString &hostPath)
{
    const std::optional<QString> loader = Utility::sharedInstance().getMixerHelperDylibPath();
    if (!loader || !QFileInfo::exists(*loader))
        return;
    if (!m_session.services().runningHosts().empty())
        return;
    if (!systeminfo::isAtLeast(QStringLiteral("10.15")))
        return;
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
    if (m_terminationObserver)
        NotificationCenter::defaultCenter().removeObserver(*m_terminationObserver);
    m_terminationObserver.reset();
    m_terminationWatch.reset();
}

void ColorizeRun::endPortingDisplay()
{
    m_window.endPorting();
    m_window.refreshControls();
}
