/*
 * Numbers a tree view's shown rows as one flat list and handles clicks and selection in those
 * numbers. Row numbers come from a fresh walk by shownRows, so they hold only until a row opens or
 * closes or the model changes; the overloads that take a finished list spare callers a second
 * walk. A press notes its row and column and decides whether the selection may change,
 * selectionCommand applies that decision until the release, and a left release runs the action
 * before the note is cleared. selectionChanged and selectRowIndexes keep track of the row added
 * last, which selectedRow prefers and reselectShownRows carries over.
 */
#include "nodeoutlineview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

NodeOutlineView::NodeOutlineView(QWidget *parent) : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(false);
    // Lets the view take one row's height for all of them, so every row has to be equally high.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
}

NodeOutlineView::~NodeOutlineView() = default;

// Only x counts, so a point below the last row still has a column. The header returns the logical
// column, which stays the same when sections are moved.
int NodeOutlineView::columnAtPoint(const QPoint &point) const
{
    return header()->logicalIndexAt(point.x());
}

// Dereferences the model, so callers check for one first.
NodeOutlineView::Level NodeOutlineView::level(const QModelIndex &parent) const
{
    // The walks ask for a parent's row count once, not once per row.
    return Level{parent, 0, model()->rowCount(parent)};
}

QModelIndexList NodeOutlineView::shownRows() const
{
    return shownRows(nullptr);
}

// `expanded` is cleared even without a model and then grows in step with the result, so the two
// lists always match in length. An open row A with children B and C, followed by a closed D, gives
// A, B, C, D and true, false, false, false.
QModelIndexList NodeOutlineView::shownRows(QList<bool> *expanded) const
{
    QModelIndexList rows;
    if (expanded)
        expanded->clear();
    if (!model())
        return rows;
    // Depth first through the expanded rows.
    std::vector<Level> stack{level(rootIndex())};
    while (!stack.empty()) {
        Level &at = stack.back();
        if (at.next >= at.count) {
            stack.pop_back();
            continue;
        }
        // `next` moves on before any push: push_back may reallocate the stack and leave `at`
        // dangling, so `at` is not touched again in this round.
        const QModelIndex child = model()->index(at.next++, 0, at.parent);
        rows.append(child);
        const bool open = isExpanded(child);
        if (expanded)
            expanded->append(open);
        if (open)
            stack.push_back(level(child));
    }
    return rows;
}

// Each level's row count is taken when the walk enters it, so `open` must not add or remove rows
// in the model.
QModelIndexList NodeOutlineView::openShownRows(const std::function<bool(const QModelIndex &row)> &open)
{
    QModelIndexList rows;
    if (!model())
        return rows;
    // While a layout is pending the view only notes what opens; laid out row by row, every
    // opening would move the rows below it.
    scheduleDelayedItemsLayout();
    std::vector<Level> stack{level(rootIndex())};
    while (!stack.empty()) {
        Level &at = stack.back();
        if (at.next >= at.count) {
            stack.pop_back();
            continue;
        }
        const QModelIndex child = model()->index(at.next++, 0, at.parent);
        rows.append(child);
        if (open(child)) {
            expand(child);
            stack.push_back(level(child));
        } else if (isExpanded(child)) {
            // A row that `open` turns down is not collapsed; if it was already expanded, its
            // children are walked and offered too.
            stack.push_back(level(child));
        }
    }
    return rows;
}

void NodeOutlineView::expandEveryContainer()
{
    openShownRows([this](const QModelIndex &row) { return model()->hasChildren(row); });
}

// The list holds column 0 indexes, so the index is moved there before the search. A row under a
// collapsed parent is not in the list and gives -1. Each call walks the whole outline, so loops do
// better with one list from shownRows.
int NodeOutlineView::rowForIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const QModelIndex first = index.siblingAtColumn(0);
    return int(shownRows().indexOf(first));
}

QModelIndex NodeOutlineView::indexAtRow(int row) const
{
    const QModelIndexList rows = shownRows();
    return row >= 0 && row < rows.size() ? rows[row] : QModelIndex();
}

QList<int> NodeOutlineView::selectedRowIndexes() const
{
    return selectedRowIndexes(shownRows());
}

// `shown` has to be a current list, as the result holds positions in it. Testing column 0 is
// enough because whole rows are selected.
QList<int> NodeOutlineView::selectedRowIndexes(const QModelIndexList &shown) const
{
    QList<int> result;
    if (!selectionModel())
        return result;
    for (int row = 0; row < shown.size(); ++row) {
        if (selectionModel()->isSelected(shown[row]))
            result.append(row);
    }
    return result;
}

int NodeOutlineView::selectedRow() const
{
    const QModelIndexList shown = shownRows();
    return selectedRow(shown, selectedRowIndexes(shown));
}

// With rows 2, 5 and 7 selected and 5 added last, the answer is 5. If the row added last is
// hidden, deselected or gone, the lookup yields -1 or a row outside `selected`, and the answer
// falls back to 7, the lowest one on screen.
int NodeOutlineView::selectedRow(const QModelIndexList &shown, const QList<int> &selected) const
{
    if (selected.isEmpty())
        return -1;
    const int last =
        m_lastSelected.isValid() ? int(shown.indexOf(QModelIndex(m_lastSelected).siblingAtColumn(0))) : -1;
    return selected.contains(last) ? last : selected.last();
}

