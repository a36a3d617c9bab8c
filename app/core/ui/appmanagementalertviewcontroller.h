#pragma once

#include "permissionservices.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QWebEngineView;

// The alert a failed write-access repair leads to: first it asks the user to enable App
// Management; after a failed authorisation it shows a tutorial and offers the repair in a terminal.
class AppManagementAlertViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppManagementAlertViewController)

public:
    explicit AppManagementAlertViewController(PermissionServices services, QWidget *parent = nullptr);
    ~AppManagementAlertViewController() override;

    QPushButton *quitButton = nullptr;
    QPushButton *continueButton = nullptr;
    QPushButton *checkNowButton = nullptr;
    QLabel *logoImageView = nullptr;
    QLabel *imageView = nullptr;
    QLabel *infoTextField = nullptr;
    QLabel *titleTextField = nullptr;
    QWebEngineView *webView = nullptr;
    bool showingTerminalWindowView = false;

    // The named image `imageView` shows.
    QString imageName() const { return m_imageName; }

    void updateAlertContent();
    void checkNowAction();
    void continueNowAction();
    void quitButtonAction();

    // The tutorial page: a value set in code, else $TINTORA_TUTORIAL_URL, else our own video page.
    static QString tutorialVideoURL();
    static void setTutorialVideoURL(const QString &url); // empty restores the environment or default

    // Gives the host's resource folders back to the user in a terminal window, where sudo asks for
    // the password, then ends `processIdentifier` and, two seconds later, starts `executable` again.
    // False when the terminal could not be started.
    static bool runTerminalPermissionFix(const QStringList &folders, qint64 processIdentifier,
                                         const QString &executable);

protected:
    // Clicks on the alert's background stay here.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void viewDidLoad();
    void setUpTutorialWebView();
    void loadTutorialVideo();

    PermissionServices m_services;
    QString m_imageName;
};

// The App Management alert's window: floating above other windows; deletes itself when closed.
class AppManagementWindowController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppManagementWindowController)

public:
    explicit AppManagementWindowController(PermissionServices services);
    ~AppManagementWindowController() override;

    AppManagementAlertViewController *contentViewController() const { return m_content; }

private:
    void windowDidLoad();
    AppManagementAlertViewController *m_content;
};
