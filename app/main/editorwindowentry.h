#pragma once

#include "editorviews.h"
#include "windowentries.h"

#include <functional>
#include <memory>

class ColorizeRun;
class PreviewWindow;
class PreviewViewController;

// What the editor window's menu does.
struct EditorMenu
{
    std::function<void()> newDocument;
    std::function<void()> showHelp;
    std::function<void()> showAbout;
};

// The application's editor window as start-up and EditorBridge use it.
class EditorWindowEntry final : public EditorWindow
{
public:
    explicit EditorWindowEntry(const EditorMenu &menu);
    ~EditorWindowEntry() override;

    bool selectTheme(const QString &themeName) override;
    // The built-in theme update dialog, inside the window.
    void showRestoreThemeDialog() override;
    void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) override;
    void refreshControls() override;
    void show() override;
    void close() override;

    PreviewWindow *window() const { return m_window.get(); }
    PreviewViewController *controller() const;

private:
    // The window preview and the theme menu with its symbol lists; the other slots stay empty.
    static EditorViews previewViews();

    std::unique_ptr<PreviewWindow> m_window;
    // Declared after the window: the run refers to the window's controller, so it goes first.
    std::unique_ptr<ColorizeRun> m_colorizeRun;
};
