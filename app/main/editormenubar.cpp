/*
 * Builds the window's menus from one constant table and routes each item to the focused text
 * field, the application or the window's controller. An item is known by its index in that table:
 * the constructor, m_actions, canRun() and run() all use the same number, so the two sequences
 * must stay in step. validate() turns canRun()'s answers into enabled states, and run() asks
 * canRun() again before it acts. The focused field is looked up each time rather than stored, so
 * an answer holds only for the moment it is given.
 */
#include "editormenubar.h"

#include "previewviewcontroller.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <array>

namespace {

// The values index the constructor's menu array, so their order must be that of kMenuTitles.
enum class MenuTitle { File, Edit, View, Tools, Help };

// What a focused text field does in place of the window.
enum class TextCommand { None, Cut, Copy, Paste, SelectAll };

using WindowCommand = void (PreviewViewController::*)();
using AppCommand = std::function<void()> EditorMenu::*;

// One row of the table. Rows are filled by position, so a field inserted or moved here shifts the
// meaning of every row.
struct Command
{
    MenuTitle menu;
    bool separatorBefore;
    const char *title;
    // The action name the window's menu validation knows the item by.
    const char *selector;
    // May stand for several key sequences or none, depending on the platform; shortcutsOf()
    // expands it.
    QKeySequence::StandardKey key;
    // Added where the platform's own keys lack it, so the usual key works on every desktop.
    const char *usualKey;
    TextCommand text;
    WindowCommand windowCommand; // either this,
    AppCommand appCommand;       // or this; neither: only a text field answers it
    // Runs after the menu has closed: the command replaces or closes this window.
    bool afterMenu;
};

using PVC = PreviewViewController;
constexpr auto kNoKey = QKeySequence::UnknownKey;
constexpr auto kNoText = TextCommand::None;

// The menus top to bottom, each item in order.
constexpr std::array kCommands{
    Command{MenuTitle::File, false, "&New", "newDocument:", QKeySequence::New, nullptr, kNoText, nullptr,
            &EditorMenu::newDocument, true},
    Command{MenuTitle::File, true, "&Import Theme…", "ImportTheme:", kNoKey, nullptr, kNoText,
            &PVC::ImportTheme, nullptr, false},
    Command{MenuTitle::File, false, "&Export Theme…", "ExportTheme:", kNoKey, nullptr, kNoText,
            &PVC::ExportTheme, nullptr, false},
    Command{MenuTitle::File, true, "&Quit", "terminate:", QKeySequence::Quit, "Ctrl+Q", kNoText, nullptr,
            &EditorMenu::quit, true},

    Command{MenuTitle::Edit, false, "&Undo", "UndoMenuAction:", QKeySequence::Undo, "Ctrl+Z", kNoText,
            &PVC::UndoMenuAction, nullptr, false},
    Command{MenuTitle::Edit, false, "&Redo", "RedoMenuAction:", QKeySequence::Redo, "Ctrl+Shift+Z", kNoText,
            &PVC::RedoMenuAction, nullptr, false},
    Command{MenuTitle::Edit, true, "Cu&t", "cut:", QKeySequence::Cut, nullptr, TextCommand::Cut, nullptr,
            nullptr, false},
    Command{MenuTitle::Edit, false, "&Copy", "copy:", QKeySequence::Copy, nullptr, TextCommand::Copy,
            &PVC::copy, nullptr, false},
    Command{MenuTitle::Edit, false, "&Paste", "paste:", QKeySequence::Paste, nullptr, TextCommand::Paste,
            &PVC::paste, nullptr, false},
    Command{MenuTitle::Edit, false, "Select &All", "selectAll:", QKeySequence::SelectAll, nullptr,
            TextCommand::SelectAll, nullptr, nullptr, false},
    Command{MenuTitle::Edit, true, "Revert to &Default", "RevertToDefault:", kNoKey, nullptr, kNoText,
            &PVC::RevertToDefault, nullptr, false},
    Command{MenuTitle::Edit, true, "&Settings…", "showSettingsDialog:", QKeySequence::Preferences, "Ctrl+,",
            kNoText, &PVC::showSettingsDialog, nullptr, false},

    Command{MenuTitle::View, false, "&Expand All", "ExpandAllNodes:", kNoKey, nullptr, kNoText,
            &PVC::ExpandAllNodes, nullptr, false},
    Command{MenuTitle::View, false, "&Collapse All", "CollapseAllNodes:", kNoKey, nullptr, kNoText,
            &PVC::CollapseAllNodes, nullptr, false},
    Command{MenuTitle::View, true, "Expand &Selected", "ExpandSelectedNode:", kNoKey, nullptr, kNoText,
            &PVC::ExpandSelectedNode, nullptr, false},
    Command{MenuTitle::View, false, "Collapse S&elected", "CollapseSelectedNode:", kNoKey, nullptr, kNoText,
            &PVC::CollapseSelectedNode, nullptr, false},

    Command{MenuTitle::Tools, false, "&Update Bundle Themes…", "showRestoreThemeDialog:", kNoKey, nullptr,
            kNoText, &PVC::showRestoreThemeDialog, nullptr, false},
    Command{MenuTitle::Tools, false, "&Restore Logic Pro Resources…", "forceRestoreLogicProResources:",
            kNoKey, nullptr, kNoText, &PVC::forceRestoreLogicProResources, nullptr, false},

    Command{MenuTitle::Help, false, "Tintora &Help", "ShowHelp:", QKeySequence::HelpContents, "F1", kNoText,
            nullptr, &EditorMenu::showHelp, false},
    Command{MenuTitle::Help, false, "&About Tintora", "orderFrontStandardAboutPanel:", kNoKey, nullptr,
            kNoText, nullptr, &EditorMenu::showAbout, false},
};

// Menus are created in this order but looked up by enum value: Tools is 3 in both, and a swap in
// one alone would put items under the wrong title.
constexpr std::array<std::pair<MenuTitle, const char *>, 5> kMenuTitles{{
    {MenuTitle::File, "&File"},
    {MenuTitle::Edit, "&Edit"},
    {MenuTitle::View, "&View"},
    {MenuTitle::Tools, "&Tools"},
    {MenuTitle::Help, "&Help"},
}};

// Platform bindings come first because a menu shows the first shortcut of the list. Undo gains
// nothing where the platform already lists Ctrl+Z; Quit gets Ctrl+Q alone where the platform has
// no binding. An item with neither key gets an empty list.
QList<QKeySequence> shortcutsOf(const Command &command)
{
    QList<QKeySequence> keys;
    if (command.key != kNoKey)
        keys = QKeySequence::keyBindings(command.key);
    if (command.usualKey) {
        const QKeySequence usual(QString::fromLatin1(command.usualKey));
        if (!keys.contains(usual))
            keys.append(usual);
    }
    return keys;
}

// Stands in for canPaste(), which QLineEdit lacks. A clipboard with no data object counts as
// having no text.
bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// What the text commands of a line edit or a text editor depend on.
struct TextFieldState
{
    bool readOnly;
    bool selection; // a selection that may leave the field
    bool empty;
    bool canPaste;
};

TextFieldState stateOf(QWidget *field)
{
    if (const auto *line = qobject_cast<QLineEdit *>(field)) {
        // A password field's text never leaves it.
        const bool shown = line->echoMode() == QLineEdit::Normal;
        return {line->isReadOnly(), shown && line->hasSelectedText(), line->text().isEmpty(),
                clipboardHasText()};
    }
    if (const auto *text = qobject_cast<QTextEdit *>(field))
        return {text->isReadOnly(), text->textCursor().hasSelection(), text->document()->isEmpty(),
                text->canPaste()};
    // Unchecked cast: the field must be one of the three classes focusedTextField() lets through,
    // and the other two are ruled out above.
    const auto *plain = static_cast<QPlainTextEdit *>(field);
    return {plain->isReadOnly(), plain->textCursor().hasSelection(), plain->document()->isEmpty(),
            plain->canPaste()};
}

// A read-only field with a selection allows Copy and Select All but neither Cut nor Paste.
bool canRunIn(QWidget *field, TextCommand command)
{
    const TextFieldState state = stateOf(field);
    switch (command) {
    case TextCommand::Cut:
        return !state.readOnly && state.selection;
    case TextCommand::Copy:
        return state.selection;
    case TextCommand::Paste:
        return !state.readOnly && state.canPaste;
    case TextCommand::SelectAll:
        return !state.empty;
    case TextCommand::None:
        break;
    }
    return false;
}

void runIn(QWidget *field, TextCommand command)
{
    // Every text field class has these as slots of the same names, in the order of TextCommand.
    constexpr const char *kSlots[] = {nullptr, "cut", "copy", "paste", "selectAll"};
    // Called by name, since the three classes share no base that declares these slots. The field
    // lives on this same thread, so the call finishes before run() refreshes the items.
    if (const char *slot = kSlots[size_t(command)])
        QMetaObject::invokeMethod(field, slot);
}

} // namespace

