#pragma once

#include "editormenubar.h"
#include "editorviews.h"
#include "windowentries.h"

#include <functional>
#include <memory>

class ColorizeRun;
class PreviewWindow;
class PreviewViewController;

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
    void bringToFront() override;
    void close() override;

    PreviewWindow *window() const { return m_window.get(); }
    PreviewViewController *controller() const;
    EditorMenuBar *menuBar() const { return m_menuBar.get(); }

private:
    // The window preview and the theme menu with its symbol lists; the other slots stay empty.
    static EditorViews previewViews();

    std::unique_ptr<PreviewWindow> m_window;
    // Declared after the window: the run refers to the window's controller, so it goes first.
    std::unique_ptr<ColorizeRun> m_colorizeRun;
    // Likewise: its commands call the window's controller.
    std::unique_ptr<EditorMenuBar> m_menuBar;
};