void NodeOutlineView::selectRowIndexes(const QList<int> &rows, bool extend)
{
    selectRowIndexes(rows, extend, shownRows());
}

// Rows outside the list are skipped. An empty list clears the selection unless `extend` is set.
// The last usable entry of `rows` becomes the last selected and current row, so the order of
// `rows` matters.
void NodeOutlineView::selectRowIndexes(const QList<int> &rows, bool extend, const QModelIndexList &shown)
{
    if (!selectionModel())
        return;
    QItemSelection selection;
    QModelIndex last;
    for (const int row : rows) {
        if (row < 0 || row >= shown.size())
            continue;
        selection.select(shown[row], shown[row]);
        last = shown[row];
    }
    const QItemSelectionModel::SelectionFlags flags =
        (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
        QItemSelectionModel::Rows;
    selectionModel()->select(selection, flags);
    if (last.isValid()) {
        // Set after select(), because that call can run selectionChanged, which picks a last row
        // by its own rule while the old current row is still in place.
        m_lastSelected = last;
        // A new current row would scroll to itself; selecting rows leaves the scroll position alone.
        const int x = horizontalScrollBar()->value();
        const int y = verticalScrollBar()->value();
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        horizontalScrollBar()->setValue(x);
        verticalScrollBar()->setValue(y);
    }
}

void NodeOutlineView::reselectShownRows()
{
    if (!selectionModel())
        return;
    // Without a selection the walk is skipped, and the empty list leads to the reset below.
    const QModelIndexList shown = selectionModel()->hasSelection() ? shownRows() : QModelIndexList();
    QList<int> rows = selectedRowIndexes(shown);
    const int last = selectedRow(shown, rows);
    // Moves the last selected row to the end, where selectRowIndexes looks for it: 2, 5, 7 with 5
    // added last becomes 2, 7, 5.
    if (last >= 0 && rows.removeOne(last))
        rows.append(last);
    if (rows.isEmpty()) {
        // A reload leaves neither a current row nor a last selected one behind, and says nothing.
        selectionModel()->reset();
        m_lastSelected = QPersistentModelIndex();
        return;
    }
    selectRowIndexes(rows, false, shown);
}

// Off the rows both values are -1, even where columnAtPoint would find a column.
void NodeOutlineView::notePress(const QPoint &position)
{
    const QModelIndex at = indexAt(position);
    m_clickedRow = at.isValid() ? rowForIndex(at) : -1;
    m_clickedColumn = at.isValid() ? columnAtPoint(position) : -1;
}

void NodeOutlineView::mousePressEvent(QMouseEvent *event)
{
    // The selection rule reads the clicked column while the press is handled.
    notePress(event->position().toPoint());
    m_pressed = event->button() == Qt::LeftButton;
    m_keepSelection = false;
    // Only a plain press proposes exactly one row; extending presses are taken as they are.
    const Qt::KeyboardModifiers extending = Qt::ControlModifier | Qt::ShiftModifier;
    if (m_pressed && m_clickedRow >= 0 && !(event->modifiers() & extending) &&
        selectionForProposedSelection) {
        // The callback's answer is only compared with the proposal, and its rows are not selected
        // here. For a press on row 4, the answer {4} lets the view select as usual, while {} or
        // {2} leaves the selection untouched. This is settled before the base class handles the
        // press, which asks selectionCommand.
        const QList<int> one{m_clickedRow};
        m_keepSelection = selectionForProposedSelection(one) != one;
    }
    QTreeView::mousePressEvent(event);
    // Only a left press leads to an action, so for other buttons the note is dropped at once.
    if (!m_pressed) {
        m_clickedRow = -1;
        m_clickedColumn = -1;
    }
}

void NodeOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so that a selection it put off until the release still meets
    // m_keepSelection. The action then sees the row and column of the press, wherever the button
    // was released.
    QTreeView::mouseReleaseEvent(event);
    m_keepSelection = false;
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        if (action)
            action();
    }
    m_clickedRow = -1;
    m_clickedColumn = -1;
}

// Qt sends this in place of the second press, so the row and column are noted again here, and the
// release that follows runs the action a second time.
void NodeOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    notePress(event->position().toPoint());
    m_pressed = event->button() == Qt::LeftButton;
    QTreeView::mouseDoubleClickEvent(event);
}

void NodeOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (keyEquivalent && keyEquivalent(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void NodeOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!contextMenu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    contextMenu->popup(event->globalPos());
    event->accept();
}

QItemSelectionModel::SelectionFlags NodeOutlineView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const
{
    // Only mouse events are held back; selecting by keyboard keeps the usual behaviour.
    const bool mouse =
        event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                  event->type() == QEvent::MouseMove);
    // The view may defer a press on a selected row to its release; the press decided for both.
    return mouse && m_keepSelection ? QItemSelectionModel::NoUpdate
                                    : QTreeView::selectionCommand(index, event);
}

void NodeOutlineView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // A change that only removes rows leaves m_lastSelected alone, and selectedRow copes with a
    // row that is no longer selected.
    const QModelIndexList added = selected.indexes();
    if (added.isEmpty())
        return;
    const QModelIndex current = currentIndex();
    // When several rows join at once, the current row counts as the last if it is among them. The
    // added indexes cover every column, hence the step to column 0.
    if (current.isValid() && selected.contains(current))
        m_lastSelected = current.siblingAtColumn(0);
    else
        m_lastSelected = added.last().siblingAtColumn(0);
}
