// The test desktop itself: that openbox frames and stacks windows and the tray docks icons, as the
// cases that rely on them assume. Runs under xvfb-run (1280 x 800); elsewhere it is skipped.
#include "testsupport/desktopsession.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::waitForX;

namespace {

// False under the offscreen platform, which the shared main selects when QT_QPA_PLATFORM is unset,
// so the cases then skip instead of failing.
bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && xwindows::available();
}

} // namespace

TEST(DesktopSession, windowManager_framesStacksAndActivatesNewWindows)
{
    if (!onX())
        GTEST_SKIP() << "needs an X server (xcb platform)";
    // Started before any window is shown, and declared first so that it is destroyed last, after
    // the widgets it manages.
    const testsupport::WindowManager wm;
    ASSERT_TRUE(wm.running()) << wm.problem().toStdString();

    QWidget first;
    first.resize(400, 300);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    const xwindows::Window firstId = first.winId();
    // The first window must be active before the second is made; this settles the order that the
    // stacking check and the list {firstId, secondId} rely on.
    ASSERT_TRUE(waitForX([&] { return xwindows::activeWindow() == firstId; }));

    QWidget second;
    second.resize(400, 300);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    const xwindows::Window secondId = second.winId();
    ASSERT_TRUE(waitForX([&] { return xwindows::activeWindow() == secondId; }));
    EXPECT_TRUE(xwindows::isAbove(secondId, firstId));
    EXPECT_EQ(xwindows::managedWindowsOf(getpid()), (std::vector<xwindows::Window>{firstId, secondId}));

    // A title bar above the client area, all of it on the screen.
    const std::optional<xwindows::Rect> area = xwindows::geometry(firstId);
    const std::optional<xwindows::Rect> frame = xwindows::frameGeometry(firstId);
    ASSERT_TRUE(area && frame);
    EXPECT_EQ(area->width, 400);
    EXPECT_EQ(area->height, 300);
    // With a client area 300 high the frame must exceed 310. The next check wants it to start
    // higher up as well, so a border below the client area alone would not pass.
    EXPECT_GT(frame->height, area->height + 10);
    EXPECT_LT(frame->y, area->y);
    EXPECT_TRUE(xwindows::screen().contains(*frame));
}

TEST(DesktopSession, trayHost_reservesItsStripAndDocksIcons)
{
    if (!onX())
        GTEST_SKIP() << "needs an X server (xcb platform)";
    const testsupport::WindowManager wm;
    ASSERT_TRUE(wm.running()) << wm.problem().toStdString();
    const testsupport::TrayHost tray;
    ASSERT_TRUE(tray.running()) << tray.problem().toStdString();

    const xwindows::Rect screen = xwindows::screen();
    // The work area changes some time after the tray starts, so its top edge is polled first and
    // the whole rectangle compared afterwards. On a 1280 x 800 screen with a strip of height h,
    // that is 0, h, 1280, 800 - h.
    ASSERT_TRUE(waitForX([&] {
        const std::optional<xwindows::Rect> work = xwindows::workArea();
        return work && work->y == testsupport::TrayHost::kHeight;
    }));
    const xwindows::Rect work = *xwindows::workArea();
    EXPECT_EQ(work, (xwindows::Rect{0, testsupport::TrayHost::kHeight, screen.width,
                                    screen.height - testsupport::TrayHost::kHeight}));

    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    QSystemTrayIcon item{QIcon(icon)};
    ASSERT_TRUE(waitForX([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    item.show();
    xwindows::Window docked = 0;
    // The assignment inside the condition keeps the window that the successful poll found; 0 means
    // that nothing is docked yet.
    ASSERT_TRUE(waitForX([&] { return (docked = xwindows::embeddedWindowOf(getpid())) != 0; }));
    const std::optional<xwindows::Rect> place = xwindows::geometry(docked);
    ASSERT_TRUE(place);
    // The strip starts at y = 0, so a bottom edge no lower than its height keeps the icon within
    // it.
    EXPECT_LE(place->bottom(), testsupport::TrayHost::kHeight) << "the icon shows in the tray's strip";
}
