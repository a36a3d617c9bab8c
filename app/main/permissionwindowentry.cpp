/*
 * Adapts the permission window controller to the start-up interface: its services come from the
 * utility, with the refresh callback replaced by the caller's before the controller takes them
 * over.
 */
#include "permissionwindowentry.h"

#include "permissionwindowcontroller.h"

PermissionWindowEntry::PermissionWindowEntry(std::function<void()> refreshControls)
{
    PermissionServices services = PermissionServices::fromUtility();
    services.refreshControls = std::move(refreshControls);
    m_window = std::make_unique<PermissionWindowController>(std::move(services));
}

PermissionWindowEntry::~PermissionWindowEntry() = default;

void PermissionWindowEntry::show()
{
    m_window->show();
    m_window->raise();
}

void PermissionWindowEntry::close()
{
    m_window->close();
}
