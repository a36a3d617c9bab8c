#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The one table of hot-key keys: the layout-independent virtual key code the stored shortcuts use,
// the physical key's Linux evdev code (X keycode = evdev + 8), the key as Qt names it and the
// character a menu shows for it.
namespace hotkeys {

struct KeyEntry
{
    std::uint16_t keyCode; // virtual key code, as stored in the helper's defaults
    std::uint16_t evdev;   // KEY_* of linux/input-event-codes.h
    int qtKey;             // Qt::Key, with Qt::KeypadModifier for the keypad's keys
    const char *character; // the menu's key equivalent; empty for keys a menu does not show
};

// Keys of the table: every key a Mac keyboard has, but its modifier and lock keys.
const KeyEntry *entryForKeyCode(std::uint32_t keyCode);
const KeyEntry *entryForEvdev(std::uint32_t evdev);

inline constexpr std::uint32_t kX11KeycodeOffset = 8;

// Keys a Mac keyboard lacks (Print, Scroll Lock, Pause, media keys, ...) are stored above every
// virtual key code, as this base plus the key's evdev code, so that every key of the X keyboard
// has a stored code and comes back from it.
inline constexpr std::uint32_t kOtherKeyBase = 0x8000;

// The stored key code of the physical key with this X keycode; none outside the X range.
std::optional<std::uint16_t> keyCodeForX11Keycode(std::uint32_t x11Keycode);
// The X keycode of the physical key a stored key code names; none for a code no key has.
std::optional<std::uint8_t> x11KeycodeForKeyCode(std::uint32_t keyCode);

// The character of a key for a menu, or the empty string for any key outside the table's
// characters (function and arrow keys, punctuation, unknown codes).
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
