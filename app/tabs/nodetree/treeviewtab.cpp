/*
 * Shows a theme's node tree as an outline with a search bar and a context menu, and carries
 * expansion, selection and scroll position across reloads. The constructor only builds the
 * widgets; setupTreeView then connects the model's cell callbacks, the outline's hooks and the
 * search controls. The tree belongs to a controller reached through a weak link in previewModel,
 * so it is looked up on each use and may be absent. Row numbers shift as containers open and
 * close, so what must outlast a replaced tree is kept as index paths, while a reload of the same
 * tree goes by node pointers.
 */
#include "treeviewtab.h"

#include "colorlistutility.h"
#include "common/hexstring.h"
#include "namedimages.h"
#include "nodeoutlineview.h"
#include "nodetreemodel.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "searchcontrols.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kDefaultThemeName = QStringLiteral("Default");

// Null both for no node and for a node without a record, so callers need one check. The pointer is
// borrowed from the node and must not be kept.
const VTNodeData *recordOf(const NSTreeNode *node)
{
    return node ? node->representedObject().get() : nullptr;
}

} // namespace

TreeViewTab::TreeViewTab(QWidget *parent) : NonInteractiveView(parent)
{
    setObjectName(QStringLiteral("TreeViewTab"));
    buildViews();
}

TreeViewTab::~TreeViewTab() = default;

void TreeViewTab::buildViews()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *searchBar = new QHBoxLayout;
    searchBar->setContentsMargins(6, 6, 6, 0);
    searchTypeSelector = new SearchTypeSelector(this);
    // The storyboard's selector starts in text mode.
    searchTypeSelector->setSelectedSegment(kTextSearch);
    searchField = new CustomSearchField(this);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setPlaceholderText(QStringLiteral("Search"));
    searchField->setClearButtonEnabled(true);
    searchBar->addWidget(searchTypeSelector);
    searchBar->addWidget(searchField, 1);
    layout->addLayout(searchBar);

    m_model = new NodeTreeModel(this);
    // The model asks for the root through this callback instead of holding it, so a replaced tree
    // is found without telling the model which one it is.
    m_model->root = [this] {
        return rootTreeNode();
    };
    outlineView = new NodeOutlineView(this);
    outlineView->setObjectName(QStringLiteral("outlineView"));
    outlineView->setModel(m_model);
    outlineView->header()->resizeSection(NodeTreeModel::NameColumn, 320);
    outlineView->header()->resizeSection(NodeTreeModel::TypeColumn, 48);
    outlineView->header()->resizeSection(NodeTreeModel::ColorColumn, 100);
    layout->addWidget(outlineView, 1);
    buildContextMenu();
}

void TreeViewTab::buildContextMenu()
{
    outlineViewContextMenu = new QMenu(this);
    // The tag stored in the action is what menuNeedsUpdate goes by, not the title. The controller
    // is looked up when the entry is chosen, so the menu can be built before previewModel is set;
    // without a controller the entry does nothing.
    const auto add = [this](const QString &title, int tag, void (PreviewViewController::*command)()) {
        QAction *action = outlineViewContextMenu->addAction(title);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, command] {
            if (PreviewViewController *controller = windowController())
                (controller->*command)();
        });
    };
    add(QStringLiteral("Expand"), kExpandTag, &PreviewViewController::ExpandSelectedNode);
    add(QStringLiteral("Collapse"), kCollapseTag, &PreviewViewController::CollapseSelectedNode);
    add(QStringLiteral("Revert to Default"), kRevertTag, &PreviewViewController::RevertToDefault);
}

// Null while there is no model or once its controller is gone. The lock ends on return, so the
// node is only borrowed: use it at once and ask again after anything that may replace the tree.
NSTreeNode *TreeViewTab::rootTreeNode() const
{
    if (!previewModel)
        return nullptr;
    const std::shared_ptr<PreviewController> owner = previewModel->previewVC.lock();
    return owner ? owner->rootTreeNode() : nullptr;
}

