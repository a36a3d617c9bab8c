#pragma once

// Stand-in hosts that a Colorize run or a repair started: no children of the test, found as the
// application finds them and asked over their control sockets.
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "workspace/runningapps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <optional>
#include <vector>

namespace runninghosts {

inline std::vector<workspace::RunningApplication> all()
{
    return workspace::runningApplicationsWithBundleIdentifier(QStringLiteral("com.apple.logic10"));
}

// What the host at that process answers to "state"; none when it does not answer.
inline std::optional<QJsonObject> stateOf(pid_t pid)
{
    return controlclient::request(hostcontrol::socketPath(pid),
                                  {{QStringLiteral("command"), QStringLiteral("state")}}, 10000);
}

// The libraries the host reports as loaded into it.
inline QStringList librariesOf(pid_t pid)
{
    return stateOf(pid).value_or(QJsonObject()).value(QStringLiteral("libraries")).toVariant().toStringList();
}

// The one host running, once it answers on its socket that it has launched; events are handled
// meanwhile. None when that does not come within the bound.
inline std::optional<workspace::RunningApplication> launched(int boundMilliseconds = 10000)
{
    const QDeadlineTimer deadline(boundMilliseconds);
    for (;;) {
        const std::vector<workspace::RunningApplication> hosts = all();
        if (hosts.size() == 1) {
            const std::optional<QJsonObject> state = stateOf(hosts[0].pid);
            if (state && state->value(QStringLiteral("launched")).toBool())
                return hosts[0];
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// Ends every running host: politely, else by force.
inline void endAll()
{
    for (const workspace::RunningApplication &host : all())
        if (!workspace::terminate(host, 5000))
            (void)workspace::forceTerminate(host, 5000);
}

} // namespace runninghosts
