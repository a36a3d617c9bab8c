/*
 * Carries out the helper's dealings with host processes: finding, addressing, starting and ending
 * them. A running host is addressed with JSON commands over a socket whose path comes from its
 * process id, while starting, ending and inspecting go through the workspace functions. The class
 * keeps no state, so its calls need no order. A command the host does not take is logged and not
 * passed back to the caller.
 */
#include "common/hostversion.h"
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "hostworkspace.h"
#include "workspace/librarymaps.h"
#include "workspace/sessionlaunch.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHostWorkspace, "tintora.helper.workspace")

namespace {

constexpr int kRequestTimeoutMilliseconds = 3000;
constexpr int kKillGraceMilliseconds = 200;

class SystemHostWorkspace final : public HostWorkspace
{
public:
    std::vector<workspace::RunningApplication> runningHosts() override
    {
        return workspace::runningApplicationsWithBundleIdentifier(
            QLatin1String(hostversion::kHostBundleIdentifier));
    }

    void activate(const workspace::RunningApplication &host) override
    {
        send(host, QJsonObject{{QStringLiteral("command"), QStringLiteral("activate")}});
    }

    // Sends two requests, each with its own limit of 3000 ms, so a host that does not answer can
    // hold the caller for both. The activation is sent even when the opening failed.
    void openDocuments(const workspace::RunningApplication &host, const QStringList &paths) override
    {
        send(host, QJsonObject{{QStringLiteral("command"), QStringLiteral("open")},
                               {QStringLiteral("paths"), QJsonArray::fromStringList(paths)}});
        send(host, QJsonObject{{QStringLiteral("command"), QStringLiteral("activate")}});
    }

    bool launch(const QString &bundlePath, const QStringList &documents, const QString &preload) override
    {
        workspace::SessionLaunch launch;
        launch.bundlePath = bundlePath;
        launch.arguments = documents;
        // The helper's own preloads never pass to the host; the loader only when asked for.
        launch.removedVariables = {QStringLiteral("LD_PRELOAD")};
        // With an empty preload the variable is only removed, and the host starts without the
        // loader.
        if (!preload.isEmpty())
            launch.extraEnvironment = {QStringLiteral("LD_PRELOAD=") + preload};
        // True means that a process was started, not that the host is ready for commands.
        return workspace::launchInNewSession(launch).has_value();
    }

    void forceTerminate(const workspace::RunningApplication &host) override
    {
        (void)workspace::forceTerminate(host, kKillGraceMilliseconds);
    }

    bool carriesLoader(pid_t pid) override
    {
        return workspace::processCarriesLibrary(pid, QStringLiteral("libbrevamod"));
    }

private:
    // Failures end here as a warning with the process id and the command's name, since neither
    // activate nor openDocuments returns a result.
    static void send(const workspace::RunningApplication &host, const QJsonObject &request)
    {
        QString error;
        if (!controlclient::request(hostcontrol::socketPath(host.pid), request, kRequestTimeoutMilliseconds,
                                    &error))
            qCWarning(lcHostWorkspace) << "the host" << host.pid << "did not take"
                                       << request.value(QStringLiteral("command")).toString() << error;
    }
};

} // namespace

// The class is local to this source, so callers get it only through the interface, and they own
// the object.
std::unique_ptr<HostWorkspace> makeSystemHostWorkspace()
{
    return std::make_unique<SystemHostWorkspace>();
}
