/*
 * Answers from a value set in code or, failing that, from the session's environment variables,
 * which are read on each call and not cached. g_mutex guards the override alone.
 */
#include "accessibility.h"

#include <QtGlobal>
#include <mutex>

namespace systeminfo {

namespace {
std::mutex g_mutex;
// Empty means no override; false is an answer of its own.
std::optional<bool> g_trusted;
} // namespace

bool isAccessibilityTrusted()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_trusted)
            return *g_trusted;
    }
    return isX11Session(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY"),
                        qEnvironmentVariable("WAYLAND_DISPLAY"));
}

void setAccessibilityTrusted(std::optional<bool> trusted)
{
    std::lock_guard lock(g_mutex);
    g_trusted = trusted;
}

bool isX11Session(const QString &sessionType, const QString &display, const QString &waylandDisplay)
{
    const QString type = sessionType.trimmed().toLower();
    if (type == QLatin1String("x11"))
        return true;
    if (type == QLatin1String("wayland"))
        return false;
    // Other types, such as "tty" or none, are decided by the displays.
    return !display.isEmpty() && waylandDisplay.isEmpty();
}

} // namespace systeminfo
