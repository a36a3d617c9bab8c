/*
 * Checks where a popover is placed, how it looks as a window, and when it closes. A Scene supplies
 * a real window with an anchor rectangle and a RecordingPopover, whose overridden hooks note what
 * was called and decide the answer to a transient closing. The placement tests derive their
 * expectations from the primary screen's available area, so they hold for different screen sizes
 * as long as the popover fits where they expect it. The closing tests send input to widgets or to
 * the application and then compare the recorded calls with the shown state.
 */
#include "testsupport/sendinput.h"
#include "widgets/popover.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Records its hooks and answers `popoverShouldClose` as told.
class RecordingPopover final : public Popover
{
public:
    using Popover::Popover;
    bool answer = true;
    int asked = 0;
    std::vector<QString> hooks;
    // Taken inside the hook, because by the time `performClose` returns the window is hidden and
    // the order could no longer be seen.
    bool visibleAtWillClose = false;

protected:
    bool popoverShouldClose() override
    {
        ++asked;
        return answer;
    }
    void popoverDidShow() override { hooks.push_back(QStringLiteral("didShow")); }
    void popoverWillClose() override
    {
        visibleAtWillClose = isVisible();
        hooks.push_back(QStringLiteral("willClose"));
    }
};

// A window in the middle of the screen with an anchor rectangle in it.
struct Scene
{
    // Members are destroyed in reverse order, so the popover goes before the window it was placed
    // beside.
    QWidget window;
    QRect anchor{90, 40, 20, 10};
    RecordingPopover popover;

    Scene()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Half of the 200 by 100 size is taken off the screen's centre, which centres the window
        // and leaves a small popover room on each side of the anchor.
        window.setGeometry(QRect(screen.center() - QPoint(100, 50), QSize(200, 100)));
        window.show();
        // The popover owns the label from here on, so nothing else deletes it.
        popover.setContentWidget(new QLabel(QStringLiteral("content")));
        popover.setContentSize(QSize(120, 60));
    }
    QRect anchorOnScreen() const { return QRect(window.mapToGlobal(anchor.topLeft()), anchor.size()); }
};

} // namespace

TEST(Popover, sitsBesideTheAnchorOnThePreferredEdge_withTheArrowBetween)
{
    const int a = Popover::kArrowSize;
    struct Case
    {
        Popover::Edge edge;
        bool hideAnchor;
    };
    for (const Case c :
         {Case{Popover::MinXEdge, false}, Case{Popover::MinYEdge, false}, Case{Popover::MaxXEdge, false},
          Case{Popover::MaxYEdge, false}, Case{Popover::MaxXEdge, true}, Case{Popover::MaxYEdge, true}}) {
        SCOPED_TRACE(testing::Message() << "edge " << int(c.edge) << " hideAnchor " << c.hideAnchor);
        // A new scene for each case, so that no edge, arrow setting or position carries over from
        // the case before.
        Scene s;
        s.popover.setShouldHideAnchor(c.hideAnchor);
        s.popover.showRelativeTo(s.anchor, &s.window, c.edge);
        const QRect anchor = s.anchorOnScreen();
        const QRect frame = s.popover.geometry();
        // pos() is relative to the popover's window, so it is mapped to the screen before being
        // compared with the anchor.
        const QRect content(s.popover.mapToGlobal(s.popover.contentWidget()->pos()),
                            s.popover.contentWidget()->size());
        // The window's edge touches the anchor in either case. With an arrow, the content stays a
        // further 10 pixels away, and without one it touches the anchor too.
        const int arrow = c.hideAnchor ? 0 : a;

        EXPECT_EQ(s.popover.shownEdge(), c.edge);
        EXPECT_EQ(content.size(), QSize(120, 60));
        switch (c.edge) {
        case Popover::MinXEdge: // left of the anchor, centred on it
            // right() is the last column inside a rectangle, so adding 1 gives the first column
            // beyond it: a frame with right() 99 touches an anchor with left() 100.
            EXPECT_EQ(frame.right() + 1, anchor.left());
            EXPECT_EQ(content.right() + 1 + arrow, anchor.left());
            EXPECT_LE(std::abs(frame.center().y() - anchor.center().y()), 1); // centred, to the pixel
            break;
        case Popover::MaxXEdge:
            EXPECT_EQ(frame.left(), anchor.right() + 1);
            EXPECT_EQ(content.left(), anchor.right() + 1 + arrow);
            EXPECT_LE(std::abs(frame.center().y() - anchor.center().y()), 1); // centred, to the pixel
            break;
        case Popover::MinYEdge: // above
            EXPECT_EQ(frame.bottom() + 1, anchor.top());
            EXPECT_EQ(content.bottom() + 1 + arrow, anchor.top());
            EXPECT_LE(std::abs(frame.center().x() - anchor.center().x()), 1);
            break;
        case Popover::MaxYEdge: // below
            EXPECT_EQ(frame.top(), anchor.bottom() + 1);
            EXPECT_EQ(content.top(), anchor.bottom() + 1 + arrow);
            EXPECT_LE(std::abs(frame.center().x() - anchor.center().x()), 1);
            break;
        }
        // The window's shape holds the arrow's tip only when there is an arrow.
        EXPECT_EQ(s.popover.mask().isEmpty(), c.hideAnchor);
    }
}

