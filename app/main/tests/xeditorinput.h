#pragma once

#include "xinput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

// Serving events and pointing at widgets while real input goes through the X server, for the
// editor's tests on Xvfb.
namespace xeditorinput {

// Serves events for a while in an event loop that waits for them as the application's does, so
// that each user event's undo steps form a group of their own.
inline void serve(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves events until `done` holds; false when it does not within the bound.
template<typename F> bool waitUntil(F &&done, int bound = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > bound)
            return false;
        serve(20);
    }
    return true;
}

// Lets the window system deliver what was sent before.
inline void settle()
{
    serve(250);
}

inline void pointAt(const QWidget *widget, const QPoint &local)
{
    const QPoint global = widget->mapToGlobal(local);
    xinput::moveTo(global.x(), global.y());
}

inline void clickOn(const QWidget *widget)
{
    pointAt(widget, widget->rect().center());
    settle();
    xinput::click(1);
    settle();
}

} // namespace xeditorinput
