#pragma once

#include "defaultintegrity.h"
#include "hostsession.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The repair of a host whose files differ from its verified manifest after "Default" was applied:
// the host's own resource archive is downloaded and installed as the new backup through the
// verified installer, the host is saved and quit (HostSession: ended by force when it holds its
// quit), restored from the new backup and started again without the loader, and a second check
// tells the user the outcome. One repair per lifetime of this object (the editor window's); a
// passed check allows the next. Main thread, except the unpacking, which runs on a worker.
class DefaultIntegrityRepair final : public QObject
{
public:
    // The platform's ways to reach the network, the hosts and the user; tests replace them.
    struct Services
    {
        std::function<void(std::function<void(const porting::IntegrityResult &)>)> check;
        // Downloads the URL into a file of the caches folder; none on any failure.
        std::function<void(const QString &url, qint64 maxBytes, std::function<void(std::optional<QString>)>)>
            download;
        // Finding, saving, quitting and starting the host.
        HostSession::Services host;
        std::function<bool()> restoreLogicState;
    };
    static Services platformServices();

    explicit DefaultIntegrityRepair(Services services = platformServices(), QObject *parent = nullptr);

    // Runs the check; its result goes to handleDefaultIntegrityResult.
    void verifyDefaultIntegrity();
    void handleDefaultIntegrityResult(const porting::IntegrityResult &result);
    bool triedDefaultRecoveryThisSession() const { return m_tried; }

private:
    void downloadOriginalHostResources();
    void installDownloadedHostResources(const std::optional<QString> &archive);
    void moveExtractedHostResources(const QString &archive, bool installed);
    void quitHostForRepair();
    void restoreHostStateAndRelaunch(bool launch);
    void hostResourcesRepaired();
    void showHostResourcesRepairAlert(bool ok);

    Services m_services;
    HostSession m_session;
    bool m_tried = false;
    // The manifest the failed check verified: the archive is installed against it alone.
    std::optional<porting::ManifestFiles> m_files;
};
