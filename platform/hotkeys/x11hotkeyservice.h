#pragma once

#include "hotkeyservice.h"

#include <QAbstractNativeEventFilter>
#include <vector>

// Hot keys as passive key grabs on the X root window, over Qt's own connection. Presses arrive
// through a native event filter on the main thread; only those the grabs took, never a press sent
// to one of the application's windows while it holds the keyboard. Without an X display
// (offscreen, native Wayland) every registration is refused and nothing fires.
class X11HotKeyService final : public hotkeys::HotKeyService, private QAbstractNativeEventFilter
{
public:
    X11HotKeyService();
    ~X11HotKeyService() override;
    X11HotKeyService(const X11HotKeyService &) = delete;
    X11HotKeyService &operator=(const X11HotKeyService &) = delete;

    void installHandler(Handler handler) override;
    void removeHandler() override;
    bool handlerInstalled() const override { return m_installed; }
    bool registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, hotkeys::HotKeyId id) override;
    void unregisterHotKey(hotkeys::HotKeyId id) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    struct Grab
    {
        hotkeys::HotKeyId id;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    std::vector<Grab> m_grabs;
    Handler m_handler;
    bool m_installed = false;
};
