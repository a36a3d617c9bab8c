/*
 * Builds the single store window around the main view and sizes it from the primary screen. The
 * size is worked out once, in the constructor, so a later change of screen does not alter it.
 * Showing goes through the shared instance, which creates the window on first use.
 */
#include "storewindowcontroller.h"

#include "storemainviewcontroller.h"
#include "storeviewsupport.h"
#include "widgets/windowmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kAspect = 1.6191646191646192;

std::optional<QSizeF> visibleFrame()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QSizeF(screen->availableGeometry().size());
}

} // namespace

StoreWindowController &StoreWindowController::shared()
{
    // Allocated and never deleted, so no widget is destroyed during static clean-up, after the
    // application object has gone.
    static StoreWindowController *instance = new StoreWindowController;
    return *instance;
}

void StoreWindowController::openStore()
{
    shared().showStore();
}

QSizeF StoreWindowController::contentSize(std::optional<QSizeF> visible)
{
    const QSizeF frame = visible.value_or(QSizeF(1400, 860));
    const double a = std::min(0.94 * frame.width(), 1827.5);
    const double b = 0.9 * frame.height();
    // The tighter bound wins. For 1920 by 1080, a is 1804.8 and needs a height of about 1114.7,
    // but b is 972, so the result is about 1573.8 by 972.
    if (b < a / kAspect)
        return {kAspect * b, b};
    return {a, a / kAspect};
}

StoreWindowController::StoreWindowController() : m_window(new QWidget), m_main(new StoreMainViewController)
{
    const std::optional<QSizeF> frame = visibleFrame();
    const QSizeF size = contentSize(frame);
    m_window->setWindowTitle(QStringLiteral("Theme Store"));
    m_window->setMinimumSize(820, 520);
    if (frame)
        m_window->setMaximumSize(frame->toSize());
    storeview::applyStorePalette(m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_main);
    // Centred with its frame, which must fit on the screen too.
    windowmanager::fitAndCentre(m_window,
                                QSizeF(std::round(size.width()), std::round(size.height())).toSize());
}

void StoreWindowController::showStore()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Called at every showing, so firstShowing itself has to tell the first from later ones.
    m_main->firstShowing();
}
