// The hot keys and the shortcut settings window on a real X display: the helper's own X11 hot-key
// grabs, its real recorder, and key presses sent through the X server (XTest) as a person's keys
// would be. Runs on the xcb platform under Xvfb (ctest starts one with xvfb-run); on any other
// platform the cases are skipped.
#include "foundation/notificationcenter.h"
#include "foundation/plistio.h"
#include "helperfixture.h"
#include "preferenceswindow.h"
#include "shortcutdefaults.h"
#include "xinput.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <initializer_list>
#include <vector>

using namespace helpertest;

namespace {

class RealDisplay : public HelperFixture
{
protected:
    int launchNotices = 0;
    int toggleNotices = 0;
    std::vector<NotificationCenter::Token> tokens;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        // A running host: the launch hot key brings it to the front, which the test can see.
        workspace.hosts = {hostProcess(4242, makeHost("Apps", "12.0.1"))};
        makeController(); // over the real X11 hot-key service
        NotificationCenter &center = NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(LaunchShortcutDidChange, nullptr,
                                            [this](const Notification &) { ++launchNotices; }));
        tokens.push_back(center.addObserver(ToggleShortcutDidChange, nullptr,
                                            [this](const Notification &) { ++toggleNotices; }));
        ASSERT_TRUE(controller->launchHotKeyRegistered());
        ASSERT_TRUE(controller->toggleHotKeyRegistered());
    }
    void TearDown() override
    {
        for (NotificationCenter::Token token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
        controller.reset(); // gives the grabs back before the next case grabs again
        ShortcutEditingMonitor::shared().isEditing = false;
        xinput::close();
    }

    // Handles events until `done` holds; false when it does not within a few seconds.
    template<typename F> static bool waitUntil(F &&done) { return QTest::qWaitFor(done, 5000); }
    // Lets the X server deliver what was sent, for checks that something did not happen.
    static void settle() { QTest::qWait(300); }
    static void clickOn(QWidget *widget)
    {
        const QPoint global = widget->mapToGlobal(widget->rect().center());
        xinput::moveTo(global.x(), global.y());
        xinput::click(1);
    }

    PreferencesViewController *openSettings()
    {
        controller->openSettings();
        QWidget *window = controller->preferencesWC()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return controller->preferencesWC()->contentViewController();
    }
    // Starts a recording with a click on the recorder, as the user does.
    void beginRecording(ShortcutRecorder *recorder)
    {
        clickOn(recorder->recordButton());
        ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
        ASSERT_TRUE(ShortcutEditingMonitor::shared().isEditing);
    }
    // The stored key code and modifier mask, read back from the helper's defaults file.
    std::pair<PlistValue, PlistValue> storedOnDisk(const QString &codeKey, const QString &modsKey) const
    {
        const std::optional<PlistValue> file = plist::readFile(helperDefaults.filePath());
        if (!file || !file->isDict())
            return {};
        const PlistDict dict = file->toDict();
        return {dict.value(codeKey), dict.value(modsKey)};
    }
};

const std::initializer_list<const char *> kControlOptionCommandL = {"Control_L", "Alt_L", "Super_L", "l"};

} // namespace

TEST_F(RealDisplay, rerecordingTheCurrentLaunchHotKey_recordsIt_andDoesNotLaunch)
{
    xinput::keys(kControlOptionCommandL); // the hot key works before the window opens
    ASSERT_TRUE(waitUntil([&] { return workspace.activated.size() == 1; }));

    ShortcutRecorder *recorder = openSettings()->launchRecorder;
    ASSERT_NO_FATAL_FAILURE(beginRecording(recorder));
    xinput::keys(kControlOptionCommandL);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); })) << "the recorder never got the press";
    settle();
    EXPECT_EQ(workspace.activated.size(), 1u) << "the hot key fired during the recording";
    EXPECT_FALSE(ShortcutEditingMonitor::shared().isEditing);
    EXPECT_EQ(recorder->value(),
              (RecordedShortcut{37, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier}));
    EXPECT_EQ(storedOnDisk(shortcutKeyCodeKey, shortcutModifiersKey),
              std::make_pair(PlistValue(37), PlistValue(0x1900)));
    EXPECT_EQ(launchNotices, 2); // once by the action, once at the end of the recording

    // Registered again with the same values: the next press launches.
    xinput::keys(kControlOptionCommandL);
    EXPECT_TRUE(waitUntil([&] { return workspace.activated.size() == 2; }));
    EXPECT_TRUE(controller->statusItemVisible());
}

