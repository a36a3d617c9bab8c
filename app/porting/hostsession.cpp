/*
 * Takes a running host from the save keystroke to its exit without blocking the thread, each wait
 * being a task on the clock. saveAndRequestQuit posts the keystroke and the quit request;
 * saveAndQuit hangs waitForQuit on its callback, which looks at the host again and again by
 * rescheduling itself. The platform is reached through the services alone, so replaced services
 * and a replaced clock run the same sequence. The callbacks may run before the call returns, when
 * no wait was needed.
 */
#include "hostsession.h"

#include "common/hostversion.h"
#include "keys/keys.h"
#include "portinglogging.h"
#include "workspace/launchenvironment.h"
#include "workspace/terminationnotices.h"

HostSession::Services HostSession::platformServices()
{
    Services s;
    s.runningHosts = [] {
        return workspace::runningApplicationsWithBundleIdentifier(
            QLatin1String(hostversion::kHostBundleIdentifier));
    };
    s.isActive = &keys::isActive;
    s.activate = &keys::activate;
    s.postSaveKeystroke = &keys::postSaveKeystroke;
    s.requestQuit = [](const workspace::RunningApplication &host) {
        // The answer says whether it is gone already; the wait that follows finds that out.
        (void)workspace::terminate(host, 0);
    };
    s.isRunning = &workspace::isRunning;
    s.forceTerminate = [](const workspace::RunningApplication &host) {
        (void)workspace::forceTerminate(host, 0);
    };
    s.watchTermination = [](pid_t pid) {
        return std::make_unique<workspace::TerminationWatch>(pid);
    };
    s.openApplication = [](const QString &bundlePath,
                           const QProcessEnvironment &environment) -> Result<void> {
        if (!workspace::openApplicationWithEnvironment(bundlePath, environment))
            return Failure(QStringLiteral("Logic Pro at \"%1\" could not be started.").arg(bundlePath));
        return ResultOk;
    };
    s.clock = &SystemClock::shared();
    return s;
}

HostSession::HostSession(Services services) : m_services(std::move(services))
{
    // Services built by hand may leave the clock out; every wait below uses it without a test.
    if (!m_services.clock)
        m_services.clock = &SystemClock::shared();
}

HostSession::~HostSession() = default;

void HostSession::saveAndRequestQuit(const workspace::RunningApplication &host, std::function<void()> asked)
{
    // Host and callback are captured by value because this may run after the settle time, when the
    // caller's references are gone.
    auto saveAndAsk = [this, host, asked = std::move(asked)] {
        if (!m_services.postSaveKeystroke(host.pid))
            qCWarning(lcPorting) << "the save keystroke did not reach the host" << host.pid;
        m_services.requestQuit(host);
        asked();
    };
    if (m_services.isActive(host.pid))
        return saveAndAsk();
    // A failed activation is only logged: the keystroke is addressed to the process id, so it is
    // still tried.
    if (!m_services.activate(host.pid))
        qCWarning(lcPorting) << "the host" << host.pid << "could not be brought forward";
    m_services.clock->after(kPolicy.settleMs, m_context.get(), std::move(saveAndAsk));
}

void HostSession::saveAndQuit(const workspace::RunningApplication &host,
                              std::function<void(Result<Ending>)> done)
{
    saveAndRequestQuit(host, [this, host, done = std::move(done)]() mutable {
        waitForQuit(host, 0, false, std::move(done));
    });
}

// Each round carries its state in the arguments. The looks come at 0, 250, 500 ms and so on; the
// one at 5000 forces the host, and the count then runs to 3000 at the most.
void HostSession::waitForQuit(const workspace::RunningApplication &host, int waitedMs, bool forced,
                              std::function<void(Result<Ending>)> done)
{
    // Tested before the limits, so a host that went during the last interval still counts as
    // ended.
    if (!m_services.isRunning(host))
        return done(forced ? Ending::Forced : Ending::Quit);
    if (!forced && waitedMs >= kPolicy.quitMs) {
        qCWarning(lcPorting) << "the host" << host.pid << "did not quit within" << kPolicy.quitMs
                             << "ms; ending it";
        m_services.forceTerminate(host);
        // The count restarts at 0 to give the forced end its own full wait, and the flag keeps
        // force from being used twice.
        return waitForQuit(host, 0, true, std::move(done));
    }
    if (forced && waitedMs >= kPolicy.forcedQuitMs) {
        qCWarning(lcPorting) << "the host" << host.pid << "still runs after it was ended by force";
        return done(Failure(QStringLiteral("Logic Pro could not be quit.")));
    }
    // Bound to m_context, so the task cannot call into a destroyed session; in that case done is
    // never called.
    m_services.clock->after(kPolicy.pollMs, m_context.get(),
                            [this, host, waitedMs, forced, done = std::move(done)]() mutable {
                                waitForQuit(host, waitedMs + kPolicy.pollMs, forced, std::move(done));
                            });
}
