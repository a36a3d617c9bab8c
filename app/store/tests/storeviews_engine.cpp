// Before the application object exists: what the web engine needs to run headless (no GPU; no
// sandbox when run as root, which the sandbox refuses).
#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

namespace {

const bool g_webEngineReady = [] {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace
