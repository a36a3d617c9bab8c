/*
 * Checks the key table and its conversions against expected values written out by hand, then the
 * layout of a hot key signature and how the X11 service behaves without a display. The offset 8,
 * the base 0x8000 and the Carbon masks appear as literal numbers and not as the header's
 * constants, so changing a constant there makes a test fail instead of moving the expectation with
 * it. That matters because these codes are stored with shortcuts. The tests share no state and can
 * run in any order.
 */
#include "hotkeys/keytable.h"
#include "hotkeys/x11hotkeyservice.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xcb/xproto.h>

using namespace hotkeys;

// Runs the 26 letters, ten digits and space through the lookup, then codes that must give no
// character.
TEST(KeyTable, menuCharacters_areTheThirtySevenKeys)
{
    // Virtual key codes and their characters.
    struct Case
    {
        // Signed and wider than a stored code, so that -1 and a value beyond 16 bits can be passed
        // in.
        int keyCode;
        const char *character;
    };
    // Code 0 must give "a", which guards against taking zero for "no key". The last row, 0x10000 +
    // 37, would come out as "l" if the lookup kept just the low 16 bits.
    const Case cases[] = {
        {0, "a"},
        {11, "b"},
        {8, "c"},
        {2, "d"},
        {14, "e"},
        {3, "f"},
        {5, "g"},
        {4, "h"},
        {34, "i"},
        {38, "j"},
        {40, "k"},
        {37, "l"},
        {46, "m"},
        {45, "n"},
        {31, "o"},
        {35, "p"},
        {12, "q"},
        {15, "r"},
        {1, "s"},
        {17, "t"},
        {32, "u"},
        {9, "v"},
        {13, "w"},
        {7, "x"},
        {16, "y"},
        {6, "z"},
        {18, "1"},
        {19, "2"},
        {20, "3"},
        {21, "4"},
        {23, "5"},
        {22, "6"},
        {26, "7"},
        {28, "8"},
        {25, "9"},
        {29, "0"},
        {49, " "},
        // outside the menu's characters: F1, left arrow, Return, the minus key, unknown, negative,
        // beyond 16 bits
        {122, ""},
        {123, ""},
        {36, ""},
        {27, ""},
        {0x7F, ""},
        {-1, ""},
        {0x10000 + 37, ""},
    };
    for (const Case &c : cases) {
        // Adds the key code to a failure message, as the loop's expectations share one source
        // line.
        SCOPED_TRACE(c.keyCode);
        // An expected "" also matches the null QString returned for unknown codes, because the
        // comparison goes by content.
        EXPECT_EQ(keyEquivalentForKeyCode(c.keyCode), QLatin1String(c.character));
    }
}

