/*
 * Acts as a separate X client that sends key events through XTest and can take key combinations by
 * passive grabs. Its own connection makes its grabs compete with those of the program under test.
 * Apart from the constructor and destructor, the methods need an open display, so connected() must
 * be checked first.
 */
#include "fakekeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <vector>

namespace {

// Global because an Xlib error handler is a plain function with no room for an object.
bool g_failed = false;

// Xlib's own handler would end the test on a refused grab.
int recordError(Display *, XErrorEvent *)
{
    g_failed = true;
    return 0;
}

} // namespace

FakeKeyboard::FakeKeyboard(const QByteArray &display) : m_display(XOpenDisplay(display.constData()))
{}

FakeKeyboard::~FakeKeyboard()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

void FakeKeyboard::press(std::initializer_list<const char *> keysyms)
{
    auto *d = static_cast<Display *>(m_display);
    std::vector<KeyCode> codes;
    for (const char *name : keysyms)
        codes.push_back(XKeysymToKeycode(d, XStringToKeysym(name)));
    // All keys go down before one comes up, so modifiers named first are still held when the last
    // key is pressed.
    for (KeyCode code : codes)
        XTestFakeKeyEvent(d, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
}

bool FakeKeyboard::holdControlAltSuper(const char *keysym)
{
    auto *d = static_cast<Display *>(m_display);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    const unsigned mods = ControlMask | Mod1Mask | Mod4Mask;
    g_failed = false;
    XErrorHandler previous = XSetErrorHandler(recordError);
    // A grab matches the exact modifier state, so four are needed: plain, Caps Lock, NumLock (Mod2
    // here) and both.
    for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(d, code, mods | lock, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    // Errors arrive later than the requests. The round trip must come before the old handler
    // returns, or a refusal would reach that one instead.
    XSync(d, False);
    XSetErrorHandler(previous);
    return !g_failed;
}

bool FakeKeyboard::receivedKeyPress()
{
    auto *d = static_cast<Display *>(m_display);
    XSync(d, False);
    bool pressed = false;
    // Empties the queue even after a key press is found, so the next call reports only newer ones.
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        pressed = pressed || event.type == KeyPress;
    }
    return pressed;
}
