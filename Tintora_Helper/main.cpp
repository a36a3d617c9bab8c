// Tintora Helper: the status-bar application. One instance per user; a second start hands its
// documents to the first and ends.
#include "appdelegate.h"
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "documenthandler.h"
#include "foundation/bundle.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "helperclock.h"
#include "hostworkspace.h"
#include "instance/singleinstance.h"
#include "modal/widgets/widgetsmodalui.h"
#include "statusbarcontroller.h"
#include "workspace/launchnotices.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <cstdio>

namespace {

// Hosts started by routes that open no watched executable are caught by this poll.
constexpr int kLaunchPollMilliseconds = 500;

QList<QUrl> urlsFromArguments(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments)
        urls.append(AppDelegate::urlFromArgument(argument));
    return urls;
}

QString storedHostExecutable()
{
    const std::optional<QString> stored = StatusBarController::storedLogicProPath();
    if (!stored || stored->isEmpty())
        return {};
    const std::optional<Bundle> bundle = Bundle::fromPath(*stored);
    return bundle ? bundle->executablePath() : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList documents = app.arguments().mid(1);

    SingleInstance instance(standardpaths::runtime(), QLatin1String(exchange::kHelperInstanceName));
    switch (instance.start(documents)) {
    case SingleInstance::Start::Primary:
        break;
    case SingleInstance::Start::HandedOver:
        return 0;
    case SingleInstance::Start::Unreachable:
        std::fputs("Tintora Helper is already running but did not answer.\n", stderr);
        return 1;
    }

    // A question waiting for its answer never takes the status menu away.
    modal::WidgetsModalUI modalUI{modal::WidgetsModalUI::AlertScope::Itself};
    modal::install(&modalUI);
    UserDefaults helperDefaults{QLatin1String(exchange::kHelperApplicationIdentifier)};
    SystemHelperClock clock;
    const std::unique_ptr<HostWorkspace> workspace = makeSystemHostWorkspace();
    AppDelegate delegate(*workspace, clock, helperDefaults);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &app,
                     [&delegate](const QStringList &paths) { delegate.openURLs(urlsFromArguments(paths)); });

    // The project type and the helper's desktop entry, put right when missing or outdated (the
    // helper may have moved), so the desktop can hand projects to it.
    (void)documenthandler::ensureInstalled(QLatin1String(exchange::kHelperApplicationIdentifier),
                                           QCoreApplication::applicationFilePath());
    delegate.applicationDidFinishLaunching();
    StatusBarController *controller = delegate.statusBarController();

    workspace::LaunchNotices notices(
        QLatin1String(hostversion::kHostBundleIdentifier), kLaunchPollMilliseconds,
        [controller](const workspace::RunningApplication &launched) { controller->appWillLaunch(launched); });
    // The watch follows the stored host: re-armed whenever the preferences file changes (it is
    // replaced by rename, so its folder is watched too).
    QFileSystemWatcher preferencesWatch;
    const QString preferences = exchange::applicationPreferencesFile();
    preferencesWatch.addPath(QFileInfo(preferences).absolutePath());
    const auto rearm = [&] {
        if (QFileInfo::exists(preferences) && !preferencesWatch.files().contains(preferences))
            preferencesWatch.addPath(preferences);
        const QString executable = storedHostExecutable();
        if (executable != notices.watchedExecutable())
            notices.watchExecutable(executable);
    };
    QObject::connect(&preferencesWatch, &QFileSystemWatcher::fileChanged, &app, rearm);
    QObject::connect(&preferencesWatch, &QFileSystemWatcher::directoryChanged, &app, rearm);
    rearm();

    // This start's own documents, now that launching has finished.
    QTimer::singleShot(0, &app, [&delegate, documents] { delegate.openURLs(urlsFromArguments(documents)); });
    return app.exec();
}