TEST(Popover, takesTheOppositeEdge_whenTheScreenHasNoRoomOnThePreferredOne)
{
    Scene s;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's last row is the screen's last row. The anchor used below covers rows 80 to 89
    // of 100, which leaves 10 pixels under it, while the popover needs 60 for its content and 10
    // for the arrow.
    s.window.move(screen.left() + 200, screen.bottom() - 100 + 1); // its bottom is the screen's
    s.popover.showRelativeTo(QRect(90, 80, 20, 10), &s.window, Popover::MaxYEdge);
    EXPECT_EQ(s.popover.shownEdge(), Popover::MinYEdge);
    EXPECT_LE(s.popover.geometry().bottom(), screen.bottom());
}

TEST(Popover, tallerThanTheRoomOnEitherSide_staysInsideTheScreen_onTheRoomierSide)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        int anchorY; // from the screen's top
        Popover::Edge edge, shown;
    };
    // The content is nearly the screen's height: it fits neither above nor below any anchor.
    const Case cases[] = {
        {"near the top, asked above", 60, Popover::MinYEdge, Popover::MaxYEdge},
        {"near the top, asked below", 60, Popover::MaxYEdge, Popover::MaxYEdge},
        {"near the bottom, asked below", screen.height() - 60, Popover::MaxYEdge, Popover::MinYEdge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // The anchor starts 40 rows down the window and is 10 high, so its lower edge lies exactly
        // `anchorY` below the screen's top. For 60 that leaves 50 rows above the anchor and the
        // screen's height less 60 below it.
        s.window.setGeometry(QRect(screen.left() + 100, screen.top() + c.anchorY - 50, 200, 100));
        // With the arrow the window is 30 pixels shorter than the screen. It fits the screen but
        // neither side of the anchor, so it can stay inside only by overlapping the anchor.
        s.popover.setContentSize(QSize(300, screen.height() - 40));
        s.popover.showRelativeTo(s.anchor, &s.window, c.edge);
        EXPECT_EQ(s.popover.shownEdge(), c.shown);
        EXPECT_TRUE(screen.contains(s.popover.frameGeometry()))
            << s.popover.frameGeometry().top() << " " << s.popover.frameGeometry().bottom();
    }
}

TEST(Popover, growingWhileShown_isPlacedAgainInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Scene s;
    // The anchor's last row ends up 221 pixels above the screen's last one. The first popover
    // needs 70 and fits below, but after growing it needs 310 and has to go above. That side has
    // the screen's height less 231, so the screen must be at least 541 pixels high.
    s.window.move(screen.left() + 100, screen.bottom() - 250);
    s.popover.showRelativeTo(QRect(90, 20, 20, 10), &s.window, Popover::MaxYEdge);
    ASSERT_EQ(s.popover.shownEdge(), Popover::MaxYEdge);
    s.popover.setContentSize(QSize(400, 300)); // no longer fits below
    EXPECT_EQ(s.popover.shownEdge(), Popover::MinYEdge);
    EXPECT_EQ(s.popover.contentWidget()->size(), QSize(400, 300));
    EXPECT_TRUE(screen.contains(s.popover.frameGeometry()));
    // The grown popover is measured from the anchor again: its lower edge meets the anchor's top,
    // 20 rows down the window.
    EXPECT_EQ(s.popover.geometry().bottom() + 1, s.window.mapToGlobal(QPoint(0, 20)).y());
}

TEST(Popover, isAFramelessTopLevelWindowButNoPopupWindow_andTheDarkAppearanceDarkensIt)
{
    Scene s;
    EXPECT_TRUE(s.popover.isWindow());
    EXPECT_TRUE(s.popover.windowFlags() & Qt::FramelessWindowHint);
    // windowType() gives the type bits alone. Testing windowFlags() for a bit of Qt::Popup would
    // not do, since that value includes the bit which marks any window.
    EXPECT_NE(s.popover.windowType(), Qt::Popup);
    s.popover.setDarkAppearance(true);
    // Lightness runs from 0 to 255, so the limits ask for a background in the darkest quarter and
    // text in the lightest, without fixing the exact colours. The text colour is read from the
    // content, to show that the palette reaches it.
    EXPECT_LT(s.popover.palette().color(QPalette::Window).lightness(), 64);
    EXPECT_GT(s.popover.contentWidget()->palette().color(QPalette::WindowText).lightness(), 192);
}

