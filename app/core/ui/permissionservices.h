#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the permission windows reach outside themselves: the privacy checks and panes, the write
// check and its repair, the installation check, the editor's controls, the relaunch and the quit.
// `fromUtility` binds them to the application's own; tests replace single members.
struct PermissionServices
{
    std::function<bool()> isFullDiskAccessEnabled;
    std::function<bool()> isAccessibiltyEnabled;
    std::function<bool()> isAppManagementEnabled;
    std::function<bool()> CheckPermission;
    std::function<bool()> FixPermission;
    std::function<void()> verifyAudioPlugin;
    std::function<bool()> resetAllSystemPermission;
    std::function<void()> ShowFullDiskAccessSystemPref;
    std::function<void()> ShowAccessibilitySystemPref;
    std::function<void()> ShowAppManagementSystemPref;
    // The editor window's refreshControls; empty when there is no editor window.
    std::function<void()> refreshControls;
    std::function<void()> relaunchApplication;
    std::function<void()> quit;
    // The Terminal repair's process to end and executable to start again: our own by default.
    std::function<qint64()> processIdentifier;
    std::function<QString()> executablePath;

    static PermissionServices fromUtility();

    // The "Permissions Issue" alert of both permission windows: Cancel quits (Quit); Authorize
    // repairs the write permission and checks it, and once it holds verifies the plug-in (Fixed);
    // a repair that does not hold gives NotFixed.
    enum class Authorization { Quit, Fixed, NotFixed };
    Authorization askToAuthorize() const;
};

// Whether the user opened the pane of Full Disk Access or App Management in this run: such a row
// shows "Pending" until the application starts again. Main thread only.
namespace permissionflags {
bool fullDiskAccessPending();
bool appManagementPending();
void setFullDiskAccessPending();
void setAppManagementPending();
void resetForTesting();
} // namespace permissionflags
