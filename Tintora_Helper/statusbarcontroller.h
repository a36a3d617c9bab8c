#pragma once

#include "helperclock.h"
#include "hotkeys/hotkeyservice.h"
#include "workspace/runningapps.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QIcon;
class QMenu;
class QPoint;
class QSystemTrayIcon;
class QWidget;
class GridLevelRowView;
class GridSliderRowView;
class HostWorkspace;
class PreferencesWindowController;
class UserDefaults;

// The open-documents event handed to the host: the project files, in the order given.
struct OpenDocumentsEvent
{
    QList<QUrl> urls;
};

// Tintora Helper's one object: the status item and its menu, host launching and the relaunch of
// hosts started without the loader. Everything runs on the main thread.
class StatusBarController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBarController)

public:
    // The host version code; raw values are the codes the deliverables share.
    enum class LogicVersionType {
        kLogicVersionInvalid = 0,
        kLogicVersion1050 = 10,
        kLogicVersion1051,
        kLogicVersion1052,
        kLogicVersion1060,
        kLogicVersion1061,
        kLogicVersion1062,
        kLogicVersion1063,
        kLogicVersion1070,
        kLogicVersion1071,
        kLogicVersion1072,
        kLogicVersion1073,
        kLogicVersion1074,
        kLogicVersion1075,
        kLogicVersion1076,
        kLogicVersion1077,
        kLogicVersion1078,
        kLogicVersion1079,
        kLogicVersion1080,
        kLogicVersion1081,
        kLogicVersion1100,
        kLogicVersion1101,
        kLogicVersion1110,
        kLogicVersion1200,
        kLogicVersion1201,
    };
    // Exactly the 25 raw values of the enumeration give a case.
    static std::optional<LogicVersionType> versionTypeFromRawValue(int raw);

    // workspace, clock and helperDefaults are not owned and outlive the controller.
    StatusBarController(HostWorkspace &workspace, HelperClock &clock, UserDefaults &helperDefaults,
                        QObject *parent = nullptr);
    // The same over another hot-key service (not owned, outlives the controller).
    StatusBarController(HostWorkspace &workspace, HelperClock &clock, UserDefaults &helperDefaults,
                        hotkeys::HotKeyService &hotKeys, QObject *parent = nullptr);
    ~StatusBarController() override;

    // Status menu (status item and its menu).
    void configure();
    // The status item's image, from the helper's own resources.
    static QIcon statusIcon();
    // A click on the status item opens its menu there, as a right click does.
    void statusItemClicked(const QPoint &at);
    void menuWillOpen(QMenu *menu);
    virtual void updateThemeRow();
    QString currentAppliedTheme() const;
    static QString getSelectedTheme();
    void toggleStatusItemVisibility();
    void quit();

    // Host launch with the loader.
    void launchLogicPro(const QList<QUrl> &urls);
    void launchLogic();
    static std::optional<QString> storedLogicProPath();
    static LogicVersionType getLogicProVersion(const QString &logicProPath);
    static std::optional<OpenDocumentsEvent> createOpenDocumentsAppleEvent(const QList<QUrl> &urls);
    void showError(const QString &message);

    // Relaunch of a host started without the loader. The notice carries the launched application,
    // or nothing when it names none.
    void appWillLaunch(const std::optional<workspace::RunningApplication> &launched);
    bool isAlreadyInjected(pid_t pid);
    void relaunchLogicWithInjection(int attempt = 0);
    bool automaticRelaunchEnabled() const;

    // Global hot keys: the launch and toggle shortcuts of the helper's defaults.
    static constexpr hotkeys::HotKeyId kLaunchHotKeyId{hotkeys::signatureOf("TNHL"), 1};
    static constexpr hotkeys::HotKeyId kToggleHotKeyId{hotkeys::signatureOf("TNHT"), 2};
    void seedDefaultsIfNeeded();
    void loadShortcutFromDefaults();
    void loadToggleShortcutFromDefaults();
    void registerGlobalHotKey();
    void registerToggleHotKey();
    void unregisterGlobalHotKey();
    void unregisterToggleHotKey();
    void shortcutChanged();
    void toggleShortcutChanged();
    void handleHotKeyEvent(std::optional<hotkeys::HotKeyId> id);
    void updateLaunchMenuItemShortcut();
    static QString keyEquivalentForKeyCode(std::int64_t keyCode);
    // The menu's form of a shortcut: empty for a key without a menu character or without modifiers.
    static QKeySequence shortcutSequence(std::uint32_t keyCode, std::uint32_t carbonModifiers);
    std::uint32_t hotKeyKeyCode() const { return m_hotKeyKeyCode; }
    std::uint32_t hotKeyModifiers() const { return m_hotKeyModifiers; }
    std::uint32_t toggleKeyCode() const { return m_toggleKeyCode; }
    std::uint32_t toggleKeyModifiers() const { return m_toggleKeyModifiers; }
    bool launchHotKeyRegistered() const { return m_hotKeyRegistered; }
    bool toggleHotKeyRegistered() const { return m_toggleHotKeyRegistered; }

    // Operations of the settings window, filled in with that feature.
    void seedGridDefaultsIfNeeded();
    QAction *buildGridLinesMenuItem();
    virtual void populateGridSubmenu();
    QAction *rowMenuItem(QWidget *view);
    void openSettings();
    // The settings window, made by the first openSettings() and kept from then on.
    PreferencesWindowController *preferencesWC() const { return m_preferencesWC.get(); }

    // Recent projects, login item and default handler.
    virtual void rebuildRecentSubmenu();
    static QString displayTitle(const QUrl &url);
    void openRecentProject(QAction *sender);
    void grantAccess();
    void seedOpenAtLoginOnFirstRunIfNeeded();
    bool isOpenAtLoginEnabled13() const;
    virtual void updateOpenAtLoginMenuItemState();
    void toggleOpenAtLogin();
    void offerDefaultHandlerIfNeeded();
    bool applyDefaultHandlerForLogicX();
    bool isDefaultHandlerForLogicX() const;
    void setAsDefaultHandlerForLogicX();

    // The helper's identity for the login item and the default handler: its bundle identifier and
    // the program the desktop entries start. Tests set other ones.
    void setIdentityForTesting(const QString &bundleIdentifier, const QString &executablePath);

    // State, for the application and tests.
    QMenu *statusMenu() const { return m_statusMenu; }
    QMenu *recentSubmenu() const { return m_recentSubmenu; }
    QMenu *gridSubmenu() const { return m_gridSubmenu; }
    const QList<QPointer<GridLevelRowView>> &gridRows() const { return m_gridRows; }
    GridSliderRowView *gridAllRow() const;
    QAction *themeRowItem() const { return m_themeRowItem; }
    QAction *launchMenuItem() const { return m_launchMenuItem; }
    QAction *openAtLoginItem() const { return m_openAtLoginItem; }
    bool statusItemVisible() const { return m_statusItemVisible; }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    bool suppressRelaunchDetection() const { return m_suppressRelaunchDetection; }
    double lastAutoRelaunch() const { return m_lastAutoRelaunch; }