TEST(Popover, hooksRunOncePerShowing_willCloseWhileStillVisible)
{
    Scene s;
    int didShowSignals = 0, didCloseSignals = 0;
    QObject::connect(&s.popover, &Popover::didShow, [&] { ++didShowSignals; });
    QObject::connect(&s.popover, &Popover::didClose, [&] { ++didCloseSignals; });

    s.popover.showRelativeTo(s.anchor, &s.window, Popover::MaxYEdge);
    s.popover.showRelativeTo(s.anchor, &s.window, Popover::MaxXEdge); // moves a shown popover
    EXPECT_TRUE(s.popover.isShown());
    s.popover.performClose();
    s.popover.performClose(); // not shown: nothing
    EXPECT_FALSE(s.popover.isShown());
    EXPECT_FALSE(s.popover.isVisible());
    EXPECT_TRUE(s.popover.visibleAtWillClose);
    // The second showing adds no didShow and the second close no willClose, so one entry of each
    // remains, in this order.
    EXPECT_EQ(s.popover.hooks,
              (std::vector<QString>{QStringLiteral("didShow"), QStringLiteral("willClose")}));
    EXPECT_EQ(didShowSignals, 1);
    EXPECT_EQ(didCloseSignals, 1);
    EXPECT_EQ(s.popover.asked, 0); // closing by code asks nothing
}

TEST(Popover, transientClosingAsksFirst_andClosesOnlyOnAPressOutsideEscapeOrDeactivation)
{
    enum class Input {
        PressOutside,
        PressInContent,
        PressInOwnChildWindow,
        EscapeInside,
        OtherKeyInside,
        Deactivate
    };
    struct Case
    {
        const char *name;
        Input input;
        // What `popoverShouldClose` will return. The two fields after it are the expected outcome:
        // whether it was consulted, and whether the popover closed.
        bool answer;
        bool asked;
        bool closes;
    };
    const Case cases[] = {
        {"press outside", Input::PressOutside, true, true, true},
        {"press outside, refused", Input::PressOutside, false, true, false},
        {"press in the content", Input::PressInContent, true, false, false},
        {"press in a window the popover parents", Input::PressInOwnChildWindow, true, false, false},
        {"Escape inside", Input::EscapeInside, true, true, true},
        {"Escape inside, refused", Input::EscapeInside, false, true, false},
        {"another key inside", Input::OtherKeyInside, true, false, false},
        {"application deactivates", Input::Deactivate, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // A window of its own that belongs to the popover only through its parent chain. Being
        // declared after `s`, it is destroyed first and leaves its parent before the content
        // deletes its children; otherwise a stack object would be deleted.
        QDialog childWindow(s.popover.contentWidget());
        s.popover.answer = c.answer;
        s.popover.showRelativeTo(s.anchor, &s.window, Popover::MaxYEdge);
        switch (c.input) {
        case Input::PressOutside:
            sendinput::press(&s.window, Qt::LeftButton);
            break;
        case Input::PressInContent:
            sendinput::press(s.popover.contentWidget(), Qt::LeftButton);
            break;
        case Input::PressInOwnChildWindow:
            childWindow.show();
            sendinput::press(&childWindow, Qt::LeftButton);
            break;
        case Input::EscapeInside:
            sendinput::key(s.popover.contentWidget(), Qt::Key_Escape);
            break;
        case Input::OtherKeyInside:
            sendinput::key(s.popover.contentWidget(), Qt::Key_A, {}, QStringLiteral("a"));
            break;
        case Input::Deactivate: {
            QEvent deactivate(QEvent::ApplicationDeactivate);
            // sendEvent delivers at once and returns after the handlers have run, so the state can
            // be checked without running an event loop.
            QApplication::sendEvent(qApp, &deactivate);
            break;
        }
        }
        // Checks whether the question was asked, not how often, so a closing that asks more than
        // once would still pass here.
        EXPECT_EQ(s.popover.asked > 0, c.asked);
        EXPECT_EQ(s.popover.isShown(), !c.closes);
    }
}

TEST(Popover, aClosedPopoverNoLongerWatchesTheApplication)
{
    Scene s;
    s.popover.showRelativeTo(s.anchor, &s.window, Popover::MaxYEdge);
    s.popover.performClose();
    // The same press makes a shown popover ask, so a count of zero means that closing ended the
    // watching.
    sendinput::press(&s.window, Qt::LeftButton);
    EXPECT_EQ(s.popover.asked, 0);
}
