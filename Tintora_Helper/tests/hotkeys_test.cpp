#include "fakehotkeyservice.h"
#include "foundation/notificationcenter.h"
#include "helperfixture.h"
#include "shortcutdefaults.h"

#include <QAction>
#include <QMenu>

using namespace helpertest;
using hotkeys::HotKeyId;

namespace {

const HotKeyId kLaunch = StatusBarController::kLaunchHotKeyId;
const HotKeyId kToggle = StatusBarController::kToggleHotKeyId;

struct HotKeysFixture : HelperFixture
{
    FakeHotKeyService service;
    void makeHotKeyController()
    {
        controller = std::make_unique<StatusBarController>(workspace, clock, helperDefaults, service);
    }
    void TearDown() override
    {
        // The controller uses the service until it is gone, and the service is destroyed first.
        controller.reset();
        ShortcutEditingMonitor::shared().isEditing = false;
    }
};

} // namespace

TEST(HotKeyIds, areTheFourBytesAndNumbersOfEachHotKey)
{
    EXPECT_EQ(kLaunch.signature, hotkeys::signatureOf("TNHL"));
    EXPECT_EQ(kLaunch.id, 1u);
    EXPECT_EQ(kToggle.signature, hotkeys::signatureOf("TNHT"));
    EXPECT_EQ(kToggle.id, 2u);
}

TEST_F(HotKeysFixture, firstStart_seedsBothShortcuts_andRegistersThem)
{
    makeHotKeyController();
    EXPECT_EQ(helperDefaults.object(shortcutKeyCodeKey), PlistValue(37));
    EXPECT_EQ(helperDefaults.object(shortcutModifiersKey), PlistValue(6400));
    EXPECT_EQ(helperDefaults.object(toggleKeyCodeKey), PlistValue(4));
    EXPECT_EQ(helperDefaults.object(toggleModifiersKey), PlistValue(6400));
    EXPECT_EQ(helperDefaults.object(didSeedDefaultsKey), PlistValue(true));
    EXPECT_TRUE(service.holds(37, 0x1900, kLaunch));
    EXPECT_TRUE(service.holds(4, 0x1900, kToggle));
    EXPECT_EQ(service.installs, 1); // one handler for both
    EXPECT_EQ(controller->launchMenuItem()->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_L));
}

TEST_F(HotKeysFixture, seeding_runsOnce_andRefillsOnlyIncompletePairs)
{
    struct Case
    {
        const char *name;
        PlistDict stored;
        std::uint32_t launchCode, launchMods, toggleCode, toggleMods;
    };
    const Case cases[] = {
        {"cleared launch after the seeding stays cleared",
         {{didSeedDefaultsKey, true}, {shortcutKeyCodeKey, 0}, {shortcutModifiersKey, 0}},
         0,
         0,
         0,
         0},
        {"a key code without modifiers re-seeds the pair",
         {{shortcutKeyCodeKey, 15}, {toggleKeyCodeKey, 5}, {toggleModifiersKey, 0x0300}},
         37,
         0x1900,
         5,
         0x0300},
        {"a flag that is not true does not count", {{didSeedDefaultsKey, 1}}, 37, 0x1900, 4, 0x1900},
        {"key code 0 is not set",
         {{didSeedDefaultsKey, true},
          {shortcutKeyCodeKey, 0},
          {shortcutModifiersKey, 0x1900},
          {toggleKeyCodeKey, 4},
          {toggleModifiersKey, 0x1900}},
         0,
         0,
         4,
         0x1900},
        {"out-of-range key code and mask are not set",
         {{didSeedDefaultsKey, true},
          {shortcutKeyCodeKey, qint64(65536 + 37)},
          {shortcutModifiersKey, 0x1900},
          {toggleKeyCodeKey, 4},
          {toggleModifiersKey, qint64(0x100000000LL) + 0x1900}},
         0,
         0,
         0,
         0},
        {"negative values are not set",
         {{didSeedDefaultsKey, true},
          {shortcutKeyCodeKey, -37},
          {shortcutModifiersKey, 0x1900},
          {toggleKeyCodeKey, 4},
          {toggleModifiersKey, -6400}},
         0,
         0,
         0,
         0},
        {"a mask that is no integer is not set",
         {{didSeedDefaultsKey, true},
          {shortcutKeyCodeKey, 37},
          {shortcutModifiersKey, QStringLiteral("6400")},
          {toggleKeyCodeKey, 4},
          {toggleModifiersKey, 6400.0}},
         0,
         0,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : {shortcutKeyCodeKey, shortcutModifiersKey, toggleKeyCodeKey,
                                   toggleModifiersKey, didSeedDefaultsKey})
            EXPECT_TRUE(helperDefaults.remove(key));
        for (const auto &[key, value] : c.stored)
            EXPECT_TRUE(helperDefaults.setObject(key, value));
        service.registered.clear();
        makeHotKeyController();
        EXPECT_EQ(controller->hotKeyKeyCode(), c.launchCode);
        EXPECT_EQ(controller->hotKeyModifiers(), c.launchMods);
        EXPECT_EQ(controller->toggleKeyCode(), c.toggleCode);
        EXPECT_EQ(controller->toggleKeyModifiers(), c.toggleMods);
        EXPECT_EQ(controller->launchHotKeyRegistered(), c.launchCode != 0);
        EXPECT_EQ(controller->toggleHotKeyRegistered(), c.toggleCode != 0);
        EXPECT_EQ(service.handlerInstalled(), c.launchCode != 0 || c.toggleCode != 0);
        EXPECT_EQ(service.registered.size(), size_t(c.launchCode != 0) + size_t(c.toggleCode != 0));
        if (c.launchCode == 0) {
            EXPECT_TRUE(controller->launchMenuItem()->shortcut().isEmpty());
        }
        controller.reset();
        EXPECT_TRUE(service.registered.empty()); // teardown unregisters both
        EXPECT_FALSE(service.handlerInstalled());
    }
}

