/*
 * Binds the permission services to the shared Utility, the relaunch and the process itself, and
 * runs the authorize dialogue on top of them. askToAuthorize goes through the members quit,
 * FixPermission, CheckPermission and verifyAudioPlugin, so replacing one of these changes what it
 * does, while the alert itself comes straight from Utility. The pending flags are kept apart as
 * state of the process, so copies of the services share them.
 */
#include "permissionservices.h"

#include "modal/modalui.h"
#include "relaunch.h"
#include "utility.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>

// refreshControls is not set here and stays empty; a caller with an editor window has to fill it
// in afterwards.
PermissionServices PermissionServices::fromUtility()
{
    Utility *u = &Utility::sharedInstance();
    PermissionServices s;
    s.isFullDiskAccessEnabled = [u] {
        return u->isFullDiskAccessEnabled();
    };
    s.isAccessibiltyEnabled = [u] {
        return u->isAccessibiltyEnabled();
    };
    s.isAppManagementEnabled = [u] {
        return u->isAppManagementEnabled();
    };
    s.CheckPermission = [u] {
        return u->CheckPermission();
    };
    s.FixPermission = [u] {
        return u->FixPermission();
    };
    s.verifyAudioPlugin = [u] {
        u->verifyAudioPlugin();
    };
    s.resetAllSystemPermission = [u] {
        return u->resetAllSystemPermission();
    };
    s.ShowFullDiskAccessSystemPref = [u] {
        u->ShowFullDiskAccessSystemPref();
    };
    s.ShowAccessibilitySystemPref = [u] {
        u->ShowAccessibilitySystemPref();
    };
    s.ShowAppManagementSystemPref = [u] {
        u->ShowAppManagementSystemPref();
    };
    s.relaunchApplication = [] {
        relaunch::relaunchApplication();
    };
    s.quit = [] {
        QCoreApplication::quit();
    };
    s.processIdentifier = [] {
        return qint64(::getpid());
    };
    s.executablePath = [] {
        // The link resolves to the running program's real path; canonicalFilePath gives an empty
        // string when it cannot.
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    };
    return s;
}

PermissionServices::Authorization PermissionServices::askToAuthorize() const
{
    const int answer = Utility::sharedInstance().showAlert(
        QStringLiteral("Permissions Issue"), QStringLiteral("Authorize"), QStringLiteral("Cancel"),
        QStringLiteral("Attention! It seems you don't have write permission.\r\nPlease authorize Tintora."));
    if (answer != modal::kFirstButton) {
        quit();
        return Authorization::Quit;
    }
    // Both must hold: a repair that answers true while CheckPermission still answers false ends as
    // NotFixed, and a repair that answers false is not checked at all.
    if (FixPermission() && CheckPermission()) {
        verifyAudioPlugin();
        return Authorization::Fixed;
    }
    return Authorization::NotFixed;
}

namespace permissionflags {

namespace {
// Nothing but resetForTesting clears these two, so they last until the process ends.
bool g_fullDiskAccess = false;
bool g_appManagement = false;
} // namespace

bool fullDiskAccessPending()
{
    return g_fullDiskAccess;
}

bool appManagementPending()
{
    return g_appManagement;
}

void setFullDiskAccessPending()
{
    g_fullDiskAccess = true;
}

void setAppManagementPending()
{
    g_appManagement = true;
}

void resetForTesting()
{
    g_fullDiskAccess = false;
    g_appManagement = false;
}

} // namespace permissionflags
