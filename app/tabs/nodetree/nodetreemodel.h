#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <deque>
#include <functional>
#include <vector>

class NSTreeNode;

// The outline's item model over a theme tree that it does not own: each item is a tree node, and a
// node lists only its visible children. Rows are positions among those visible children; the tree's
// own index paths (hidden nodes counted) are what survives a reload. The tree must not change shape,
// visibility or which records are containers between two resets: each parent's shown children are
// read once after a reset, and the view asks for them many times.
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
    // A node as the outline lists it: its row among its parent's shown children and, once asked
    // for, its own. An index points at its item; items live until the next reset.
    struct Item
    {
        NSTreeNode *node = nullptr;
        Item *parent = nullptr; // none for the root
        int row = 0;
        bool container = false;
        bool listed = false; // `children` has been read
        std::vector<Item *> children;
    };

    NSTreeNode *currentRoot() const { return root ? root() : nullptr; }
    Item *rootItem() const;
    Item *itemForIndex(const QModelIndex &index) const;
    // Shown nodes only; reads the shown children of every node on the way down.
    Item *itemForNode(const NSTreeNode *node) const;
    const std::vector<Item *> &childrenOf(Item *item) const;

    mutable std::deque<Item> m_items; // addresses stay put while items are added
    mutable Item *m_rootItem = nullptr;
    // Filled from m_items when a node is looked up, which the outline's walks never do.
    mutable QHash<const NSTreeNode *, Item *> m_itemOf;
    mutable size_t m_hashed = 0;
};