// The controller is held by reference and must outlive every use of the menus; the window is held
// by a guarded pointer that turns null when it is destroyed.
EditorMenuBar::EditorMenuBar(QWidget *window, PreviewViewController &controller, EditorMenu menu)
    : m_window(window), m_controller(controller), m_menu(std::move(menu)), m_menuBar(new QMenuBar(window))
{
    std::array<QMenu *, kMenuTitles.size()> menus{};
    for (size_t i = 0; i < kMenuTitles.size(); ++i) {
        menus[i] = m_menuBar->addMenu(QString::fromUtf8(kMenuTitles[i].second));
        // Opening one menu refreshes the items of all of them.
        connect(menus[i], &QMenu::aboutToShow, this, &EditorMenuBar::validate);
    }
    for (size_t i = 0; i < kCommands.size(); ++i) {
        const Command &command = kCommands[i];
        QMenu *in = menus[size_t(command.menu)];
        // Keeps a menu from starting with a line if its first row asks for one.
        if (command.separatorBefore && !in->isEmpty())
            in->addSeparator();
        auto *action = new QAction(QString::fromUtf8(command.title), this);
        action->setObjectName(QString::fromLatin1(command.selector));
        action->setShortcuts(shortcutsOf(command));
        in->addAction(action);
        // A queued call runs from the event loop once the click has been fully handled, and is
        // dropped if this object is destroyed first.
        connect(
            action, &QAction::triggered, this, [this, i] { run(i); },
            command.afterMenu ? Qt::QueuedConnection : Qt::AutoConnection);
        m_actions.push_back(action);
    }
    // Installed on the application because the key event goes to whichever child widget has the
    // focus.
    qApp->installEventFilter(this);
    validate();
}

