#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class PreviewViewController;
class QAction;
class QEvent;
class QMenuBar;
class QWidget;

// What the editor window's menus do outside the window.
struct EditorMenu
{
    std::function<void()> newDocument;
    std::function<void()> showHelp;
    std::function<void()> showAbout;
    std::function<void()> quit;
};

// The editor window's menu bar: File, Edit, View, Tools and Help with the platform's standard
// shortcuts. The window's commands are enabled as its menu validation answers; Cut, Copy, Paste and
// Select All go to the focused text field first, as a text field answers them before the window.
// Each command is checked when its menu opens and again before a shortcut is matched, so a key
// acts only when the item would. Main thread only.
class EditorMenuBar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorMenuBar)

public:
    // The menu bar becomes `window`'s; the controller is the window's.
    EditorMenuBar(QWidget *window, PreviewViewController &controller, EditorMenu menu);
    ~EditorMenuBar() override;

    QMenuBar *menuBar() const { return m_menuBar; }
    // The item of an action name ("copy:", "UndoMenuAction:", "terminate:"); null for none.
    QAction *action(const QString &selector) const;
    // Enables every item that can act now.
    void validate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool canRun(size_t command, QWidget *textField) const;
    void run(size_t command);
    QWidget *focusedTextField() const;

    QPointer<QWidget> m_window;
    PreviewViewController &m_controller;
    EditorMenu m_menu;
    QMenuBar *m_menuBar = nullptr;    // the window owns it
    std::vector<QAction *> m_actions; // in the order of the command table
};