// An empty name means there is no controller to ask; it is not the name of the default theme.
QString TreeViewTab::selectedThemeName() const
{
    if (!previewModel)
        return {};
    const std::shared_ptr<PreviewController> owner = previewModel->previewVC.lock();
    return owner ? owner->selectedThemeName() : QString();
}

UndoManager *TreeViewTab::undoManager() const
{
    if (!previewModel)
        return nullptr;
    const std::shared_ptr<PreviewController> owner = previewModel->previewVC.lock();
    return owner ? owner->undoManager() : nullptr;
}

// Null as well when the owner is some other kind of PreviewController, so the menu commands must
// check the result.
PreviewViewController *TreeViewTab::windowController() const
{
    if (!previewModel)
        return nullptr;
    const std::shared_ptr<PreviewController> owner = previewModel->previewVC.lock();
    return dynamic_cast<PreviewViewController *>(owner.get());
}

// Meant to run once per tab: a second call would merely replace the callbacks, but it would
// connect the menu's aboutToShow a second time.
void TreeViewTab::setupTreeView()
{
    outlineView->header()->setSectionResizeMode(NodeTreeModel::NameColumn, QHeaderView::Interactive);
    outlineView->action = [this] {
        handleColorChangeAction();
    };
    outlineView->selectionForProposedSelection = [this](const QList<int> &proposed) {
        return selectionIndexesForProposedSelection(proposed);
    };
    outlineView->keyEquivalent = [this](QKeyEvent *event) {
        return performKeyEquivalent(event);
    };
    // Called for one role at a time, and the cell is worked out anew each time, so nothing here
    // can go stale. An empty QVariant tells the view there is nothing to show for that role.
    m_model->cellData = [this](NSTreeNode *node, int column, int role) -> QVariant {
        switch (role) {
        case Qt::DisplayRole: {
            const CellValue value = cellValue(node, column);
            return value.kind == CellValue::Text ? QVariant(value.text) : QVariant();
        }
        // The same text as for display, so an editor opens with exactly what the cell shows.
        case Qt::EditRole: {
            const CellValue value = cellValue(node, column);
            return value.kind == CellValue::Text ? QVariant(value.text) : QVariant();
        }
        case Qt::DecorationRole: {
            const CellValue value = cellValue(node, column);
            // Icons, check marks and colour swatches all reach the view as a decoration; such a
            // cell has no text.
            return value.kind == CellValue::Image || value.kind == CellValue::Swatch ? QVariant(value.image)
                                                                                     : QVariant();
        }
        case Qt::ToolTipRole: {
            const QString tip = nodeToolTip(node, column);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::TextAlignmentRole:
            return isNumberCell(node, column) ? QVariant(int(Qt::AlignCenter))
                                              : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    };
    // Only numbers are edited in place. The test is the one that centres the cell, so the two
    // agree on what a number cell is.
    m_model->cellEditable = [this](NSTreeNode *node, int column) {
        return column == NodeTreeModel::ColorColumn && isNumberCell(node, column);
    };
    outlineView->contextMenu = outlineViewContextMenu;
    // The entries are enabled or disabled just before the menu appears, so they need no update
    // when the selection or the theme changes.
    connect(outlineViewContextMenu, &QMenu::aboutToShow, this,
            [this] { menuNeedsUpdate(outlineViewContextMenu); });
    installNumberEditing();
    setupSearchControls();
}

void TreeViewTab::reloadTree()
{
    // The tree may have been replaced, its old nodes gone: nothing of the outline's state before
    // is read (the window brings back what it keeps). The host may have changed with it.
    m_validity.clear();
    // The order matters: the model must stand on the new tree before the search is applied to its
    // nodes and rows. Whoever wants the open rows or the selection back must read them before
    // calling this, as reloadPreservingSelection does.
    m_model->reload();
    applySearchMode();
    refreshColorData();
}

// Takes a snapshot for the suggestions; later changes to the theme's colours show up in it only
// after another call.
void TreeViewTab::refreshColorData()
{
    colorData = ColorListUtility::sharedInstance().getColorAndCountListForTheme();
}

void TreeViewTab::reloadPreservingSelection()
{
    // A path and not a pointer, as the node itself may be gone after the reload. Only the one row
    // given by selectedRow is brought back, not a multiple selection.
    std::optional<IndexPath> selectedPath;
    if (NSTreeNode *item = itemAtRow(selectedRow()); item && item->representedObject())
        selectedPath = item->indexPath();
    // Expansion and scroll position have to be read here, since the reset inside reloadTree loses
    // both.
    const QList<IndexPath> frontier = expansionFrontier();
    const std::optional<QPointF> origin = scrollOrigin();
    reloadTree();
    restoreFrontier(frontier);
    // Asked for only now, after the reload. Without a selected path the work ends here, with the
    // open rows restored but the scroll position left as the reload made it.
    NSTreeNode *root = rootTreeNode();
    if (!selectedPath || !root)
        return;
    const NSTreeNode::Ptr node = root->descendantNodeAtIndexPath(*selectedPath);
    if (!node)
        return;
    // The row is taken before the node's own row is opened, as the outline is then.
    const int row = rowForItem(node.get());
    // The chain starts at the node itself, so a selected container is opened too. That adds rows
    // only below it, and the row number taken before still fits.
    expandParents(node.get());
    scrollToPoint(origin.value_or(QPointF()));
    selectRows({row}, false);
}

void TreeViewTab::reloadItem(NSTreeNode *node)
{
    m_model->reloadNode(node);
}

void TreeViewTab::reloadData()
{
    // A reset forgets what was open and selected; the outline keeps both, and its scroll position,
    // across its own reloads. The tree is the same one, so its open nodes are opened again (outer
    // ones first, as the rows come).
    // The rows are listed once before the reset and once after it, while they are opened again.
    QList<bool> expanded;
    const QModelIndexList before = outlineView->shownRows(&expanded);
    // Pointers can serve as keys here because the nodes survive this reload. After reloadTree they
    // might not, which is why that way uses paths.
    QSet<const NSTreeNode *> open;
    for (qsizetype row = 0; row < before.size(); ++row) {
        if (expanded[row])
            open.insert(m_model->nodeForIndex(before[row]));
    }
    const QList<int> selection = outlineView->selectedRowIndexes(before);
    const int last = outlineView->selectedRow(before, selection);
    const std::optional<QPointF> origin = scrollOrigin();
    m_model->reload();
    const QModelIndexList after = outlineView->openShownRows([this, &open](const QModelIndex &row) {
        // A node that was open but has no children left is passed over, as the view would mark a
        // leaf as open.
        return open.contains(m_model->nodeForIndex(row)) && m_model->hasChildren(row);
    });
    // The row that counts as the selected one goes to the end, so that it is selected last again.
    // With rows 2, 5 and 7 and 5 as that row, the list becomes 2, 7, 5.
    QList<int> ordered = selection;
    if (last >= 0 && ordered.removeOne(last))
        ordered.append(last);
    // Rows are restored by number, and the reload may have brought fewer of them: if ten became
    // eight, rows 8 and 9 are dropped.
    const int rows = int(after.size());
    ordered.erase(std::remove_if(ordered.begin(), ordered.end(), [rows](int row) { return row >= rows; }),
                  ordered.end());
    outlineView->selectRowIndexes(ordered, false, after);
    if (origin && origin->isNull()) {
        // The top left is in range whatever rows come: the outline lays them out when it needs them.
        outlineView->horizontalScrollBar()->setValue(0);
        outlineView->verticalScrollBar()->setValue(0);
    } else if (origin) {
        scrollToPoint(*origin);
    }
}

QList<int> TreeViewTab::selectedRows() const
{
    return outlineView->selectedRowIndexes();
}

NSTreeNode *TreeViewTab::itemAtRow(int row) const
{
    return m_model->nodeForIndex(outlineView->indexAtRow(row));
}

// A node inside a closed container has no row, so its parents have to be opened before its row is
// asked for.
int TreeViewTab::rowForItem(NSTreeNode *node) const
{
    return outlineView->rowForIndex(m_model->indexForNode(node));
}

void TreeViewTab::selectRows(const QList<int> &rows, bool extend)
{
    outlineView->selectRowIndexes(rows, extend);
}

int TreeViewTab::numberOfRows() const
{
    return outlineView->numberOfRows();
}

int TreeViewTab::selectedRow() const
{
    return outlineView->selectedRow();
}

// A node the model has no index for counts as closed.
bool TreeViewTab::isItemExpanded(NSTreeNode *node) const
{
    const QModelIndex index = m_model->indexForNode(node);
    return index.isValid() && outlineView->isExpanded(index);
}

// Null means the whole outline, whatever the second argument. The root means the same with
// children set and does nothing without it, since it has no row of its own to open.
void TreeViewTab::expandItem(NSTreeNode *node, bool children)
{
    if (!node || node == rootTreeNode()) {
        // The root stands for the whole outline.
        if (!node || children)
            outlineView->expandEveryContainer();
        return;
    }
    const QModelIndex index = m_model->indexForNode(node);
    // Only containers open; the view would mark a leaf as open.
    if (!index.isValid() || !m_model->hasChildren(index))
        return;
    if (children)
        outlineView->expandRecursively(index);
    else
        outlineView->expand(index);
}

// Treats null and the root the same way as expandItem does.
void TreeViewTab::collapseItem(NSTreeNode *node, bool children)
{
    if (!node || node == rootTreeNode()) {
        if (!node || children)
            outlineView->collapseAll();
        return;
    }
    const QModelIndex index = m_model->indexForNode(node);
    if (!index.isValid())
        return;
    if (children) {
        // Depth first, so nothing below stays open for the next expansion.
        std::vector<QModelIndex> stack{index};
        while (!stack.empty()) {
            const QModelIndex at = stack.back();
            stack.pop_back();
            outlineView->collapse(at);
            // The children are pushed whether or not they were open, because a container can be
            // marked open below a closed one. If only the outer one were collapsed, the inner one
            // would reappear open the next time.
            for (int row = 0; row < m_model->rowCount(at); ++row)
                stack.push_back(m_model->index(row, 0, at));
        }
    } else {
        outlineView->collapse(index);
    }
}

// Does nothing for null, unlike expandItem, which takes null as the whole outline. Hidden
// containers are not walked into, nor is anything below them.
void TreeViewTab::expandAll(NSTreeNode *node)
{
    if (!node)
        return;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const VTNodeData *data = recordOf(child.get());
        if (data && data->isContainer() && !data->isHidden())
            expandAll(child.get());
    }
    // The root is no row: expanding from it opens every shown container above, and nothing more.
    if (node != rootTreeNode())
        expandItem(node, true);
}

// The counterpart of expandAll, with the same rules for null and hidden containers. Called with
// the root, it closes the top containers one by one.
void TreeViewTab::collapseAll(NSTreeNode *node)
{
    if (!node)
        return;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const VTNodeData *data = recordOf(child.get());
        if (data && data->isContainer() && !data->isHidden())
            collapseAll(child.get());
    }
    if (node != rootTreeNode())
        collapseItem(node, true);
}

