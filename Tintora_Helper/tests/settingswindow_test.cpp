/*
 * Exercises the settings window and its two shortcut recorders together with the controller that
 * holds the hot keys. A key press or a button click in a recorder ends up in the helper's stored
 * defaults, a change notification goes out, and the hot key and the menu item follow; the tests
 * look at both ends of that path. Opening the window loads the recorders from the defaults again,
 * even when it already exists. The notification center and the editing monitor are shared by the
 * whole process, so the fixture puts both back after each test.
 */
#include "fakehotkeyservice.h"
#include "foundation/notificationcenter.h"
#include "helperfixture.h"
#include "preferenceswindow.h"
#include "shortcutdefaults.h"
#include "testsupport/modalresponder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace helpertest;

namespace {

// X modifier state bits and X keycodes (evdev + 8) of the keys the tests press.
constexpr std::uint32_t kXShift = 0x01, kXLock = 0x02, kXControl = 0x04, kXMod1 = 0x08, kXNumLock = 0x10,
                        kXMod4 = 0x40;
// Control, Alt and Super stand for control, option and command. This state, 0x04 | 0x08 | 0x40 =
// 0x4C, is stored as the Carbon mask 0x1000 | 0x0800 | 0x0100 = 0x1900.
constexpr std::uint32_t kCtrlAltSuper = kXControl | kXMod1 | kXMod4;
// The stored key codes use another numbering than X: the L key is 38 + 8 = 46 here and 37 in the
// defaults, the H key 43 here and 4 there.
constexpr std::uint32_t kXKeyL = 38 + 8, kXKeyH = 35 + 8, kXKeyF1 = 59 + 8, kXKey5 = 6 + 8,
                        kXControlL = 29 + 8, kXEscape = 1 + 8, kXKeyA = 30 + 8, kXCapsLock = 58 + 8,
                        kXKeyF13 = 183 + 8, kXKeyReturn = 28 + 8;
// The same combination in Qt's terms, with Meta for the command key. A recorder's value holds this
// form, the defaults hold the Carbon mask.
constexpr Qt::KeyboardModifiers kCtrlAltMeta = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

void pressNative(QWidget *target, Qt::Key key, Qt::KeyboardModifiers mods, std::uint32_t scan,
                 std::uint32_t nativeMods)
{
    // The scan code and the native modifiers carry the real input: the recording cases pass no Qt
    // modifiers and still expect the full mask to be stored.
    QKeyEvent press(QEvent::KeyPress, key, mods, scan, 0, nativeMods);
    // sendEvent delivers the event directly, without the event loop, so the recorder has dealt
    // with the key when this returns.
    QApplication::sendEvent(target, &press);
}

struct SettingsWindowFixture : HelperFixture
{
    FakeHotKeyService service;
    int launchNotices = 0;
    int toggleNotices = 0;
    std::vector<NotificationCenter::Token> tokens;

    void SetUp() override
    {
        // Made here and not by makeController, so that the controller registers its hot keys with
        // the fake service, which the tests can question and press.
        controller = std::make_unique<StatusBarController>(workspace, clock, helperDefaults, service);
        NotificationCenter &center = NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(LaunchShortcutDidChange, nullptr,
                                            [this](const Notification &) { ++launchNotices; }));
        tokens.push_back(center.addObserver(ToggleShortcutDidChange, nullptr,
                                            [this](const Notification &) { ++toggleNotices; }));
    }
    void TearDown() override
    {
        // The observers capture this fixture and the center outlives it, so a notice sent after
        // the test would write to a destroyed object.
        for (NotificationCenter::Token token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
        // The controller belongs to the base fixture and would be destroyed after service, a
        // member of this derived one. Resetting it here ends it while the service it was given
        // still exists.
        controller.reset();
        // A test that stops in the middle of a recording would otherwise leave the flag set for
        // the next one.
        ShortcutEditingMonitor::shared().isEditing = false;
    }
    // Usable only after openSettings, since preferencesWC() is null until the first showing.
    PreferencesViewController *view() const { return controller->preferencesWC()->contentViewController(); }
};

} // namespace

TEST_F(SettingsWindowFixture, firstShowing_showsTheSeededShortcuts_withEveryOutletConnected)
{
    EXPECT_EQ(controller->preferencesWC(), nullptr); // made on the first showing only
    controller->openSettings();
    ASSERT_NE(controller->preferencesWC(), nullptr);
    EXPECT_TRUE(controller->preferencesWC()->window()->isVisible());
    PreferencesViewController *v = view();
    // An assertion and not an expectation, because the lines below dereference all four pointers.
    ASSERT_TRUE(v->launchTitleLabel && v->launchRecorder && v->toggleTitleLabel && v->toggleRecorder);
    EXPECT_FALSE(v->launchTitleLabel->text().isEmpty());
    EXPECT_FALSE(v->toggleTitleLabel->text().isEmpty());
    // Key code 37 is the L key and 4 the H key; both shortcuts use control, option and command.
    EXPECT_EQ(v->launchRecorder->value(), (RecordedShortcut{37, kCtrlAltMeta}));
    EXPECT_EQ(v->toggleRecorder->value(), (RecordedShortcut{4, kCtrlAltMeta}));
    EXPECT_EQ(v->launchRecorder->value()->carbonModifiers(), 0x1900u);
    EXPECT_EQ(v->launchRecorder->delegate(), v);
    EXPECT_EQ(v->toggleRecorder->delegate(), v);
    EXPECT_EQ(launchNotices + toggleNotices, 0); // showing stores nothing
}

