// The status item, its menu and the refreshes before a menu opens.
#include "statusbarcontroller.h"

#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "gridsettings.h"
#include "hotkeys/x11hotkeyservice.h"
#include "preferenceswindow.h"
#include "themestate.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
const QString kDefaultTheme = QStringLiteral("Default");
}

StatusBarController::StatusBarController(HostWorkspace &workspace, HelperClock &clock,
                                         UserDefaults &helperDefaults, QObject *parent)
    : QObject(parent), m_bundleIdentifier(QLatin1String(exchange::kHelperApplicationIdentifier)),
      m_executablePath(QCoreApplication::applicationFilePath()), m_workspace(workspace),
      m_ownedHotKeys(std::make_unique<X11HotKeyService>()), m_hotKeys(m_ownedHotKeys.get()), m_clock(clock),
      m_helperDefaults(helperDefaults)
{
    start();
}

StatusBarController::StatusBarController(HostWorkspace &workspace, HelperClock &clock,
                                         UserDefaults &helperDefaults, hotkeys::HotKeyService &hotKeys,
                                         QObject *parent)
    : QObject(parent), m_bundleIdentifier(QLatin1String(exchange::kHelperApplicationIdentifier)),
      m_executablePath(QCoreApplication::applicationFilePath()), m_workspace(workspace), m_hotKeys(&hotKeys),
      m_clock(clock), m_helperDefaults(helperDefaults)
{
    start();
}

void StatusBarController::start()
{
    // The stored items, made once and reused by every menu configure() builds.
    m_themeRowItem = new QAction(QStringLiteral("Theme: \u2014"), this);
    m_recentParentItem = new QAction(QStringLiteral("Open Recent"), this);
    m_recentSubmenu = new QMenu(QStringLiteral("Open Recent"));
    m_grantAccessItem = new QAction(QStringLiteral("Grant Access to Recent Projects\u2026"), this);
    connect(m_grantAccessItem, &QAction::triggered, this, &StatusBarController::grantAccess);
    m_setDefaultItem = new QAction(QStringLiteral("Make Tintora default for .logicx"), this);
    connect(m_setDefaultItem, &QAction::triggered, this, &StatusBarController::setAsDefaultHandlerForLogicX);
    m_openAtLoginItem = new QAction(QStringLiteral("Open at Login"), this);
    connect(m_openAtLoginItem, &QAction::triggered, this, &StatusBarController::toggleOpenAtLogin);
    m_settingsItem = new QAction(QStringLiteral("Settings\u2026"), this);
    m_settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settingsItem, &QAction::triggered, this, &StatusBarController::openSettings);
    m_gridSubmenu = new QMenu(QStringLiteral("Region Grid Lines"));
    m_recentParentItem->setMenu(m_recentSubmenu);
    connect(m_recentSubmenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(m_recentSubmenu); });
    connect(m_gridSubmenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(m_gridSubmenu); });

    // Without a system tray (a bare X server) there is no icon; the menu exists all the same.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_statusItem = new QSystemTrayIcon(this);
        // A status item's menu opens on a plain click; the tray only opens it on a right click.
        connect(m_statusItem, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Trigger)
                        statusItemClicked(QCursor::pos());
                });
    }

    seedDefaultsIfNeeded();
    configure();
    // A new status bar item shows at once; a tray icon starts hidden until it is shown.
    if (m_statusItem)
        m_statusItem->setVisible(m_statusItemVisible);
    seedOpenAtLoginOnFirstRunIfNeeded();
    loadShortcutFromDefaults();
    loadToggleShortcutFromDefaults();
    registerGlobalHotKey();
    registerToggleHotKey();
    observeShortcutChanges();
    // The offer waits until the event loop runs; a queued call is dropped with the controller.
    QMetaObject::invokeMethod(this, &StatusBarController::offerDefaultHandlerIfNeeded, Qt::QueuedConnection);
}

StatusBarController::~StatusBarController()
{
    stopObservingShortcutChanges();
    unregisterGlobalHotKey();
    unregisterToggleHotKey();
    delete m_statusMenu;
    delete m_recentSubmenu;
    delete m_gridSubmenu;
}

QIcon StatusBarController::statusIcon()
{
    return QIcon(QStringLiteral(":/TintoraStatusIcon.svg"));
}