// Records where the opening stopped. If A is open and holds the closed container B and the leaf c,
// the paths of B and c go in and A's does not; opening their parents later brings back A and
// leaves B closed.
QList<IndexPath> TreeViewTab::collectExpandedPaths(NSTreeNode *node) const
{
    QList<IndexPath> paths;
    if (!node)
        return paths;
    // Depth first; a node goes in when nothing below it went in.
    struct Walk
    {
        const TreeViewTab &tab;
        QList<IndexPath> &out;
        // The result says whether this node's own path was added, and the caller uses it to decide
        // about the parent.
        bool operator()(NSTreeNode *at) const
        {
            if (tab.isItemExpanded(at)) {
                bool added = false;
                // The call comes before the ||, so it is made for all children; the other way
                // round, the first one added would end the walk through its siblings.
                for (const NSTreeNode::Ptr &child : at->childNodes())
                    added = (*this)(child.get()) || added;
                if (added)
                    return false;
            }
            if (!at->representedObject())
                return false;
            out.append(at->indexPath());
            return true;
        }
    };
    Walk{*this, paths}(node);
    return paths;
}

QList<IndexPath> TreeViewTab::expansionFrontier() const
{
    QList<IndexPath> frontier;
    if (NSTreeNode *root = rootTreeNode()) {
        // Starts at the root's children: the root has no row and does not count as expanded, so a
        // walk from it would stop there at once.
        for (const NSTreeNode::Ptr &child : root->childNodes())
            frontier += collectExpandedPaths(child.get());
    }
    return frontier;
}

