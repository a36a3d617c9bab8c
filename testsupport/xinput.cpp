/*
 * Sends pointer and key events through XTest on one shared connection, which open() makes and
 * close() drops. The input functions return at once while that connection is null. They end with
 * XSync, so the server has processed the events on return, though the receiving program may not
 * have handled them yet.
 */
#include "xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <vector>

namespace xinput {

namespace {

Display *g_display = nullptr;

void send(KeySym sym, bool down)
{
    // Zero means that no key on the current keyboard map gives this symbol; it is skipped, as
    // there is nothing to press.
    const KeyCode code = XKeysymToKeycode(g_display, sym);
    if (code != 0)
        XTestFakeKeyEvent(g_display, code, down ? True : False, CurrentTime);
}

} // namespace

bool open()
{
    if (g_display)
        return true;
    g_display = XOpenDisplay(nullptr);
    if (!g_display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(g_display, &event, &error, &major, &minor)) {
        // Resets g_display too; otherwise the next open() would take its early return and report
        // success without the extension.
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
    // Screen -1 is the one the pointer is already on.
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    XSync(g_display, False);
}

void click(int button, int clicks)
{
    if (!g_display)
        return;
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(g_display, unsigned(button), True, CurrentTime);
        XTestFakeButtonEvent(g_display, unsigned(button), False, CurrentTime);
    }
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

void keys(std::initializer_list<const char *> keysyms)
{
    if (!g_display)
        return;
    std::vector<KeySym> syms;
    for (const char *name : keysyms)
        syms.push_back(XStringToKeysym(name));
    for (const KeySym sym : syms)
        send(sym, true);
    // Modifiers stay down around the key: Control_L and a give Control down, a down, a up, Control
    // up.
    for (auto it = syms.rbegin(); it != syms.rend(); ++it)
        send(*it, false);
    XSync(g_display, False);
}

void type(const char *text)
{
    for (const char *at = text; *at; ++at) {
        // For letters and digits the keysym name is the character itself, so a one-character
        // string is enough.
        const char name[2] = {*at, 0};
        keys({name});
    }
}

void requestClose(unsigned long window)
{
    if (!g_display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(g_display, Window(window), False, NoEventMask, &event);
    XSync(g_display, False);
}

} // namespace xinput
