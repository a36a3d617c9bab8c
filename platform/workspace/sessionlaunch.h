#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// Starting an application bundle detached, in a session of its own (it outlives its starter and
// takes no signal meant for the starter's terminal), with an edited copy of this process's
// environment.
namespace workspace {

struct SessionLaunch
{
    QString bundlePath;
    QStringList arguments;
    QStringList removedVariables; // names dropped from this process's environment
    QStringList extraEnvironment; // "NAME=value", replacing same-named ones
};

// The new process's pid; none when the bundle has no executable or it could not start.
std::optional<pid_t> launchInNewSession(const SessionLaunch &launch);

} // namespace workspace
