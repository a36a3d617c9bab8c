#include "appdelegate.h"

#include "colorpanel/colorpanel.h"
#include "common/defaultskeys.h"
#include "editorscenes.h"
#include "editorwindowentry.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/termination.h"
#include "foundation/userdefaults.h"
#include "interruptedrun.h"
#include "launchlogging.h"
#include "modal/modalui.h"
#include "nstreenodeutility.h"
#include "permissionwindowentry.h"
#include "splashwindow.h"
#include "storewindowcontroller.h"
#include "utility.h"
#include "widgets/windowmanager.h"
#include "workspace/urlopener.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// The application's own services where the caller gave none.
LaunchServices withDefaults(LaunchServices services, AppDelegate *delegate)
{
    if (!services.makeEditorWindow) {
        const EditorMenu menu{[delegate] { delegate->newDocument(); }, [delegate] { delegate->ShowHelp(); },
                              [delegate] { delegate->showAboutPanel(); },
                              [delegate] {
                                  delegate->quit();
                              }};
        services.makeEditorWindow = [menu] {
            return std::make_unique<EditorWindowEntry>(menu);
        };
    }
    if (!services.makePermissionWindow)
        services.makePermissionWindow = [delegate] {
            return std::make_unique<PermissionWindowEntry>([delegate] {
                if (EditorWindow *editor = delegate->bridge().editorWindow())
                    editor->refreshControls();
            });
        };
    if (!services.openStore)
        services.openStore = StoreWindowController::openStore;
    if (!services.createBackup)
        services.createBackup = [] {
            return Utility::sharedInstance().CreateBackup().hasValue();
        };
    if (!services.repairInterruptedRun)
        services.repairInterruptedRun = &interruptedrun::repair;
    if (!services.terminate)
        services.terminate = [](int status) {
            application::terminate(status);
        };
    return services;
}

} // namespace

AppDelegate::AppDelegate(LaunchServices services)
    : m_services(withDefaults(std::move(services), this)),
      m_bridge(m_services.makeEditorWindow, m_services.makePermissionWindow), m_bridgeRegistration(m_bridge),
      m_settingsScene(editorscenes::registerSettings())
{}

AppDelegate::~AppDelegate()
{
    // A backup is never cut off half-way; its LoadFinish then finds us gone and does nothing.
    if (m_backup.joinable())
        m_backup.join();
    if (updater::Updater::shared().delegate() == this)
        updater::Updater::shared().setDelegate(nullptr);
}

void AppDelegate::start()
{
    QTimer::singleShot(0, this, &AppDelegate::applicationDidFinishLaunching);
}

void AppDelegate::applicationDidFinishLaunching()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolean(QStringLiteral("OpenStoreOnLaunch"))) {
        // Comes while the splash is up or after it, whichever the backup's length gives.
        QTimer::singleShot(kOpenStoreDelayMs, Qt::PreciseTimer, this, [this] { m_services.openStore(); });
    }

    Utility &utility = Utility::sharedInstance();
    if (!utility.initialize()) {
        m_services.terminate(0);
        return; // only a terminate given for testing comes back
    }

    // Tested before registering, so the registered "Default" does not hide a first launch.
    m_launchedFirstTime = !defaults.hasStoredValue(QLatin1String(defaultskeys::kLastSelectedTheme));
    defaults.registerDefaults({{QLatin1String(defaultskeys::kLastSelectedTheme), PlistValue("Default")},
                               {QLatin1String(defaultskeys::kLastSelectedThemeType), PlistValue("Theme")},
                               {QStringLiteral("kTypeOfSearch"), PlistValue(0)}});

    m_splashWindow = std::make_unique<SplashWindow>();
    m_splashWindow->centreOnScreen();
    m_splashWindow->show();

    // The main thread keeps serving events (the splash animates, the store may open) meanwhile.
    QPointer<AppDelegate> self(this);
    m_backup =
        std::thread([self, backup = m_services.createBackup, repair = m_services.repairInterruptedRun] {
            // First: the backup must never see a host that a killed run left half written.
            const std::optional<QString> notice = repair();
            // An incomplete backup keeps every theme from being applied; Colorize says why.
            if (!backup())
                qCWarning(lcLaunch) << "the backup of the host's resources is incomplete";
            dispatch::mainAsync([self, notice] {
                if (!self)
                    return;
                self->LoadFinish();
                if (notice)
                    self->showInterruptedRunNotice(*notice);
            });
        });

    updater::Updater::shared().setDelegate(this);
}

