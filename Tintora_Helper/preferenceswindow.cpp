/*
 * Runs the settings window in which the user records two shortcuts: one launches the host, the
 * other shows or hides the menu bar icon. The factory at the end builds the widgets, wires them
 * through viewDidLoad() and hands the window to its controller; show() then refills both recorders
 * from the stored defaults. A change in a recorder goes to its DidChange method, which stores or
 * removes the pair and posts a notice, or on failure puts the stored pair back and shows an alert.
 * The shared isEditing flag is set while a recorder records.
 */
#include "preferenceswindow.h"

#include "foundation/notificationcenter.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "shortcutdefaults.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stored pair as a shortcut, or none when either is missing, zero or out of range.
std::optional<RecordedShortcut> storedShortcut(const UserDefaults &defaults, const QString &codeKey,
                                               const QString &modsKey)
{
    const PlistValue code = defaults.object(codeKey);
    const PlistValue mods = defaults.object(modsKey);
    if (!code.isInteger() || !mods.isInteger())
        return std::nullopt;
    const qint64 c = code.toInteger();
    const qint64 m = mods.toInteger();
    // A key code beyond 16 bits or a mask beyond 32 bits never comes from this window: not set.
    if (c <= 0 || c > 0xFFFF || m <= 0 || m > 0xFFFFFFFFLL)
        return std::nullopt;
    // The range checks make both casts lossless: a stored code of 0x10000 would otherwise shrink
    // to 0. The mask is kept in its Carbon form and converted back here, the reverse of
    // carbonModifiers() in storeShortcut().
    return RecordedShortcut{std::uint16_t(c), modifierFlagsFromCarbon(std::uint32_t(m))};
}

// The key code and the modifiers are written in one change, so the stored pair is never half
// new; the hot keys are told only of a pair that was stored.
Result<void> storeShortcut(UserDefaults &defaults, const QString &codeKey, const QString &modsKey,
                           const QString &notice, const RecordedShortcut &shortcut)
{
    Result<void> stored = defaults.setObjects(
        {{codeKey, qint64(shortcut.keyCode)}, {modsKey, qint64(shortcut.carbonModifiers())}});
    if (stored)
        NotificationCenter::defaultCenter().post(notice, &shortcut);
    return stored;
}

// Writes an empty value to both keys in one change, so neither half of the pair stays behind
// alone. Its notice carries no shortcut, unlike the one from storeShortcut(), and a failed write
// posts nothing.
Result<void> removeShortcut(UserDefaults &defaults, const QString &codeKey, const QString &modsKey,
                            const QString &notice)
{
    Result<void> removed = defaults.setObjects({{codeKey, PlistValue()}, {modsKey, PlistValue()}});
    if (removed)
        NotificationCenter::defaultCenter().post(notice);
    return removed;
}

void tellShortcutNotSaved(const QString &reason)
{
    modal::AlertRequest alert;
    alert.title = QStringLiteral("The shortcut could not be saved.");
    alert.firstButton = QStringLiteral("OK");
    alert.informativeText = reason;
    (void)modal::runAlert(alert);
}

} // namespace

PreferencesViewController::PreferencesViewController(UserDefaults &helperDefaults, QWidget *parent)
    : QWidget(parent), m_helperDefaults(helperDefaults)
{}

PreferencesViewController::~PreferencesViewController()
{
    // A recorder that goes while recording cannot tell its delegate; the hot keys must not stay paused.
    for (ShortcutRecorder *recorder : {launchRecorder.data(), toggleRecorder.data()}) {
        if (recorder && recorder->isRecording()) {
            // The recorders are child widgets and are deleted only after this body has run, so one
            // that is still recording must first lose its pointer to a delegate that is half
            // destroyed.
            recorder->setDelegate(nullptr);
            ShortcutEditingMonitor::shared().isEditing = false;
        }
    }
}

// Both recorders must exist by now, since they are used without a null check; the factory
// therefore calls this after creating them.
void PreferencesViewController::viewDidLoad()
{
    launchRecorder->setTarget(this, [this](ShortcutRecorder &r) { launchRecorderDidChange(r); });
    toggleRecorder->setTarget(this, [this](ShortcutRecorder &r) { toggleRecorderDidChange(r); });
    launchRecorder->setDelegate(this);
    toggleRecorder->setDelegate(this);
}

void PreferencesViewController::updateUI()
{
    loadLaunchShortcut();
    loadToggleShortcut();
}

void PreferencesViewController::loadLaunchShortcut()
{
    if (launchRecorder)
        launchRecorder->setValue(storedShortcut(m_helperDefaults, shortcutKeyCodeKey, shortcutModifiersKey));
}

void PreferencesViewController::loadToggleShortcut()
{
    if (toggleRecorder)
        toggleRecorder->setValue(storedShortcut(m_helperDefaults, toggleKeyCodeKey, toggleModifiersKey));
}

Result<void> PreferencesViewController::saveLaunchShortcut(const RecordedShortcut &shortcut)
{
    return storeShortcut(m_helperDefaults, shortcutKeyCodeKey, shortcutModifiersKey, LaunchShortcutDidChange,
                         shortcut);
}

