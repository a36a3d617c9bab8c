/*
 * Translates keys between the code a shortcut is stored under, the evdev code of the physical key
 * and the X keycode, and modifier masks between their Carbon and X11 forms. Key lookups go through
 * one constant table, searched row by row; keys without a row get a code computed from their evdev
 * number instead. The two X keycode functions are inverses of each other, so a change to the range
 * or the base in one has to be matched in the other. Nothing here keeps state, and input that
 * names no key comes back as a null pointer, an empty optional or an empty string.
 */
#include "keytable.h"

#include <linux/input-event-codes.h>
#include <xcb/xproto.h>

namespace hotkeys {

namespace {

// Kept as an int so that OR-ing in a Qt::Key gives the plain int that KeyEntry::qtKey holds. The
// bit sets keypad 0 apart from the digit 0, as both use Qt::Key_0.
constexpr int kKeypad = Qt::KeypadModifier;

// Virtual key codes as the Mac keyboard numbers its keys (HIToolbox Events.h, kVK_*), with the
// evdev code of the same physical key. The menu characters are those of the 37 keys a menu shows.
constexpr KeyEntry kKeys[] = {
    // letters, digits and space: the keys a menu shows
    {0, KEY_A, Qt::Key_A, "a"},
    {11, KEY_B, Qt::Key_B, "b"},
    {8, KEY_C, Qt::Key_C, "c"},
    {2, KEY_D, Qt::Key_D, "d"},
    {14, KEY_E, Qt::Key_E, "e"},
    {3, KEY_F, Qt::Key_F, "f"},
    {5, KEY_G, Qt::Key_G, "g"},
    {4, KEY_H, Qt::Key_H, "h"},
    {34, KEY_I, Qt::Key_I, "i"},
    {38, KEY_J, Qt::Key_J, "j"},
    {40, KEY_K, Qt::Key_K, "k"},
    {37, KEY_L, Qt::Key_L, "l"},
    {46, KEY_M, Qt::Key_M, "m"},
    {45, KEY_N, Qt::Key_N, "n"},
    {31, KEY_O, Qt::Key_O, "o"},
    {35, KEY_P, Qt::Key_P, "p"},
    {12, KEY_Q, Qt::Key_Q, "q"},
    {15, KEY_R, Qt::Key_R, "r"},
    {1, KEY_S, Qt::Key_S, "s"},
    {17, KEY_T, Qt::Key_T, "t"},
    {32, KEY_U, Qt::Key_U, "u"},
    {9, KEY_V, Qt::Key_V, "v"},
    {13, KEY_W, Qt::Key_W, "w"},
    {7, KEY_X, Qt::Key_X, "x"},
    {16, KEY_Y, Qt::Key_Y, "y"},
    {6, KEY_Z, Qt::Key_Z, "z"},
    {18, KEY_1, Qt::Key_1, "1"},
    {19, KEY_2, Qt::Key_2, "2"},
    {20, KEY_3, Qt::Key_3, "3"},
    {21, KEY_4, Qt::Key_4, "4"},
    {23, KEY_5, Qt::Key_5, "5"},
    {22, KEY_6, Qt::Key_6, "6"},
    {26, KEY_7, Qt::Key_7, "7"},
    {28, KEY_8, Qt::Key_8, "8"},
    {25, KEY_9, Qt::Key_9, "9"},
    {29, KEY_0, Qt::Key_0, "0"},
    {49, KEY_SPACE, Qt::Key_Space, " "},
    // punctuation, editing and the ISO key beside the left Shift
    {27, KEY_MINUS, Qt::Key_Minus, ""},
    {24, KEY_EQUAL, Qt::Key_Equal, ""},
    {33, KEY_LEFTBRACE, Qt::Key_BracketLeft, ""},
    {30, KEY_RIGHTBRACE, Qt::Key_BracketRight, ""},
    {41, KEY_SEMICOLON, Qt::Key_Semicolon, ""},
    {39, KEY_APOSTROPHE, Qt::Key_Apostrophe, ""},
    {42, KEY_BACKSLASH, Qt::Key_Backslash, ""},
    {43, KEY_COMMA, Qt::Key_Comma, ""},
    {47, KEY_DOT, Qt::Key_Period, ""},
    {44, KEY_SLASH, Qt::Key_Slash, ""},
    {50, KEY_GRAVE, Qt::Key_QuoteLeft, ""},
    {10, KEY_102ND, Qt::Key_Less, ""},
    {36, KEY_ENTER, Qt::Key_Return, ""},
    {48, KEY_TAB, Qt::Key_Tab, ""},
    {51, KEY_BACKSPACE, Qt::Key_Backspace, ""},
    {53, KEY_ESC, Qt::Key_Escape, ""},
    {117, KEY_DELETE, Qt::Key_Delete, ""},
    {114, KEY_INSERT, Qt::Key_Insert, ""}, // the Mac's Help key sits where Insert is
    {110, KEY_COMPOSE, Qt::Key_Menu, ""},
    // navigation
    {115, KEY_HOME, Qt::Key_Home, ""},
    {119, KEY_END, Qt::Key_End, ""},
    {116, KEY_PAGEUP, Qt::Key_PageUp, ""},
    {121, KEY_PAGEDOWN, Qt::Key_PageDown, ""},
    {123, KEY_LEFT, Qt::Key_Left, ""},
    {124, KEY_RIGHT, Qt::Key_Right, ""},
    {125, KEY_DOWN, Qt::Key_Down, ""},
    {126, KEY_UP, Qt::Key_Up, ""},
    // F1 to F20
    {122, KEY_F1, Qt::Key_F1, ""},
    {120, KEY_F2, Qt::Key_F2, ""},
    {99, KEY_F3, Qt::Key_F3, ""},
    {118, KEY_F4, Qt::Key_F4, ""},
    {96, KEY_F5, Qt::Key_F5, ""},
    {97, KEY_F6, Qt::Key_F6, ""},
    {98, KEY_F7, Qt::Key_F7, ""},
    {100, KEY_F8, Qt::Key_F8, ""},
    {101, KEY_F9, Qt::Key_F9, ""},
    {109, KEY_F10, Qt::Key_F10, ""},
    {103, KEY_F11, Qt::Key_F11, ""},
    {111, KEY_F12, Qt::Key_F12, ""},
    {105, KEY_F13, Qt::Key_F13, ""},
    {107, KEY_F14, Qt::Key_F14, ""},
    {113, KEY_F15, Qt::Key_F15, ""},
    {106, KEY_F16, Qt::Key_F16, ""},
    {64, KEY_F17, Qt::Key_F17, ""},
    {79, KEY_F18, Qt::Key_F18, ""},
    {80, KEY_F19, Qt::Key_F19, ""},
    {90, KEY_F20, Qt::Key_F20, ""},
    // the keypad
    {82, KEY_KP0, kKeypad | Qt::Key_0, ""},
    {83, KEY_KP1, kKeypad | Qt::Key_1, ""},
    {84, KEY_KP2, kKeypad | Qt::Key_2, ""},
    {85, KEY_KP3, kKeypad | Qt::Key_3, ""},
    {86, KEY_KP4, kKeypad | Qt::Key_4, ""},
    {87, KEY_KP5, kKeypad | Qt::Key_5, ""},
    {88, KEY_KP6, kKeypad | Qt::Key_6, ""},
    {89, KEY_KP7, kKeypad | Qt::Key_7, ""},
    {91, KEY_KP8, kKeypad | Qt::Key_8, ""},
    {92, KEY_KP9, kKeypad | Qt::Key_9, ""},
    {65, KEY_KPDOT, kKeypad | Qt::Key_Period, ""},
    {67, KEY_KPASTERISK, kKeypad | Qt::Key_Asterisk, ""},
    {69, KEY_KPPLUS, kKeypad | Qt::Key_Plus, ""},
    {75, KEY_KPSLASH, kKeypad | Qt::Key_Slash, ""},
    {76, KEY_KPENTER, kKeypad | Qt::Key_Enter, ""},
    {78, KEY_KPMINUS, kKeypad | Qt::Key_Minus, ""},
    {81, KEY_KPEQUAL, kKeypad | Qt::Key_Equal, ""},
    {95, KEY_KPJPCOMMA, kKeypad | Qt::Key_Comma, ""},
    // sound and the Japanese keyboard's own keys
    {72, KEY_VOLUMEUP, Qt::Key_VolumeUp, ""},
    {73, KEY_VOLUMEDOWN, Qt::Key_VolumeDown, ""},
    {74, KEY_MUTE, Qt::Key_VolumeMute, ""},
    {93, KEY_YEN, Qt::Key_yen, ""},
    {94, KEY_RO, Qt::Key_Underscore, ""},
    {102, KEY_HANJA, Qt::Key_Eisu_toggle, ""},
    {104, KEY_HANGEUL, Qt::Key_Kana_Lock, ""},
};

} // namespace

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free. Test the pointer and not the code for a miss: code 0 is a real key, A.
const KeyEntry *entryForKeyCode(std::uint32_t keyCode)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.keyCode == keyCode)
            return &entry;
    }
    return nullptr;
}