void TreeViewTab::restoreFrontier(const QList<IndexPath> &frontier)
{
    NSTreeNode *root = rootTreeNode();
    if (!root)
        return;
    // Only the parents of an entry are opened, not the entry itself, so a container that was
    // closed stays closed. Paths that lead nowhere in the present tree are skipped.
    for (const IndexPath &path : frontier) {
        const NSTreeNode::Ptr node = root->descendantNodeAtIndexPath(path);
        if (node && node->parentNode())
            expandParents(node->parentNode());
    }
}

// Opens the node as well as its parents, so callers who want only the parents pass the parent
// node. A leaf may be passed too, as expandItem ignores it.
void TreeViewTab::expandParents(NSTreeNode *node)
{
    std::vector<NSTreeNode *> chain;
    for (NSTreeNode *at = node; at; at = at->parentNode())
        chain.push_back(at);
    // Outermost first: a row is found only once its parent is open.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (*it != rootTreeNode())
            expandItem(*it, false);
    }
}

// These are scroll bar values, whose unit depends on the outline's scroll mode, so they are meant
// for scrollToPoint and not as positions in the content.
std::optional<QPointF> TreeViewTab::scrollOrigin() const
{
    return QPointF(outlineView->horizontalScrollBar()->value(), outlineView->verticalScrollBar()->value());
}