private:
    void start();
    QString loaderPathForLaunch();
    void installHotKeyHandlerIfNeeded();
    void removeHotKeyHandlerIfUnused();
    void observeShortcutChanges();
    void stopObservingShortcutChanges();

    QString m_bundleIdentifier;
    QString m_executablePath;
    HostWorkspace &m_workspace;
    std::unique_ptr<hotkeys::HotKeyService> m_ownedHotKeys;
    hotkeys::HotKeyService *m_hotKeys = nullptr;
    std::uint32_t m_hotKeyKeyCode = 37;
    std::uint32_t m_hotKeyModifiers = 0x1900;
    std::uint32_t m_toggleKeyCode = 4;
    std::uint32_t m_toggleKeyModifiers = 0x1900;
    bool m_hotKeyRegistered = false;
    bool m_toggleHotKeyRegistered = false;
    std::vector<std::uint64_t> m_shortcutObservers;
    HelperClock &m_clock;
    UserDefaults &m_helperDefaults;

    QSystemTrayIcon *m_statusItem = nullptr; // none without a system tray
    bool m_statusItemVisible = true;
    QAction *m_themeRowItem = nullptr;
    QAction *m_recentParentItem = nullptr;
    QMenu *m_recentSubmenu = nullptr;
    int m_recentMaxCount = 20;
    QAction *m_grantAccessItem = nullptr;
    QAction *m_setDefaultItem = nullptr;
    QAction *m_openAtLoginItem = nullptr;
    QAction *m_settingsItem = nullptr;
    std::unique_ptr<PreferencesWindowController> m_preferencesWC;
    QMenu *m_gridSubmenu = nullptr;
    QAction *m_gridItem = nullptr;
    // The rows of the current build; the menu's items own them, so they are watched, not owned.
    QList<QPointer<GridLevelRowView>> m_gridRows;
    QPointer<GridSliderRowView> m_gridAllRow;
    QAction *m_launchMenuItem = nullptr; // owned by the status menu
    QMenu *m_statusMenu = nullptr;
    bool m_suppressRelaunchDetection = false;
    double m_lastAutoRelaunch = -std::numeric_limits<double>::infinity();
};
