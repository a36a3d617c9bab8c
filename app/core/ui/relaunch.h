#pragma once

#include <QString>
#include <functional>
#include <optional>

// Starting the application again: a new process of our own executable, without arguments, and
// then this one quits. The settings view and the permission window use it.
namespace relaunch {

// Prints "App is relaunching..." and asks the application to quit once the new process started;
// prints why and keeps running otherwise. True when the new process started.
bool relaunchApplication();

// What a relaunch reaches outside itself; tests record the launch and the quit instead.
struct Hooks
{
    // Our executable; none when it cannot be found.
    std::function<std::optional<QString>()> executablePath;
    // Starts `program` without arguments, detached; on failure answers false and says why.
    std::function<bool(const QString &program, QString *errorDescription)> launch;
    std::function<void()> quit;
};
// Members left empty take the real ones; an empty Hooks restores them all.
void setHooksForTesting(Hooks hooks);

} // namespace relaunch
