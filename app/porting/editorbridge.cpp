#include "editorbridge.h"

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
