/*
 * Holds the one process-wide pointer to the current bridge, and logs window requests that no
 * subclass handles.
 */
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

// The exchange stores the new bridge and fetches the old one in one step, for the destructor to
// put back.
EditorBridge::Registration::Registration(EditorBridge &bridge) : m_previous(g_bridge.exchange(&bridge))
{}

EditorBridge::Registration::~Registration()
{
    g_bridge.store(m_previous);
}

void EditorBridge::openPreviewWindowControllerWithFirstTimeLaunch(bool firstLaunch)
{
    qCWarning(lcPorting) << "no editor window to open; first launch:" << firstLaunch;
}

void EditorBridge::showPermissionIssueAlert()
{
    qCWarning(lcPorting) << "no permission window to show";
}
