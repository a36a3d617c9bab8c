/*
 * Holds the permission window's fixed texts and looks as compile-time data, with no state that
 * changes. A row number selects an entry of kRows, and lookOf turns a permission state into the
 * word and image name that stand for it.
 */
#pragma once

#include <array>

// The permission window's rows, in table order (the row is also its buttons' tag).
namespace permissionrows {

// The pointers refer to string literals, which live as long as the program, so rows can be copied
// freely and nothing has to be freed.
struct Row
{
    const char *title;
    const char *openButtonTitle;
    const char *description;
    // A bare image name without folder or extension, the form that namedimages::pixmap expects.
    const char *infoImage;
    // What to do on Linux, which keeps no consent records: one step a line.
    const char *instructions;
};

// The order is fixed by the row constants below: moving an entry means changing its constant too.
// Neighbouring literals join into one string, so only "\n" starts a new step.
inline constexpr std::array<Row, 3> kRows{{
    {"Full Disk Access", "Open Full Disk preferences",
     "Tintora requires Full Disk Access to files and folders on your Mac for theme changes.",
     "FullDiskAccess",
     "1. Linux asks no consent for files: Tintora reads what the file modes let your user read.\n"
     "2. 'Granted' means your user can read the Logic Pro folder and its resource folders.\n"
     "3. If it is 'Denied', make that folder readable for your user, or choose a Logic Pro your user can "
     "read "
     "in Tintora's settings.\n"
     "4. Come back to Tintora: every row is checked again."},
    {"Accessibilty", "Open Accessibilty preferences",
     "Tintora requires Accessibility to save project in Logic Pro.", "Accessibilty",
     "1. Linux asks no consent for keystrokes: Tintora saves the Logic Pro project and holds its keys "
     "through "
     "the X11 window system.\n"
     "2. 'Granted' means Tintora runs in an X11 session; a Wayland session lets no program send another "
     "keys.\n"
     "3. If it is 'Denied', log out and choose an X11 (Xorg) session at the login screen.\n"
     "4. Then start Tintora again."},
    {"App Management", "Open App Management preferences",
     "Tintora requires App Management to change files and folders inside Logic Pro to apply theme.",
     "AppManagement",
     "1. Linux asks no consent for changing another program's files: their file modes decide.\n"
     "2. Tintora writes themes into Logic Pro's resource folders, so your user must be able to write there.\n"
     "3. When every row is 'Granted' and Tintora still cannot write there, the Continue button shows: press "
     "it.\n"
     "4. Authorize with an administrator's password: Tintora makes those folders yours."},
}};

// Indexes into kRows, counted from 0: kRows[kAppManagement] is the third entry.
inline constexpr int kFullDiskAccess = 0;
inline constexpr int kAccessibility = 1;
inline constexpr int kAppManagement = 2;

enum class State { Granted, Pending, Denied };

struct StateLook
{
    const char *title;
    const char *image;
};

// Can be evaluated at compile time. State::Granted, for example, gives "Granted" with
// "greenCircle".
inline constexpr StateLook lookOf(State state)
{
    switch (state) {
    case State::Granted:
        return {"Granted", "greenCircle"};
    case State::Pending:
        return {"Pending", "orangeCircle"};
    case State::Denied:
        // Leaves the switch for the return below, which also covers a value outside the enum, so
        // the function returns a look on every path.
        break;
    }
    return {"Denied", "redCircle"};
}

inline constexpr const char *kSelectedTextColor = "#E7E7E7";
inline constexpr const char *kUnselectedTextColor = "#525252";

} // namespace permissionrows
