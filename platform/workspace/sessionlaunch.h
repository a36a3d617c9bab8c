#pragma once

#include <QProcessEnvironment>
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

// The same start with exactly this environment: every way the application starts another bundle
// goes through here.
std::optional<pid_t> openBundleInNewSession(const QString &bundlePath, const QStringList &arguments,
                                            const QProcessEnvironment &environment);

} // namespace workspace
