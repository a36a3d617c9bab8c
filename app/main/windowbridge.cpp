/*
 * Opens the editor and permission windows through the makers it was given and keeps the latest of
 * each, closing the old one before making the next. Rendering requests and permission alerts that
 * arrive on another thread are queued to the main thread and call the same method again there.
 * They carry a weak handle instead of the bridge, so a bridge destroyed meanwhile is noticed and
 * not used.
 */
#include "windowbridge.h"

#include "foundation/dispatch.h"
#include "foundation/userdefaults.h"

WindowBridge::WindowBridge(EditorWindowMaker makeEditorWindow, PermissionWindowMaker makePermissionWindow)
    : m_makeEditorWindow(std::move(makeEditorWindow)),
      m_makePermissionWindow(std::move(makePermissionWindow)), m_self(std::make_shared<WindowBridge *>(this))
{}

// m_self is declared last and so released first: queued requests find the bridge gone before its
// windows are destroyed.
WindowBridge::~WindowBridge() = default;

void WindowBridge::collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                          std::function<void()> completion)
{
    if (!dispatch::isMainThread()) {
        // The windows belong to the main thread; a bridge gone by then has no window to render.
        dispatch::mainAsync([alive = std::weak_ptr<WindowBridge *>(m_self), svgCollections,
                             completion = std::move(completion)]() mutable {
            // The completion runs even when the bridge is gone, so a caller waiting for it is not
            // left hanging.
            if (const std::shared_ptr<WindowBridge *> self = alive.lock())
                (*self)->collectNSImageForSVGWithSvgCollections(svgCollections, std::move(completion));
            else if (completion)
                completion();
        });
        return;
    }
    // The window takes over the duty to call the completion; without a window it is called
    // directly below.
    if (m_editorWindow) {
        m_editorWindow->renderSVGCollections(svgCollections, std::move(completion));
        return;
    }
    if (completion)
        completion();
}

void WindowBridge::openPreviewWindowControllerWithFirstTimeLaunch(bool firstLaunch)
{
    if (m_editorWindow) {
        m_editorWindow->close();
        m_editorWindow.reset();
    }
    m_editorWindow = m_makeEditorWindow ? m_makeEditorWindow() : nullptr;
    if (!m_editorWindow)
        return;
    if (firstLaunch) {
        m_editorWindow->selectTheme(QStringLiteral("Demo Default"));
    } else {
        UserDefaults &defaults = UserDefaults::standard();
        // Closing the dialog stores 1, so a stored 0 brings the dialog up and later launches pass
        // over it.
        if (defaults.integer(QStringLiteral("restoreThemeVersion")) < 1) {
            // Logged by the writer; the list only marks themes the dialog already updated.
            (void)defaults.remove(QStringLiteral("restoredThemes"));
            m_editorWindow->showRestoreThemeDialog();
        }
    }
    m_editorWindow->show();
}

void WindowBridge::showPermissionIssueAlert()
{
    if (!dispatch::isMainThread()) {
        dispatch::mainAsync([alive = std::weak_ptr<WindowBridge *>(m_self)] {
            if (const std::shared_ptr<WindowBridge *> self = alive.lock())
                (*self)->showPermissionIssueAlert();
        });
        return;
    }
    if (m_permissionWindow) {
        m_permissionWindow->close();
        m_permissionWindow.reset();
    }
    m_permissionWindow = m_makePermissionWindow ? m_makePermissionWindow() : nullptr;
    if (m_permissionWindow)
        m_permissionWindow->show();
}
