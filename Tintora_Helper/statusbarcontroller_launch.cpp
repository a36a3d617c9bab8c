// Starting the host with the loader, or handing documents to a host that runs.
#include "common/bundletrust.h"
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "helperclock.h"
#include "helperversion.h"
#include "hostworkspace.h"
#include "modal/modalui.h"
#include "recentprojectsprovider.h"
#include "statusbarcontroller.h"
#include "workspace/launchenvironment.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLaunch, "tintora.helper.launch")

namespace {

constexpr int kSuppressMilliseconds = 5000;

} // namespace

std::optional<StatusBarController::LogicVersionType> StatusBarController::versionTypeFromRawValue(int raw)
{
    // The enumeration runs without gaps from 10 to 33 after the invalid 0, so 1 to 9 give nothing.
    // A case added at the end needs this bound raised too.
    if (raw == 0 || (raw >= 10 && raw <= 33))
        return static_cast<LogicVersionType>(raw);
    return std::nullopt;
}

// Reads the file at every call, so a changed path counts from the next launch. An empty string is
// returned as it is; launchLogicPro() treats it like a missing one.
std::optional<QString> StatusBarController::storedLogicProPath()
{
    const std::optional<PlistDict> preferences =
        plist::readDictionaryFile(exchange::applicationPreferencesFile());
    if (!preferences)
        return std::nullopt;
    const PlistValue &path = preferences->value(QStringLiteral("LogicProPath"));
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

StatusBarController::LogicVersionType StatusBarController::getLogicProVersion(const QString &logicProPath)
{
    const std::optional<Bundle> bundle = Bundle::fromPath(logicProPath);
    if (!bundle)
        return LogicVersionType::kLogicVersionInvalid;
    const PlistValue &version = bundle->infoDictionary().value(QStringLiteral("CFBundleShortVersionString"));
    if (!version.isString())
        return LogicVersionType::kLogicVersionInvalid;
    // The first entry that the version equals or exceeds wins, so the table must run from newest
    // to oldest; with an old entry first, every later version would get its code.
    for (const hostversion::Entry &entry : hostversion::kVersionCodes) {
        if (helperversion::isEqualOrNewerThanVersion(version.toString(), QLatin1String(entry.version)))
            return static_cast<LogicVersionType>(entry.code);
    }
    // A version older than every entry ends here, with the same code as an unreadable bundle.
    return LogicVersionType::kLogicVersionInvalid;
}

std::optional<OpenDocumentsEvent> StatusBarController::createOpenDocumentsAppleEvent(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    return OpenDocumentsEvent{urls};
}

void StatusBarController::showError(const QString &message)
{
    modal::AlertRequest alert;
    alert.title = QStringLiteral("Tintora");
    alert.informativeText = message;
    alert.firstButton = QStringLiteral("OK");
    (void)modal::runAlert(alert);
}

// An empty result means no preload: launchLogicPro() then still starts the host, only without the
// loader.
QString StatusBarController::loaderPathForLaunch()
{
    const QString loader = exchange::helperLoaderFile();
    if (!QFileInfo::exists(loader))
        return {};
    // The loader runs inside the host: it gets the check the loader gives the bundle, and a file
    // that fails it counts as missing.
    if (const std::optional<QString> why =
            bundletrust::refusal(standardpaths::applicationSupport(), loader)) {
        qCWarning(lcLaunch) << "the loader is not used:" << *why;
        return {};
    }
    // The dynamic linker splits its preload list at spaces and colons, so such a path would be
    // read as several names.
    if (!workspace::isInsertableLibraryPath(loader)) {
        showError(
            QStringLiteral("The Tintora loader cannot be preloaded from a path with a space or a colon: %1")
                .arg(loader));
        return {};
    }
    return loader;
}

namespace {

// The paths of the documents the host may be handed; anything else (a relative path, another
// scheme) is left out, so no document reaches the host's arguments as an option.
QStringList documentPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    // One unusable entry does not stop the rest: the others are kept in their order.
    for (const QUrl &url : urls) {
        if (const std::optional<QString> path = RecentProjectsProvider::localDocumentPath(url))
            paths.append(*path);
        else
            qCWarning(lcLaunch) << "not a local document, left out:" << url.toDisplayString();
    }
    return paths;
}

} // namespace

void StatusBarController::launchLogicPro(const QList<QUrl> &urls)
{
    const std::vector<workspace::RunningApplication> hosts = m_workspace.runningHosts();
    if (!hosts.empty()) {
        // With several hosts running, the first one listed gets the request.
        const workspace::RunningApplication &host = hosts.front();
        if (urls.isEmpty()) {
            m_workspace.activate(host);
            return;
        }
        if (host.bundlePath.isEmpty())
            return;
        m_workspace.openDocuments(host, documentPaths(urls));
        return;
    }

    // From here on no host runs, and one has to be started from the stored path.
    const std::optional<QString> path = storedLogicProPath();
    if (!path || path->isEmpty()) {
        showError(QStringLiteral("Logic Pro path not set in tintora preferences"));
        return;
    }
    if (!QFileInfo::exists(*path)) {
        showError(QStringLiteral("Logic Pro path not exist. Please set it in Tintora preferences"));
        return;
    }
    QString preload;
    // The codes rise with the version, so one integer comparison is enough. An unreadable version
    // is 0 and falls below the limit, so that host starts without the loader.
    if (static_cast<int>(getLogicProVersion(*path)) >= hostversion::k12_0_1)
        preload = loaderPathForLaunch();
    QStringList documents;
    if (const std::optional<OpenDocumentsEvent> event = createOpenDocumentsAppleEvent(urls))
        documents = documentPaths(event->urls);

    // Raised before the launch, so a launch notice that arrives while launch() is still working
    // already finds it set. The timer lowers it 5000 ms later, whether or not the host started.
    m_suppressRelaunchDetection = true;
    m_clock.after(kSuppressMilliseconds, this, [this] { m_suppressRelaunchDetection = false; });
    if (!m_workspace.launch(*path, documents, preload))
        qCWarning(lcLaunch) << "the host at" << *path << "did not start";
}

void StatusBarController::launchLogic()
{
    // The menu command refuses when a host runs; without this test launchLogicPro() would bring
    // that host to the front.
    if (!m_workspace.runningHosts().empty()) {
        showError(QStringLiteral("Logic Pro already running."));
        return;
    }
    launchLogicPro({});
}
