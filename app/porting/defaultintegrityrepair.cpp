/*
 * Runs the check and, on the first failure, a chain of steps: download the archive, install it as
 * the backup on a worker, quit the host, restore its files, start it again if it was running, then
 * check once more and alert the user. Each step starts the next from its callback. A download or
 * installation that fails skips straight to the second check, so a repair that was begun still
 * ends in an alert. QPointer guards the callbacks of the checks, the download and the worker, as
 * this object can go while they are under way.
 */
#include "defaultintegrityrepair.h"

#include "common/hostversion.h"
#include "foundation/dispatch.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "portinglogging.h"
#include "utility.h"
#include "workspace/launchenvironment.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryFile>

using porting::IntegrityResult;

namespace {

constexpr int kTransferTimeoutMs = 60 * 1000;

void setIntegrityFailed(bool failed)
{
    // Logged by the writer; the check runs again at the next apply of Default and sets it anew.
    (void)UserDefaults::standard().setObject(QLatin1String(porting::integritykeys::kDefaultIntegrityFailed),
                                             PlistValue(failed));
}

QString backupParentFolder()
{
    return standardpaths::applicationSupport() + QLatin1String("/Tintora/Qorv");
}

// Streams the archive into a new file of the caches folder; a failure or an archive past the cap
// removes it and answers none.
void downloadToCaches(const QString &url, qint64 maxBytes, std::function<void(std::optional<QString>)> done)
{
    QDir().mkpath(standardpaths::caches());
    // Both handlers below share the file. While auto-removal is on, it vanishes from disk when the
    // last of them is destroyed, which is how a failed download cleans up.
    auto file =
        std::make_shared<QTemporaryFile>(standardpaths::caches() + QLatin1String("/resources-XXXXXX.zip"));
    if (!file->open()) {
        done(std::nullopt);
        return;
    }
    auto *network = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = network->get(request);
    // Shared by the two handlers, so that finished knows of a failure that readyRead met.
    auto failed = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, maxBytes, failed] {
        // Read even after a failure, so that the reply's buffer is emptied.
        const QByteArray chunk = reply->readAll();
        if (*failed)
            return;
        // Counted before writing: with a cap of 1,000 bytes and 900 in the file, a chunk of 101 is
        // refused and one of 100 is written. A short write, as on a full disk, fails the same way.
        if (file->size() + chunk.size() > maxBytes || file->write(chunk) != chunk.size()) {
            *failed = true;
            // The flag must be set by now, as abort() makes the reply emit finished, whose handler
            // reads it.
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, network, [reply, network, file, failed, done] {
        // Bytes that no readyRead handler has taken yet.
        const QByteArray rest = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The order matters: the rest is written only after a good transfer, and the flush brings
        // out a write error before the path is handed on.
        const bool ok = !*failed && reply->error() == QNetworkReply::NoError && status == 200 &&
                        file->write(rest) == rest.size() && file->flush();
        // Takes the reply, its child, and both handlers with it. Deferred, because the reply is
        // still emitting the signal handled here.
        network->deleteLater();
        if (!ok) {
            qCWarning(lcPorting) << "Resource archive download failed:" << status << reply->errorString();
            done(std::nullopt);
            return;
        }
        // From here on the file belongs to whoever gets the path, who must remove it.
        file->setAutoRemove(false);
        const QString path = file->fileName();
        file->close();
        done(path);
    });
}

} // namespace

DefaultIntegrityRepair::Services DefaultIntegrityRepair::platformServices()
{
    Services s;
    s.check = &porting::checkDefaultIntegrity;
    s.download = &downloadToCaches;
    s.host = HostSession::platformServices();
    s.restoreLogicState = [] {
        return Utility::sharedInstance().RestoreLogicState();
    };
    return s;
}

