#pragma once

// Included by exactly one source of a test binary that makes web views: before the application
// object exists it registers the page scheme and sets the engine up as the application does, so
// pages render as they do for the user (no sandbox when run as root, which the sandbox refuses;
// without a GPU, Qt Quick in software), except that the engine never uses a GPU.
#include "web/enginesetup.h"
#include "web/webscheme.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {

const bool g_webEngineReady = [] {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    // No application object yet to make an OpenGL context with: a GPU device stands for one.
    const web::EngineEnvironment environment = web::processEnvironment([] { return web::hasGpuDevice(); });
    for (const auto &[name, value] : web::engineSettings(environment).variables)
        setenv(name.constData(), value.constData(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    web::registerScheme();
    return true;
}();

} // namespace