TEST_F(HotKeysFixture, presses_actByIdentity_andNotWhileRecording)
{
    workspace.hosts = {hostProcess(4242, makeHost("Apps", "12.0.1"))};
    makeHotKeyController();
    service.press(kLaunch); // a running host comes to the front
    EXPECT_EQ(workspace.activated, std::vector<pid_t>{4242});
    service.press(kToggle);
    EXPECT_FALSE(controller->statusItemVisible());
    service.press(kToggle);
    EXPECT_TRUE(controller->statusItemVisible());
    service.press({kLaunch.signature, 2}); // neither hot key
    service.press({hotkeys::signatureOf("XXXX"), 1});
    controller->handleHotKeyEvent(std::nullopt);
    EXPECT_EQ(workspace.activated.size(), 1u);
    EXPECT_TRUE(controller->statusItemVisible());

    ShortcutEditingMonitor::shared().isEditing = true;
    service.press(kLaunch);
    service.press(kToggle);
    EXPECT_EQ(workspace.activated.size(), 1u);
    EXPECT_TRUE(controller->statusItemVisible());
    ShortcutEditingMonitor::shared().isEditing = false;
    service.press(kToggle);
    EXPECT_FALSE(controller->statusItemVisible());
}

TEST_F(HotKeysFixture, changes_reregisterOneHotKey_andTheHandlerGoesWithTheLast)
{
    makeHotKeyController();
    EXPECT_TRUE(helperDefaults.setObject(shortcutKeyCodeKey, 122)); // F1, outside the menu's characters
    EXPECT_TRUE(helperDefaults.setObject(shortcutModifiersKey, 0x0300));
    NotificationCenter::defaultCenter().post(LaunchShortcutDidChange);
    EXPECT_TRUE(service.holds(122, 0x0300, kLaunch));
    EXPECT_FALSE(service.holds(37, 0x1900, kLaunch));
    EXPECT_TRUE(service.holds(4, 0x1900, kToggle)); // untouched
    EXPECT_TRUE(controller->launchMenuItem()->shortcut().isEmpty());

    EXPECT_TRUE(helperDefaults.remove(shortcutKeyCodeKey));
    EXPECT_TRUE(helperDefaults.remove(shortcutModifiersKey));
    NotificationCenter::defaultCenter().post(LaunchShortcutDidChange);
    EXPECT_FALSE(controller->launchHotKeyRegistered());
    EXPECT_TRUE(service.handlerInstalled()); // the toggle hot key still needs it
    service.press(kToggle);
    EXPECT_FALSE(controller->statusItemVisible());

    EXPECT_TRUE(helperDefaults.setObject(toggleKeyCodeKey, 0));
    NotificationCenter::defaultCenter().post(ToggleShortcutDidChange);
    EXPECT_FALSE(controller->toggleHotKeyRegistered());
    EXPECT_FALSE(service.handlerInstalled());
}

TEST_F(HotKeysFixture, refusedCombination_isNotRegistered_andLeavesTheOtherWorking)
{
    service.refused = {{37, 0x1900}};
    makeHotKeyController();
    EXPECT_FALSE(controller->launchHotKeyRegistered());
    EXPECT_TRUE(controller->toggleHotKeyRegistered());
    // Shown all the same: the menu is a display of the stored hot key.
    EXPECT_EQ(controller->launchMenuItem()->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_L));
    service.refused = {{37, 0x1900}, {4, 0x1900}};
    NotificationCenter::defaultCenter().post(ToggleShortcutDidChange);
    EXPECT_FALSE(controller->toggleHotKeyRegistered());
    EXPECT_FALSE(service.handlerInstalled()); // nothing registered, nothing to receive
}

TEST(ShortcutDisplay, menuForm_andModifierFlags)
{
    struct Case
    {
        const char *name;
        std::uint32_t keyCode, carbon;
        QKeySequence expected;
    };
    const Case cases[] = {
        {"ctrl opt cmd L", 37, 0x1900, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_L)},
        {"shift cmd 5", 23, 0x0300, QKeySequence(Qt::SHIFT | Qt::META | Qt::Key_5)},
        {"opt space", 49, 0x0800, QKeySequence(Qt::ALT | Qt::Key_Space)},
        {"ctrl A (code 0)", 0, 0x1000, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"F1 has no character", 122, 0x1900, QKeySequence()},
        {"unknown key", 10, 0x1900, QKeySequence()},
        {"no modifiers", 37, 0, QKeySequence()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusBarController::shortcutSequence(c.keyCode, c.carbon), c.expected);
    }
    EXPECT_EQ(modifierFlagsFromCarbon(0x0100), Qt::MetaModifier);
    EXPECT_EQ(modifierFlagsFromCarbon(0x0200), Qt::ShiftModifier);
    EXPECT_EQ(modifierFlagsFromCarbon(0x0800), Qt::AltModifier);
    EXPECT_EQ(modifierFlagsFromCarbon(0x1000), Qt::ControlModifier);
    EXPECT_EQ(modifierFlagsFromCarbon(0x1900), Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(modifierFlagsFromCarbon(0x00FF | 0x0400 | 0xE000), Qt::NoModifier);
    EXPECT_EQ(StatusBarController::keyEquivalentForKeyCode(37), QStringLiteral("l"));
    EXPECT_EQ(StatusBarController::keyEquivalentForKeyCode(122), QString());
}
