#include "system/accessibility.h"

#include <gtest/gtest.h>
#include <stdlib.h>

TEST(Accessibility, trustedInAnX11SessionOnly)
{
    struct Case
    {
        const char *type, *display, *wayland;
        bool x11;
    };
    const Case cases[] = {
        {"x11", ":0", "", true},
        {"X11", "", "", true}, // the session says so, whatever the variables of this shell
        {"wayland", ":0", "wayland-0", false},
        {"wayland", ":1", "", false}, // an X client of a Wayland session
        {"", ":99", "", true},        // a bare X server (xvfb-run, startx)
        {"tty", ":0", "", true},
        {"", ":0", "wayland-0", false},
        {"", "", "", false}, // no window system: no keystrokes to send
        {"tty", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "|" + c.display + "|" + c.wayland);
        EXPECT_EQ(systeminfo::isX11Session(c.type, c.display, c.wayland), c.x11);
    }
}

TEST(Accessibility, answersFromTheSessionUnlessSetInCode)
{
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    EXPECT_FALSE(systeminfo::isAccessibilityTrusted());
    ::setenv("XDG_SESSION_TYPE", "x11", 1);
    EXPECT_TRUE(systeminfo::isAccessibilityTrusted());
    systeminfo::setAccessibilityTrusted(false);
    EXPECT_FALSE(systeminfo::isAccessibilityTrusted());
    systeminfo::setAccessibilityTrusted(std::nullopt);
    EXPECT_TRUE(systeminfo::isAccessibilityTrusted());
    ::unsetenv("XDG_SESSION_TYPE");
}