// m_session reads the member because the parameter has been moved from by then; this relies on
// m_services being declared before m_session.
DefaultIntegrityRepair::DefaultIntegrityRepair(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_session(m_services.host)
{}

void DefaultIntegrityRepair::verifyDefaultIntegrity()
{
    m_services.check([self = QPointer(this)](const IntegrityResult &result) {
        if (self)
            self->handleDefaultIntegrityResult(result);
    });
}

// The first failure starts a repair and a second one only stores the flag, until a passed check
// clears m_tried.
void DefaultIntegrityRepair::handleDefaultIntegrityResult(const IntegrityResult &result)
{
    if (result.ok) {
        setIntegrityFailed(false);
        m_tried = false;
        return;
    }
    setIntegrityFailed(true);
    if (m_tried)
        return;
    m_tried = true;
    m_files = result.files;
    downloadOriginalHostResources();
}

void DefaultIntegrityRepair::downloadOriginalHostResources()
{
    const porting::IntegritySettings settings = porting::IntegritySettings::current();
    const std::optional<QString> url =
        porting::archiveUrl(settings.archiveServer, Utility::sharedInstance().getLogicProVersionStr());
    // Without a URL or a verified file list there is nothing to install or to compare it with.
    // Past this line m_files is set, which the installation step relies on.
    if (!url || !m_files)
        return hostResourcesRepaired();
    m_services.download(*url, settings.caps.maxBytes,
                        [self = QPointer(this)](const std::optional<QString> &archive) {
                            // With this object gone nobody else would remove the downloaded file.
                            if (self)
                                self->installDownloadedHostResources(archive);
                            else if (archive)
                                QFile::remove(*archive);
                        });
}

void DefaultIntegrityRepair::installDownloadedHostResources(const std::optional<QString> &archive)
{
    if (!archive)
        return hostResourcesRepaired();
    const QString version = Utility::sharedInstance().getLogicProVersionStr();
    // The captures are copied here, on the main thread, so the worker never touches this object's
    // members.
    dispatch::globalAsync([self = QPointer(this), archive = *archive, version, files = *m_files,
                           caps = porting::IntegritySettings::current().caps] {
        const porting::InstallResult result =
            porting::installVerifiedArchive(archive, version, backupParentFolder(), files, caps);
        dispatch::mainAsync([self, archive, installed = result.ok()] {
            if (self)
                self->moveExtractedHostResources(archive, installed);
            else
                QFile::remove(archive);
        });
    });
}

void DefaultIntegrityRepair::moveExtractedHostResources(const QString &archive, bool installed)
{
    // The archive is of no more use whether it was unpacked or refused.
    QFile::remove(archive);
    // A refused archive left the old backup in place; the recheck then tells the user.
    if (!installed)
        return hostResourcesRepaired();
    quitHostForRepair();
}

void DefaultIntegrityRepair::quitHostForRepair()
{
    const std::vector<workspace::RunningApplication> hosts = m_session.services().runningHosts();
    // A host that was not running is not started after the restore either.
    if (hosts.empty())
        return restoreHostStateAndRelaunch(false);
    // Restored whatever the end: a host that outlived its force is logged by the session, and the
    // recheck then tells the user.
    m_session.saveAndQuit(hosts.front(),
                          [this](const Result<HostSession::Ending> &) { restoreHostStateAndRelaunch(true); });
}

void DefaultIntegrityRepair::restoreHostStateAndRelaunch(bool launch)
{
    // Comes before the launch, so that the host starts with the restored files. A failed restore
    // is only logged: the host is started all the same and the second check judges the outcome.
    if (!m_services.restoreLogicState())
        qCWarning(lcPorting) << "The host could not be restored whole from the new backup";
    const QString hostPath = Utility::sharedInstance().logicProApplicationPath();
    if (launch && !hostPath.isEmpty()) {
        if (const Result<void> started =
                m_session.services().openApplication(hostPath, workspace::environmentWithInsertedLibrary());
            !started)
            qCWarning(lcPorting).noquote() << started.error();
    }
    hostResourcesRepaired();
}

// This check's result goes to the alert and not to handleDefaultIntegrityResult, so it cannot
// start another repair.
void DefaultIntegrityRepair::hostResourcesRepaired()
{
    m_services.check([self = QPointer(this)](const IntegrityResult &result) {
        if (self)
            self->showHostResourcesRepairAlert(result.ok);
    });
}

void DefaultIntegrityRepair::showHostResourcesRepairAlert(bool ok)
{
    Utility &utility = Utility::sharedInstance();
    if (ok) {
        // m_tried stays set: only a later check that passes through handleDefaultIntegrityResult
        // clears it.
        setIntegrityFailed(false);
        utility.showAlert(
            QStringLiteral("Logic Pro resources restored"), QStringLiteral("OK"), QString(),
            QStringLiteral("Some original Logic Pro files had been modified, so Tintora downloaded and "
                           "restored the authentic resources."));
        return;
    }
    // The failure flag stored before the repair stays as it is.
    utility.showAlert(
        QStringLiteral("Logic Pro resources"), QStringLiteral("OK"), QString(),
        QStringLiteral("Some Logic Pro resources appear modified and couldn't be fully restored. Please "
                       "reinstall Logic Pro or contact ") +
            porting::IntegritySettings::current().supportEmail + QLatin1Char('.'));
}
