#pragma once

#include "foundation/plistvalue.h"

#include <QString>
#include <functional>
#include <memory>

// The windows start-up opens, as start-up and EditorBridge use them. All of these are used on the
// main thread only.

class EditorWindow
{
public:
    virtual ~EditorWindow() = default;
    // Makes the named theme the editor's selected theme; false when it cannot be loaded.
    virtual bool selectTheme(const QString &themeName) = 0;
    // Shows the restore dialog for the built-in themes, which sets "restoreThemeVersion" to 1 when
    // it is closed.
    virtual void showRestoreThemeDialog() = 0;
    // Renders every template path's picture and hands it to ColorizeThemeHelper::writeSVGNSImage
    // for each of its image names, then calls `completion` once, on the main thread.
    virtual void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) = 0;
    // Brings the window's controls up to date with the host's state (after a permission repair).
    virtual void refreshControls() {}
    virtual void show() = 0;
    // Shows the window above the other applications' windows, with the keyboard.
    virtual void bringToFront() { show(); }
    virtual void close() = 0;
};

class PermissionWindow
{
public:
    virtual ~PermissionWindow() = default;
    virtual void show() = 0; // returns at once: the window works on its own
    virtual void close() = 0;
};

// A maker answers null when it cannot make its window; then nothing is shown.
using EditorWindowMaker = std::function<std::unique_ptr<EditorWindow>()>;
using PermissionWindowMaker = std::function<std::unique_ptr<PermissionWindow>()>;
