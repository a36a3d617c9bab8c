/*
 * Tests the small widgets of the editor window on their own: the progress overlay, a view that
 * keeps clicks from what lies behind it, a button with a hover image and a tab item. Time is
 * driven by hand: ManualTimers hands the overlay a fake timer and keeps its tick, which the tests
 * call instead of waiting. Input is sent as Qt events, and the results are read from the widgets.
 * The hover tests depend on the active window, so they settle that before sending an enter event.
 */
#include "hoverbutton.h"
#include "noninteractiveview.h"
#include "progressview.h"
#include "tabscollectionviewitem.h"
#include "testsupport/sendinput.h"
#include "widgets/windowinput.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// A timer the test ticks by hand; it records its interval and whether it still runs.
struct ManualTimers
{
    // Destroying the timer is the only way it reports being stopped. It writes through a raw
    // pointer, so the ManualTimers must outlive the view, and the tests declare it first.
    struct Timer final : ProgressView::Timer
    {
        ManualTimers *owner;
        explicit Timer(ManualTimers *o) : owner(o) {}
        ~Timer() override { owner->running = false; }
    };
    // Stays callable after the timer is destroyed, which lets a test play a tick that arrives too
    // late.
    std::function<void()> tick;
    int interval = 0;
    bool running = false;
    int made = 0;

    ProgressView::TimerFactory factory()
    {
        // If a view destroyed its old timer only after receiving the new one, the old destructor
        // would set running back to false and the check after a restart would fail.
        return [this](int ms, std::function<void()> t) -> std::unique_ptr<ProgressView::Timer> {
            // The old timer goes before the new one is made, so `running` reads the new one.
            interval = ms;
            tick = std::move(t);
            running = true;
            ++made;
            return std::make_unique<Timer>(this);
        };
    }
    // Calls the tick directly, with no event loop. A timer must have been started before, since
    // calling an empty std::function throws.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
};

} // namespace

TEST(ProgressView, showPortingTitlesShowsAndBlocksTheWindow)
{
    QWidget window;
    auto *view = new ProgressView(&window);
    // Hidden first, so that being visible later is the work of showPorting and not of showing the
    // window.
    view->hide();
    window.show();
    view->showPorting();
    EXPECT_EQ(view->title()->text(), QStringLiteral("Colorizing"));
    EXPECT_EQ(view->message()->text(), QStringLiteral("We are porting your changes..."));
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(windowinput::ignoresMouseEvents(&window));
    // Nothing ends the run in this test, so the block on the window is lifted by hand.
    windowinput::setIgnoresMouseEvents(&window, false);
}

TEST(ProgressView, longMessageOnlyOnTheFifthTick_resetByStopAndStart)
{
    ManualTimers timers;
    ProgressView view;
    view.setTimerFactory(timers.factory());
    view.showPorting();
    view.startTimer();
    EXPECT_EQ(timers.interval, 1000);
    EXPECT_TRUE(timers.running);

    // A run that ends within five seconds never shows the long message.
    timers.ticks(4);
    EXPECT_EQ(view.elapsedSeconds(), 4);
    EXPECT_EQ(view.message()->text(), ProgressView::kPortingMessage);
    timers.ticks(1);
    EXPECT_EQ(view.message()->text(),
              QStringLiteral("Still working...\nPlease handle any alert in Logic Pro and make sure Logic Pro "
                             "quits after that. If this panel does not close please close Logic Pro manually "
                             "so that Tintora can port the colors."));
    // Set once: later ticks only count.
    view.message()->setText(QStringLiteral("marker"));
    // These are ticks six to eight. A condition of five or more, instead of exactly five, would
    // overwrite the marker.
    timers.ticks(3);
    EXPECT_EQ(view.elapsedSeconds(), 8);
    EXPECT_EQ(view.message()->text(), QStringLiteral("marker"));

    view.stopTimer();
    EXPECT_FALSE(timers.running);
    EXPECT_EQ(view.message()->text(), ProgressView::kPortingMessage);

    // A following start waits another five seconds.
    view.startTimer();
    EXPECT_EQ(view.elapsedSeconds(), 0);
    timers.ticks(4);
    EXPECT_EQ(view.message()->text(), ProgressView::kPortingMessage);
    timers.ticks(1);
    EXPECT_EQ(view.message()->text(), ProgressView::kLongMessage);
    // The view has no parent here and is its own window, so the mouse block was set on the view
    // itself.
    windowinput::setIgnoresMouseEvents(&view, false);
}

TEST(ProgressView, startTimerAgainRestartsTheCount_andATickAfterTheViewIsGoneDoesNothing)
{
    ManualTimers timers;
    auto view = std::make_unique<ProgressView>();
    view->setTimerFactory(timers.factory());
    view->startTimer();
    timers.ticks(3);
    view->startTimer();
    EXPECT_EQ(timers.made, 2);
    EXPECT_TRUE(timers.running);
    // Three ticks came before the restart. If the count went on, it would reach five on the second
    // of these and show the long message too early.
    timers.ticks(4);
    EXPECT_EQ(view->message()->text(), QString()); // never shown: no long message either
    timers.ticks(1);
    EXPECT_EQ(view->message()->text(), ProgressView::kLongMessage);

    // Stands for a tick already on its way when the view is destroyed. The callback must notice
    // that the view is gone instead of using a plain pointer to it.
    std::function<void()> late = timers.tick;
    view.reset();
    EXPECT_FALSE(timers.running);
    late(); // must not touch the destroyed view
}