void StatusBarController::statusItemClicked(const QPoint &at)
{
    if (m_statusMenu && !m_statusMenu->isVisible())
        m_statusMenu->popup(at);
}

void StatusBarController::configure()
{
    if (m_statusItem)
        m_statusItem->setIcon(statusIcon());

    // The stored items are shared with the menu built before, which goes.
    QMenu *old = m_statusMenu;
    m_statusMenu = new QMenu;
    connect(m_statusMenu, &QMenu::aboutToShow, this, [this, menu = m_statusMenu] { menuWillOpen(menu); });

    updateThemeRow();
    m_themeRowItem->setEnabled(false); // a label: it has no action
    m_statusMenu->addAction(m_themeRowItem);
    m_statusMenu->addSeparator();
    m_launchMenuItem = m_statusMenu->addAction(QStringLiteral("Launch Logic Pro"));
    connect(m_launchMenuItem, &QAction::triggered, this, &StatusBarController::launchLogic);
    updateLaunchMenuItemShortcut();
    m_statusMenu->addAction(m_recentParentItem);
    m_statusMenu->addAction(m_grantAccessItem);
    m_statusMenu->addAction(m_setDefaultItem);
    m_statusMenu->addAction(m_openAtLoginItem);
    updateOpenAtLoginMenuItemState();
    m_statusMenu->addSeparator();
    m_statusMenu->addAction(buildGridLinesMenuItem());
    m_statusMenu->addSeparator();
    m_statusMenu->addAction(m_settingsItem);
    m_statusMenu->addSeparator();
    QAction *quitItem = m_statusMenu->addAction(QStringLiteral("Quit Tintora Helper"));
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitItem, &QAction::triggered, this, &StatusBarController::quit);

    if (m_statusItem)
        m_statusItem->setContextMenu(m_statusMenu);
    delete old;
    // Will-launch notices reach appWillLaunch through the watcher the application connects once.
}

void StatusBarController::seedGridDefaultsIfNeeded()
{
    // Logged by the writer; the grid rows read their defaults without the file, and the first
    // change the user makes there tells them when the file cannot be written.
    (void)GridSettings::seedDefaultsIfNeeded();
}

QAction *StatusBarController::buildGridLinesMenuItem()
{
    seedGridDefaultsIfNeeded();
    if (!m_gridItem) {
        m_gridItem = new QAction(QStringLiteral("Region Grid Lines"), this);
        m_gridItem->setMenu(m_gridSubmenu);
    }
    populateGridSubmenu();
    return m_gridItem;
}

void StatusBarController::menuWillOpen(QMenu *menu)
{
    if (menu == m_recentSubmenu) {
        rebuildRecentSubmenu();
    } else if (menu == m_gridSubmenu) {
        populateGridSubmenu();
    } else {
        updateOpenAtLoginMenuItemState();
        updateThemeRow();
    }
}

void StatusBarController::updateThemeRow()
{
    m_themeRowItem->setText(QStringLiteral("Theme: ") + currentAppliedTheme());
}

QString StatusBarController::currentAppliedTheme() const
{
    if (const std::optional<PlistDict> state = plist::readDictionaryFile(ThemeState::url())) {
        const PlistValue &applied = state->value(QStringLiteral("appliedTheme"));
        if (applied.isString() && !applied.toString().isEmpty())
            return applied.toString();
    }
    return getSelectedTheme();
}

QString StatusBarController::getSelectedTheme()
{
    const std::optional<PlistDict> preferences =
        plist::readDictionaryFile(exchange::applicationPreferencesFile());
    if (!preferences)
        return kDefaultTheme;
    const PlistValue &selected = preferences->value(QLatin1String(defaultskeys::kLastSelectedTheme));
    return selected.isString() ? selected.toString() : kDefaultTheme;
}

void StatusBarController::toggleStatusItemVisibility()
{
    // One item for the whole run, shown or hidden: the item and its menu stay the same objects.
    m_statusItemVisible = !m_statusItemVisible;
    if (m_statusItem) {
        m_statusItem->setVisible(m_statusItemVisible);
        m_statusItemVisible = m_statusItem->isVisible();
    }
}

void StatusBarController::setIdentityForTesting(const QString &bundleIdentifier,
                                                const QString &executablePath)
{
    m_bundleIdentifier = bundleIdentifier;
    m_executablePath = executablePath;
}

void StatusBarController::quit()
{
    QCoreApplication::quit();
}