// Virtual key codes as Apple numbers the keys (HIToolbox Events.h, kVK_*), evdev codes as Linux
// does (linux/input-event-codes.h), for keys of every kind.
TEST(KeyTable, physicalKeys_mapBothWays)
{
    struct Case
    {
        std::uint16_t keyCode;
        std::uint16_t evdev;
    };
    // Key codes are in hex here and decimal in the table: 0x25 is 37, the L key.
    const Case cases[] = {
        {0x25, KEY_L},          {0x04, KEY_H},         {0x00, KEY_A},          {0x31, KEY_SPACE},
        {0x1D, KEY_0},          {0x12, KEY_1},         {0x7A, KEY_F1},         {0x6F, KEY_F12},
        {0x67, KEY_F11},        {0x7B, KEY_LEFT},      {0x7C, KEY_RIGHT},      {0x7D, KEY_DOWN},
        {0x7E, KEY_UP},         {0x24, KEY_ENTER},     {0x30, KEY_TAB},        {0x33, KEY_BACKSPACE},
        {0x35, KEY_ESC},        {0x75, KEY_DELETE},    {0x72, KEY_INSERT},     {0x73, KEY_HOME},
        {0x77, KEY_END},        {0x74, KEY_PAGEUP},    {0x79, KEY_PAGEDOWN},   {0x1B, KEY_MINUS},
        {0x18, KEY_EQUAL},      {0x21, KEY_LEFTBRACE}, {0x1E, KEY_RIGHTBRACE}, {0x29, KEY_SEMICOLON},
        {0x27, KEY_APOSTROPHE}, {0x2A, KEY_BACKSLASH}, {0x2B, KEY_COMMA},      {0x2F, KEY_DOT},
        {0x2C, KEY_SLASH},      {0x32, KEY_GRAVE},     {0x0A, KEY_102ND},      {0x69, KEY_F13},
        {0x6B, KEY_F14},        {0x71, KEY_F15},       {0x6A, KEY_F16},        {0x40, KEY_F17},
        {0x4F, KEY_F18},        {0x50, KEY_F19},       {0x5A, KEY_F20},        {0x52, KEY_KP0},
        {0x53, KEY_KP1},        {0x5B, KEY_KP8},       {0x5C, KEY_KP9},        {0x41, KEY_KPDOT},
        {0x43, KEY_KPASTERISK}, {0x45, KEY_KPPLUS},    {0x4B, KEY_KPSLASH},    {0x4C, KEY_KPENTER},
        {0x4E, KEY_KPMINUS},    {0x51, KEY_KPEQUAL},   {0x48, KEY_VOLUMEUP},   {0x49, KEY_VOLUMEDOWN},
        {0x4A, KEY_MUTE},       {0x5D, KEY_YEN},       {0x5E, KEY_RO},         {0x5F, KEY_KPJPCOMMA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        const KeyEntry *byCode = entryForKeyCode(c.keyCode);
        // Ends the test on a missing row, since the next line dereferences the pointer.
        ASSERT_NE(byCode, nullptr);
        EXPECT_EQ(byCode->evdev, c.evdev);
        const KeyEntry *byEvdev = entryForEvdev(c.evdev);
        ASSERT_NE(byEvdev, nullptr);
        EXPECT_EQ(byEvdev->keyCode, c.keyCode);
        // Takes the same pair through the X keycodes: L is evdev 38, so keycode 46 must give 0x25,
        // and 0x25 must give 46 on the next line. An empty optional equals no value, so a refused
        // key fails too.
        EXPECT_EQ(keyCodeForX11Keycode(c.evdev + 8u), c.keyCode);
        EXPECT_EQ(x11KeycodeForKeyCode(c.keyCode), c.evdev + 8u);
    }
    // Modifier and lock keys are no hot keys alone and have no code of the table.
    for (const std::uint16_t modifier :
         {KEY_LEFTCTRL, KEY_RIGHTSHIFT, KEY_LEFTALT, KEY_LEFTMETA, KEY_CAPSLOCK})
        EXPECT_EQ(entryForEvdev(modifier), nullptr) << modifier;
    // Codes 54 to 59 fall in the gap the table leaves between Escape, 53, and F17, 64.
    for (const std::uint32_t code : {0x36u, 0x37u, 0x38u, 0x39u, 0x3Au, 0x3Bu})
        EXPECT_EQ(entryForKeyCode(code), nullptr) << code;
}

// Keys without a row must still survive the way to a stored code and back, or a shortcut on one of
// them would be lost.
TEST(KeyTable, keysAMacLacks_takeACodeAboveEveryVirtualKeyCode)
{
    const std::uint32_t others[] = {KEY_SYSRQ, KEY_SCROLLLOCK, KEY_PAUSE, KEY_PLAYPAUSE, KEY_NEXTSONG};
    for (const std::uint32_t evdev : others) {
        SCOPED_TRACE(evdev);
        EXPECT_EQ(entryForEvdev(evdev), nullptr);
        // Print has evdev code 99, so X keycode 107 must give 0x8063, and the next line turns that
        // back into 107.
        EXPECT_EQ(keyCodeForX11Keycode(evdev + 8), 0x8000 + evdev);
        EXPECT_EQ(x11KeycodeForKeyCode(0x8000 + evdev), evdev + 8);
    }
    // Outside the X keycodes, codes no key has, and a table key named the other way.
    EXPECT_EQ(keyCodeForX11Keycode(8), std::nullopt);
    // 255 is the last X keycode, so 256 is the first one refused at the upper end, as 8 is at the
    // lower.
    EXPECT_EQ(keyCodeForX11Keycode(256), std::nullopt);
    // Neither in the table nor above the base for other keys.
    EXPECT_EQ(x11KeycodeForKeyCode(0x7F), std::nullopt);
    // The base alone would mean evdev code 0, which is no key.
    EXPECT_EQ(x11KeycodeForKeyCode(0x8000), std::nullopt);
    // Evdev 248 would need X keycode 256, one more than the 8-bit result can hold.
    EXPECT_EQ(x11KeycodeForKeyCode(0x8000 + 248), std::nullopt);
    // L already has the code 37. Accepting a second code for it would let one key be stored in two
    // ways.
    EXPECT_EQ(x11KeycodeForKeyCode(0x8000 + KEY_L), std::nullopt);
    EXPECT_EQ(x11KeycodeForKeyCode(0xFFFF), std::nullopt);
}

TEST(KeyTable, modifiers_convertBetweenCarbonAndX11)
{
    struct Case
    {
        std::uint32_t carbon;
        std::uint16_t x11;
    };
    // The rows use just the four modifiers both masks share, so each row can be checked in both
    // directions. 0x1900 is Control, Option and Command, and 0x1B00 adds Shift, 0x0200.
    const Case cases[] = {
        {0x1900, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4},
        {0x0100, XCB_MOD_MASK_4},
        {0x0200, XCB_MOD_MASK_SHIFT},
        {0x0800, XCB_MOD_MASK_1},
        {0x1000, XCB_MOD_MASK_CONTROL},
        {0x1B00, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT},
        {0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.carbon);
        EXPECT_EQ(x11ModifiersFromCarbon(c.carbon), c.x11);
        EXPECT_EQ(carbonFromX11Modifiers(c.x11), c.carbon);
    }
    // None of these three bits belongs to a modifier that is converted, so the result must be
    // empty and not merely lack a few bits.
    EXPECT_EQ(x11ModifiersFromCarbon(0x0001 | 0x0400 | 0x4000), 0); // other Carbon bits
    // Lock and NumLock are not part of a combination.
    EXPECT_EQ(carbonFromX11Modifiers(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_CONTROL), 0x1000u);
}

TEST(HotKeyId, signature_isTheFourBytesInMemoryOrder)
{
    const std::uint32_t launch = signatureOf("TNHL");
    // Looks at the word's bytes in memory instead of comparing a number, so the test holds on
    // little-endian and big-endian machines alike.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&launch);
    EXPECT_EQ(bytes[0], 'T');
    EXPECT_EQ(bytes[1], 'N');
    EXPECT_EQ(bytes[2], 'H');
    EXPECT_EQ(bytes[3], 'L');
    // The two texts differ in the last byte alone, which shows that the fourth character counts.
    EXPECT_NE(signatureOf("TNHT"), launch);
}

TEST(X11HotKeyService, refusesEveryRegistration_withoutAnXDisplay)
{
    // The tests run on the offscreen platform: no X connection, like a native Wayland session.
    X11HotKeyService service;
    int fired = 0;
    // Installing a handler must work even where no key can be registered, as the two are
    // independent.
    service.installHandler([&](HotKeyId) { ++fired; });
    EXPECT_TRUE(service.handlerInstalled());
    // Key code 37 is in the table and 0x1900 is a valid mask, so the refusal comes from the
    // missing display and not from the arguments.
    EXPECT_FALSE(service.registerHotKey(37, 0x1900, {signatureOf("TNHL"), 1}));
    service.unregisterHotKey({signatureOf("TNHL"), 1}); // nothing registered: no effect
    service.removeHandler();
    EXPECT_FALSE(service.handlerInstalled());
    // Neither the refused registration nor the removal may call the handler.
    EXPECT_EQ(fired, 0);
}
