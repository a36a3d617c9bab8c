#pragma once

#include "permissionservices.h"

#include <QPointer>
#include <QWidget>

class AppManagementWindowController;
class PermissionTableCellView;
class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;

// The content of the permission window: the three privacy permissions with their state, the
// selected one's instructions and picture, and the button that starts the write-access repair once
// all three are granted.
class PermissionViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionViewController)

public:
    explicit PermissionViewController(PermissionServices services, QWidget *parent = nullptr);
    ~PermissionViewController() override;

    static constexpr int kRowCount = 3;

    QLabel *imageView = nullptr;
    QTableWidget *tableView = nullptr;
    QTextEdit *infoLabel = nullptr;
    QPushButton *continueBtn = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *closeBtn = nullptr;

    // The cell of a row; null outside 0..2.
    PermissionTableCellView *cellForRow(int row) const;
    // The named image the info picture shows.
    QString infoImageName() const { return m_infoImageName; }
    // The App Management alert opened by a failed repair; null when none is open.
    AppManagementWindowController *appManagementWindow() const;

    void selectRow(int row);
    void updatePermissionRows();

    // The buttons' actions; `tag` is the row of the button pressed.
    void openAction(int tag);
    void refreshAction(int tag);
    void resetAllPermissionsAction();
    void continueBtnAction();
    void closeAction();

private:
    void viewDidLoad();
    PermissionTableCellView *makeCell(int row);
    void setInstructions(int selectedRow);
    void refreshEditorControls();

    PermissionServices m_services;
    QString m_infoImageName;
    QPointer<AppManagementWindowController> m_appManagementWindow;
};
