#pragma once

#include "permissionservices.h"

#include <QWidget>

class PermissionViewController;

// The permission window: floating above other windows, shown only while Tintora is the active
// application, and refreshed each time it becomes active again.
class PermissionWindowController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionWindowController)

public:
    explicit PermissionWindowController(PermissionServices services = PermissionServices::fromUtility());
    ~PermissionWindowController() override;

    PermissionViewController *contentViewController() const { return m_content; }

    void appBecameActive();
    void appResignedActive();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void windowDidLoad();
    void applicationStateChanged(Qt::ApplicationState state);

    PermissionViewController *m_content;
    QMetaObject::Connection m_stateObserver;
};