Result<void> PreferencesViewController::saveToggleShortcut(const RecordedShortcut &shortcut)
{
    return storeShortcut(m_helperDefaults, toggleKeyCodeKey, toggleModifiersKey, ToggleShortcutDidChange,
                         shortcut);
}

Result<void> PreferencesViewController::clearLaunchShortcut()
{
    return removeShortcut(m_helperDefaults, shortcutKeyCodeKey, shortcutModifiersKey,
                          LaunchShortcutDidChange);
}

Result<void> PreferencesViewController::clearToggleShortcut()
{
    return removeShortcut(m_helperDefaults, toggleKeyCodeKey, toggleModifiersKey, ToggleShortcutDidChange);
}

void PreferencesViewController::launchRecorderDidChange(ShortcutRecorder &recorder)
{
    // An empty value means the user cleared the shortcut, so the stored pair is removed rather
    // than replaced.
    const auto &value = recorder.value();
    if (const Result<void> r = value ? saveLaunchShortcut(*value) : clearLaunchShortcut(); !r) {
        // The recorder shows what is stored, and the hot key stays the one in use.
        loadLaunchShortcut();
        // The alert comes after the reload, so the recorder already shows the stored pair while
        // the user reads the reason.
        tellShortcutNotSaved(r.error());
    }
}

void PreferencesViewController::toggleRecorderDidChange(ShortcutRecorder &recorder)
{
    const auto &value = recorder.value();
    if (const Result<void> r = value ? saveToggleShortcut(*value) : clearToggleShortcut(); !r) {
        // As for the launch shortcut, the recorder is put back before the alert opens.
        loadToggleShortcut();
        tellShortcutNotSaved(r.error());
    }
}

void PreferencesViewController::closeButtonAction(QPushButton *)
{
    // window() returns the view itself when it has no parent window; the second test keeps the
    // button from closing the bare view.
    if (QWidget *w = window(); w && w != this)
        w->close();
}

bool PreferencesViewController::recorderCanRecordShortcut(ShortcutRecorder &, const RecordedShortcut &)
{
    return true;
}

void PreferencesViewController::recorderDidBeginRecording(ShortcutRecorder &)
{
    ShortcutEditingMonitor::shared().isEditing = true;
}

// Saves what was recorded, then ends the editing state. The order matters: the notice of a new
// pair, or the alert about a failed save, comes while isEditing is still true, and the flag drops
// only when that work is done.
void PreferencesViewController::recorderDidEndRecording(ShortcutRecorder &recorder)
{
    if (&recorder == launchRecorder.data())
        launchRecorderDidChange(recorder);
    else if (&recorder == toggleRecorder.data())
        toggleRecorderDidChange(recorder);
    ShortcutEditingMonitor::shared().isEditing = false;
}

PreferencesWindowController::PreferencesWindowController(std::unique_ptr<QWidget> window)
    : m_window(std::move(window))
{}

// Deleting m_window also deletes the view and its recorders through Qt's parent ownership, so the
// view's destructor, with its reset of isEditing, runs from here.
PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::show()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    QApplication::setActiveWindow(m_window.get());
    // The window is only hidden between showings, so its recorders could hold old values; reading
    // the defaults again brings them up to date.
    if (m_content)
        m_content->updateUI();
}

// Builds the window from the outside in and returns the controller that owns it. The view and its
// widgets are plain pointers because their Qt parents delete them.
std::unique_ptr<PreferencesWindowController> makePreferencesWindowController(UserDefaults &helperDefaults)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Tintora Helper Settings"));
    // Closing hides the window; the controller keeps it for the next showing.
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    auto *view = new PreferencesViewController(helperDefaults, window.get());
    view->launchTitleLabel = new QLabel(QStringLiteral("Launch host:"), view);
    view->launchRecorder = new ShortcutRecorder(view);
    view->toggleTitleLabel = new QLabel(QStringLiteral("Show or hide menu bar icon:"), view);
    view->toggleRecorder = new ShortcutRecorder(view);
    view->m_closeButton = new QPushButton(QStringLiteral("Close"), view);
    // With the view as context object, the connection ends when the view does, so the captured
    // pointer is not used after that.
    QObject::connect(view->m_closeButton, &QPushButton::clicked, view,
                     [view] { view->closeButtonAction(view->m_closeButton); });

    auto *grid = new QGridLayout;
    grid->addWidget(view->launchTitleLabel, 0, 0);
    grid->addWidget(view->launchRecorder, 0, 1);
    grid->addWidget(view->toggleTitleLabel, 1, 0);
    grid->addWidget(view->toggleRecorder, 1, 1);
    auto *column = new QVBoxLayout(view);
    column->addLayout(grid);
    column->addWidget(view->m_closeButton, 0, Qt::AlignRight);
    auto *outer = new QVBoxLayout(window.get());
    outer->addWidget(view);

    view->viewDidLoad();
    auto controller = std::make_unique<PreferencesWindowController>(std::move(window));
    // Moving the unique_ptr left the widget where it was, so the view pointer still holds. Without
    // this assignment show() would open the window with its recorders unfilled.
    controller->m_content = view;
    return controller;
}
