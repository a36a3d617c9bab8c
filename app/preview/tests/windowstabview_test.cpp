/*
 * Checks the window type table, the tab view with its strip, undo, native tabs and script
 * messages, and the zoom filter for web views. The fixture chains a fake controller to a
 * PreviewModel and that to the view, so the view finds its undo manager through the model and asks
 * a closure for the host version. Tests change the fake's undo pointer or the version number, act
 * on the view, and read back the strip, the current tab and the undo state. Tests that look at tab
 * items first call setupTabsCollectionView(), which builds them.
 */
#include "foundation/dispatch.h"
#include "foundation/undomanager.h"
#include "nstreenode.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "tabscollectionviewitem.h"
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"
#include "vtnodedata.h"
#include "windowstabview.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWebEngineView>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A controller with fixed answers. It owns the root node and hands out a plain pointer to it; the
// undo manager belongs to the fixture, and null stands for a controller without one.
class FakeController final : public PreviewController
{
public:
    QString selectedThemeName() const override { return QStringLiteral("Mine"); }
    bool isStoreThemeSelected() const override { return false; }
    NSTreeNode *rootTreeNode() const override { return root.get(); }
    QString themeFilePath() const override { return {}; }
    UndoManager *undoManager() const override { return undo; }

    NSTreeNode::Ptr root = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
    UndoManager *undo = nullptr;
};

TEST(WindowType, titlesAndPageNames_followTheWindowTable)
{
    // The position in this table is the raw window type, so the order is part of what is tested.
    // Two types share the page name "comingSoon", so a page name does not identify a type.
    const char *const rows[][2] = {
        {"Arrange", "arrange"},
        {"Mixer", "mixer"},
        {"Color Palette", "comingSoon"},
        {"Smart Controls", "smartControls"},
        {"Piano Roll", "pianoRoll"},
        {"Score Editor", "scoreEditor"},
        {"Step Editor", "stepEditor"},
        {"Library", "library"},
        {"Step Sequencer", "stepSequencer"},
        {"Events", "events"},
        {"Loop Browser", "loopbrowser"},
        {"Toolbar", "toolbar"},
        {"Session Player", "sessionplayer"},
        {"Live Loops", "liveloops"},
        {"Global Tracks", "globaltracks"},
        {"Plugin Groups", "comingSoon"},
    };
    for (int raw = 0; raw < 16; ++raw) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(windowtype::fromIndex(raw), raw);
        EXPECT_EQ(windowtype::title(quint8(raw)), QString::fromLatin1(rows[raw][0]));
        EXPECT_EQ(windowtype::pageName(quint8(raw)), QString::fromLatin1(rows[raw][1]));
    }
    // Whatever lies outside 0 to 15 has to become 16, the value without a title. The index is 64
    // bits wide here: a bare cast to quint8 would turn -1 into 255.
    for (const qint64 index : {qint64(16), qint64(17), qint64(255), qint64(-1)}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(windowtype::fromIndex(index), 16);
    }
    EXPECT_TRUE(windowtype::title(16).isEmpty());
}

class WindowsTabViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_controller->undo = &m_undo;
        m_model = std::make_unique<PreviewModel>(m_controller);
        m_view.setPreviewModel(m_model.get());
        // The closure reads the member at each call, so a test can change the host version after
        // SetUp.
        m_view.hostVersionCode = [this] {
            return m_hostVersion;
        };
    }

    // Members are destroyed in reverse order: the view goes before the model it points to, and the
    // undo manager outlasts the controller that refers to it.
    UndoManager m_undo;
    std::shared_ptr<FakeController> m_controller = std::make_shared<FakeController>();
    std::unique_ptr<PreviewModel> m_model;
    WindowsTabView m_view;
    int m_hostVersion = 17;
};

TEST_F(WindowsTabViewTest, tabStrip_offersPluginGroupsFromHostCode17)
{
    // From code 17 on there are 16 tabs; below that, including 0, the last one is left out. The
    // count follows the code at once, without building the strip again.
    for (const auto &[code, count] :
         {std::pair{16, 15}, std::pair{17, 16}, std::pair{0, 15}, std::pair{20, 16}}) {
        SCOPED_TRACE(code);
        m_hostVersion = code;
        EXPECT_EQ(m_view.numberOfItems(), count);
    }
    // The built items follow the code as well: index 14 is now the last tab, and asking for index
    // 15 gives null instead of a stale item.
    m_hostVersion = 16;
    m_view.setupTabsCollectionView();
    EXPECT_EQ(m_view.tabItem(14)->labelText()->text(), QStringLiteral("Global Tracks"));
    EXPECT_EQ(m_view.tabItem(15), nullptr);
}

