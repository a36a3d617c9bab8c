/*
 * Runs a restore as a chain of callbacks that starts with the Restore button: check the manifest,
 * download the archive, move it to a temporary name, unpack it on a worker, quit the host, then
 * restore and record the theme. Each step starts the next only when it has succeeded; the failures
 * on the way go through endWithFailure, which makes the buttons usable again. The version and the
 * manifest's files are kept in members between the steps. If a host is running, finish waits for
 * the notice that its process has ended; if none is, it follows at once.
 */
#include "forcelogicresourceupdate.h"

#include "common/defaultskeys.h"
#include "foundation/dispatch.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "portinglogging.h"
#include "utility.h"
#include "verifiedinstaller.h"
#include "workspace/launchenvironment.h"
#include "workspace/terminationnotices.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kRefreshControlsNotification = QStringLiteral("NeedRefreshControlsNotification");

QString backupParentFolder()
{
    return standardpaths::applicationSupport() + QLatin1String("/Tintora/Qorv");
}

} // namespace

const QString ForceLogicResourceUpdate::kStoryboard = QStringLiteral("ForceLogicResourceUpdate");

ForceLogicResourceUpdate::Services ForceLogicResourceUpdate::platformServices()
{
    // The same network, host and restore operations as the repair after "Default".
    return DefaultIntegrityRepair::platformServices();
}