// The first match wins, as in entryForKeyCode, so an evdev code or key code repeated in a second
// row would stop that row's key from converting back to itself.
const KeyEntry *entryForEvdev(std::uint32_t evdev)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.evdev == evdev)
            return &entry;
    }
    return nullptr;
}

std::optional<std::uint16_t> keyCodeForX11Keycode(std::uint32_t x11Keycode)
{
    // Keycode 8 would give evdev code 0, which is no key, and anything lower would wrap around in
    // the unsigned subtraction below. 255 is the highest keycode X has.
    if (x11Keycode <= kX11KeycodeOffset || x11Keycode > 255)
        return std::nullopt;
    const std::uint32_t evdev = x11Keycode - kX11KeycodeOffset;
    // For the L key, X keycode 46 gives evdev 38, whose row holds key code 37.
    if (const KeyEntry *entry = entryForEvdev(evdev))
        return entry->keyCode;
    // The evdev code is at most 247 here, so the sum ends at 0x80F7 and fits 16 bits. Print, X
    // keycode 107, has evdev code 99 and becomes 0x8063.
    return std::uint16_t(kOtherKeyBase + evdev);
}

std::optional<std::uint8_t> x11KeycodeForKeyCode(std::uint32_t keyCode)
{
    // The table is asked first, as its codes all lie below kOtherKeyBase. Its highest evdev code
    // is KEY_F20, 190, so adding 8 gives 198 at most and the cast to 8 bits loses nothing.
    if (const KeyEntry *entry = entryForKeyCode(keyCode))
        return std::uint8_t(entry->evdev + kX11KeycodeOffset);
    // Leaves 0x8001 to 0x80F7, the evdev codes 1 to 247. One more would make X keycode 256, which
    // the 8-bit result would turn into 0.
    if (keyCode <= kOtherKeyBase || keyCode > kOtherKeyBase + 255 - kX11KeycodeOffset)
        return std::nullopt;
    const std::uint32_t evdev = keyCode - kOtherKeyBase;
    // For example, 0x8026 would name evdev 38, the L key, which is stored as 37 and so is refused
    // here.
    if (entryForEvdev(evdev))
        return std::nullopt; // a table key has its own code: each key is stored one way only
    return std::uint8_t(evdev + kX11KeycodeOffset);
}