TEST_F(RealDisplay, theSameCombinationInBothRecorders_isStoredForBoth_andEachStillFires)
{
    PreferencesViewController *view = openSettings();
    ASSERT_NO_FATAL_FAILURE(beginRecording(view->toggleRecorder));
    xinput::keys(kControlOptionCommandL); // the launch hot key's own combination
    ASSERT_TRUE(waitUntil([&] { return !view->toggleRecorder->isRecording(); }));
    settle();
    EXPECT_TRUE(workspace.activated.empty());
    EXPECT_TRUE(controller->statusItemVisible());
    EXPECT_EQ(storedOnDisk(toggleKeyCodeKey, toggleModifiersKey),
              std::make_pair(PlistValue(37), PlistValue(0x1900)));
    EXPECT_EQ(storedOnDisk(shortcutKeyCodeKey, shortcutModifiersKey),
              std::make_pair(PlistValue(37), PlistValue(0x1900)));
    EXPECT_EQ(toggleNotices, 2);
    EXPECT_EQ(launchNotices, 0);
    EXPECT_TRUE(controller->launchHotKeyRegistered());
    EXPECT_TRUE(controller->toggleHotKeyRegistered());

    // One press, one action: the hot key registered first keeps the combination.
    xinput::keys(kControlOptionCommandL);
    ASSERT_TRUE(waitUntil([&] { return workspace.activated.size() == 1; }));
    settle();
    EXPECT_TRUE(controller->statusItemVisible());

    // Clearing the launch hot key leaves the toggle hot key its grab of the same combination.
    clickOn(view->launchRecorder->clearButton());
    ASSERT_TRUE(waitUntil([&] { return !controller->launchHotKeyRegistered(); }));
    EXPECT_EQ(storedOnDisk(shortcutKeyCodeKey, shortcutModifiersKey),
              std::make_pair(PlistValue(), PlistValue()));
    xinput::keys(kControlOptionCommandL);
    EXPECT_TRUE(waitUntil([&] { return !controller->statusItemVisible(); }));
    EXPECT_EQ(workspace.activated.size(), 1u);
}

// Keys beyond letters, digits and space: each is recorded as the virtual key code of its physical
// key (Apple's kVK_* numbering), or above it for keys a Mac keyboard lacks, and then fires.
TEST_F(RealDisplay, everyKindOfKey_isRecorded_andFiresAsTheHotKey)
{
    struct Case
    {
        std::initializer_list<const char *> keys; // modifiers, then the key, found by its keysym
        qint64 keyCode;
        qint64 carbon;
    };
    const Case cases[] = {
        {{"Control_L", "Alt_L", "Super_L", "Return"}, 0x24, 0x1900},
        {{"Shift_L", "Control_L", "Tab"}, 0x30, 0x1200},
        {{"Control_L", "Alt_L", "minus"}, 0x1B, 0x1800},
        {{"Super_L", "bracketleft"}, 0x21, 0x0100},
        {{"Control_L", "Super_L", "comma"}, 0x2B, 0x1100},
        {{"Control_L", "Super_L", "slash"}, 0x2C, 0x1100},
        {{"Control_L", "Super_L", "grave"}, 0x32, 0x1100},
        {{"Control_L", "Alt_L", "BackSpace"}, 0x33, 0x1800},
        {{"Control_L", "Alt_L", "Escape"}, 0x35, 0x1800}, // Escape alone would cancel
        {{"Control_L", "Alt_L", "Delete"}, 0x75, 0x1800},
        {{"Control_L", "Alt_L", "Home"}, 0x73, 0x1800},
        {{"Control_L", "Alt_L", "Prior"}, 0x74, 0x1800},
        {{"Control_L", "Alt_L", "Insert"}, 0x72, 0x1800}, // where the Mac's Help key sits
        {{"Control_L", "Super_L", "KP_Enter"}, 0x4C, 0x1100},
        {{"Shift_L", "Super_L", "KP_Add"}, 0x45, 0x0300}, // Control-Option-keypad keys switch video modes
        // Keys a Mac keyboard lacks: 0x8000 plus the key's evdev code.
        {{"Control_L", "Alt_L", "Print"}, 0x8000 + 99, 0x1800},
        {{"Control_L", "Alt_L", "Pause"}, 0x8000 + 119, 0x1800},
    };
    ShortcutRecorder *recorder = openSettings()->launchRecorder;
    for (const Case &c : cases) {
        SCOPED_TRACE(*(c.keys.end() - 1));
        const size_t launches = workspace.activated.size();
        ASSERT_NO_FATAL_FAILURE(beginRecording(recorder));
        xinput::keys(c.keys);
        ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); })) << "not taken";
        EXPECT_EQ(storedOnDisk(shortcutKeyCodeKey, shortcutModifiersKey),
                  std::make_pair(PlistValue(c.keyCode), PlistValue(c.carbon)));
        EXPECT_TRUE(controller->launchHotKeyRegistered());
        EXPECT_EQ(workspace.activated.size(), launches);
        if (c.keyCode < 0x8000) { // a key with a name shows it, not its number
            EXPECT_FALSE(recorder->displayText().contains(QStringLiteral("Key")))
                << recorder->displayText().toStdString();
        }

        xinput::keys(c.keys); // now the launch hot key
        EXPECT_TRUE(waitUntil([&] { return workspace.activated.size() == launches + 1; })) << "did not fire";
    }
}
