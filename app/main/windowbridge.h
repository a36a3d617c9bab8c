#pragma once

#include "editorbridge.h"
#include "windowentries.h"

// EditorBridge as the application implements it: holds the editor window opened last and the
// permission window shown last, each replaced (the old one closed) by the next.
class WindowBridge final : public EditorBridge
{
public:
    WindowBridge(EditorWindowMaker makeEditorWindow, PermissionWindowMaker makePermissionWindow);
    ~WindowBridge() override;
    WindowBridge(const WindowBridge &) = delete;
    WindowBridge &operator=(const WindowBridge &) = delete;

    // These three may be called from any thread: off the main thread the request moves there.
    void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                std::function<void()> completion) override;
    void openPreviewWindowControllerWithFirstTimeLaunch(bool firstLaunch) override;
    void showPermissionIssueAlert() override;

    EditorWindow *editorWindow() const { return m_editorWindow.get(); }
    PermissionWindow *permissionWindow() const { return m_permissionWindow.get(); }

private:
    EditorWindowMaker m_makeEditorWindow;
    PermissionWindowMaker m_makePermissionWindow;
    std::unique_ptr<EditorWindow> m_editorWindow;
    std::unique_ptr<PermissionWindow> m_permissionWindow;
    // Requests moved to the main thread hold it weakly: they find out there whether the bridge is gone.
    std::shared_ptr<WindowBridge *> m_self;
};
