#include "testsupport/sendinput.h"
#include "widgets/windowinput.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Counts what reaches it.
class Target final : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0, wheels = 0, menus = 0, keys = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void wheelEvent(QWheelEvent *) override { ++wheels; }
    void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

void sendWheel(QWidget *w)
{
    QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

void sendContextMenu(QWidget *w)
{
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &menu);
}

} // namespace

TEST(WindowInput, swallowsMouseWheelAndMenuEventsOfEveryWidgetInTheWindow_keysStillArrive)
{
    QWidget window;
    auto *inner = new Target(&window);
    QWidget otherWindow;
    auto *outside = new Target(&otherWindow);
    window.show();
    otherWindow.show();

    windowinput::setIgnoresMouseEvents(inner, true);
    EXPECT_TRUE(windowinput::ignoresMouseEvents(&window));
    EXPECT_FALSE(windowinput::ignoresMouseEvents(&otherWindow));

    QPushButton button(QStringLiteral("b"), &window);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    sendinput::click(&button);
    sendinput::click(inner);
    sendWheel(inner);
    sendContextMenu(inner);
    sendinput::key(inner, Qt::Key_A, {}, QStringLiteral("a"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(inner->presses, 0);
    EXPECT_EQ(inner->wheels, 0);
    EXPECT_EQ(inner->menus, 0);
    EXPECT_EQ(inner->keys, 1);

    // Another window is not affected.
    sendinput::click(outside);
    EXPECT_EQ(outside->presses, 1);

    windowinput::setIgnoresMouseEvents(&window, false);
    EXPECT_FALSE(windowinput::ignoresMouseEvents(inner));
    sendinput::click(&button);
    sendinput::click(inner);
    sendWheel(inner);
    sendContextMenu(inner);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(inner->presses, 1);
    EXPECT_EQ(inner->wheels, 1);
    EXPECT_EQ(inner->menus, 1);
}

TEST(WindowInput, aWindowThatGoesIsForgotten)
{
    auto window = std::make_unique<QWidget>();
    windowinput::setIgnoresMouseEvents(window.get(), true);
    window.reset();
    // A new window, possibly at the same address, takes the mouse.
    QWidget next;
    auto *target = new Target(&next);
    next.show();
    sendinput::click(target);
    EXPECT_EQ(target->presses, 1);
}
