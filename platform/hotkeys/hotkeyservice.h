#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>

// System-wide hot keys: registrations tagged with an identity, and one handler that receives the
// presses of every registered hot key on the main thread.
namespace hotkeys {

struct HotKeyId
{
    std::uint32_t signature; // four ASCII bytes read as one word in memory order
    std::uint32_t id;
    bool operator==(const HotKeyId &) const = default;
};

// The four bytes of a text such as "TNHL" as one 32-bit word in memory order.
constexpr std::uint32_t signatureOf(const char (&fourBytes)[5])
{
    return std::bit_cast<std::uint32_t>(
        std::array<char, 4>{fourBytes[0], fourBytes[1], fourBytes[2], fourBytes[3]});
}

class HotKeyService
{
public:
    using Handler = std::function<void(HotKeyId)>;
    virtual ~HotKeyService() = default;

    virtual void installHandler(Handler handler) = 0;
    virtual void removeHandler() = 0;
    virtual bool handlerInstalled() const = 0;

    // Whether the system took the combination (a virtual key code and a Carbon modifier mask);
    // false also without a display, or for a key code that names no key.
    virtual bool registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, HotKeyId id) = 0;
    virtual void unregisterHotKey(HotKeyId id) = 0;
};

} // namespace hotkeys