void TreeViewTab::scrollToPoint(const QPointF &point)
{
    // The scroll bars' ranges follow the rows only once the outline has laid them out.
    outlineView->doItemsLayout();
    // The scroll bars hold a value within their range, so a point past the end of a shorter
    // outline stops at the end.
    outlineView->horizontalScrollBar()->setValue(qRound(point.x()));
    outlineView->verticalScrollBar()->setValue(qRound(point.y()));
}

TreeViewTab::CellValue TreeViewTab::cellValue(NSTreeNode *item, int column) const
{
    // A cell without a record, and a container's cell outside the name column, goes back in this
    // initial state, which cellData turns into nothing to show.
    CellValue cell;
    const VTNodeData *data = recordOf(item);
    if (!data)
        return cell;
    if (column == NodeTreeModel::NameColumn) {
        cell.kind = CellValue::Text;
        cell.text = data->displayName().value_or(QString());
        return cell;
    }
    if (data->isContainer() || (column != NodeTreeModel::TypeColumn && column != NodeTreeModel::ColorColumn))
        return cell;
    if (column == NodeTreeModel::TypeColumn) {
        cell.kind = CellValue::Image;
        cell.imageName = data->isImageNode() ? QStringLiteral("ImageNode") : QStringLiteral("PlistNode");
        cell.image = namedimages::pixmap(cell.imageName).toImage();
        return cell;
    }
    const PlistValue value = data->colorNameRef();
    // Tested before the number case, so a truth value gets its check mark whatever isNumber says
    // about it.
    if (value.isBool()) {
        cell.kind = CellValue::Image;
        cell.imageName = value.toBool() ? QStringLiteral("Check") : QStringLiteral("Uncheck");
        cell.image = namedimages::pixmap(cell.imageName).toImage();
    } else if (value.isNumber()) {
        cell.kind = CellValue::Text;
        // Integers take their own way because QString::number keeps six significant digits of a
        // double: 1234567 would read 1.23457e+06.
        cell.text =
            value.isInteger() ? QString::number(value.toInteger()) : QString::number(value.toDouble());
    } else {
        // Whatever is neither a truth value nor a number is looked up as a colour, with the root
        // passed along for the lookup.
        cell.kind = CellValue::Swatch;
        cell.color = NSTreeNodeUtility::colorForKey(value, rootTreeNode());
        cell.image = Utility::imageForColor(cell.color, kSwatchSize);
    }
    return cell;
}