// The services are moved into m_services, so the session has to be built from the member and not
// from the emptied parameter. This relies on m_services being declared before m_session in the
// class.
ForceLogicResourceUpdate::ForceLogicResourceUpdate(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_session(m_services.host),
      m_restoreButton(new QPushButton(QStringLiteral("Restore"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)), m_logoImageView(new QLabel(this)),
      m_crossButton(new QPushButton(QStringLiteral("\u2715"), this)),
      m_message(
          new QLabel(QStringLiteral("Tintora downloads the original Logic Pro resources of the installed "
                                    "version, saves and quits Logic Pro, restores its resources and "
                                    "starts it again with the Default theme."),
                     this)),
      m_statusLabel(new QLabel(this)), m_progressIndicator(new QProgressBar(this))
{
    setAutoFillBackground(true);
    m_crossButton->setFlat(true);
    m_message->setWordWrap(true);
    m_progressIndicator->setTextVisible(false);

    auto *header = new QHBoxLayout;
    header->addWidget(m_logoImageView);
    header->addStretch(1);
    header->addWidget(m_crossButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_restoreButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_message);
    layout->addStretch(1);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_progressIndicator);
    layout->addLayout(buttons);

    connect(m_restoreButton, &QPushButton::clicked, this, &ForceLogicResourceUpdate::restoreButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &ForceLogicResourceUpdate::closeButtonAction);
    connect(m_crossButton, &QPushButton::clicked, this, &ForceLogicResourceUpdate::closeButtonAction);
    // Comes last because it sets the texts and states of widgets that must exist by then. The
    // statusChanged it emits has no listener yet, as nobody outside can have connected during
    // construction.
    viewDidLoad();
}

ForceLogicResourceUpdate::~ForceLogicResourceUpdate()
{
    removeTerminationObserver();
}

std::unique_ptr<SceneRegistry::Registration> ForceLogicResourceUpdate::registerScene()
{
    return std::make_unique<SceneRegistry::Registration>(
        kStoryboard, kStoryboard, [] { return std::make_unique<ForceLogicResourceUpdate>(); });
}

// Keeps the folder, so the later rename stays within one directory. Only the last extension is
// dropped: "/d/res.tar.gz" becomes "/d/res.tar_tintora.tmp", and "/d/res" becomes
// "/d/res_tintora.tmp". A name ending in a dot has an empty suffix and is kept whole.
QString ForceLogicResourceUpdate::temporaryArchivePath(const QString &downloadedFile)
{
    const QFileInfo info(downloadedFile);
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.path() + QLatin1Char('/') + stem + QLatin1String("_tintora.tmp");
}

void ForceLogicResourceUpdate::viewDidLoad()
{
    m_isUpdateDone = false;
    m_progressIndicator->hide();
    setButtonsEnabled(true);
    setStatus(QString());
    m_restoreButton->setText(QStringLiteral("Restore"));
}

void ForceLogicResourceUpdate::setStatus(const QString &text)
{
    m_statusLabel->setText(text);
    emit statusChanged(text);
}

// The three buttons change together: while a restore runs, the user can neither start a second one
// nor close the panel with them.
void ForceLogicResourceUpdate::setButtonsEnabled(bool enabled)
{
    m_cancelButton->setEnabled(enabled);
    m_crossButton->setEnabled(enabled);
    m_restoreButton->setEnabled(enabled);
}

// Leaves m_isUpdateDone false and the button's text at "Restore", so the next click runs the whole
// chain again from the download.
void ForceLogicResourceUpdate::endWithFailure(const QString &status)
{
    setStatus(status);
    setButtonsEnabled(true);
    m_progressIndicator->hide();
}

void ForceLogicResourceUpdate::restoreButtonAction()
{
    // "Done" only hides the container; the finished panel keeps its text and its buttons, so it
    // can still be closed if the container is shown again.
    if (m_isUpdateDone) {
        if (QWidget *container = parentWidget())
            container->hide();
        return;
    }
    setStatus(QString());
    setButtonsEnabled(false);
    m_progressIndicator->setRange(0, 0); // busy until finished
    m_progressIndicator->show();
    setStatus(QStringLiteral("Downloading Resources..."));

    // Without a version there is nothing to download: a failure the user can see, not a panel that
    // stays busy.
    m_version = Utility::sharedInstance().getLogicProVersionStr();
    const porting::IntegritySettings settings = porting::IntegritySettings::current();
    const std::optional<QString> url = porting::archiveUrl(settings.archiveServer, m_version);
    if (!url)
        return endWithFailure(QStringLiteral("Download Failed"));

    // Nothing unverified is installed: the archive is checked against the manifest verified here.
    m_services.check([self = QPointer(this), url = *url,
                      maxBytes = settings.caps.maxBytes](const porting::IntegrityResult &result) {
        if (!self)
            return;
        if (!result.files) {
            qCWarning(lcPorting) << "Restore: no verified manifest for" << self->m_version;
            return self->endWithFailure(QStringLiteral("Download Failed"));
        }
        // Stored before the download starts, because unarchive takes the files from this member to
        // check the archive.
        self->m_files = *result.files;
        self->m_services.download(url, maxBytes, [self](const std::optional<QString> &file) {
            if (self)
                self->downloadFinished(file);
            else if (file)
                QFile::remove(*file);
        });
    });
}

void ForceLogicResourceUpdate::downloadFinished(const std::optional<QString> &downloadedFile)
{
    if (!downloadedFile)
        return endWithFailure(QStringLiteral("Download Failed"));
    // A file left at the temporary path by an earlier run is deleted first, and a move that fails
    // is a failed download: an older archive is never unpacked in place of this one.
    const QString archive = temporaryArchivePath(*downloadedFile);
    // QFileInfo::exists follows links and returns false for one whose target is missing, hence the
    // separate link test. The path has to be free because QFile::rename does not overwrite and
    // would fail.
    if (QFileInfo::exists(archive) || QFileInfo(archive).isSymLink())
        QFile::remove(archive);
    if (!QFile::rename(*downloadedFile, archive)) {
        qCWarning(lcPorting) << "Restore: the download could not be moved to" << archive;
        QFile::remove(*downloadedFile);
        return endWithFailure(QStringLiteral("Download Failed"));
    }
    setStatus(QStringLiteral("Unarchive start"));
    unarchive(archive);
}

void ForceLogicResourceUpdate::unarchive(const QString &archive)
{
    // The worker gets copies of all it needs, so it never reads the panel's members while the main
    // thread may change them or delete the panel. The caps are read here too, before the work is
    // handed over.
    dispatch::globalAsync([self = QPointer(this), archive, version = m_version, files = m_files,
                           caps = porting::IntegritySettings::current().caps] {
        const porting::InstallResult result =
            porting::installVerifiedArchive(archive, version, backupParentFolder(), files, caps);
        if (!result.ok())
            qCWarning(lcPorting) << "Restore: the archive was refused:" << int(result.outcome)
                                 << result.detail;
        // The archive is deleted whether or not it was installed, and even if the panel has been
        // closed meanwhile.
        QFile::remove(archive);
        // Back on the main thread, the only place where the pointer is tested and widgets are
        // touched. Only the yes or no of the result is carried over; its detail has been logged
        // above.
        dispatch::mainAsync([self, installed = result.ok()] {
            if (!self)
                return;
            if (installed)
                self->quitHost();
            else
                self->endWithFailure(QStringLiteral("Unarchive failed"));
        });
    });
}

void ForceLogicResourceUpdate::quitHost()
{
    setStatus(QStringLiteral("Restoring resources"));
    // Clears the process of an earlier run, so that with no host found the identifier reads -1 and
    // no notice can match it.
    m_processIdentifier = -1;
    const std::vector<workspace::RunningApplication> hosts = m_session.services().runningHosts();
    if (hosts.empty())
        return finish(); // not running: not started afterwards either
    const workspace::RunningApplication host = hosts.front();
    m_processIdentifier = host.pid;

    removeTerminationObserver();
    // The observer and the watch are in place before the quit is requested, so a host that ends
    // quickly is not missed. Delivery on the main thread lets the handler work with the widgets
    // directly.
    m_terminationObserver = NotificationCenter::defaultCenter().addObserver(
        workspace::kDidTerminateApplicationNotification, nullptr,
        [self = QPointer(this)](const Notification &note) {
            if (self)
                self->applicationDidTerminateWithNotification(note);
        },
        NotificationCenter::Delivery::MainThread);
    m_terminationWatch = m_session.services().watchTermination(host.pid);

    // The restore follows the termination notice; a host that holds its quit is ended by force. One
    // that outlives even that leaves the panel with the failure named, not busy for good.
    m_session.saveAndQuit(host, [this](const Result<HostSession::Ending> &ended) {
        // The observer doubles as the sign that the restore is still waiting. If the termination
        // notice came first, it has been removed and finish has run, so a late error must not
        // overwrite that outcome.
        if (!ended && m_terminationObserver) {
            removeTerminationObserver();
            endWithFailure(QStringLiteral("Restore failed"));
            Utility::sharedInstance().showFailure(
                ended.error(), QStringLiteral("Logic Pro still runs after it was ended by force; its "
                                              "files were not restored."));
        }
    });
}

// Notices arrive for other applications too, so only the identifier kept by quitHost counts: while
// waiting for 512, a notice for 733 is ignored. A value that is not an integer, or a kept
// identifier of 0 or -1, never matches.
void ForceLogicResourceUpdate::applicationDidTerminateWithNotification(const Notification &notification)
{
    const PlistValue value = notification.userInfo.value(workspace::kApplicationProcessIdentifierKey);
    if (!value.isInteger() || m_processIdentifier <= 0 || value.toInteger() != m_processIdentifier)
        return; // another application quit
    // Removed before finish, so that a repeated notice cannot run the restore twice.
    removeTerminationObserver();
    finish();
    // Reached whether finish succeeded or not, as it returns nothing: a host that was running is
    // started again in both cases. A start that fails is only logged, and the panel keeps the
    // status finish gave it.
    const QString hostPath = Utility::sharedInstance().logicProApplicationPath();
    if (!hostPath.isEmpty()) {
        if (const Result<void> started =
                m_session.services().openApplication(hostPath, workspace::environmentWithInsertedLibrary());
            !started)
            qCWarning(lcPorting).noquote() << "Restore:" << started.error();
    }
}

void ForceLogicResourceUpdate::finish()
{
    // A host that was not restored whole still carries a theme: it is neither recorded as Default
    // nor reported as restored, and Restore can be tried again.
    if (!m_services.restoreLogicState()) {
        qCWarning(lcPorting) << "Restore: the host could not be restored whole from the new backup";
        endWithFailure(QStringLiteral("Restore failed"));
        Utility::sharedInstance().showFailure(
            QStringLiteral("The host could not be restored."),
            QStringLiteral("Some of the host's files could not be put back from the backup; the host may "
                           "still show parts of a theme."));
        return;
    }
    // Name and type of the theme are written in one call, and only after the files are back, so
    // the record does not run ahead of the host's real state.
    const Result<void> recorded = UserDefaults::standard().setObjects(
        {{QLatin1String(defaultskeys::kLastSelectedTheme), PlistValue(QStringLiteral("Default"))},
         {QLatin1String(defaultskeys::kLastSelectedThemeType), PlistValue(QStringLiteral("Theme"))}});
    if (!recorded) {
        endWithFailure(QStringLiteral("Restore failed"));
        Utility::sharedInstance().showFailure(
            QStringLiteral("The host was restored, but Default could not be recorded as its theme."),
            recorded.error());
        return;
    }
    setStatus(QStringLiteral("Logic State Restored."));
    m_restoreButton->setText(QStringLiteral("Done"));
    // Ends the busy display, which the range 0 to 0 had switched on, and shows a full bar instead.
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(100);
    m_isUpdateDone = true;
    setButtonsEnabled(true);
    // Posted last, so that listeners who read the selected theme in response already find Default.
    NotificationCenter::defaultCenter().post(kRefreshControlsNotification);
}

// Can be called at any time and more than once: without a token there is nothing to unregister,
// and resetting empty members has no effect. The token is used before it is reset, as
// removeObserver needs it.
void ForceLogicResourceUpdate::removeTerminationObserver()
{
    if (m_terminationObserver)
        NotificationCenter::defaultCenter().removeObserver(*m_terminationObserver);
    m_terminationObserver.reset();
    m_terminationWatch.reset();
}

void ForceLogicResourceUpdate::closeButtonAction()
{
    // The container is hidden first, because parentWidget returns null once the panel has been
    // taken out below.
    if (QWidget *container = parentWidget())
        container->hide();
    hide();
    // The container keeps no panel once closed; deleted after the action that closed it returns.
    setParent(nullptr);
    deleteLater();
}

// QWidget's own handler ignores the event, and Qt would then pass it on to the parent widget.
// Accepting it ends that here; the two handlers below do the same for releases and double clicks.
void ForceLogicResourceUpdate::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ForceLogicResourceUpdate::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ForceLogicResourceUpdate::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
