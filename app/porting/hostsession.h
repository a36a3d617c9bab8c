#pragma once

#include "foundation/clock.h"
#include "foundation/result.h"
#include "workspace/runningapps.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace workspace {
class TerminationWatch;
}

// Saving and quitting a running host, done one way wherever the host's files are about to be
// rewritten (the Colorize run, the repair after "Default", the restore panel): bring the host
// forward unless it is in front and give it half a second, send the save keystroke, ask it to quit;
// then, where no user is answering the host's own dialogs, give it 5 s, end it by force and give
// that 3 s more. The services are the one wiring of the platform's host operations those callers
// share. Main thread only.
class HostSession final
{
public:
    struct Policy
    {
        int settleMs;     // after bringing the host forward, before the keystroke
        int pollMs;       // how often a quitting host is looked for
        int quitMs;       // how long a host asked to quit may take before it is forced
        int forcedQuitMs; // how long a forced host may take to be gone
    };
    static constexpr Policy kPolicy{500, 250, 5000, 3000};

    // The platform's ways to find, reach and start hosts; tests replace them.
    struct Services
    {
        // Every running host of this user.
        std::function<std::vector<workspace::RunningApplication>()> runningHosts;
        std::function<bool(pid_t)> isActive;
        std::function<bool(pid_t)> activate;
        // Command-S; false when the key event could not be made or posted.
        std::function<bool(pid_t)> postSaveKeystroke;
        // A normal quit request; the host may refuse or ask the user first.
        std::function<void(const workspace::RunningApplication &)> requestQuit;
        std::function<bool(const workspace::RunningApplication &)> isRunning;
        std::function<void(const workspace::RunningApplication &)> forceTerminate;
        // Posts the host's termination notice to the default centre while held; may answer null.
        std::function<std::unique_ptr<workspace::TerminationWatch>(pid_t)> watchTermination;
        // Starts the application of a bundle folder with exactly this environment.
        std::function<Result<void>(const QString &bundlePath, const QProcessEnvironment &environment)>
            openApplication;
        Clock *clock = nullptr;
    };
    static Services platformServices();

    enum class Ending { Quit, Forced };

    explicit HostSession(Services services = platformServices());
    // Steps still waiting on the clock are dropped with the session.
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    const Services &services() const { return m_services; }

    // Brings the host forward and waits the settle time unless it is already in front, posts the
    // save keystroke and asks the host to quit; then `asked`. A keystroke that did not arrive is
    // logged and does not keep the host from being asked. Nothing is forced: for the caller whose
    // user may be answering the host's save dialog.
    void saveAndRequestQuit(const workspace::RunningApplication &host, std::function<void()> asked);
    // The same, then waits for the host to go, forcing it when it holds its quit: `done` with how
    // it ended, or a failure when it still runs once the forced wait is over.
    void saveAndQuit(const workspace::RunningApplication &host, std::function<void(Result<Ending>)> done);

private:
    void waitForQuit(const workspace::RunningApplication &host, int waitedMs, bool forced,
                     std::function<void(Result<Ending>)> done);

    Services m_services;
    // The receiver of the clock's tasks: they go with the session.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};