TEST_F(WindowsTabViewTest, tabItems_carryTitleTypeSizeAndSelection)
{
    m_view.setupTabsCollectionView();
    // Rebuilds the expected measure: the title's advance in the system font at 14 points, plus 18
    // pixels, by 38 high. Deriving it from the font keeps the test independent of the fonts
    // installed.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(14);
    for (int index = 0; index < 16; ++index) {
        SCOPED_TRACE(index);
        TabsCollectionViewItem *item = m_view.tabItem(index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->labelText()->text(), windowtype::title(quint8(index)));
        EXPECT_EQ(item->windowType, index);
        EXPECT_EQ(item->isSelected(), index == 0);
        EXPECT_EQ(m_view.tabItemSize(index),
                  QSize(QFontMetrics(font).horizontalAdvance(windowtype::title(quint8(index))) + 18, 38));
    }
    // An index past the last type has no title to measure and gets the fixed size of 100 by 38.
    EXPECT_EQ(m_view.tabItemSize(16), QSize(100, 38));
}

TEST_F(WindowsTabViewTest, tabStrip_scrollsSideways_withSpacing5AndInset4_andShowsTheChosenTab)
{
    m_view.setupTabsCollectionView();
    m_view.resize(600, 300);
    m_view.show();
    // Showing only queues part of the layout work; the positions and the scroll range below are
    // read after it has run.
    QCoreApplication::processEvents();
    // The strip asks for no width of its own: the tabs scroll inside it.
    EXPECT_LT(m_view.minimumSizeHint().width(), 200);
    EXPECT_EQ(m_view.tabItem(0)->x(), 4);
    for (int index = 1; index < 16; ++index) {
        SCOPED_TRACE(index);
        // QRect::right() is the last pixel inside the tab, so adding 1 gives the first free pixel,
        // and the gap of 5 starts there.
        EXPECT_EQ(m_view.tabItem(index)->x(), m_view.tabItem(index - 1)->geometry().right() + 1 + 5);
        EXPECT_EQ(m_view.tabItem(index)->size(), m_view.tabItemSize(index));
    }
    QScrollBar *bar = m_view.tabStrip()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The strip is as high as its tabs and the scroll bar under them.
    EXPECT_EQ(m_view.tabStrip()->height(), 38 + bar->sizeHint().height());

    // Maps the tab into viewport coordinates and asks for the whole tab, so one that is cut off at
    // the edge counts as not shown.
    const auto shown = [&](int index) {
        const QWidget *viewport = m_view.tabStrip()->viewport();
        const QRect at(m_view.tabItem(index)->mapTo(viewport, QPoint(0, 0)), m_view.tabItem(index)->size());
        return viewport->rect().contains(at);
    };
    EXPECT_FALSE(shown(15));
    m_view.selectTabItem(15);
    EXPECT_EQ(m_view.currentTabView(), 15);
    EXPECT_TRUE(shown(15));

    // A plain wheel over the tabs scrolls them back. (A wheel the window system delivers to a tab
    // goes on to the strip; one sent in a test stays where it is sent.)
    const int before = bar->value();
    // The tabs' common parent is the scrolled content, which moves under the viewport.
    QWidget *strip = m_view.tabItem(14)->parentWidget();
    // The angle delta is vertical, 240 or two notches of 120, yet the horizontal bar has to move:
    // the strip turns an ordinary wheel into sideways scrolling.
    QWheelEvent wheel(QPointF(10, 10), strip->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip, &wheel);
    EXPECT_LT(bar->value(), before);
}

TEST_F(WindowsTabViewTest, selectingCurrentTab_registersNothing)
{
    m_view.setupTabsCollectionView();
    // Tab 0 is already current and 16 is out of range. Neither may leave an empty step on the undo
    // stack.
    m_view.selectTabItem(0);
    m_view.selectTabItem(16);
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_EQ(m_view.currentTabView(), 0);
}

TEST_F(WindowsTabViewTest, undoAndRedo_switchTabsAndStripFollows)
{
    m_view.setupTabsCollectionView();
    m_view.selectTabItem(1);
    // Drops the step from tab 0 to tab 1, so the single undo below can only lead from 7 back to 1.
    m_undo.removeAllActions();
    m_view.selectTabItem(7);
    EXPECT_EQ(m_view.currentTabView(), 7);
    ASSERT_TRUE(m_undo.canUndo());
    m_undo.undo();
    EXPECT_EQ(m_view.currentTabView(), 1);
    EXPECT_TRUE(m_view.tabItem(1)->isSelected());
    EXPECT_FALSE(m_view.tabItem(7)->isSelected());
    m_undo.redo();
    EXPECT_EQ(m_view.currentTabView(), 7);
    EXPECT_TRUE(m_view.tabItem(7)->isSelected());
    EXPECT_FALSE(m_view.tabItem(1)->isSelected());
}

TEST_F(WindowsTabViewTest, selectTab_changesNothing_withoutUndoManager)
{
    // The fake returns this pointer afresh on each call, so clearing it after SetUp still takes
    // effect. The switch is then not made at all, rather than made without an undo step.
    m_controller->undo = nullptr;
    m_view.selectTab(7);
    EXPECT_EQ(m_view.currentTabView(), 0);
}

