#include "keytable.h"

#include <xcb/xproto.h>

namespace hotkeys {

namespace {

// Virtual key codes of the letter, digit and space keys, then the function and arrow keys; evdev
// codes from linux/input-event-codes.h.
constexpr KeyEntry kKeys[] = {
    {0, 30, "a"},
    {11, 48, "b"},
    {8, 46, "c"},
    {2, 32, "d"},
    {14, 18, "e"},
    {3, 33, "f"},
    {5, 34, "g"},
    {4, 35, "h"},
    {34, 23, "i"},
    {38, 36, "j"},
    {40, 37, "k"},
    {37, 38, "l"},
    {46, 50, "m"},
    {45, 49, "n"},
    {31, 24, "o"},
    {35, 25, "p"},
    {12, 16, "q"},
    {15, 19, "r"},
    {1, 31, "s"},
    {17, 20, "t"},
    {32, 22, "u"},
    {9, 47, "v"},
    {13, 17, "w"},
    {7, 45, "x"},
    {16, 21, "y"},
    {6, 44, "z"},
    {18, 2, "1"},
    {19, 3, "2"},
    {20, 4, "3"},
    {21, 5, "4"},
    {23, 6, "5"},
    {22, 7, "6"},
    {26, 8, "7"},
    {28, 9, "8"},
    {25, 10, "9"},
    {29, 11, "0"},
    {49, 57, " "},
    // F1 to F12
    {122, 59, ""},
    {120, 60, ""},
    {99, 61, ""},
    {118, 62, ""},
    {96, 63, ""},
    {97, 64, ""},
    {98, 65, ""},
    {100, 66, ""},
    {101, 67, ""},
    {109, 68, ""},
    {103, 87, ""},
    {111, 88, ""},
    // left, right, down, up
    {123, 105, ""},
    {124, 106, ""},
    {125, 108, ""},
    {126, 103, ""},
};

} // namespace

const KeyEntry *entryForKeyCode(std::uint32_t keyCode)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.keyCode == keyCode)
            return &entry;
    }
    return nullptr;
}

const KeyEntry *entryForEvdev(std::uint32_t evdev)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.evdev == evdev)
            return &entry;
    }
    return nullptr;
}

QString keyEquivalentForKeyCode(std::int64_t keyCode)
{
    if (keyCode < 0 || keyCode > 0xFFFF)
        return {};
    const KeyEntry *entry = entryForKeyCode(std::uint32_t(keyCode));
    return entry ? QString::fromLatin1(entry->character) : QString();
}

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