// Reads the record directly instead of calling cellValue, which would draw an icon or a swatch
// just to answer yes or no.
bool TreeViewTab::isNumberCell(NSTreeNode *item, int column) const
{
    const VTNodeData *data = recordOf(item);
    if (!data || column != NodeTreeModel::ColorColumn || data->isContainer())
        return false;
    return data->colorNameRef().isNumber();
}

QString TreeViewTab::nodeToolTip(NSTreeNode *item, int column) const
{
    const VTNodeData *data = recordOf(item);
    if (!data || data->isContainer())
        return {};
    if (column == NodeTreeModel::TypeColumn)
        return data->isImageNode() ? QStringLiteral("Image") : QStringLiteral("Source");
    if (column != NodeTreeModel::ColorColumn)
        return {};
    // Numbers and truth values get no tip, as the cell already shows them in full. For a colour,
    // the tip is its hex text, or empty if the lookup finds none.
    const PlistValue value = data->colorNameRef();
    if (value.isNumber() || value.isBool())
        return {};
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(value, rootTreeNode());
    if (!color)
        return {};
    return HexString::toStringValue(*color).value_or(QString());
}

int TreeViewTab::clickedColumnIndex() const
{
    const int clicked = outlineView->clickedColumn();
    // The outline reports -1 when it knows of no clicked column; the column under the pointer is
    // used then, after mapping the screen position into the viewport.
    if (clicked != -1)
        return clicked;
    const QPoint pointer = outlineView->viewport()->mapFromGlobal(QCursor::pos());
    return outlineView->columnAtPoint(pointer);
}

// With rows 2, 4 and 7 selected, a press on the swatch in row 4 proposes row 4 alone, and all
// three are kept. A press in row 5, or in another column, goes through as proposed.
QList<int> TreeViewTab::selectionIndexesForProposedSelection(const QList<int> &proposed) const
{
    // A press on a swatch inside a multiple selection keeps every selected row for the edit.
    if (clickedColumnIndex() == NodeTreeModel::ColorColumn && proposed.size() == 1 &&
        selectedRows().contains(proposed.first()))
        return selectedRows();
    return proposed;
}

// Returns true only for the key it handles, Control with A, where other modifiers may be held as
// well. It selects the leaves among the shown rows, so containers and anything inside closed ones
// are left out.
bool TreeViewTab::performKeyEquivalent(QKeyEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress || !(event->modifiers() & Qt::ControlModifier) ||
        event->key() != Qt::Key_A)
        return false;
    outlineView->setFocus(Qt::ShortcutFocusReason);
    QList<int> leaves;
    const QModelIndexList rows = outlineView->shownRows();
    for (int row = 0; row < rows.size(); ++row) {
        const NSTreeNode *node = m_model->nodeForIndex(rows[row]);
        if (node && node->isLeaf())
            leaves.append(row);
    }
    selectRows(leaves, false);
    return true;
}

void TreeViewTab::menuNeedsUpdate(QMenu *menu)
{
    if (!menu || menu != outlineViewContextMenu)
        return;
    const bool anySelected = selectedRow() != -1;
    for (QAction *action : menu->actions()) {
        // Entries whose data is not a number, such as a separator, keep the state they have.
        bool ok = false;
        const int tag = action->data().toInt(&ok);
        if (!ok)
            continue;
        if (tag == kExpandTag || tag == kCollapseTag)
            action->setEnabled(anySelected);
        else if (tag == kRevertTag)
            action->setEnabled(anySelected && selectedThemeName() != kDefaultThemeName);
    }
}
