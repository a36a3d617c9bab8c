#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

class QMenu;

// The node outline: a tree view that knows its rows as one flat list of shown rows (row 0 at the
// top, the children of an expanded row after it), the row and column of the press behind the action
// it is handling, and which row joined the selection last.
class NodeOutlineView final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NodeOutlineView)

public:
    explicit NodeOutlineView(QWidget *parent = nullptr);
    ~NodeOutlineView() override;

    // The selection a plain press proposes (one row), turned into the one taken.
    std::function<QList<int>(const QList<int> &proposed)> selectionForProposedSelection;
    // A key press offered first as a key equivalent; true consumes it.
    std::function<bool(QKeyEvent *event)> keyEquivalent;
    // Runs after every left click, while the clicked row and column are set.
    std::function<void()> action;

    QMenu *contextMenu = nullptr;

    // The press behind the action being handled; -1 outside an action or off the rows.
    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }
    // The column under a point of the viewport; -1 when there is none.
    int columnAtPoint(const QPoint &point) const;

    QModelIndexList shownRows() const; // in the name column
    // The same, with whether each row is expanded.
    QModelIndexList shownRows(QList<bool> *expanded) const;
    int numberOfRows() const { return int(shownRows().size()); }
    int rowForIndex(const QModelIndex &index) const;
    QModelIndex indexAtRow(int row) const;
    QList<int> selectedRowIndexes() const; // ascending
    // The row most recently added to the selection; -1 without a selection.
    int selectedRow() const;
    void selectRowIndexes(const QList<int> &rows, bool extend);
    // The same over rows already listed by shownRows, for callers that need several answers at once.
    QList<int> selectedRowIndexes(const QModelIndexList &shown) const;
    int selectedRow(const QModelIndexList &shown, const QList<int> &selected) const;
    void selectRowIndexes(const QList<int> &rows, bool extend, const QModelIndexList &shown);
    // What reading the same rows again keeps of the selection: the shown selected rows, the row
    // selected last still last; rows hidden under collapsed parents drop out.
    void reselectShownRows();
    // Walks the shown rows from the top, opening each row `open` accepts before going into it; the
    // rows it passed, as shownRows lists them once the walk is done.
    QModelIndexList openShownRows(const std::function<bool(const QModelIndex &row)> &open);
    // Opens every row that has children. Unlike expandAll, the rows are laid out when next needed,
    // not at once: a paint or a query lays them out a single time.
    void expandEveryContainer();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // One parent's rows in a walk down the shown rows.
    struct Level
    {
        QModelIndex parent;
        int next = 0;
        int count = 0;
    };
    Level level(const QModelIndex &parent) const;
    void notePress(const QPoint &position);

    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    bool m_pressed = false;
    bool m_keepSelection = false; // the press keeps the selection as it is
    QPersistentModelIndex m_lastSelected;
};
