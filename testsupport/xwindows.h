#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the X server and its window manager say about the windows on $DISPLAY: stacking, the active
// window, frames and the work area, read as a pager or a test of the desktop would. Each call opens
// its own connection, so the answers are the server's at that moment. Kept apart from Qt's headers,
// which Xlib's macros would clash with.
namespace xwindows {

using Window = unsigned long;

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(const Rect &other) const
    {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    bool operator==(const Rect &) const = default;
};

// Whether $DISPLAY can be opened.
bool available();

// The window manager's check window (_NET_SUPPORTING_WM_CHECK) exists: a window manager runs.
bool windowManagerRunning();
// A window manager that runs takes new windows over: a probe window is mapped and looked at until it
// is managed, within the bound. The root window is touched meanwhile, which wakes a manager that
// read the probe's request while it was still starting and then went back to sleep.
bool windowManagerManages(int milliseconds);
// Keeps the desktop moving while it lives. Under Xvfb with openbox a new window can wait for its map
// request to be handled until some other event arrives (on a real desktop the pointer moves all the
// time); a private property of the root window, touched every few milliseconds, is such an event.
// It carries no input, so no client takes it for the user's activity.
class ManagerWaker
{
public:
    ManagerWaker();
    ~ManagerWaker();
    ManagerWaker(const ManagerWaker &) = delete;
    ManagerWaker &operator=(const ManagerWaker &) = delete;

private:
    struct State;
    State *m_state;
};

// The owner of the screen's system tray selection, or 0.
Window trayOwner();

// _NET_ACTIVE_WINDOW, or 0.
Window activeWindow();
// The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
std::vector<Window> stacking();
// The managed windows of the process (_NET_WM_PID), bottom to top.
std::vector<Window> managedWindowsOf(pid_t pid);
// Every viewable window of the process anywhere in the tree, managed or not (menus, tray icons).
std::vector<Window> viewableWindowsOf(pid_t pid);
// Asks the window manager to activate the window as a task bar does when the user picks it.
void activate(Window window);
// Whether `upper` is stacked above `lower` (both managed); false when either is not managed.
bool isAbove(Window upper, Window lower);

// The window's area in root coordinates, without the frame.
std::optional<Rect> geometry(Window window);
// The same with the frame the window manager draws around it (_NET_FRAME_EXTENTS).
std::optional<Rect> frameGeometry(Window window);
// The desktop's work area (_NET_WORKAREA): the screen less the panels' struts.
std::optional<Rect> workArea();
// The screen's size.
Rect screen();

// _NET_WM_NAME, else WM_NAME.
std::string name(Window window);
// The atom names of _NET_WM_STATE ("_NET_WM_STATE_MAXIMIZED_VERT", ...).
std::vector<std::string> state(Window window);
// The atom names of _NET_WM_WINDOW_TYPE.
std::vector<std::string> types(Window window);
bool overrideRedirect(Window window);

// A viewable window of the process that sits inside another client's top-level window: an icon
// docked in a tray. 0 when there is none.
Window embeddedWindowOf(pid_t pid);

} // namespace xwindows
