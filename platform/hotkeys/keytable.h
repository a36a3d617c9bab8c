#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The one table of hot-key keys: the layout-independent virtual key code the stored shortcuts use,
// the physical key's Linux evdev code (X keycode = evdev + 8) and the character a menu shows for it.
namespace hotkeys {

struct KeyEntry
{
    std::uint16_t keyCode; // virtual key code, as stored in the helper's defaults
    std::uint16_t evdev;   // KEY_* of linux/input-event-codes.h
    const char *character; // the menu's key equivalent; empty for keys a menu does not show
};

const KeyEntry *entryForKeyCode(std::uint32_t keyCode);
const KeyEntry *entryForEvdev(std::uint32_t evdev);

inline constexpr std::uint32_t kX11KeycodeOffset = 8;

// The character of a key for a menu, or the empty string for any key outside the table's
// characters (function and arrow keys, unknown codes).
QString keyEquivalentForKeyCode(std::int64_t keyCode);

// Carbon modifier mask bits, as stored with a shortcut.
inline constexpr std::uint32_t kCmdKey = 0x0100;
inline constexpr std::uint32_t kShiftKey = 0x0200;
inline constexpr std::uint32_t kOptionKey = 0x0800;
inline constexpr std::uint32_t kControlKey = 0x1000;

// Command is Super (Mod4), Option is Alt (Mod1). Other Carbon bits are ignored.
std::uint16_t x11ModifiersFromCarbon(std::uint32_t carbon);
// Shift, Control, Mod1 and Mod4 back to a Carbon mask; Lock, NumLock and the rest are ignored.
std::uint32_t carbonFromX11Modifiers(std::uint32_t state);

} // namespace hotkeys
