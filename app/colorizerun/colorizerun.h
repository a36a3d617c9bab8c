#pragma once

#include "foundation/notificationcenter.h"
#include "hostsession.h"
#include "workspace/runningapps.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ColorizeRunWindow;
class QObject;

namespace workspace {
class TerminationWatch;
}

// The Colorize run of the editor window: checks write access and a second host installation,
// saves and quits a running host, applies the selected theme, records it and starts the host again
// (with the loader from version code 33). It talks to its window only through ColorizeRunWindow.
// Everything runs on the main thread; the two hops and the apply's completion come back to it.
class ColorizeRun final
{
public:
    // The platform's ways to reach hosts and the apply; tests replace them.
    struct Services
    {
        // Finding, saving, quitting and starting hosts, as every caller that quits one does it.
        HostSession::Services host;
        // ColorizeThemeHelper's apply: true when applied; the completion comes exactly once, on any thread.
        std::function<bool(const QString &themeFileName, std::function<void()> completion)> applyTheme;
        // The check of the host after "Default" was applied; it belongs to the window's model.
        std::function<void()> verifyDefaultIntegrity;
        // Ends the application (asked for, not waited on).
        std::function<void()> quitApplication;
    };
    static Services platformServices();

    explicit ColorizeRun(ColorizeRunWindow &window, Services services = platformServices());
    ~ColorizeRun();
    ColorizeRun(const ColorizeRun &) = delete;
    ColorizeRun &operator=(const ColorizeRun &) = delete;

    // The Colorize button's action.
    void colorizeLogicPro(QObject *sender = nullptr);
    void quitHostAndColorize();
    void applicationDidTerminateWithNotification(const Notification &notification);
    void colorizeAfterHostQuit(const QString &hostPath);
    void colorizeWithHostNotRunning();
    void applyThemeToHost(std::function<void()> continuation);
    // `applied`: what the apply answered. A failed apply records and publishes nothing, starts no
    // check, and tells the user after the continuation has ended the run.
    void themeAppliedToHost(const QString &themeName, std::function<void()> continuation,
                            bool applied = true);
    void relaunchHostAfterColorize(const QString &hostPath);
    void finishColorizeHostNotRunning();
    void launchLogicWithLogicProPath(const QString &hostPath);

    // The host that was running when the run started; 0 when none was.
    qint32 processIdentifier() const { return m_processIdentifier; }
    // Whether the run observes termination notices (from the quit request until the relaunch).
    bool observesTermination() const { return m_terminationObserver.has_value(); }

private:
    void addTerminationObserver(pid_t pid);
    void removeTerminationObserver();
    void endPortingDisplay();
    // Starts the host at the path with this environment; a start that failed is logged.
    void openHost(const QString &hostPath, const QProcessEnvironment &environment);
    // Step 3 of the recording: "Default" is checked against the host's shipped state.
    void startDefaultIntegrityCheckIfDefault(const QString &themeName);

    ColorizeRunWindow &m_window;
    Services m_services;
    // Saves and quits the running host; never by force, as its user may be answering its dialogs.
    HostSession m_session;
    qint32 m_processIdentifier = 0;
    std::optional<NotificationCenter::Token> m_terminationObserver;
    std::unique_ptr<workspace::TerminationWatch> m_terminationWatch;
    // Queued steps and the apply's completion check this before touching the run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