void AppDelegate::LoadFinish()
{
    if (m_backup.joinable())
        m_backup.join(); // it has handed over: only its end is left
    if (m_splashWindow) {
        m_splashWindow->close();
        m_splashWindow.reset();
    }
    // The default colours come from the backup just taken; the built-in themes are copied.
    NSTreeNodeUtility::sharedInstance().loadFromHost();
    if (m_launchedFirstTime)
        writeDemoTheme();
    newDocument();
}

void AppDelegate::showInterruptedRunNotice(const QString &notice)
{
    Utility::sharedInstance().showAlert(QStringLiteral("Colorize was interrupted"), QStringLiteral("OK"),
                                        QString(), notice);
}

void AppDelegate::writeDemoTheme()
{
    const QString path = Utility::sharedInstance().getThemeFolderPath() + QLatin1Char('/') + kDemoThemeName +
                         QStringLiteral(".qorvt");
    // The defaults can be lost while the themes stay: a theme the user kept is never replaced.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        qCInfo(lcLaunch) << "keeping the existing demonstration theme" << path;
        return;
    }
    NSTreeNodeUtility &themes = NSTreeNodeUtility::sharedInstance();
    const NSTreeNode::Ptr tree = themes.defaultTree();
    if (!tree) {
        qCWarning(lcLaunch) << "no default theme tree: the demonstration theme is not written";
        return;
    }
    NSTreeNodeUtility::reloadColorForTheme(tree.get());
    if (!themes.saveTheme(tree.get(), path, true))
        qCWarning(lcLaunch) << "the demonstration theme was not written:" << path;
}

void AppDelegate::newDocument()
{
    m_bridge.openPreviewWindowControllerWithFirstTimeLaunch(m_launchedFirstTime);
    colorpanel::closeAfterCurrentEvent();
}

void AppDelegate::reopen(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        qCInfo(lcLaunch) << "a later start's arguments are not used:" << arguments;
    // A question the application waits on comes first: nothing else can be answered before it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        windowmanager::bringToFront(modal);
        return;
    }
    if (EditorWindow *editor = m_bridge.editorWindow()) {
        editor->bringToFront();
        return;
    }
    if (m_splashWindow)
        windowmanager::bringToFront(m_splashWindow.get());
}

void AppDelegate::showAboutPanel()
{
    modal::runAlert(
        {QStringLiteral("Tintora"), QStringLiteral("OK"), QString(),
         QStringLiteral("Version ") + Bundle::main().shortVersion() + QLatin1Char('\n') + copyrightLine(),
         modal::AlertStyle::Informational});
}

void AppDelegate::quit()
{
    // The windows close as the user would close them (a popover saves as it closes); then the
    // event loop ends and main() returns.
    QApplication::closeAllWindows();
    // A window that holds its close until its Colorize run ends closes itself then, and the
    // application ends with its last window; ending the loop now would cut the run off.
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog))
            return;
    }
    QCoreApplication::quit();
}

void AppDelegate::ShowHelp()
{
    const QString manual = QString::fromLatin1(kUserManualURL);
    if (workspace::openURL(manual))
        return;
    // Without the desktop's opener nothing would show: the user learns where the manual is.
    qCWarning(lcLaunch) << "no program opened the user manual" << manual;
    modal::runAlert({QStringLiteral("The user manual could not be opened."), QStringLiteral("OK"), QString(),
                     QStringLiteral("No program to open web pages was found. The manual is at ") + manual +
                         QLatin1Char('.')});
}
