/*
 * Checks the engine's start-up decisions without starting an engine or making an OpenGL context.
 * The settings are computed from hand-made environments with a fake hardware probe, renderer names
 * are judged as plain text, and GPU detection looks into a temporary folder in place of /dev. The
 * tests are tables whose rows are named in the failure trace.
 */
#include "web/enginesetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Variables = QList<std::pair<QByteArray, QByteArray>>;

} // namespace

// Compares the whole variable list, order included, so an extra or overwritten variable fails as
// surely as a missing one.
TEST(EngineSetup, sandboxOffOnlyAsRoot_softwareOnlyWithoutHardwareOpenGL_userChoicesKept)
{
    struct Case
    {
        const char *name;
        bool root;
        QByteArray sandbox, quick, flags;
        bool hardware;
        Variables expected;
        bool warns;
        // Whether the probe may be called: software rendering that is fully set up must not cost
        // an OpenGL context.
        bool asksForOpenGL;
    };
    const Case cases[] = {
        {"user, GPU", false, {}, {}, {}, true, {}, false, true},
        {"root, GPU", true, {}, {}, {}, true, {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}}, true, true},
        // The script that started Tintora turned it off and said so already.
        {"root, sandbox off already", true, "1", {}, {}, true, {}, false, true},
        {"user, no GPU",
         false,
         {},
         {},
         {},
         false,
         {{"QT_QUICK_BACKEND", "software"}, {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}},
         false,
         true},
        {"root, no GPU",
         true,
         {},
         {},
         {},
         false,
         {{"QTWEBENGINE_DISABLE_SANDBOX", "1"},
          {"QT_QUICK_BACKEND", "software"},
          {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}},
         true,
         true},
        {"other engine flags kept",
         false,
         {},
         {},
         " --enable-logging ",
         false,
         {{"QT_QUICK_BACKEND", "software"}, {"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging --disable-gpu"}},
         false,
         true},
        {"a flag that only starts like it",
         false,
         {},
         "software",
         "--disable-gpu-compositing",
         false,
         {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu-compositing --disable-gpu"}},
         false,
         true},
        {"the user's backend kept",
         false,
         {},
         "opengl",
         {},
         false,
         {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}},
         false,
         true},
        // Nothing left to decide: no OpenGL context is made.
        {"both set already", false, {}, "software", "--disable-gpu", false, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the calls, as the settings alone would not show a needless or repeated probe.
        int asked = 0;
        web::EngineEnvironment environment;
        environment.runningAsRoot = c.root;
        environment.disableSandbox = c.sandbox;
        environment.quickBackend = c.quick;
        environment.chromiumFlags = c.flags;
        environment.hasHardwareOpenGL = [&] {
            ++asked;
            return c.hardware;
        };
        const web::EngineSettings settings = web::engineSettings(environment);
        EXPECT_EQ(settings.variables, c.expected);
        EXPECT_EQ(!settings.warning.isEmpty(), c.warns);
        // prepareEngine adds the line end itself, so the text must not bring its own.
        EXPECT_FALSE(settings.warning.contains(QLatin1Char('\n')));
        // Exactly one call where the answer matters; a second would mean making a second context
        // in the real program.
        EXPECT_EQ(asked, c.asksForOpenGL ? 1 : 0);
    }
}

TEST(EngineSetup, softwareRenderers_areKnownByName)
{
    struct Case
    {
        const char *renderer;
        bool software;
    };
    // The spellings vary in case and carry extra text, so the match has to be a case-insensitive
    // search. The AMD name mentions LLVM, its shader compiler, and must still pass as hardware:
    // the search is for the full word llvmpipe.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(web::isSoftwareRenderer(QString::fromLatin1(c.renderer)), c.software);
    }
}

TEST(EngineSetup, aGpuIsKnownByItsDeviceNode)
{
    struct Case
    {
        const char *name;
        QStringList nodes;
        bool gpu;
    };
    // The second case has a dri folder without a card or render node, which must not be enough.
    // The last has no dri folder, so the decision falls to NVIDIA's nodes.
    const Case cases[] = {
        {"no devices", {}, false},
        {"other devices only", {"null", "tty0", "dri/by-path/x"}, false},
        {"a DRM card", {"dri/card0"}, true},
        {"a render node", {"dri/renderD128"}, true},
        {"NVIDIA without DRM", {"nvidiactl", "nvidia0"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's nodes out of the next.
        QTemporaryDir dev;
        for (const QString &node : c.nodes) {
            // Nodes such as dri/card0 need their parent folder first, since opening a file for
            // writing does not create it.
            QDir().mkpath(QFileInfo(dev.path() + QLatin1Char('/') + node).absolutePath());
            // Ordinary files take the place of device nodes, which only root could create;
            // detection accepts both kinds.
            QFile file(dev.path() + QLatin1Char('/') + node);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(web::hasGpuDevice(dev.path()), c.gpu);
    }
}