EditorMenuBar::~EditorMenuBar()
{
    // Done before the members that eventFilter() reads are destroyed.
    qApp->removeEventFilter(this);
}

// The match is exact, including case and the trailing colon.
QAction *EditorMenuBar::action(const QString &selector) const
{
    for (QAction *action : m_actions) {
        if (action->objectName() == selector)
            return action;
    }
    return nullptr;
}

QWidget *EditorMenuBar::focusedTextField() const
{
    QWidget *focus = QApplication::focusWidget();
    // Focus in another window, such as a dialog, counts as no field, so the text commands then
    // fall to this window.
    if (!focus || !m_window || focus->window() != m_window)
        return nullptr;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return nullptr;
}

bool EditorMenuBar::canRun(size_t index, QWidget *textField) const
{
    const Command &command = kCommands[index];
    // A focused field decides alone: with nothing selected in it, Copy is disabled even if the
    // controller could copy.
    if (command.text != TextCommand::None && textField)
        return canRunIn(textField, command.text);
    // An application command left unset disables its item.
    if (command.appCommand)
        return bool(m_menu.*command.appCommand);
    if (!command.windowCommand)
        return false; // nothing but a text field answers it
    return m_controller.validateMenuItem(QString::fromLatin1(command.selector));
}

void EditorMenuBar::validate()
{
    // Looked up once, so all items are judged against the same field.
    QWidget *field = focusedTextField();
    for (size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(canRun(i, field));
}

void EditorMenuBar::run(size_t index)
{
    const Command &command = kCommands[index];
    QWidget *field = focusedTextField();
    // What the item showed may have changed since (a queued item, a late click).
    if (!canRun(index, field))
        return;
    if (command.text != TextCommand::None && field) {
        runIn(field, command.text);
    } else if (command.appCommand) {
        // A copy: the command may replace this window and with it this menu bar.
        const std::function<void()> app = m_menu.*command.appCommand;
        app();
        // Returns without validate(), because this object may no longer exist.
        return;
    } else {
        (m_controller.*command.windowCommand)();
    }
    // The command may have changed what others can do: after a Cut the selection is gone and the
    // clipboard filled, so Cut and Copy go off and Paste comes on.
    validate();
}

bool EditorMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // A shortcut is matched right after its override event reaches the focus: the items are
    // brought up to date first, so a key acts exactly when its item would.
    if (event->type() == QEvent::ShortcutOverride && m_window && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // An override event nobody accepts travels up through the parent widgets. Matching only
        // the focus widget, or the window when nothing has focus, refreshes once per key instead
        // of once per ancestor.
        if (target->window() == m_window && target == (focus ? focus : m_window.data()))
            validate();
    }
    // The event is passed on, not consumed, so the field and the shortcut matching still receive
    // it.
    return QObject::eventFilter(watched, event);
}
