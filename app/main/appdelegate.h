#pragma once

#include "editorbridge.h"
#include "editorscenes.h"
#include "updater/updater.h"
#include "widgets/sceneregistry.h"
#include "windowbridge.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class SplashWindow;

// What the launch sequence reaches outside itself. Every member left empty takes the
// application's own: the plain stand-in windows, Utility's CreateBackup and application::terminate.
struct LaunchServices
{
    EditorWindowMaker makeEditorWindow;
    PermissionWindowMaker makePermissionWindow;
    std::function<void()> openStore;
    // Runs on a background thread; false when anything could not be backed up.
    std::function<bool()> createBackup;
    // Runs on the same thread before it: puts right a Colorize run that was ended part-way, and
    // answers what to tell the user of it (interruptedrun::repair).
    std::function<std::optional<QString>()> repairInterruptedRun;
    // Ends the process; never returns.
    std::function<void(int status)> terminate;
};

// The application's launch sequence, the editor window's opening, and the about and help commands.
// It owns the application's EditorBridge and keeps it registered while it lives.
class AppDelegate final : public QObject, public updater::UpdaterDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    explicit AppDelegate(LaunchServices services = {});
    ~AppDelegate() override;

    // Runs applicationDidFinishLaunching on the event loop's first turn.
    void start();

    // Checks the host, registers the defaults, shows the splash window and starts the backup, whose
    // end runs LoadFinish on the main thread. Without a host the process ends here.
    void applicationDidFinishLaunching();
    // The backup's end, on the main thread: closes the splash window, loads the theme model, writes
    // the demonstration theme on a first launch and opens the editor window.
    void LoadFinish();
    // After LoadFinish: tells the user what start-up found of an interrupted Colorize run.
    void showInterruptedRunNotice(const QString &notice);
    void newDocument();
    // A later start of the application handed over its arguments: the application comes to the
    // front with the window the user works in. The arguments ask for nothing a running
    // application does.
    void reopen(const QStringList &arguments);
    void showAboutPanel();
    // Opens the user manual; an alert says where it is when nothing can open it.
    void ShowHelp();
    // The Quit command: closes the windows and ends the event loop.
    void quit();

    bool launchedFirstTime() const { return m_launchedFirstTime; }
    SplashWindow *splashWindow() const { return m_splashWindow.get(); }
    WindowBridge &bridge() { return m_bridge; }

    static constexpr int kOpenStoreDelayMs = 1500;
    // The application's single instance (its lock and socket in the user's runtime folder).
    static constexpr const char *kInstanceName = "tintora";
    static constexpr const char *kDemoThemeName = "Demo Default";
    static constexpr const char *kUserManualURL = "https://veltrosa.com/user-manual/";

private:
    void writeDemoTheme();

    LaunchServices m_services;
    WindowBridge m_bridge;
    EditorBridge::Registration m_bridgeRegistration;
    // The panels the editor window embeds, made by scene name.
    std::unique_ptr<SceneRegistry::Registration> m_settingsScene;
    std::unique_ptr<SceneRegistry::Registration> m_themeSelectionScene =
        editorscenes::registerThemeSelection();
    bool m_launchedFirstTime = false;
    std::unique_ptr<SplashWindow> m_splashWindow;
    std::thread m_backup;
    // The restore panel the editor's restore command shows.
    std::unique_ptr<SceneRegistry::Registration> m_restoreScene = editorscenes::registerHostResourcesPanel();
};
