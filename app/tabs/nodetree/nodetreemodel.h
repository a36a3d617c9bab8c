#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <functional>
#include <vector>

class NSTreeNode;

// The outline's item model over a theme tree that it does not own: each item is a tree node, and a
// node lists only its visible children. Rows are positions among those visible children; the tree's
// own index paths (hidden nodes counted) are what survives a reload. The tree must not change shape
// or visibility between two resets.
class NodeTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NodeTreeModel)

public:
    enum Column { NameColumn = 0, TypeColumn = 1, ColorColumn = 2, ColumnCount = 3 };

    explicit NodeTreeModel(QObject *parent = nullptr);
    ~NodeTreeModel() override;

    // The open tree's root; none shows nothing.
    std::function<NSTreeNode *()> root;
    // A cell's data for a role; an invalid value shows nothing.
    std::function<QVariant(NSTreeNode *node, int column, int role)> cellData;
    // Whether a cell is edited in place.
    std::function<bool(NSTreeNode *node, int column)> cellEditable;

    // The child nodes of `node` whose record is visible, in tree order; none for a node without a
    // record (the root excepted: its children are listed whatever it holds).
    static std::vector<NSTreeNode *> visibleChildren(const NSTreeNode *node);

    NSTreeNode *nodeForIndex(const QModelIndex &index) const;
    // Invalid for the root, a node of another tree and a node that is not shown.
    QModelIndex indexForNode(NSTreeNode *node, int column = NameColumn) const;

    // Everything is read again.
    void reload();
    // The node's row is drawn again.
    void reloadNode(NSTreeNode *node);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    NSTreeNode *currentRoot() const { return root ? root() : nullptr; }
    const std::vector<NSTreeNode *> &childrenOf(const NSTreeNode *node) const;

    // Read once per node between resets; the outline asks for the same rows many times.
    mutable QHash<const NSTreeNode *, std::vector<NSTreeNode *>> m_children;
    mutable QHash<const NSTreeNode *, int> m_rowOf;
};