QString keyEquivalentForKeyCode(std::int64_t keyCode)
{
    // Checked before the cast to 32 bits, which would otherwise cut a large value down to a valid
    // code: 0x100000025 would become 37 and show as "l".
    if (keyCode < 0 || keyCode > 0xFFFF)
        return {};
    const KeyEntry *entry = entryForKeyCode(std::uint32_t(keyCode));
    // A key with a row but no menu character and a key without a row both give an empty string, so
    // the caller cannot tell them apart.
    return entry ? QString::fromLatin1(entry->character) : QString();
}

// Converts bit by bit because the two masks place their modifiers differently. 0x1900 holds
// Command, Option and Control, and becomes Mod4, Mod1 and Control, 0x40 | 0x08 | 0x04 = 0x4C.
std::uint16_t x11ModifiersFromCarbon(std::uint32_t carbon)
{
    std::uint16_t state = 0;
    if (carbon & kCmdKey)
        state |= XCB_MOD_MASK_4;
    if (carbon & kOptionKey)
        state |= XCB_MOD_MASK_1;
    if (carbon & kControlKey)
        state |= XCB_MOD_MASK_CONTROL;
    if (carbon & kShiftKey)
        state |= XCB_MOD_MASK_SHIFT;
    return state;
}

// The inverse of x11ModifiersFromCarbon for the four modifiers both know. Since the other bits
// drop out, a key press with Caps Lock on gives the same mask as one without: Lock and Control,
// 0x02 | 0x04, give just 0x1000.
std::uint32_t carbonFromX11Modifiers(std::uint32_t state)
{
    std::uint32_t carbon = 0;
    if (state & XCB_MOD_MASK_4)
        carbon |= kCmdKey;
    if (state & XCB_MOD_MASK_1)
        carbon |= kOptionKey;
    if (state & XCB_MOD_MASK_CONTROL)
        carbon |= kControlKey;
    if (state & XCB_MOD_MASK_SHIFT)
        carbon |= kShiftKey;
    return carbon;
}

} // namespace hotkeys
