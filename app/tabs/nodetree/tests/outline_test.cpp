// The node outline: what its cells show, the selection rule, select-all, the context menu and the
// reloads that keep what is open, selected and scrolled.
#include "colorpickerpopover.h"
#include "nodetreefixture.h"
#include "vcnumberformatter.h"

#include <QLineEdit>
#include <QMenu>

using namespace nodetreetest;

namespace {

class Outline : public NodeTree
{
protected:
    // The popover is shared between tests, so one opened by a click on a swatch is closed before
    // the window goes away.
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        NodeTree::TearDown();
    }
    // The first leaf below `from` that stands for images.
    static NSTreeNode *firstImageNode(NSTreeNode *from)
    {
        // Searches depth first: a child is tested before its own children, and they before its
        // next sibling. Nodes without data are not matched but are still searched below. Null
        // means that no visible image leaf was found.
        for (const NSTreeNode::Ptr &child : from->childNodes()) {
            const std::shared_ptr<VTNodeData> &data = child->representedObject();
            if (data && !data->isContainer() && data->isImageNode() && data->IsNodeVisible())
                return child.get();
            if (NSTreeNode *found = firstImageNode(child.get()))
                return found;
        }
        return nullptr;
    }
    QAction *menuItem(int tag) const
    {
        // The items are told apart by the number stored in their data, so the tests do not depend
        // on their order or text.
        for (QAction *action : tab->outlineViewContextMenu->actions()) {
            if (action->data().toInt() == tag)
                return action;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(Outline, cells_showNameKindAndValue_byKindOfNode)
{
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    ASSERT_NE(strips, nullptr);
    NSTreeNode *image = firstImageNode(root());
    ASSERT_NE(image, nullptr);
    using Kind = TreeViewTab::CellValue::Kind;
    struct Case
    {
        const char *what;
        NSTreeNode *item;
        Kind type;
        QString typeImage;
        QString typeTip;
        Kind value;
        QString valueText; // text or image name
        QString valueTip;
    };
    // One row for each kind of node. The container expects nothing in both the kind and value
    // columns, and the image row gives no value tip because its text is left open.
    const Case cases[] = {
        {"container", strips, Kind::Nothing, {}, {}, Kind::Nothing, {}, {}},
        {"colour",
         node(kStrip),
         Kind::Image,
         "PlistNode",
         "Source",
         Kind::Swatch,
         {},
         "sRGBColor:{10,20,30,100}"},
        {"switch off", node(kMixerOption), Kind::Image, "PlistNode", "Source", Kind::Image, "Uncheck", {}},
        {"number", node(kMixerOpacity), Kind::Image, "PlistNode", "Source", Kind::Text, "40", {}},
        {"image", image, Kind::Image, "ImageNode", "Image", Kind::Swatch, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.item, nullptr);
        const TreeViewTab::CellValue name = tab->cellValue(k.item, NodeTreeModel::NameColumn);
        EXPECT_EQ(name.kind, Kind::Text);
        // The display name is optional; a node without one is expected to show empty text.
        EXPECT_EQ(name.text, k.item->representedObject()->displayName().value_or(QString()));
        const TreeViewTab::CellValue type = tab->cellValue(k.item, NodeTreeModel::TypeColumn);
        EXPECT_EQ(type.kind, k.type);
        EXPECT_EQ(type.imageName, k.typeImage);
        // An icon must be there exactly when a name is expected, which catches a name that loads
        // no image.
        EXPECT_EQ(type.image.isNull(), k.typeImage.isEmpty());
        EXPECT_EQ(tab->nodeToolTip(k.item, NodeTreeModel::TypeColumn), k.typeTip);
        const TreeViewTab::CellValue value = tab->cellValue(k.item, NodeTreeModel::ColorColumn);
        EXPECT_EQ(value.kind, k.value);
        if (k.value == Kind::Text) {
            EXPECT_EQ(value.text, k.valueText);
        }
        if (k.value == Kind::Image) {
            EXPECT_EQ(value.imageName, k.valueText);
        }
        // An empty tip is checked for every kind but the swatch. For a swatch it means that the
        // table makes no claim, as in the image row, and the check is skipped.
        if (!k.valueTip.isEmpty() || k.value != Kind::Swatch) {
            EXPECT_EQ(tab->nodeToolTip(k.item, NodeTreeModel::ColorColumn), k.valueTip);
        }
        EXPECT_EQ(tab->nodeToolTip(k.item, NodeTreeModel::NameColumn), QString());
        // The outline shows the same through its model.
        const int row = reveal(k.item);
        ASSERT_GE(row, 0);
        const QModelIndex index = outline()->indexAtRow(row);
        EXPECT_EQ(index.siblingAtColumn(NodeTreeModel::TypeColumn).data(Qt::ToolTipRole).toString(),
                  k.typeTip);
        // Decoration stands for both icons and swatches, so a number or a container must give
        // none.
        EXPECT_EQ(index.siblingAtColumn(NodeTreeModel::ColorColumn).data(Qt::DecorationRole).isValid(),
                  k.value == Kind::Image || k.value == Kind::Swatch);
    }

    // The swatch: 80 x 20 of the node's colour.
    const TreeViewTab::CellValue swatch = tab->cellValue(node(kStrip), NodeTreeModel::ColorColumn);
    EXPECT_EQ(swatch.image.size(), QSize(80, 20));
    // The centre pixel is sampled to stay clear of anything drawn along the edge.
    const QColor middle = swatch.image.pixelColor(40, 10);
    EXPECT_EQ(middle.red(), 10);
    EXPECT_EQ(middle.green(), 20);
    EXPECT_EQ(middle.blue(), 30);

    // A switch that is on; numbers are centred, everything else is not.
    node(kMixerOption)->representedObject()->setColorNameRef(PlistValue(true));
    EXPECT_EQ(tab->cellValue(node(kMixerOption), NodeTreeModel::ColorColumn).imageName,
              QStringLiteral("Check"));
    const QModelIndex number = outline()->indexAtRow(reveal(kMixerOpacity)).siblingAtColumn(2);
    EXPECT_EQ(number.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(number.data().toString(), QStringLiteral("40"));
    const QModelIndex colour = outline()->indexAtRow(reveal(kStrip)).siblingAtColumn(2);
    // Just the centre bit is compared, so a cell that gives no alignment at all, read as 0, passes
    // as well as one aligned to the left.
    EXPECT_NE(colour.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, int(Qt::AlignHCenter));
}

TEST_F(Outline, numberCell_isTypedInAFieldLimitedTo0To100)
{
    const QModelIndex number = outline()->indexAtRow(reveal(kMixerOpacity)).siblingAtColumn(2);
    const QModelIndex colour = outline()->indexAtRow(reveal(kStrip)).siblingAtColumn(2);
    // The delegate is asked directly, without opening an editor in the view, so the returned
    // widget belongs to the test. Deleting it through unique_ptr also takes it out of the
    // viewport.
    QAbstractItemDelegate *delegate = outline()->itemDelegateForIndex(number);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(outline()->viewport(), option, number));
    auto *field = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    const auto *formatter = qobject_cast<const VCNumberFormatter *>(field->validator());
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->minValue(), 0);
    EXPECT_EQ(formatter->maxValue(), 100);
    // Creating the editor records which node is being typed into; the refusal for the colour cell
    // below must clear that record again, or a later text would go to the opacity.
    EXPECT_EQ(tab->activeNodeDataForEditing, node(kMixerOpacity)->representedObject());

    std::unique_ptr<QWidget> none(delegate->createEditor(outline()->viewport(), option, colour));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(tab->activeNodeDataForEditing, nullptr);
    EXPECT_FALSE(number.siblingAtColumn(0).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(number.flags() & Qt::ItemIsEditable);
}

TEST_F(Outline, selectionRule_pressOnASwatchKeepsTheSelection_pressOnANameSelectsOneRow)
{
    const int a = reveal(kMixerBackground);
    const int b = reveal(kStrip);
    const int d = reveal(kStripSelected);
    ASSERT_TRUE(a >= 0 && b >= 0 && d >= 0);
    struct Case
    {
        const char *what;
        int column;
        QList<int> before;
        int pressed;
        QList<int> after;
    };
    // The selection survives under two conditions together: the press is on the value column and
    // the row is already selected. The last case meets just the first, so {a, b} gives way to {d}.
    const Case cases[] = {
        {"swatch of a selected row", 2, {a, b, d}, b, {a, b, d}},
        {"name of a selected row", 0, {a, b, d}, b, {b}},
        {"kind of a selected row", 1, {a, b, d}, d, {d}},
        {"swatch of a row not selected", 2, {a, b}, d, {d}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        tab->selectRows(k.before, false);
        // Makes sure that the starting selection is really there, because a case that expects it
        // to be kept would mean nothing otherwise.
        ASSERT_EQ(tab->selectedRows(), k.before);
        click(k.pressed, k.column);
        EXPECT_EQ(tab->selectedRows(), k.after);
        // A click on a swatch opens the popover; closed here, it cannot take the click of the next
        // case.
        KDColorPickerPopover::shared().performClose();
    }
    // Outside a click, the rule reads the column under the pointer.
    EXPECT_EQ(outline()->clickedColumn(), -1);
}

TEST_F(Outline, reloadPreservingSelection_bringsBackExpansionSelectionAndScroll)
{
    NSTreeNode *mixer = group({"Mixer"});
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    NSTreeNode *arrange = group({"Arrange"});
    ASSERT_TRUE(mixer && strips && arrange);
    tab->collapseAll(root());
    tab->expandItem(mixer, false);
    tab->expandItem(strips, false);
    // The closed group is the counterpart to the two open ones: a reload that simply opened
    // everything would be caught by it.
    ASSERT_FALSE(tab->isItemExpanded(arrange));
    const int row = reveal(kStripSelected);
    tab->selectRows({row}, false);
    // Forces the pending layout so that the scroll range below counts the rows just opened.
    outline()->doItemsLayout();
    const int maximum = outline()->verticalScrollBar()->maximum();
    // Half of the maximum must be a position away from the top: 5 would give 2 by integer
    // division, while a maximum of 0 or 1 would give 0 and make the scroll check empty.
    ASSERT_GT(maximum, 4);
    tab->scrollToPoint(QPointF(0, maximum / 2));
    const QStringList open = expandedNames();
    ASSERT_EQ(open, (QStringList{"Mixer", "Channel Strip"}));
    const std::optional<QPointF> origin = tab->scrollOrigin();

    tab->reloadPreservingSelection();

    EXPECT_EQ(expandedNames(), open);
    EXPECT_FALSE(tab->isItemExpanded(arrange));
    EXPECT_EQ(tab->selectedRows(), QList<int>{row});
    // The row number alone could match by chance after a reload, so the node in that row is
    // compared as well.
    EXPECT_EQ(tab->itemAtRow(tab->selectedRow()), node(kStripSelected));
    EXPECT_EQ(tab->scrollOrigin(), origin);
}

TEST_F(Outline, frontier_holdsTheNodesBelowTheOpenOnes_andReopensThem)
{
    NSTreeNode *mixer = group({"Mixer"});
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    NSTreeNode *arrange = group({"Arrange"});
    ASSERT_TRUE(mixer && strips && arrange);
    tab->collapseAll(root());
    tab->expandItem(mixer, false);
    tab->expandItem(strips, false);

    // Every child of the open group (hidden ones counted), then Mixer's other children.
    QList<IndexPath> expected;
    // The strips are open, so their leaves stand in their place at that position in the list; the
    // other children are closed and stand for themselves.
    for (const NSTreeNode::Ptr &child : mixer->childNodes()) {
        if (child.get() == strips) {
            for (const NSTreeNode::Ptr &leaf : strips->childNodes())
                expected.append(leaf->indexPath());
        } else {
            expected.append(child->indexPath());
        }
    }
    EXPECT_EQ(tab->collectExpandedPaths(mixer), expected);
    // A closed node is its own frontier: the answer is its own path and not an empty list.
    EXPECT_EQ(tab->collectExpandedPaths(arrange), QList<IndexPath>{arrange->indexPath()});

    const QList<IndexPath> frontier = tab->expansionFrontier();
    tab->treeModel()->reload(); // forgets what was open
    EXPECT_TRUE(expandedNames().isEmpty());
    // A path in the frontier implies that the groups above it were open. Opening the ancestors of
    // the strips' leaves therefore reopens Mixer and Channel Strip, while the leaves and closed
    // groups stay as they are.
    tab->restoreFrontier(frontier);
    EXPECT_EQ(expandedNames(), (QStringList{"Mixer", "Channel Strip"}));
}

TEST_F(Outline, expandAndCollapseAll_fromTheRoot_reachEveryShownContainer)
{
    tab->expandAll(root());
    int containers = 0;
    for (const QModelIndex &row : outline()->shownRows()) {
        NSTreeNode *n = tab->treeModel()->nodeForIndex(row);
        if (n->representedObject()->isContainer()) {
            ++containers;
            EXPECT_TRUE(outline()->isExpanded(row)) << row.data().toString().toStdString();
        }
    }
    // Keeps the loop from passing without having looked at anything: more than three groups must
    // have been met.
    EXPECT_GT(containers, 3);
    tab->collapseAll(root());
    EXPECT_TRUE(expandedNames().isEmpty());
    // With everything closed the rows are exactly the visible children of the root, which has no
    // row itself.
    EXPECT_EQ(tab->numberOfRows(), int(NodeTreeModel::visibleChildren(root()).size()));
}

TEST_F(Outline, contextMenu_enablesItemsBySelectionAndTheme)
{
    struct Case
    {
        const char *theme;
        bool select;
        bool expand, collapse, revert;
    };
    // Expand and collapse depend on a selected row alone. Revert also needs a theme other than
    // Default, so the third case enables the first two and not the last.
    const Case cases[] = {
        {"Mine", true, true, true, true},
        {"Mine", false, false, false, false},
        {"Default", true, true, true, false},
        {"Default", false, false, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.theme) + (k.select ? " with a row" : " without a row"));
        c->selectTheme(QString::fromLatin1(k.theme));
        // Loading a theme can carry the selection over, so the cases without a row clear it
        // explicitly with an empty list.
        tab->selectRows(k.select ? QList<int>{0} : QList<int>{}, false);
        // The menu is never opened here, so the update that sets the enabled states is called by
        // hand. The numbers 100, 101 and 104 are the expand, collapse and revert items.
        tab->menuNeedsUpdate(tab->outlineViewContextMenu);
        ASSERT_TRUE(menuItem(100) && menuItem(101) && menuItem(104));
        EXPECT_EQ(menuItem(100)->isEnabled(), k.expand);
        EXPECT_EQ(menuItem(101)->isEnabled(), k.collapse);
        EXPECT_EQ(menuItem(104)->isEnabled(), k.revert);
    }
}

TEST_F(Outline, controlA_selectsEveryLeafRow_onAnyOutline_andOtherKeysPassOn)
{
    tab->collapseAll(root());
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    const int container = reveal(strips);
    tab->expandItem(strips, false);
    // Starts from a selected group row, which select-all has to drop because it takes leaves
    // alone.
    tab->selectRows({container}, false);

    QTest::keyClick(outline(), Qt::Key_A, Qt::ControlModifier);
    QList<int> leaves;
    for (NSTreeNode *child : NodeTreeModel::visibleChildren(strips))
        leaves.append(tab->rowForItem(child));
    // Sorted because the selected rows are compared as an ordered list.
    std::sort(leaves.begin(), leaves.end());
    // Two empty lists would compare equal, so the group must have visible leaves for the
    // comparison to count.
    ASSERT_FALSE(leaves.isEmpty());
    EXPECT_EQ(tab->selectedRows(), leaves);
    EXPECT_TRUE(outline()->hasFocus());

    // Another key with Control goes on to the outline's own handling.
    tab->selectRows({container}, false);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    // False tells the caller that the key was not consumed. The event is handed over directly, so
    // that this answer can be checked.
    EXPECT_FALSE(tab->performKeyEquivalent(&other));
    EXPECT_EQ(tab->selectedRows(), QList<int>{container});

    // An outline without rows: consumed, nothing selected.
    tab->searchTypeSelector->setSelectedSegment(-1);
    // With no segment selected this filter leaves no node visible; the reload brings that into the
    // outline, and the row count of 0 confirms it.
    tab->applySearchFilter(root(), QStringLiteral("x"), false);
    tab->reloadData();
    ASSERT_EQ(tab->numberOfRows(), 0);
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    // Control+A is reported as consumed even with nothing to select, so it does not travel on to
    // another handler.
    EXPECT_TRUE(tab->performKeyEquivalent(&selectAll));
    EXPECT_TRUE(tab->selectedRows().isEmpty());
}
