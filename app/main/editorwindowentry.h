#pragma once

#include "plainwindows.h"
#include "windowentries.h"

#include <memory>

class ColorizeRun;
class PreviewWindow;
class PreviewViewController;

// The application's editor window as start-up and EditorBridge use it.
class EditorWindowEntry final : public EditorWindow
{
public:
    explicit EditorWindowEntry(const plainwindows::EditorMenu &menu);
    ~EditorWindowEntry() override;

    bool selectTheme(const QString &themeName) override;
    // Nothing until the built-in theme restore dialog exists.
    void showRestoreThemeDialog() override;
    void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) override;
    void refreshControls() override;
    void show() override;
    void close() override;

    PreviewWindow *window() const { return m_window.get(); }
    PreviewViewController *controller() const;

private:
    std::unique_ptr<PreviewWindow> m_window;
    // Declared after the window: the run refers to the window's controller, so it goes first.
    std::unique_ptr<ColorizeRun> m_colorizeRun;
};
