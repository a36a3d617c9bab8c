// The node outline driven through a real X server: pointer and keys go through the window system
// (XTest) as a person's would. Runs on the xcb platform under Xvfb (ctest starts one with
// xvfb-run); on any other platform the cases are skipped.
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "kdpopoverviewcontroller.h"
#include "nodetreefixture.h"
#include "testsupport/windowactivation.h"
#include "xinput.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

using namespace nodetreetest;

namespace {

class GuiRun : public NodeTree
{
protected:
    void SetUp() override
    {
        // The skip returns before the base set-up, so no window exists then. TearDown still runs
        // after a skip and has to cope with that.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        NodeTree::SetUp();
        // Input sent through the X server goes to whatever is on screen and has the focus, so the
        // window must be exposed and active before a case sends its first click or key.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(testsupport::activateWindow(window.get()));
    }
    void TearDown() override
    {
        // On another platform the case was skipped before anything was opened, so the popover is
        // not touched.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            KDColorPickerPopover::shared().performClose();
            // A menu left open by a failed case would keep taking the pointer and keys of the next
            // one.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        }
        NodeTree::TearDown();
        xinput::close();
    }
    // Handles events until `done` holds; false when it does not within a few seconds.
    template<typename F> static bool waitUntil(F &&done)
    {
        // The condition is tested before the clock, so one that already holds returns at once
        // without handling events. Otherwise events are handled in slices of up to 20 ms until
        // 5000 ms have passed.
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Lets the window system deliver what was sent before.
    static void settle()
    {
        // Spends a fixed 200 ms on events, for places where there is no change to wait for, such
        // as a digit that should be refused.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    void pointAt(int row, int column)
    {
        // cellCenter scrolls the row into view and answers a point in the viewport, while the
        // pointer is moved in screen coordinates, hence the mapping.
        const QPoint global = outline()->viewport()->mapToGlobal(cellCenter(row, column));
        xinput::moveTo(global.x(), global.y());
    }
};

} // namespace

TEST_F(GuiRun, pressOnASwatchKeepsThreeRows_pressOnTheNameKeepsOne)
{
    reveal(kMixerBackground);
    const int a = tab->rowForItem(node(kMixerBackground)), b = tab->rowForItem(node(kStrip)),
              d = tab->rowForItem(node(kStripSelected));
    tab->selectRows({a, b, d}, false);
    const QList<int> three = tab->selectedRows();
    // Stops the case if one of the rows could not be selected, since keeping fewer than three rows
    // would prove little.
    ASSERT_EQ(three.size(), 3);

    pointAt(b, NodeTreeModel::ColorColumn);
    xinput::click(1);
    // The click opened the colour popover for the rows.
    ASSERT_TRUE(waitUntil([] { return KDColorPickerPopover::shared().isShown(); }));
    EXPECT_EQ(tab->selectedRows(), three);

    // The popover is closed first so that the next press reaches the outline.
    KDColorPickerPopover::shared().performClose();
    pointAt(b, NodeTreeModel::NameColumn);
    xinput::click(1);
    EXPECT_TRUE(waitUntil([&] { return tab->selectedRows() == QList<int>{b}; }));
}

TEST_F(GuiRun, controlA_selectsEveryLeafRow)
{
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    tab->collapseAll(root());
    const int container = reveal(strips);
    tab->expandItem(strips, false);
    QList<int> leaves;
    for (NSTreeNode *child : NodeTreeModel::visibleChildren(strips))
        leaves.append(tab->rowForItem(child));
    // List comparison depends on order, so the expected rows are put in ascending order like the
    // selected ones.
    std::sort(leaves.begin(), leaves.end());

    // The click also gives the outline the keyboard focus, and waiting for its selection makes
    // sure that it was handled before the keys are sent. The group row it selects must drop out of
    // the selection afterwards.
    pointAt(container, NodeTreeModel::NameColumn);
    xinput::click(1);
    ASSERT_TRUE(waitUntil([&] { return tab->selectedRows() == QList<int>{container}; }));
    xinput::keys({"Control_L", "a"});
    EXPECT_TRUE(waitUntil([&] { return tab->selectedRows() == leaves; }));
}

TEST_F(GuiRun, contextMenu_followsTheSelection)
{
    const int row = reveal(kStrip);
    tab->selectRows({row}, false);
    pointAt(row, NodeTreeModel::NameColumn);
    xinput::click(3);
    // The menu opens while events are handled, so the popup is waited for and compared with the
    // tab's own menu rather than looked at straight after the press.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == tab->outlineViewContextMenu; }));
    for (QAction *action : tab->outlineViewContextMenu->actions())
        EXPECT_TRUE(action->isEnabled()) << action->data().toInt();
    xinput::keys({"Escape"});
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
}

TEST_F(GuiRun, numberTypedIntoTheValueColumn_isWritten_andTextBeyond100IsRefused)
{
    const int row = reveal(kMixerOpacity);
    tab->selectRows({row}, false);
    pointAt(row, NodeTreeModel::ColorColumn);
    xinput::click(1, 2);
    // The object name tells the cell's editor from the search field, which is a QLineEdit too and
    // could hold the focus.
    ASSERT_TRUE(waitUntil([] {
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return field && field->objectName() == QLatin1String("fieldEditor");
    }));
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // Selecting the old 40 lets the typed digits replace it: 5, then 55, while 555 would exceed
    // 100.
    field->selectAll();
    xinput::type("555");
    // A refused digit changes nothing that could be waited for, so time is given for all three to
    // arrive before the text is read.
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("55")); // a third digit would pass 100
    xinput::keys({"Return"});
    EXPECT_TRUE(waitUntil([&] { return value(kMixerOpacity).toInteger() == 55; }));
    EXPECT_TRUE(undo().canUndo());
}

// A colour pasted into the docked panel of a row's popover, then the window's Undo and Redo: the
// theme file on disk follows every step, the redo included.
TEST_F(GuiRun, aPastedPanelColour_undoneAndRedone_isWhatTheFileHolds)
{
    const QString path = windowtest::themeFolder() + QStringLiteral("/Mine.qorvt");
    // Reads the file again on each call, so the comparisons see what was saved and not the tree
    // held by the window.
    const auto onDisk = [&] {
        return nodeValueAtKeyPath(kStrip, NSTreeNodeUtility::sharedInstance().treeFromTheme(path).get());
    };
    const PlistValue before = onDisk();
    ASSERT_EQ(before, PlistValue(QStringLiteral("sRGBColor:{10,20,30,100}")));
    const int row = reveal(kStrip);
    tab->selectRows({row}, false);
    pointAt(row, NodeTreeModel::ColorColumn);
    xinput::click(1);
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    ASSERT_TRUE(waitUntil([&] { return popover.isShown(); }));
    DockableColorPanel &panel = *DockableColorPanel::shared();
    // The popover can be shown before the panel sits inside it, and the search for the field below
    // needs the panel in place.
    ASSERT_TRUE(waitUntil([&] { return panel.isDockedIn(popover.contentViewController()->contentView); }));
    settle();

    QLineEdit *hex = nullptr;
    // A spin box keeps a QLineEdit as its child, so fields with such a parent are passed over, as
    // are hidden ones. What remains is the field for the hex text; if several remained, the last
    // would be taken.
    for (QLineEdit *field : panel.dialog()->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(field->parentWidget()) && field->isVisible())
            hex = field;
    ASSERT_NE(hex, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("#3366CC"));
    const QPoint field = hex->mapToGlobal(hex->rect().center());
    xinput::moveTo(field.x(), field.y());
    xinput::click(1);
    settle();
    // Selecting the field's text first makes the paste replace it instead of inserting into it.
    xinput::keys({"Control_L", "a"});
    xinput::keys({"Control_L", "v"});
    // The hex pairs 33, 66 and CC are 51, 102 and 204. The pasted text carries no alpha and the
    // row's 100 stays.
    const PlistValue edited(QStringLiteral("sRGBColor:{51,102,204,100}"));
    ASSERT_TRUE(waitUntil([&] { return onDisk() == edited; })) << onDisk().toString().toStdString();
    popover.performClose();
    settle();

    // Nothing waits between the menu action and the checks, so undo and redo must have updated the
    // tree and saved the file by the time they return.
    c->UndoMenuAction();
    EXPECT_EQ(value(kStrip), before);
    EXPECT_EQ(onDisk(), before);
    c->RedoMenuAction();
    EXPECT_EQ(value(kStrip), edited);
    EXPECT_EQ(onDisk(), edited) << "the redo is saved";
}
