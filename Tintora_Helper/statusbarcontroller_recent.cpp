// The "Open Recent" submenu and the grant of access to the host's recent list.
#include "statusbarcontroller.h"

#include <QAction>
#include <QMenu>

void StatusBarController::rebuildRecentSubmenu()
{
    m_recentSubmenu->clear();
    QAction *none = m_recentSubmenu->addAction(QStringLiteral("No Recent Projects"));
    none->setEnabled(false);
}

void StatusBarController::grantAccess() {}
