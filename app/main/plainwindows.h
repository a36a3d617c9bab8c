#pragma once

#include "windowentries.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

// Stand-ins until the editor, permission and store windows exist: a plain window that shows the
// host and the selected theme, a plain alert, and a log line.
namespace plainwindows {

// What the plain editor window's menu does.
struct EditorMenu
{
    std::function<void()> newDocument;
    std::function<void()> showHelp;
    std::function<void()> showAbout;
};

class PlainEditorWindow final : public EditorWindow
{
public:
    explicit PlainEditorWindow(const EditorMenu &menu);
    ~PlainEditorWindow() override;

    bool selectTheme(const QString &themeName) override;
    void showRestoreThemeDialog() override;
    // Nothing renders templates here: the completion runs at once.
    void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) override;
    void show() override;
    void close() override;

    QWidget *widget() const { return m_window.get(); }
    QString themeName() const { return m_themeName; }

private:
    void refresh();
    std::unique_ptr<QWidget> m_window;
    QLabel *m_label = nullptr;
    QString m_themeName;
};

class PlainPermissionWindow final : public PermissionWindow
{
public:
    PlainPermissionWindow();
    ~PlainPermissionWindow() override;
    void show() override;
    void close() override;

    QMessageBox *box() const { return m_box; }

private:
    QPointer<QMessageBox> m_box;
};

void openStore();

} // namespace plainwindows
