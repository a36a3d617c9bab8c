#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

// What the web engine needs from the process environment before its first view exists: its sandbox
// refuses to start as root, and without hardware OpenGL (a plain X server, a virtual machine, a
// remote desktop) pages load but nothing is painted unless the engine and Qt Quick render in
// software. Both are decided once at start; where hardware OpenGL works nothing changes.
namespace web {

struct EngineEnvironment
{
    bool runningAsRoot = false;
    // The variables as the process has them; an empty text is an unset variable.
    QByteArray disableSandbox; // QTWEBENGINE_DISABLE_SANDBOX
    QByteArray quickBackend;   // QT_QUICK_BACKEND
    QByteArray chromiumFlags;  // QTWEBENGINE_CHROMIUM_FLAGS
    // Asked only when software rendering is not set already, since it makes an OpenGL context.
    std::function<bool()> hasHardwareOpenGL;
};

struct EngineSettings
{
    // Variables to set, in order, with their values.
    QList<std::pair<QByteArray, QByteArray>> variables;
    // One line for standard error, or empty.
    QString warning;
};

// The settings for that environment: as root the sandbox goes off with a warning (never otherwise);
// without hardware OpenGL Qt Quick uses its software backend and the engine no GPU. A variable the
// user set is kept as it is.
EngineSettings engineSettings(const EngineEnvironment &environment);

// Whether an OpenGL context can be made here and renders on hardware (not Mesa's llvmpipe, softpipe
// or swrast, nor SwiftShader). Without a GPU device it answers at once; only with one does it make a
// context to ask, which takes a moment. Needs the application object.
bool hasHardwareOpenGL();
// Whether the device folder holds a GPU's node: a DRM card or render node, or NVIDIA's own.
bool hasGpuDevice(const QString &deviceFolder = QStringLiteral("/dev"));
// Whether an OpenGL renderer name (GL_RENDERER) names a software rasteriser.
bool isSoftwareRenderer(const QString &renderer);

// This process's environment, with the given question for hardware OpenGL.
EngineEnvironment processEnvironment(std::function<bool()> hasHardwareOpenGL);

// Reads this process's environment, sets what engineSettings gives and prints its warning. Call
// after the application object exists and before the first web view.
void prepareEngine();

} // namespace web
