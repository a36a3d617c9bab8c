/*
 * Decides which environment variables the web engine needs and sets them. processEnvironment takes
 * a snapshot, engineSettings turns it into a list of variables and a warning without touching the
 * process, and prepareEngine applies the outcome. The hardware question travels as a callback, so
 * the costly OpenGL probe runs only if its answer can still change something.
 */
#include "enginesetup.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcEngineSetup, "tintora.web.engine")

namespace web {

namespace {

constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kQuickBackend[] = "QT_QUICK_BACKEND";
constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kDisableGpu[] = "--disable-gpu";

// Renderer names of the software rasterisers OpenGL falls back to without a GPU.
constexpr const char *kSoftwareRenderers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                              "swiftshader"};

// Compares whole words, so --disable-gpu-compositing does not count as --disable-gpu.
bool hasFlag(const QByteArray &flags, const QByteArray &flag)
{
    for (const QByteArray &word : flags.split(' ')) {
        if (word == flag)
            return true;
    }
    return false;
}

} // namespace

EngineSettings engineSettings(const EngineEnvironment &environment)
{
    EngineSettings settings;
    // Any non-empty value counts as the user's choice, even "0".
    if (environment.runningAsRoot && environment.disableSandbox.isEmpty()) {
        settings.variables.emplaceBack(kDisableSandbox, "1");
        settings.warning = QStringLiteral(
            "Tintora: running as root, so the web engine's sandbox is off; run Tintora as a normal user "
            "to keep it on.");
    }
    const bool quickSet = !environment.quickBackend.isEmpty();
    const bool gpuOff = hasFlag(environment.chromiumFlags, kDisableGpu);
    // Both software settings are in place, so the answer could change nothing and the probe is
    // skipped.
    if (quickSet && gpuOff)
        return settings;
    // A missing callback counts as no hardware OpenGL.
    if (environment.hasHardwareOpenGL && environment.hasHardwareOpenGL())
        return settings;
    if (!quickSet)
        settings.variables.emplaceBack(kQuickBackend, "software");
    if (!gpuOff) {
        // The variable is replaced as a whole, so the user's flags are carried over: "
        // --enable-logging " becomes "--enable-logging --disable-gpu".
        const QByteArray flags = environment.chromiumFlags.trimmed();
        settings.variables.emplaceBack(kChromiumFlags,
                                       flags.isEmpty() ? QByteArray(kDisableGpu) : flags + ' ' + kDisableGpu);
    }
    return settings;
}

bool isSoftwareRenderer(const QString &renderer)
{
    for (const char *name : kSoftwareRenderers) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool hasGpuDevice(const QString &deviceFolder)
{
    const QDir dri(deviceFolder + QStringLiteral("/dri"));
    // Device nodes are not regular files; QDir lists them only with the System filter.
    if (!dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files)
             .isEmpty())
        return true;
    // NVIDIA's own driver can work without DRM nodes, so its control and first device nodes count
    // too.
    return QFileInfo::exists(deviceFolder + QStringLiteral("/nvidiactl")) ||
           QFileInfo::exists(deviceFolder + QStringLiteral("/nvidia0"));
}

bool hasHardwareOpenGL()
{
    // Making a context loads the whole driver (a software rasteriser takes a noticeable moment):
    // without a GPU there is nothing to ask.
    if (!hasGpuDevice())
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    // The surface must have a format compatible with the context, or it cannot be made current.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    // glGetString needs a current context, and its text belongs to the driver, so it is copied
    // before doneCurrent.
    const auto *renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString name = renderer ? QString::fromLatin1(renderer) : QString();
    context.doneCurrent();
    qCInfo(lcEngineSetup).noquote() << "OpenGL renderer:" << (name.isEmpty() ? QStringLiteral("none") : name);
    // A driver that gives no name is treated as software.
    return !name.isEmpty() && !isSoftwareRenderer(name);
}

// Stores the callback without calling it; engineSettings decides whether it runs.
EngineEnvironment processEnvironment(std::function<bool()> hasHardwareOpenGL)
{
    EngineEnvironment environment;
    // The effective user is what counts, so a program started with raised rights is root here too.
    environment.runningAsRoot = ::geteuid() == 0;
    environment.disableSandbox = qgetenv(kDisableSandbox);
    environment.quickBackend = qgetenv(kQuickBackend);
    environment.chromiumFlags = qgetenv(kChromiumFlags);
    environment.hasHardwareOpenGL = std::move(hasHardwareOpenGL);
    return environment;
}

void prepareEngine()
{
    const EngineSettings settings = engineSettings(processEnvironment(hasHardwareOpenGL));
    // Qt and the engine read these variables when they start, so setting them later would have no
    // effect.
    for (const auto &[name, value] : settings.variables) {
        qCInfo(lcEngineSetup).noquote() << "setting" << name << "to" << value;
        qputenv(name.constData(), value);
    }
    if (!settings.warning.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(settings.warning));
}

} // namespace web
