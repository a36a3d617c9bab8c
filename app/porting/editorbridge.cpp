#include "editorbridge.h"

#include "portinglogging.h"

#include <atomic>

namespace {
std::atomic<EditorBridge *> g_bridge{nullptr};
}

EditorBridge *EditorBridge::shared()
{
    return g_bridge.load();
}

void EditorBridge::setShared(EditorBridge *bridge)
{
    g_bridge.store(bridge);
}

void EditorBridge::openPreviewWindowControllerWithFirstTimeLaunch(bool firstLaunch)
{
    qCWarning(lcPorting) << "no editor window to open; first launch:" << firstLaunch;
}

void EditorBridge::showPermissionIssueAlert()
{
    qCWarning(lcPorting) << "no permission window to show";
}
