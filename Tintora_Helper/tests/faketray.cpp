/*
 * Plays the desktop's system tray on an X display so that a test can see icons arrive and leave.
 * The constructor takes the tray selection and announces it; from then on poll() must be called to
 * read events, since nothing else updates the lists. The counts and lists show the state of the
 * last poll.
 */
#include "faketray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr long kRequestDock = 0; // the tray protocol's SYSTEM_TRAY_REQUEST_DOCK

// An icon window may be gone before the tray looks at it; that must not end the test.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

// An early return leaves m_tray at 0, so managing() is false both without a display and when the
// selection could not be taken.
FakeTray::FakeTray(const QByteArray &display) : m_display(XOpenDisplay(display.constData()))
{
    auto *d = static_cast<Display *>(m_display);
    if (!d)
        return;
    // Xlib's error handler belongs to the whole process and is not put back, so it also covers
    // other connections and outlives this object.
    XSetErrorHandler(ignoreError);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const Window tray = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const QByteArray selectionName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const Atom selection = XInternAtom(d, selectionName.constData(), False);
    m_opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(d, selection, tray, CurrentTime);
    // Setting the owner gives no answer of its own, so it is read back.
    if (XGetSelectionOwner(d, selection) != tray)
        return;
    // The announcement clients that started earlier wait for.
    XClientMessageEvent manager{};
    manager.type = ClientMessage;
    manager.window = root;
    manager.message_type = XInternAtom(d, "MANAGER", False);
    manager.format = 32;
    manager.data.l[0] = CurrentTime;
    manager.data.l[1] = long(selection);
    manager.data.l[2] = long(tray);
    XSendEvent(d, root, False, StructureNotifyMask, reinterpret_cast<XEvent *>(&manager));
    XSync(d, False);
    m_tray = tray;
}

FakeTray::~FakeTray()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

void FakeTray::poll()
{
    auto *d = static_cast<Display *>(m_display);
    if (!d)
        return;
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        // In a dock request the second value holds the opcode and the third the icon's window;
        // other opcodes are passed over.
        if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
            event.xclient.data.l[1] == kRequestDock) {
            const auto icon = static_cast<unsigned long>(event.xclient.data.l[2]);
            m_docked.append(icon);
            // The tray watches its icons to notice them go.
            XSelectInput(d, Window(icon), StructureNotifyMask);
            // The round trip sends the selection of events at once and queues what has already
            // arrived, which this same loop then reads.
            XSync(d, False);
        } else if (event.type == DestroyNotify || event.type == UnmapNotify) {
            const unsigned long window =
                event.type == DestroyNotify ? event.xdestroywindow.window : event.xunmap.window;
            // A window that is unmapped and then destroyed is counted once, and windows that never
            // docked are left out.
            if (m_docked.contains(window) && !m_gone.contains(window))
                m_gone.append(window);
        }
    }
}

// Derived from both lists on each call: three docked icons with one gone give 2.
int FakeTray::showing() const
{
    int count = 0;
    for (unsigned long icon : m_docked)
        count += m_gone.contains(icon) ? 0 : 1;
    return count;
}
