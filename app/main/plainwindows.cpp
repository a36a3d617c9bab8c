/*
 * Serves the editor and permission window interfaces with ordinary Qt widgets, and answers the
 * requests it has no part for with a log line. The editor window keeps one piece of state, the
 * theme name; the constructor, selectTheme and show pass through refresh, which rebuilds the label
 * from that name and from Utility's current values.
 */
#include "plainwindows.h"

#include "foundation/userdefaults.h"
#include "launchlogging.h"
#include "utility.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

namespace plainwindows {

// The theme name starts from the stored selection, so the label has one before selectTheme is
// called. The label's parent is the window, which must therefore be made first and also deletes
// it: m_label does not own it.
PlainEditorWindow::PlainEditorWindow(const EditorMenu &menu)
    : m_window(std::make_unique<QWidget>()), m_label(new QLabel(m_window.get())),
      m_themeName(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")))
{
    m_window->setWindowTitle(QStringLiteral("Tintora"));
    auto *layout = new QVBoxLayout(m_window.get());
    auto *menuBar = new QMenuBar(m_window.get());
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    QAction *newWindow = file->addAction(QStringLiteral("&New"));
    newWindow->setShortcut(QKeySequence::New);
    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    QAction *manual = help->addAction(QStringLiteral("Tintora &Help"));
    manual->setShortcut(QKeySequence::HelpContents);
    QAction *about = help->addAction(QStringLiteral("&About Tintora"));
    // Queued: a new document closes this window, which must not go while its menu runs.
    QObject::connect(
        newWindow, &QAction::triggered, m_window.get(), [f = menu.newDocument] { f(); },
        Qt::QueuedConnection);
    // The handlers keep copies of the menu's functions, so `menu` need not outlive the
    // constructor.
    QObject::connect(manual, &QAction::triggered, m_window.get(), [f = menu.showHelp] { f(); });
    QObject::connect(about, &QAction::triggered, m_window.get(), [f = menu.showAbout] { f(); });
    layout->setMenuBar(menuBar);
    layout->addWidget(m_label);
    refresh();
}

PlainEditorWindow::~PlainEditorWindow() = default;

// The name is taken over and shown even when no such theme exists; only the result tells.
// "Default" needs no file, while "Night" is found when Night.qorvt lies in the theme folder.
bool PlainEditorWindow::selectTheme(const QString &themeName)
{
    m_themeName = themeName;
    refresh();
    return themeName == QLatin1String("Default") ||
           QFileInfo::exists(Utility::sharedInstance().getThemeFolderPath() + QLatin1Char('/') + themeName +
                             QStringLiteral(".qorvt"));
}

void PlainEditorWindow::showRestoreThemeDialog()
{
    qCInfo(lcLaunch) << "the restore dialog for the built-in themes is not available yet";
}

void PlainEditorWindow::renderSVGCollections(const PlistDict &svgCollections,
                                             std::function<void()> completion)
{
    if (!svgCollections.isEmpty())
        qCInfo(lcLaunch) << "no SVG renderer yet:" << svgCollections.size() << "templates left as they are";
    // Also runs for an empty request, since the caller may be waiting for it. An empty function is
    // skipped because calling one throws.
    if (completion)
        completion();
}

void PlainEditorWindow::show()
{
    refresh();
    m_window->show();
    m_window->raise();
}

void PlainEditorWindow::close()
{
    // Replaced by a new window: that is not the user closing the application's last window.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->close();
}

void PlainEditorWindow::refresh()
{
    Utility &utility = Utility::sharedInstance();
    // The first call fills %1 and %2 together; the following ones each fill the lowest marker
    // left, %3 and then %4, so their order matters.
    m_label->setText(QStringLiteral("Host: %1\nVersion %2 (code %3)\nTheme: %4")
                         .arg(utility.logicProApplicationPath(), utility.getLogicProVersionStr())
                         .arg(utility.getLogicProversion())
                         .arg(m_themeName));
}

PlainPermissionWindow::PlainPermissionWindow()
    : m_box(
          new QMessageBox(QMessageBox::Warning, QStringLiteral("Permissions"),
                          QStringLiteral("Tintora needs Full Disk Access, Accessibility and App Management, "
                                         "and write access to Logic Pro's resources, to apply themes."),
                          QMessageBox::Ok))
{}

PlainPermissionWindow::~PlainPermissionWindow()
{
    // Deleted from the event loop, so this object may go while the box is still handling an event.
    // The pointer is null if the box has already been destroyed.
    if (m_box)
        m_box->deleteLater();
}

void PlainPermissionWindow::show()
{
    // Shown without a nested event loop and without blocking other windows, so the launch goes on
    // behind it.
    m_box->setWindowModality(Qt::NonModal);
    m_box->show();
}

void PlainPermissionWindow::close()
{
    if (m_box)
        m_box->close();
}

void openStore()
{
    qCInfo(lcLaunch) << "the theme store is not available yet";
}

} // namespace plainwindows