namespace {

// Counts the clicks that fall through to it.
class Behind final : public QWidget
{
public:
    int presses = 0, menus = 0;

protected:
    // Qt passes a mouse or context menu event on to the parent when a child does not accept it, so
    // any count here means that the view in front let one through.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
};

} // namespace

TEST(NonInteractiveView, swallowsClicksOnItsBackground_butATableInsideStillOpensItsMenu)
{
    Behind behind;
    auto *tab = new NonInteractiveView(&behind);
    tab->setGeometry(0, 0, 200, 200);
    auto *table = new QTableWidget(2, 2, tab);
    // The table covers only the lower right quarter, so the point (10, 10) used below lies on the
    // bare background.
    table->setGeometry(100, 100, 100, 100);
    int tableMenus = 0;
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table, &QWidget::customContextMenuRequested, [&] { ++tableMenus; });
    behind.resize(200, 200);
    behind.show();

    struct Case
    {
        const char *what;
        Qt::MouseButton button;
    };
    for (const Case &c : {Case{"left", Qt::LeftButton}, Case{"right", Qt::RightButton}}) {
        SCOPED_TRACE(c.what);
        sendinput::click(tab, c.button, Qt::NoModifier, QPoint(10, 10));
    }
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, QPoint(10, 10),
                                   tab->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(tab, &onBackground);
    EXPECT_EQ(behind.presses, 0);
    EXPECT_EQ(behind.menus, 0);

    // The viewport is the widget that lies over the cells and receives real input there, so the
    // event goes to it and not to the table itself.
    QWidget *cells = table->viewport();
    QContextMenuEvent onTable(QContextMenuEvent::Mouse, QPoint(5, 5), cells->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(cells, &onTable);
    EXPECT_EQ(tableMenus, 1);
    EXPECT_EQ(behind.menus, 0);
}

TEST(HoverButton, swapsImagesOnEnterAndLeave_andShowsNoneWithoutAHoverImage)
{
    QPixmap red(8, 8), blue(8, 8);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    struct Case
    {
        const char *what;
        bool withHover;
    };
    for (const Case &c : {Case{"both images", true}, Case{"no hover image", false}}) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *button = new HoverButton(&window);
        button->defaultImage = QIcon(red);
        if (c.withHover)
            button->hoverImage = QIcon(blue);
        button->setIcon(button->defaultImage);
        window.show();
        QApplication::setActiveWindow(&window);
        // The button reacts to hovering only in an active window, so without this the failure
        // would look like a missing image swap.
        ASSERT_TRUE(button->isActiveWindow());

        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(button, &enter);
        // Without a hover image the icon becomes empty on entering and does not stay at the
        // default. Leaving brings the default back in both cases.
        EXPECT_EQ(button->icon().isNull(), !c.withHover);
        if (c.withHover) {
            // Copies of a QIcon share their cache key, so equal keys show that this very image was
            // set.
            EXPECT_EQ(button->icon().cacheKey(), button->hoverImage.cacheKey());
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(button->icon().cacheKey(), button->defaultImage.cacheKey());
    }
}

TEST(HoverButton, keepsItsImage_whileItsWindowIsNotActive)
{
    QPixmap red(8, 8);
    red.fill(Qt::red);
    QWidget active, inactive;
    auto *button = new HoverButton(&inactive);
    // No default image is set, so the icon starts empty and an empty icon after the enter event
    // means that the hover image was not applied.
    button->hoverImage = QIcon(red);
    active.show();
    inactive.show();
    QApplication::setActiveWindow(&active);
    ASSERT_FALSE(button->isActiveWindow());
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->icon().isNull());
}

TEST(TabsCollectionViewItem, startsWithNoWindowType_andColoursFollowTheSelection)
{
    TabsCollectionViewItem item;
    EXPECT_EQ(item.windowType, 16);
    EXPECT_FALSE(item.isSelected());
    EXPECT_TRUE(item.selectedIndicator()->isHidden());
    const QColor separator = TabsCollectionViewItem::fillColor(item.rightSeparator());
    // rgb() ignores transparency, so the alpha is checked separately, with a tolerance because
    // QColor stores it as an integer.
    EXPECT_EQ(separator.rgb(), QColor(0xDD, 0xDD, 0xDD).rgb());
    EXPECT_NEAR(separator.alphaF(), 0.2, 0.01);

    struct Case
    {
        bool selected;
        double labelAlpha;
    };
    // Selecting a second time after deselecting shows that the alpha returns from 0.4 to 1.0 and
    // does not just start out right.
    for (const Case &c : {Case{true, 1.0}, Case{false, 0.4}, Case{true, 1.0}}) {
        SCOPED_TRACE(c.selected);
        item.setSelected(c.selected);
        EXPECT_EQ(item.isSelected(), c.selected);
        EXPECT_EQ(item.selectedIndicator()->isHidden(), !c.selected);
        // The indicator keeps its colour in both states; only its visibility follows the
        // selection.
        EXPECT_EQ(TabsCollectionViewItem::fillColor(item.selectedIndicator()).rgb(),
                  QColor(0xAA, 0xBC, 0xFF).rgb());
        const QColor label = item.labelText()->palette().color(QPalette::WindowText);
        EXPECT_EQ(label.rgb(), QColor(0xDD, 0xDD, 0xDD).rgb());
        EXPECT_NEAR(label.alphaF(), c.labelAlpha, 0.01);
    }
}
