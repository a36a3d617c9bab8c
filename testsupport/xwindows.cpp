/*
 * Asks the X server about windows through short-lived connections and turns the replies into plain
 * values. Most queries connect, read a property with cardinals() or text(), and give an empty,
 * zero or false answer when the display cannot be opened. Searches by process walk the window tree
 * or the manager's client list and compare _NET_WM_PID. Windows can vanish between two requests,
 * so an error handler that ignores failures is installed for the whole process.
 * windowManagerManages, ManagerWaker and activate are the ones that send changes or requests
 * rather than only read.
 */
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace xwindows {

namespace {

// unique_ptr skips its deleter for null, so a failed XOpenDisplay never reaches XCloseDisplay.
struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, DisplayCloser>;

Connection connect()
{
    return Connection(XOpenDisplay(nullptr));
}

Atom atom(Display *display, const char *name)
{
    // False creates the atom if it does not exist yet, so a property nobody has set simply reads
    // as absent.
    return XInternAtom(display, name, False);
}

// The property's items as unsigned longs (Xlib widens 32-bit items to long); empty when absent.
std::vector<unsigned long> cardinals(Display *display, Window window, const char *property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    // The length is counted in 32-bit units, so up to 65536 items are read and a longer property
    // is cut there. A property of a type other than the requested one comes back without items and
    // gives an empty result.
    if (XGetWindowProperty(display, window, atom(display, property), 0, 1 << 16, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    // Xlib may allocate the buffer even when the format is not the one wanted, so it is freed
    // outside the check.
    if (data)
        XFree(data);
    return values;
}

// The byte-sized counterpart of cardinals(): only format 8 is accepted, and the bytes are returned
// as stored, without conversion between encodings.
std::string text(Display *display, Window window, const char *property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, atom(display, property), 0, 1 << 16, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<const char *>(data), count);
    if (data)
        XFree(data);
    return value;
}

std::vector<std::string> atomNames(Display *display, const std::vector<unsigned long> &atoms)
{
    std::vector<std::string> names;
    for (const unsigned long item : atoms) {
        // An atom the server does not know gives null and is left out, so the result can be
        // shorter than the input.
        if (char *name = XGetAtomName(display, Atom(item))) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

// Clients set this property themselves, and many inner windows have none. The empty optional
// compares unequal to every pid, so callers can compare the result directly.
std::optional<pid_t> pidOf(Display *display, Window window)
{
    const std::vector<unsigned long> pid = cardinals(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty())
        return std::nullopt;
    return pid_t(pid.front());
}

// The server lists children from bottom to top. A window that has gone gives an empty list.
std::vector<Window> children(Display *display, Window window)
{
    Window root = 0, parent = 0;
    Window *list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &count) && list)
        result.assign(list, list + count);
    if (list)
        XFree(list);
    return result;
}

// Zero both for the root, which has no parent, and for a window that no longer exists; climbing
// loops end on either. The child list has to be freed although only the parent is wanted.
Window parentOf(Display *display, Window window)
{
    Window root = 0, parent = 0;
    Window *list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return 0;
    if (list)
        XFree(list);
    return parent;
}

// Calls `visit` for each window below `top`, depth first.
void walk(Display *display, Window top, const std::function<void(Window)> &visit)
{
    // The list is a copy taken before the visits, so windows that come or go meanwhile do not
    // disturb the loop. Parents are visited before their children.
    for (const Window child : children(display, top)) {
        visit(child);
        walk(display, child, visit);
    }
}

bool viewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    // IsViewable means that the window and all its ancestors are mapped. It may still be covered
    // by others or lie off the screen.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Errors about windows that went away between two requests are expected here; Xlib's default
// handler would end the test program.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}
// Runs during static initialisation, through the comma operator. Xlib keeps one handler per
// process, so this also covers errors on Xlib connections made elsewhere in the program.
const int kInstalled = (XSetErrorHandler(ignoreErrors), 0);

} // namespace

bool available()
{
    (void)kInstalled;
    return bool(connect());
}

bool windowManagerRunning()
{
    const Connection d = connect();
    if (!d)
        return false;
    const std::vector<unsigned long> check =
        cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return false;
    // The check window names itself as well while its manager lives.
    const std::vector<unsigned long> self =
        cardinals(d.get(), Window(check.front()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self.front() == check.front();
}

// Manages here means that the manager has put WM_STATE on the probe. The bound counts only the
// sleeps: with 100 the probe is looked at up to five times, at 0, 20, 40, 60 and 80, and the real
// time is a little longer. With 0 it is not looked at and the answer is false.
bool windowManagerManages(int milliseconds)
{
    const Connection d = connect();
    if (!d)
        return false;
    const Window root = DefaultRootWindow(d.get());
    XSetWindowAttributes attributes{};
    const Window probe = XCreateWindow(d.get(), root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, 0, &attributes);
    XMapWindow(d.get(), probe);
    XSync(d.get(), False);
    const Atom nudge = atom(d.get(), "_TINTORA_TEST_NUDGE");
    bool managed = false;
    for (int waited = 0; waited < milliseconds && !managed; waited += 20) {
        // Any type is accepted because WM_STATE is stored under a type of its own, not as a
        // cardinal.
        managed = !cardinals(d.get(), probe, "WM_STATE", AnyPropertyType).empty();
        if (!managed) {
            const unsigned char none = 0;
            XChangeProperty(d.get(), root, nudge, XA_CARDINAL, 8, PropModeReplace, &none, 1);
            // Without a flush the change would sit in Xlib's buffer during the sleep and wake
            // nobody.
            XSync(d.get(), False);
            usleep(20000);
        }
    }
    // Success and timeout both pass here, so neither the probe nor the property stays behind on
    // the desktop.
    XDestroyWindow(d.get(), probe);
    XDeleteProperty(d.get(), root, nudge);
    XSync(d.get(), False);
    return managed;
}

// Shared by the owner and its thread, hence the atomic flag. It lives on the heap so that the
// thread can hold a plain pointer to it.
struct ManagerWaker::State
{
    std::atomic<bool> stop{false};
    std::thread thread;
};

ManagerWaker::ManagerWaker() : m_state(new State)
{
    // The thread captures the state pointer, not `this`, and opens its own connection, so no
    // Display is used from two threads. Without a display it ends at once, and the destructor's
    // join still works.
    m_state->thread = std::thread([state = m_state] {
        const Connection d = connect();
        if (!d)
            return;
        const Atom type = atom(d.get(), "_TINTORA_TEST_NUDGE");
        const Window root = DefaultRootWindow(d.get());
        // The flag is looked at once per round, so destruction can take about one 50 ms sleep.
        while (!state->stop) {
            const unsigned char none = 0;
            XChangeProperty(d.get(), root, type, XA_CARDINAL, 8, PropModeReplace, &none, 1);
            XSync(d.get(), False);
            usleep(50000);
        }
    });
}

ManagerWaker::~ManagerWaker()
{
    m_state->stop = true;
    // The join must come before the delete: the thread reads the state until its loop ends, and
    // destroying a std::thread that is still joinable terminates the program.
    m_state->thread.join();
    delete m_state;
}

Window trayOwner()
{
    const Connection d = connect();
    if (!d)
        return 0;
    // There is one tray selection per screen: on screen 0 its name is _NET_SYSTEM_TRAY_S0.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d.get()));
    return XGetSelectionOwner(d.get(), atom(d.get(), selection.c_str()));
}

Window activeWindow()
{
    const Connection d = connect();
    if (!d)
        return 0;
    const std::vector<unsigned long> active =
        cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : Window(active.front());
}

std::vector<Window> stacking()
{
    const Connection d = connect();
    if (!d)
        return {};
    const std::vector<unsigned long> list =
        cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return {list.begin(), list.end()};
}

std::vector<Window> managedWindowsOf(pid_t pid)
{
    const Connection d = connect();
    if (!d)
        return {};
    std::vector<Window> windows;
    for (const unsigned long window :
         cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
        // Windows that carry no pid compare unequal and drop out; the stacking order of the rest
        // is kept.
        if (pidOf(d.get(), Window(window)) == pid)
            windows.push_back(Window(window));
    }
    return windows;
}

std::vector<Window> viewableWindowsOf(pid_t pid)
{
    const Connection d = connect();
    if (!d)
        return {};
    std::vector<Window> windows;
    // Starts at the root and goes through nested windows as well, so a single top-level window can
    // add several entries. The order is that of the walk, not one flat stacking order.
    walk(d.get(), DefaultRootWindow(d.get()), [&](Window window) {
        if (pidOf(d.get(), window) == pid && viewable(d.get(), window))
            windows.push_back(window);
    });
    return windows;
}

void activate(Window window)
{
    const Connection d = connect();
    if (!d)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(d.get(), "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // a pager: the user's own choice
    event.xclient.data.l[1] = CurrentTime;
    // Goes to the root window with the substructure masks, because that is where a window manager
    // listens for such requests. XSync only ensures that the server has the message; the manager
    // acts later or may decline, so a caller has to wait for activeWindow() to change.
    XSendEvent(d.get(), DefaultRootWindow(d.get()), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(d.get(), False);
}

bool isAbove(Window upper, Window lower)
{
    const std::vector<Window> order = stacking();
    const auto up = std::find(order.begin(), order.end(), upper);
    const auto low = std::find(order.begin(), order.end(), lower);
    // Both positions come from one snapshot, so they can be compared. For an order of A, B, C,
    // isAbove(C, A) is true, and a window is not above itself.
    return up != order.end() && low != order.end() && up > low;
}

std::optional<Rect> geometry(Window window)
{
    const Connection d = connect();
    if (!d)
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d.get(), window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The window's own origin is translated to the root, since the x and y in its attributes are
    // relative to its parent, which may be the manager's frame.
    if (!XTranslateCoordinates(d.get(), window, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child))
        return std::nullopt;
    return Rect{x, y, attributes.width, attributes.height};
}

std::optional<Rect> frameGeometry(Window window)
{
    std::optional<Rect> area = geometry(window);
    const Connection d = connect();
    if (!area || !d)
        return std::nullopt;
    // left, right, top, bottom
    const std::vector<unsigned long> extents = cardinals(d.get(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // An area at 100,120 of 400x300 with extents 2, 2, 24, 4 becomes 98,96 of 404x328. Without the
    // property, as for a window that has no frame, the plain area is returned.
    if (extents.size() == 4) {
        area->x -= int(extents[0]);
        area->y -= int(extents[2]);
        area->width += int(extents[0] + extents[1]);
        area->height += int(extents[2] + extents[3]);
    }
    return area;
}

std::optional<Rect> workArea()
{
    const Connection d = connect();
    if (!d)
        return std::nullopt;
    const std::vector<unsigned long> area =
        cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() < 4)
        return std::nullopt;
    // The property holds four numbers for each virtual desktop; these are the first desktop's.
    return Rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
}

Rect screen()
{
    const Connection d = connect();
    if (!d)
        return {};
    return Rect{0, 0, DisplayWidth(d.get(), DefaultScreen(d.get())),
                DisplayHeight(d.get(), DefaultScreen(d.get()))};
}

std::string name(Window window)
{
    const Connection d = connect();
    if (!d)
        return {};
    const std::string utf8 = text(d.get(), window, "_NET_WM_NAME", atom(d.get(), "UTF8_STRING"));
    // The fallback takes any type, as WM_NAME may be stored in more than one encoding.
    return utf8.empty() ? text(d.get(), window, "WM_NAME", AnyPropertyType) : utf8;
}

std::vector<std::string> state(Window window)
{
    const Connection d = connect();
    if (!d)
        return {};
    return atomNames(d.get(), cardinals(d.get(), window, "_NET_WM_STATE", XA_ATOM));
}

std::vector<std::string> types(Window window)
{
    const Connection d = connect();
    if (!d)
        return {};
    return atomNames(d.get(), cardinals(d.get(), window, "_NET_WM_WINDOW_TYPE", XA_ATOM));
}

bool overrideRedirect(Window window)
{
    const Connection d = connect();
    XWindowAttributes attributes;
    // The connection is tested first, so the attributes are read only after a successful request.
    // True marks windows the manager leaves alone, such as menus.
    return d && XGetWindowAttributes(d.get(), window, &attributes) && attributes.override_redirect;
}

Window embeddedWindowOf(pid_t pid)
{
    const Connection d = connect();
    if (!d)
        return 0;
    const Window root = DefaultRootWindow(d.get());
    Window found = 0;
    walk(d.get(), root, [&](Window window) {
        // The walk cannot be stopped early, so once a window is found the remaining visits return
        // here.
        if (found || pidOf(d.get(), window) != pid || !viewable(d.get(), window))
            return;
        // Up to the top-level window that holds it: a tray's, when that is another process's.
        Window top = window;
        // Climbs until the next parent is the root, leaving `top` as the root's direct child. A
        // parent of 0 means a window vanished on the way, and the climb ends there.
        for (Window parent = parentOf(d.get(), top); parent && parent != root;
             parent = parentOf(d.get(), top))
            top = parent;
        // A direct child of the root sits inside nothing, so it cannot be a docked icon.
        if (top == window)
            return;
        // A window manager's frame holds its clients too; the tray is a client of its own.
        for (const Window inside : children(d.get(), top)) {
            const std::optional<pid_t> owner = pidOf(d.get(), inside);
            // Take an icon of process 100 in a tray of process 200 that has a manager's frame: the
            // frame's child belongs to 200, so the icon is found. An ordinary framed window of 100
            // finds only its own pid here and is not taken for one.
            if (owner && *owner != pid) {
                found = window;
                return;
            }
        }
        // Covers a tray without a frame, where the top-level window is the tray itself and carries
        // its pid.
        const std::optional<pid_t> owner = pidOf(d.get(), top);
        if (owner && *owner != pid)
            found = window;
    });
    return found;
}

} // namespace xwindows
