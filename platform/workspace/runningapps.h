#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>

// Running applications of this user, recognised by the bundle their executable lies in
// (".../<Name>.app/Contents/MacOS/<exe>" and that bundle's Info.plist), found by scanning /proc.
namespace workspace {

struct RunningApplication
{
    pid_t pid = 0;
    QString executablePath; // as /proc/<pid>/exe names it, without " (deleted)"
    QString bundlePath;     // the enclosing ".app" folder
    QString bundleIdentifier;
};

// Every process of this user whose enclosing bundle has `bundleIdentifier`. When
// $TINTORA_PROCESS_SCOPE names a folder, only executables below it count (tests run side by side).
std::vector<RunningApplication> runningApplicationsWithBundleIdentifier(const QString &bundleIdentifier);
// The one process `pid`, on the same conditions; none when it is not such an application. Lets a
// caller that knows a likely pid (from a lock file) skip the scan.
std::optional<RunningApplication> runningApplicationWithPid(pid_t pid, const QString &bundleIdentifier);

// The enclosing ".app" folder of an executable path; empty when there is none.
QString enclosingBundlePath(const QString &executablePath);

// Whether the process still runs the same executable (not ended, not a zombie, its pid not reused).
bool isRunning(const RunningApplication &application);

// Asks the application to quit (SIGTERM) and waits up to `graceMilliseconds` for it to end. False
// when it still runs afterwards. Only signals a process of this user that still runs the same
// executable.
bool terminate(const RunningApplication &application, int graceMilliseconds);
// Ends it at once (SIGKILL), on the same conditions; true when it no longer runs.
bool forceTerminate(const RunningApplication &application, int graceMilliseconds);

// Starts the application of a bundle folder detached from this process, with this process's
// environment plus `extraEnvironment` ("NAME=value" entries, replacing same-named ones). The new
// process's pid, or none when the bundle has no executable or it could not start.
std::optional<pid_t> openApplication(const QString &bundlePath, const QStringList &arguments = {},
                                     const QStringList &extraEnvironment = {});

} // namespace workspace