// A native tab that counts the calls the tab view makes of it by name.
class CountingTab final : public QWidget
{
    Q_OBJECT
public:
    // Q_INVOKABLE enters the method in the meta-object; without it a call by name would find
    // nothing. Q_OBJECT inside a .cpp also needs the .moc include at the end.
    Q_INVOKABLE void refreshControls() { ++refreshes; }
    Q_INVOKABLE void reloadGroups() { ++reloads; }
    int refreshes = 0;
    int reloads = 0;
};

TEST_F(WindowsTabViewTest, fullPush_refreshesOnlyTheNativeTabInView)
{
    CountingTab palette;
    CountingTab groups;
    m_view.setNativeTabs(&palette, &groups);
    struct Case
    {
        bool paletteShown;
        bool groupsShown;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.paletteShown << c.groupsShown);
        // Only these two counters are expected to rise, so only they are reset. The other two must
        // stay at 0 through all cases, which shows that neither tab receives the other's call.
        palette.refreshes = groups.reloads = 0;
        palette.setHidden(!c.paletteShown);
        groups.setHidden(!c.groupsShown);
        m_view.initializeVarColors();
        EXPECT_EQ(palette.refreshes, c.paletteShown ? 1 : 0);
        EXPECT_EQ(groups.reloads, c.groupsShown ? 1 : 0);
        EXPECT_EQ(palette.reloads + groups.refreshes, 0);
    }
    // The tabs live on this test's stack while the view is a fixture member and outlives them, so
    // the view has to let go of them here.
    m_view.setNativeTabs(nullptr, nullptr);
}

TEST(ZoomFilter, zoom_staysBetweenOneAndThree)
{
    struct Case
    {
        double current;
        int delta;
        double expected;
    };
    // One notch of 120 changes the zoom by 0.05, and parts of a notch count in proportion: 60 from
    // 2.0 gives 2.025. Results are held at the limits: 1.02 - 0.05 = 0.97 becomes 1.0, and 2.98 +
    // 0.1 becomes 3.0.
    const Case cases[] = {
        {1.0, 120, 1.05}, {1.5, -240, 1.4}, {1.0, -120, 1.0}, {1.02, -120, 1.0},
        {2.98, 240, 3.0}, {3.0, 1200, 3.0}, {2.0, 60, 2.025},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.delta);
        EXPECT_DOUBLE_EQ(ZoomFilter::zoomAfterWheel(c.current, c.delta), c.expected);
    }
}

TEST(ZoomFilter, controlWheel_zoomsAndIsConsumed_plainWheelPassesOn)
{
    QWebEngineView view;
    auto *filter = new ZoomFilter(&view);
    const auto wheel = [](Qt::KeyboardModifiers modifiers, int delta) {
        return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                           Qt::NoScrollPhase, false);
    };
    // The filter is called directly, so its return value shows whether the wheel was consumed. Ten
    // notches add 10 * 0.05, taking 1.0 to 1.5.
    QWheelEvent zoomIn = wheel(Qt::ControlModifier, 10 * 120);
    EXPECT_TRUE(filter->eventFilter(&view, &zoomIn));
    EXPECT_DOUBLE_EQ(view.zoomFactor(), 1.5);
    QWheelEvent plain = wheel(Qt::NoModifier, -120);
    EXPECT_FALSE(filter->eventFilter(&view, &plain));
    EXPECT_DOUBLE_EQ(view.zoomFactor(), 1.5);
    // A hundred notches would take off 5.0; the zoom stops at 1.0, and the event is still
    // consumed.
    QWheelEvent zoomOut = wheel(Qt::ControlModifier, -100 * 120);
    EXPECT_TRUE(filter->eventFilter(&view, &zoomOut));
    EXPECT_DOUBLE_EQ(view.zoomFactor(), 1.0);
}

TEST_F(WindowsTabViewTest, clickMessages_reachHandlerInOrder_malformedOnesDropped)
{
    QList<QStringList> handled;
    m_view.handlePreviewClick = [&](const PlistDict &body) {
        handled << body.keys();
    };
    // Of the seven messages three arrive. The ones dropped have another name, a number as value, a
    // bare text instead of an object, and a nested object. An empty object holds nothing that is
    // not text, so it passes.
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), R"({"b":"1","a":"2"})");
    m_view.enqueueScriptMessage(QStringLiteral("other"), R"({"x":"1"})");
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), R"({"n":1})");
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), R"("text")");
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), R"({"nested":{"a":"1"}})");
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), "{}");
    m_view.enqueueScriptMessage(QStringLiteral("onClick"), R"({"c":"3"})");
    // The handler may run later than the call, so the test waits. A valid message was queued last:
    // once it has arrived in order, the malformed ones before it have been dealt with.
    ASSERT_TRUE(webtest::waitUntil([&] { return handled.size() >= 3; }));
    ASSERT_EQ(handled.size(), 3);
    // The keys keep the order of the message, b before a, and are not sorted.
    EXPECT_EQ(handled[0], (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(handled[1], QStringList());
    EXPECT_EQ(handled[2], QStringList{QStringLiteral("c")});
}

} // namespace

#include "windowstabview_test.moc"