TEST_F(SettingsWindowFixture, clearingTheLaunchRecorder_removesItsKeys_andLeavesTheToggleHotKey)
{
    controller->openSettings();
    view()->launchRecorder->clearButton()->click();
    EXPECT_FALSE(helperDefaults.hasStoredValue(shortcutKeyCodeKey));
    EXPECT_FALSE(helperDefaults.hasStoredValue(shortcutModifiersKey));
    EXPECT_EQ(launchNotices, 1);
    EXPECT_FALSE(controller->launchHotKeyRegistered());
    EXPECT_TRUE(controller->launchMenuItem()->shortcut().isEmpty());
    EXPECT_FALSE(view()->launchRecorder->value().has_value());
    // The toggle shortcut must stay registered under its own id with its old code and mask while
    // the launch hot key is dropped.
    EXPECT_TRUE(service.holds(4, 0x1900, StatusBarController::kToggleHotKeyId));
    service.press(StatusBarController::kToggleHotKeyId);
    // The status item was showing, so one press that still works hides it.
    EXPECT_FALSE(controller->statusItemVisible());
}

// The helper's settings cannot be written (their lock file's place holds a folder): the recorder
// keeps showing the stored shortcut, the hot key stays, and the user is told.
TEST_F(SettingsWindowFixture, aChangeThatCannotBeStored_keepsTheShortcutAndTellsWhy)
{
    controller->openSettings();
    const QString lock = helperDefaults.filePath() + QStringLiteral(".lock");
    QFile::remove(lock); // left by earlier writes; nothing holds it now
    ASSERT_TRUE(QDir().mkpath(lock));
    view()->launchRecorder->clearButton()->click();
    // Removed before the first assertion that could leave the test early, so that the defaults can
    // be written again whatever the outcome.
    QDir(lock).removeRecursively();

    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The shortcut could not be saved."));
    EXPECT_EQ(view()->launchRecorder->value(), (RecordedShortcut{37, kCtrlAltMeta}));
    EXPECT_EQ(helperDefaults.integer(shortcutKeyCodeKey), 37);
    EXPECT_EQ(launchNotices, 0);
    EXPECT_TRUE(controller->launchHotKeyRegistered());
}

TEST_F(SettingsWindowFixture, closeAndReopen_bringsBackTheSameWindow_withTheStoredValues)
{
    controller->openSettings();
    PreferencesWindowController *first = controller->preferencesWC();
    QWidget *window = first->window();
    view()->closeButton()->click();
    EXPECT_FALSE(window->isVisible());

    // Stored behind the window's back: the next showing reloads, including a value that is not set.
    EXPECT_TRUE(helperDefaults.setObject(shortcutKeyCodeKey, 122)); // F1
    // 0x0200 is the shift bit of the Carbon mask, so the recorder must read the pair back as key
    // 122 with Qt::ShiftModifier.
    EXPECT_TRUE(helperDefaults.setObject(shortcutModifiersKey, 0x0200));
    EXPECT_TRUE(helperDefaults.setObject(toggleKeyCodeKey, 0)); // the A key counts as not set
    controller->openSettings();
    EXPECT_EQ(controller->preferencesWC(), first);
    EXPECT_EQ(controller->preferencesWC()->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(view()->launchRecorder->value(), (RecordedShortcut{122, Qt::ShiftModifier}));
    EXPECT_FALSE(view()->toggleRecorder->value().has_value());
}

TEST_F(SettingsWindowFixture, storedValuesThatAreNotSet_showAnEmptyRecorder)
{
    struct Case
    {
        const char *name;
        PlistValue code, mods;
    };
    // Each row breaks one rule for a valid pair. Several would look right after a careless
    // conversion: 65536 + 37 cut to 16 bits is 37, 0x100000000 + 0x1900 cut to 32 bits is 0x1900,
    // 37.0 rounds to 37, and the text 6400 is 0x1900 in decimal.
    const Case cases[] = {
        {"zero mask", 37, 0},
        {"negative key code", -37, 0x1900},
        {"key code beyond 16 bits", qint64(65536 + 37), 0x1900},
        {"mask beyond 32 bits", 37, qint64(0x100000000LL) + 0x1900},
        {"negative mask", 37, -6400},
        {"real key code", 37.0, 0x1900},
        {"text mask", 37, QStringLiteral("6400")},
    };
    controller->openSettings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first: the defaults take an equal number of the other type for no change.
        EXPECT_TRUE(helperDefaults.remove(shortcutKeyCodeKey));
        EXPECT_TRUE(helperDefaults.remove(shortcutModifiersKey));
        EXPECT_TRUE(helperDefaults.setObject(shortcutKeyCodeKey, c.code));
        EXPECT_TRUE(helperDefaults.setObject(shortcutModifiersKey, c.mods));
        // The window is already open, yet showing it again must load both recorders afresh.
        controller->openSettings();
        EXPECT_FALSE(view()->launchRecorder->value().has_value());
        // An unusable launch pair must not disturb the toggle recorder beside it.
        EXPECT_EQ(view()->toggleRecorder->value(), (RecordedShortcut{4, kCtrlAltMeta}));
    }
}

