#include "x11hotkeyservice.h"

#include "keytable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

using hotkeys::HotKeyId;

namespace {

// Off unless asked for (QT_LOGGING_RULES="tintora.hotkeys.debug=true"): tells a test watching the
// program when its grabs are in place, without the test grabbing anything itself.
Q_LOGGING_CATEGORY(lcHotKeys, "tintora.hotkeys", QtWarningMsg)

// A combination fires whatever the Lock and NumLock (Mod2) states are, so each is grabbed four times.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t kComparedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t *connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void ungrab(xcb_connection_t *c, std::uint8_t keycode, std::uint16_t modifiers, int variants)
{
    for (int i = 0; i < variants; ++i)
        xcb_ungrab_key(c, keycode, rootWindow(c), std::uint16_t(modifiers | kLockVariants[i]));
    xcb_flush(c);
}

} // namespace

X11HotKeyService::X11HotKeyService() = default;

X11HotKeyService::~X11HotKeyService()
{
    while (!m_grabs.empty())
        unregisterHotKey(m_grabs.back().id);
    removeHandler();
}

void X11HotKeyService::installHandler(Handler handler)
{
    m_handler = std::move(handler);
    if (!m_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }
}

void X11HotKeyService::removeHandler()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_installed = false;
    m_handler = nullptr;
}

bool X11HotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, HotKeyId id)
{
    xcb_connection_t *c = connection();
    const std::optional<std::uint8_t> x11Keycode = hotkeys::x11KeycodeForKeyCode(keyCode);
    const std::uint16_t modifiers = hotkeys::x11ModifiersFromCarbon(carbonModifiers);
    if (!c || !x11Keycode || modifiers == 0)
        return false;
    const std::uint8_t keycode = *x11Keycode;
    // Not owner events: a press the grab takes is always reported on the root window, so it cannot
    // be mistaken for a press that reaches one of the helper's own windows (below).
    // Checked requests: an error (BadAccess when another client holds the combination) comes back
    // here instead of reaching a handler that would end the process.
    for (int i = 0; i < int(std::size(kLockVariants)); ++i) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 0, rootWindow(c), std::uint16_t(modifiers | kLockVariants[i]), keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            std::free(error);
            ungrab(c, keycode, modifiers, i);
            qCDebug(lcHotKeys, "hot key refused: keycode %u modifiers 0x%x", keycode, modifiers);
            return false;
        }
    }
    m_grabs.push_back({id, keycode, modifiers});
    qCDebug(lcHotKeys, "hot key grabbed: keycode %u modifiers 0x%x", keycode, modifiers);
    return true;
}

void X11HotKeyService::unregisterHotKey(HotKeyId id)
{
    const auto it =
        std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &grab) { return grab.id == id; });
    if (it == m_grabs.end())
        return;
    const Grab gone = *it;
    m_grabs.erase(it);
    // The server keeps one grab per combination: another hot key on the same combination still needs it.
    const bool shared = std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Grab &grab) {
        return grab.keycode == gone.keycode && grab.modifiers == gone.modifiers;
    });
    if (xcb_connection_t *c = connection(); c && !shared)
        ungrab(c, gone.keycode, gone.modifiers, int(std::size(kLockVariants)));
}

bool X11HotKeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_handler)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Only a press the grab took: one sent to a window of the helper (a shortcut recorder that holds
    // the keyboard, while the grab cannot fire) goes on to that window, whatever its keys.
    xcb_connection_t *c = connection();
    if (!c || press->event != rootWindow(c))
        return false;
    for (const Grab &grab : m_grabs) {
        if (grab.keycode == press->detail && grab.modifiers == (press->state & kComparedModifiers)) {
            const HotKeyId id = grab.id;
            Handler handler = m_handler; // the handler may unregister hot keys
            handler(id);
            return true;
        }
    }
    return false;
}
