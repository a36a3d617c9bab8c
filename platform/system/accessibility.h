#pragma once

#include <QString>
#include <optional>

// The accessibility trust: whether this process may send other programs keystrokes (the host's
// save) and hold global keys. Linux asks no consent for it: the X11 window system allows both to any
// client, a Wayland session neither.
namespace systeminfo {

// A value set in code, else whether this is an X11 session.
bool isAccessibilityTrusted();
// None restores the answer from the session.
void setAccessibilityTrusted(std::optional<bool> trusted);

// From the session's variables: XDG_SESSION_TYPE "x11"; without a session type, a DISPLAY and no
// WAYLAND_DISPLAY (a bare X server); never a Wayland session, whose X clients see only each other.
bool isX11Session(const QString &sessionType, const QString &display, const QString &waylandDisplay);

} // namespace systeminfo
