/*
 * Stands in for the system's hot-key service with plain vectors that a test can fill and read.
 * Registrations are recorded unless their combination is listed in refused, and press hands an
 * identity straight to the installed handler. No keyboard or display takes part.
 */
#pragma once

#include "hotkeys/hotkeyservice.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace helpertest {

// The system's hot-key service as the controller sees it; a test presses keys by identity.
class FakeHotKeyService final : public hotkeys::HotKeyService
{
public:
    struct Registration
    {
        std::uint32_t keyCode, modifiers;
        hotkeys::HotKeyId id;
    };
    std::vector<Registration> registered;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refused; // combinations the system refuses
    Handler handler;
    int installs = 0;

    void installHandler(Handler h) override
    {
        handler = std::move(h);
        // Counts installations, replacements included; removing the handler does not lower it, so
        // a test can notice a repeated one.
        ++installs;
    }
    void removeHandler() override { handler = nullptr; }
    bool handlerInstalled() const override { return bool(handler); }
    bool registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, hotkeys::HotKeyId id) override
    {
        // A refused combination leaves no record. One that is already held is not refused and is
        // recorded again.
        if (std::find(refused.begin(), refused.end(), std::make_pair(keyCode, modifiers)) != refused.end())
            return false;
        registered.push_back({keyCode, modifiers, id});
        return true;
    }
    void unregisterHotKey(hotkeys::HotKeyId id) override
    {
        // Removes each record with this identity, whatever its keys; an unknown identity changes
        // nothing.
        std::erase_if(registered, [&](const Registration &r) { return r.id == id; });
    }
    bool holds(std::uint32_t keyCode, std::uint32_t modifiers, hotkeys::HotKeyId id) const
    {
        return std::any_of(registered.begin(), registered.end(), [&](const Registration &r) {
            return r.keyCode == keyCode && r.modifiers == modifiers && r.id == id;
        });
    }
    // Does not check that the identity is registered, so a test can also send one the controller
    // does not expect. Without a handler nothing happens.
    void press(hotkeys::HotKeyId id)
    {
        if (handler)
            handler(id);
    }
};

} // namespace helpertest
