#pragma once

#include "defaultintegrity.h"
#include "foundation/result.h"
#include "workspace/runningapps.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The repair of a host whose files differ from its verified manifest after "Default" was applied:
// the host's own resource archive is downloaded and installed as the new backup through the
// verified installer, the host is saved and quit (ended by force after 5 s), restored from the
// new backup and started again without the loader, and a second check tells the user the outcome.
// One repair per lifetime of this object (the editor window's); a passed check allows the next.
// Main thread, except the unpacking and the wait for the host, which run on workers.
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
        std::function<std::vector<workspace::RunningApplication>()> runningHosts;
        std::function<bool(pid_t)> isActive;
        std::function<bool(pid_t)> activate;
        // A blocking wait: the half-second after activating, and each step of the wait for the quit.
        std::function<void(int milliseconds)> wait;
        std::function<bool(pid_t)> postSaveKeystroke;
        std::function<void(const workspace::RunningApplication &)> requestQuit;
        std::function<bool(const workspace::RunningApplication &)> isRunning;
        std::function<void(const workspace::RunningApplication &)> forceTerminate;
        // The restore from the backup; a failure names what could not be put back.
        std::function<Result<void>()> restoreLogicState;
        // Starts the host at a bundle path, without the loader.
        std::function<void(const QString &bundlePath)> openApplication;
    };
    static Services platformServices();

    static constexpr int kQuitTimeoutMs = 5000;
    static constexpr int kForceWaitMs = 3000;
    static constexpr int kPollMs = 250;
    static constexpr int kActivateWaitMs = 500;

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
    // On a worker, with a copy of the services: waits for the quit, then ends the host by force.
    static void forceQuitHostAfterDelay(const Services &services, const workspace::RunningApplication &host);
    void restoreHostStateAndRelaunch(bool launch);
    void hostResourcesRepaired();
    void showHostResourcesRepairAlert(bool ok);

    Services m_services;
    bool m_tried = false;
    // The manifest the failed check verified: the archive is installed against it alone.
    std::optional<porting::ManifestFiles> m_files;
};
