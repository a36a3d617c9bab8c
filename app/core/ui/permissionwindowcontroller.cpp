/*
 * Wraps the permission content in a window that follows the application's state: activation shows,
 * raises and refreshes it, deactivation hides it. The observer connected in windowDidLoad drives
 * this until a close ends it.
 */
#include "permissionwindowcontroller.h"

#include "permissionviewcontroller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

PermissionWindowController::PermissionWindowController(PermissionServices services) : m_content(nullptr)
{
    setWindowTitle(QStringLiteral("Permissions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new PermissionViewController(std::move(services), this);
    layout->addWidget(m_content);
    windowDidLoad();
}

PermissionWindowController::~PermissionWindowController()
{
    disconnect(m_stateObserver);
}

void PermissionWindowController::windowDidLoad()
{
    // Changing window flags hides a visible window, so this belongs in the constructor's path,
    // before the window is first shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_stateObserver = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                              &PermissionWindowController::applicationStateChanged);
}

void PermissionWindowController::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        appBecameActive();
    else if (state == Qt::ApplicationInactive)
        appResignedActive();
}

void PermissionWindowController::appBecameActive()
{
    show();
    raise();
    // Permissions may have been changed in the system's panes while the application was inactive.
    if (m_content)
        m_content->updatePermissionRows();
}

void PermissionWindowController::appResignedActive()
{
    // Hiding sends no close event, so the observer stays connected and the next activation shows
    // the window again.
    hide();
}

void PermissionWindowController::closeEvent(QCloseEvent *event)
{
    // A closed window no longer follows the application's state.
    disconnect(m_stateObserver);
    QWidget::closeEvent(event);
}
