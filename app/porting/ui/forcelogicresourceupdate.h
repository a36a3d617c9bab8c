#pragma once

#include "defaultintegrity.h"
#include "defaultintegrityrepair.h"
#include "foundation/notificationcenter.h"
#include "widgets/sceneregistry.h"
#include "workspace/runningapps.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace workspace {
class TerminationWatch;
}

// The restore panel over the editor window: puts the host back into its shipped state by hand. It
// fetches the host version's verified manifest and resource archive, installs the archive as that
// version's backup through the verified installer, saves and quits a running host, restores the
// host from the new backup, makes "Default" the selected theme and starts the host again (without
// the loader). Main thread, except the unpacking, which runs on a worker.
class ForceLogicResourceUpdate : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForceLogicResourceUpdate)

public:
    // The platform's ways to reach the network, the hosts and the host's files: the repair's;
    // tests replace them.
    using Services = DefaultIntegrityRepair::Services;
    static Services platformServices();

    static const QString kStoryboard; // "ForceLogicResourceUpdate", also the scene's identifier

    explicit ForceLogicResourceUpdate(Services services = platformServices(), QWidget *parent = nullptr);
    ~ForceLogicResourceUpdate() override;

    // The scene the editor's restore command makes, registered for as long as the object lives.
    static std::unique_ptr<SceneRegistry::Registration> registerScene();

    // The downloaded file's path without its extension, plus "_tintora.tmp".
    static QString temporaryArchivePath(const QString &downloadedFile);

    QPushButton *restoreButton() const { return m_restoreButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *logoImageView() const { return m_logoImageView; }
    QPushButton *crossButton() const { return m_crossButton; }
    QLabel *message() const { return m_message; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    bool isUpdateDone() const { return m_isUpdateDone; }
    // The host being quit; -1 while none was found, 0 before the first quit.
    qint32 processIdentifier() const { return m_processIdentifier; }

    // Starts the restore, or hides the container of a finished panel ("Done").
    void restoreButtonAction();
    // Hides the container and takes the panel out of it.
    void closeButtonAction();
    void applicationDidTerminateWithNotification(const Notification &notification);

signals:
    // Each text the status label is given, in order.
    void statusChanged(const QString &text);

protected:
    // Presses on the panel stay here: none reaches the editor below.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void viewDidLoad();
    void setStatus(const QString &text);
    void setButtonsEnabled(bool enabled);
    // Back to idle with the failure named, so Restore can start over.
    void endWithFailure(const QString &status);
    void downloadFinished(const std::optional<QString> &downloadedFile);
    void unarchive(const QString &archive);
    void quitHost();
    void finish();
    void removeTerminationObserver();

    Services m_services;
    HostSession m_session;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_logoImageView = nullptr;
    QPushButton *m_crossButton = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    bool m_isUpdateDone = false;
    qint32 m_processIdentifier = 0;
    // The manifest this restore verified: the archive is installed against it alone.
    porting::ManifestFiles m_files;
    QString m_version;
    std::optional<NotificationCenter::Token> m_terminationObserver;
    std::unique_ptr<workspace::TerminationWatch> m_terminationWatch;
};
