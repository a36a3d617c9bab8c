#pragma once

// Included by exactly one source of a test binary that makes web views: before the application
// object exists it registers the page scheme and sets what the engine needs to run headless (no
// GPU; no sandbox when run as root, which the sandbox refuses).
#include "web/webscheme.h"

#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

namespace {

const bool g_webEngineReady = [] {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    web::registerScheme();
    return true;
}();

} // namespace
