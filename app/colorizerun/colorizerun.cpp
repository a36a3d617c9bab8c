#include "colorizerun.h"

#include "colorizerunwindow.h"
#include "colorizethemehelper.h"
#include "common/hostversion.h"
#include "defaultintegrityrepair.h"
#include "editorbridge.h"
#include "foundation/dispatch.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "keys/keys.h"
#include "modal/modalui.h"
#include "system/systemversion.h"
#include "themestate.h"
#include "utility.h"
#include "workspace/launchenvironment.h"
#include "workspace/terminationnotices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcColorizeRun, "tintora.editor.colorize")

constexpr int kActivationWaitMilliseconds = 500;

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

ColorizeRun::Services ColorizeRun::platformServices()
{
    Services s;
    s.runningHosts = [] {
        return workspace::runningApplicationsWithBundleIdentifier(
            QLatin1String(hostversion::kHostBundleIdentifier));
    };
    s.isActive = &keys::isActive;
    s.activate = &keys::activate;
    s.wait = [](int milliseconds) {
        QThread::msleep(milliseconds);
    };
    s.postSaveKeystroke = &keys::postSaveKeystroke;
    s.requestQuit = [](const workspace::RunningApplication &host) {
        (void)workspace::terminate(host, 0);
    };
    s.watchTermination = [](pid_t pid) {
        return std::make_unique<workspace::TerminationWatch>(pid);
    };
    s.openApplication = [](const QString &bundlePath, const QProcessEnvironment &environment) {
        if (!workspace::openApplicationWithEnvironment(bundlePath, environment))
            qCWarning(lcColorizeRun) << "the host at" << bundlePath << "could not be started";
    };
    s.applyTheme = [](const QString &themeFileName, std::function<void()> completion) {
        return ColorizeThemeHelper::sharedInstance().ApplyTheme(themeFileName, std::move(completion));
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
    : m_window(window), m_services(std::move(services))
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
    const std::vector<workspace::RunningApplication> hosts = m_services.runningHosts();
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
        if (!m_services.isActive(host->pid)) {
            (void)m_services.activate(host->pid);
            m_services.wait(kActivationWaitMilliseconds);
        }
        // A keystroke that could not be posted does not keep the host from being asked to quit.
        if (!m_services.postSaveKeystroke(host->pid))
            qCWarning(lcColorizeRun) << "the save keystroke did not reach the host" << host->pid;
        m_services.requestQuit(*host);
        // Continuing past the conflict quits the other installations too, as the alert promised;
        // only the one waited for decides when the run goes on.
        if (otherInstallation) {
            for (const workspace::RunningApplication &other : hosts)
                if (other.pid > 0 && other.pid != host->pid)
                    m_services.requestQuit(other);
        }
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
    // The completion may come before the apply answers or after, on any thread: the run goes on
    // once on the main thread when it has both.
    struct Outcome
    {
        bool answered = false;
        bool applied = false;
        bool completed = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    const std::shared_ptr<bool> alive = m_alive;
    auto completion = [this, alive, outcome, themeName, continuation] {
        dispatch::mainAsync([this, alive, outcome, themeName, continuation] {
            if (!*alive || outcome->completed)
                return;
            outcome->completed = true;
            if (outcome->answered)
                themeAppliedToHost(themeName, continuation, outcome->applied);
        });
    };
    const bool applied = m_services.applyTheme(themeFileName, completion);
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
        if (!UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"), PlistValue(themeName)))
            qCWarning(lcColorizeRun) << "the applied theme could not be recorded";
        if (!ThemeState::publish())
            qCWarning(lcColorizeRun) << "the applied-theme state could not be written";
        startDefaultIntegrityCheckIfDefault(themeName);
    } else {
        qCWarning(lcColorizeRun) << "applying" << themeName << "failed";
    }
    continuation();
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
    if (Utility::sharedInstance().getLogicProversion() < hostversion::k12_0_1)
        m_services.openApplication(hostPath, workspace::environmentWithInsertedLibrary());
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
    if (!m_services.runningHosts().empty())
        return;
    if (!systeminfo::isAtLeast(QStringLiteral("10.15")))
        return;
    if (!workspace::isInsertableLibraryPath(*loader)) {
        // The library list cannot carry this path: the host starts without the loader, and the user
        // learns why the theme's drawing is missing.
        m_services.openApplication(hostPath, workspace::environmentWithInsertedLibrary());
        (void)Utility::sharedInstance().showAlert(
            QStringLiteral("Logic Pro Started Without Tintora"), QStringLiteral("OK"), QString(),
            QStringLiteral(
                "Tintora's loader could not be added to Logic Pro because its path contains a space "
                "or a colon:  \"%1\"")
                .arg(*loader));
        return;
    }
    m_services.openApplication(hostPath, workspace::environmentWithInsertedLibrary(*loader));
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
    m_terminationWatch = m_services.watchTermination(pid);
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