TEST_F(SettingsWindowFixture, recording_takesTheNextKey_andEscapeCancels)
{
    controller->openSettings();
    ShortcutRecorder *recorder = view()->launchRecorder;

    // A modifier or lock key alone leaves the recording open and stores nothing.
    recorder->recordButton()->click();
    pressNative(recorder, Qt::Key_Control, Qt::ControlModifier, kXControlL, kXControl);
    pressNative(recorder, Qt::Key_CapsLock, Qt::ControlModifier, kXCapsLock, kXControl);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(launchNotices, 0);

    // Escape alone ends the recording with the value as it was; the end stores that value again.
    pressNative(recorder, Qt::Key_Escape, Qt::NoModifier, kXEscape, 0);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(ShortcutEditingMonitor::shared().isEditing);
    EXPECT_EQ(recorder->value(), (RecordedShortcut{37, kCtrlAltMeta}));
    EXPECT_EQ(launchNotices, 1);

    struct Case
    {
        const char *name;
        Qt::Key key;
        // scan and state go into the key event; keyCode and carbon are what must then be stored.
        std::uint32_t scan, state;
        std::uint32_t keyCode, carbon;
    };
    // Shift and Super give 0x0200 | 0x0100 = 0x0300. The CapsLock and NumLock bits must leave no
    // trace in the mask, or the same keys would be stored differently depending on the locks. The
    // last row stores 0 and 0, a pair that counts as not set when the window loads it.
    const Case cases[] = {
        {"shift cmd 5, CapsLock on", Qt::Key_5, kXKey5, kXShift | kXMod4 | kXLock, 23, 0x0300},
        {"opt F1", Qt::Key_F1, kXKeyF1, kXMod1, 122, 0x0800},
        {"ctrl F13", Qt::Key_F13, kXKeyF13, kXControl, 105, 0x1000},
        {"ctrl Return", Qt::Key_Return, kXKeyReturn, kXControl, 36, 0x1000},
        {"ctrl H", Qt::Key_H, kXKeyH, kXControl, 4, 0x1000},
        {"ctrl opt cmd L, NumLock on", Qt::Key_L, kXKeyL, kCtrlAltSuper | kXNumLock, 37, 0x1900},
        {"A without modifiers is stored as pressed", Qt::Key_A, kXKeyA, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The key press ends a recording by itself, so each case has to open a new one.
        recorder->recordButton()->click();
        pressNative(recorder, c.key, Qt::NoModifier, c.scan, c.state);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(helperDefaults.object(shortcutKeyCodeKey), PlistValue(qint64(c.keyCode)));
        EXPECT_EQ(helperDefaults.object(shortcutModifiersKey), PlistValue(qint64(c.carbon)));
    }
}

TEST_F(SettingsWindowFixture, clearWhileRecording_endsTheRecording_andLeavesTheKeysRemoved)
{
    controller->openSettings();
    ShortcutRecorder *recorder = view()->launchRecorder;
    recorder->recordButton()->click();
    // Ending a recording stores the recorder's value again, as the Escape case shows. Clearing
    // must therefore not let the old value through, or the removed keys would come straight back.
    recorder->clearButton()->click();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(ShortcutEditingMonitor::shared().isEditing);
    EXPECT_FALSE(helperDefaults.hasStoredValue(shortcutKeyCodeKey));
    EXPECT_FALSE(helperDefaults.hasStoredValue(shortcutModifiersKey));
    EXPECT_FALSE(controller->launchHotKeyRegistered());
}

TEST_F(SettingsWindowFixture, closingTheWindowWhileRecording_resumesTheHotKeys)
{
    controller->openSettings();
    view()->launchRecorder->recordButton()->click();
    ASSERT_TRUE(ShortcutEditingMonitor::shared().isEditing);
    // Closing has to end the recording as well, because isEditing would otherwise stay set with no
    // window left in which to finish it.
    view()->closeButton()->click();
    EXPECT_FALSE(view()->launchRecorder->isRecording());
    EXPECT_FALSE(ShortcutEditingMonitor::shared().isEditing);
    service.press(StatusBarController::kToggleHotKeyId);
    EXPECT_FALSE(controller->statusItemVisible());
}
