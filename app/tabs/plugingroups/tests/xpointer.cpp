/*
 * Keeps one X display connection for the process and injects pointer motion and button events
 * through it. open() must succeed before the other calls have an effect; after close() it can be
 * called again.
 */
#include "xpointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xpointer {

namespace {

Display *g_display = nullptr;

} // namespace

bool open()
{
    if (g_display)
        return true;
    g_display = XOpenDisplay(nullptr);
    if (!g_display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    // Without the extension the connection is closed again, so g_display is null and the event
    // calls stay no-ops.
    if (!XTestQueryExtension(g_display, &event, &error, &major, &minor)) {
        close();
        return false;
    }
    return true;
}

void close()
{
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
}

void moveTo(int x, int y)
{
    if (!g_display)
        return;
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    // XSync waits until the server has handled the request, so calls take effect in order; False
    // keeps the events already queued.
    XSync(g_display, False);
}

void press(int button)
{
    if (!g_display)
        return;
    XTestFakeButtonEvent(g_display, unsigned(button), True, CurrentTime);
    XSync(g_display, False);
}

void release(int button)
{
    if (!g_display)
        return;
    XTestFakeButtonEvent(g_display, unsigned(button), False, CurrentTime);
    XSync(g_display, False);
}

} // namespace xpointer
