#include "hotkeys/keytable.h"
#include "hotkeys/x11hotkeyservice.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xcb/xproto.h>

using namespace hotkeys;

TEST(KeyTable, menuCharacters_areTheThirtySevenKeys)
{
    // Virtual key codes and their characters.
    struct Case
    {
        int keyCode;
        const char *character;
    };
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
        // outside the menu's characters: F1, left arrow, unknown, negative, beyond 16 bits
        {122, ""},
        {123, ""},
        {10, ""},
        {-1, ""},
        {0x10000 + 37, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(keyEquivalentForKeyCode(c.keyCode), QLatin1String(c.character));
    }
}

TEST(KeyTable, physicalKeys_mapBothWays)
{
    struct Case
    {
        std::uint16_t keyCode;
        std::uint16_t evdev;
    };
    const Case cases[] = {{37, KEY_L},      {4, KEY_H},      {0, KEY_A},     {49, KEY_SPACE}, {29, KEY_0},
                          {18, KEY_1},      {122, KEY_F1},   {111, KEY_F12}, {103, KEY_F11},  {123, KEY_LEFT},
                          {124, KEY_RIGHT}, {125, KEY_DOWN}, {126, KEY_UP}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        const KeyEntry *byCode = entryForKeyCode(c.keyCode);
        ASSERT_NE(byCode, nullptr);
        EXPECT_EQ(byCode->evdev, c.evdev);
        const KeyEntry *byEvdev = entryForEvdev(c.evdev);
        ASSERT_NE(byEvdev, nullptr);
        EXPECT_EQ(byEvdev->keyCode, c.keyCode);
    }
    EXPECT_EQ(entryForKeyCode(10), nullptr);
    EXPECT_EQ(entryForEvdev(KEY_ESC), nullptr);
}

TEST(KeyTable, modifiers_convertBetweenCarbonAndX11)
{
    struct Case
    {
        std::uint32_t carbon;
        std::uint16_t x11;
    };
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
    EXPECT_EQ(x11ModifiersFromCarbon(0x0001 | 0x0400 | 0x4000), 0); // other Carbon bits
    // Lock and NumLock are not part of a combination.
    EXPECT_EQ(carbonFromX11Modifiers(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_CONTROL), 0x1000u);
}

TEST(HotKeyId, signature_isTheFourBytesInMemoryOrder)
{
    const std::uint32_t launch = signatureOf("TNHL");
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&launch);
    EXPECT_EQ(bytes[0], 'T');
    EXPECT_EQ(bytes[1], 'N');
    EXPECT_EQ(bytes[2], 'H');
    EXPECT_EQ(bytes[3], 'L');
    EXPECT_NE(signatureOf("TNHT"), launch);
}

TEST(X11HotKeyService, refusesEveryRegistration_withoutAnXDisplay)
{
    // The tests run on the offscreen platform: no X connection, like a native Wayland session.
    X11HotKeyService service;
    int fired = 0;
    service.installHandler([&](HotKeyId) { ++fired; });
    EXPECT_TRUE(service.handlerInstalled());
    EXPECT_FALSE(service.registerHotKey(37, 0x1900, {signatureOf("TNHL"), 1}));
    service.unregisterHotKey({signatureOf("TNHL"), 1}); // nothing registered: no effect
    service.removeHandler();
    EXPECT_FALSE(service.handlerInstalled());
    EXPECT_EQ(fired, 0);
}
