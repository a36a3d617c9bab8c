#pragma once

#include "hostsession.h"
#include "testsupport/manualclock.h"
#include "workspace/terminationnotices.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

namespace testsupport {

// The platform's host operations as a HostSession sees them, over hosts the test describes: each
// request is recorded in `calls` ("watch 11", "activate 11", "save 11", "quit 11", "force 11"),
// time passes only when the test moves `clock`, and termination notices are posted by the test.
struct RecordedHosts
{
    struct Launch
    {
        QString bundlePath;
        QProcessEnvironment environment;
    };

    std::vector<workspace::RunningApplication> hosts; // the running ones
    std::vector<pid_t> activeHosts;
    bool keystrokesReachHosts = true;
    // Hosts ignore quit requests (their user is answering a dialog) until ended by force.
    bool holdQuit = false;
    // Hosts outlive even the force.
    bool survivesForce = false;
    ManualClock clock;
    QStringList calls;
    std::vector<Launch> launches;
    // The clock's time of the last force, seconds after the clock's start; negative before one.
    double forcedAt = -1;

    static workspace::RunningApplication host(pid_t pid, const QString &bundlePath)
    {
        return {pid, bundlePath + QStringLiteral("/Contents/MacOS/Logic Pro X"), bundlePath,
                QStringLiteral("com.apple.logic10")};
    }

    bool runs(pid_t pid) const
    {
        return std::any_of(hosts.begin(), hosts.end(), [pid](const auto &h) { return h.pid == pid; });
    }

    HostSession::Services services()
    {
        HostSession::Services s;
        s.runningHosts = [this] {
            return hosts;
        };
        s.isActive = [this](pid_t pid) {
            return std::find(activeHosts.begin(), activeHosts.end(), pid) != activeHosts.end();
        };
        s.activate = [this](pid_t pid) {
            calls << QStringLiteral("activate %1").arg(pid);
            return true;
        };
        s.postSaveKeystroke = [this](pid_t pid) {
            calls << QStringLiteral("save %1").arg(pid);
            return keystrokesReachHosts;
        };
        s.requestQuit = [this](const workspace::RunningApplication &host) {
            calls << QStringLiteral("quit %1").arg(host.pid);
            if (!holdQuit)
                end(host.pid);
        };
        s.isRunning = [this](const workspace::RunningApplication &host) {
            return runs(host.pid);
        };
        s.forceTerminate = [this](const workspace::RunningApplication &host) {
            calls << QStringLiteral("force %1").arg(host.pid);
            forcedAt = elapsed();
            if (!survivesForce)
                end(host.pid);
        };
        s.watchTermination = [this](pid_t pid) {
            calls << QStringLiteral("watch %1").arg(pid);
            return std::unique_ptr<workspace::TerminationWatch>();
        };
        s.openApplication = [this](const QString &bundlePath, const QProcessEnvironment &environment) {
            launches.push_back({bundlePath, environment});
            return ResultOk;
        };
        s.clock = &clock;
        return s;
    }

    // Seconds on the clock since the test began.
    double elapsed() const { return clock.now() - kClockStart; }

private:
    static constexpr double kClockStart = 1000.0; // ManualClock's start
    void end(pid_t pid)
    {
        std::erase_if(hosts, [pid](const workspace::RunningApplication &h) { return h.pid == pid; });
    }
};

} // namespace testsupport
