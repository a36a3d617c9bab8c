/*
 * Serves the visible nodes of a theme tree to a view, making an item for each shown node when its
 * parent's children are first asked for. index and rowCount go through childrenOf, which reads a
 * parent once and keeps the answer. An index carries a pointer to its item, so parent, data and
 * flags need no search of the tree. From node to index, itemForNode climbs to the root and lists
 * each level on the way back down. Const methods fill these mutable stores without a lock, so the
 * model belongs to one thread.
 */
#include "nodetreemodel.h"

#include "nstreenode.h"
#include "vtnodedata.h"

NodeTreeModel::NodeTreeModel(QObject *parent) : QAbstractItemModel(parent)
{}

NodeTreeModel::~NodeTreeModel() = default;

// Reads the tree directly and not the kept items, so it shows the present state even before a
// reload. The pointers are borrowed from the tree.
std::vector<NSTreeNode *> NodeTreeModel::visibleChildren(const NSTreeNode *node)
{
    std::vector<NSTreeNode *> shown;
    if (!node)
        return shown;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        if (data && data->IsNodeVisible())
            shown.push_back(child.get());
    }
    return shown;
}

NodeTreeModel::Item *NodeTreeModel::rootItem() const
{
    NSTreeNode *top = currentRoot();
    if (!top)
        return nullptr;
    if (!m_rootItem || m_rootItem->node != top) {
        // A tree put in place without a reset is read afresh; the old items stay until the reset.
        m_rootItem = &m_items.emplace_back();
        m_rootItem->node = top;
    }
    return m_rootItem;
}

NodeTreeModel::Item *NodeTreeModel::itemForIndex(const QModelIndex &index) const
{
    // The model is checked before the cast, since the internal pointer of another model's index is
    // no Item.
    return index.isValid() && index.model() == this ? static_cast<Item *>(index.internalPointer()) : nullptr;
}

const std::vector<NodeTreeModel::Item *> &NodeTreeModel::childrenOf(Item *item) const
{
    if (item->listed)
        return item->children;
    // Marked before anything is read, so that a node that turns out to have no shown children is
    // not read again either.
    item->listed = true;
    // Only tree nodes with a record have children in the outline; the root is no outline item.
    if (item->parent && !item->node->representedObject())
        return item->children;
    item->children.reserve(item->node->childNodes().size()); // one allocation, whatever is hidden
    for (const NSTreeNode::Ptr &child : item->node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        if (!data)
            continue;
        const auto [shown, container] = data->readRecord([](const VTNodeData::Record &record) {
            return std::pair{VTNodeData::IsNodeVisible(record), record.container};
        });
        if (!shown)
            continue;
        Item &added = m_items.emplace_back();
        added.node = child.get();
        added.parent = item;
        // The size before the push is the row, so hidden nodes use up no number: with A shown, B
        // hidden and C shown, A is row 0 and C is row 1.
        added.row = int(item->children.size());
        added.container = container;
        item->children.push_back(&added);
    }
    return item->children;
}

// Recurses through parentNode until it meets this tree's root or runs out of parents, which means
// the node belongs elsewhere. One hidden ancestor makes the whole lookup fail.
NodeTreeModel::Item *NodeTreeModel::itemForNode(const NSTreeNode *node) const
{
    Item *top = rootItem();
    if (!node || !top)
        return nullptr;
    if (node == top->node)
        return top;
    // Shown only when every node on the way up is shown and the way ends at this tree's root.
    Item *parent = itemForNode(node->parentNode());
    if (!parent)
        return nullptr;
    childrenOf(parent);
    // Adds only the items made since the last lookup: with 10 already hashed and 15 in store,
    // items 10 to 14 go in.
    for (; m_hashed < m_items.size(); ++m_hashed)
        m_itemOf.insert(m_items[m_hashed].node, &m_items[m_hashed]);
    Item *found = m_itemOf.value(node);
    // A hidden node has no item. The parent check rejects an item left from a root that was
    // replaced without a reset.
    return found && found->parent == parent ? found : nullptr;
}

NSTreeNode *NodeTreeModel::nodeForIndex(const QModelIndex &index) const
{
    const Item *item = itemForIndex(index);
    return item ? item->node : nullptr;
}

QModelIndex NodeTreeModel::indexForNode(NSTreeNode *node, int column) const
{
    Item *item = itemForNode(node);
    return item && item->parent ? createIndex(item->row, column, item) : QModelIndex();
}

void NodeTreeModel::reload()
{
    // Items go only between the two reset calls, as indexes held by views point at them until
    // then. m_rootItem points into m_items and m_hashed counts into it, so both must be cleared
    // too; a stale count would keep new items out of later lookups.
    beginResetModel();
    m_itemOf.clear();
    m_hashed = 0;
    m_rootItem = nullptr;
    m_items.clear();
    endResetModel();
}

// Announces new data for the cells from the name to the colour column. Visibility and the
// container flag stay as first read, so a change to those needs reload. A node that is not shown
// emits nothing.
void NodeTreeModel::reloadNode(NSTreeNode *node)
{
    const QModelIndex first = indexForNode(node, NameColumn);
    if (first.isValid())
        Q_EMIT dataChanged(first, indexForNode(node, ColorColumn));
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    Item *owner = parent.isValid() ? itemForIndex(parent) : rootItem();
    if (!owner)
        return {};
    const std::vector<Item *> &shown = childrenOf(owner);
    if (size_t(row) >= shown.size())
        return {};
    // All columns of a row share one item; only the index knows the column.
    return createIndex(row, column, shown[size_t(row)]);
}

QModelIndex NodeTreeModel::parent(const QModelIndex &child) const
{
    const Item *item = itemForIndex(child);
    Item *up = item ? item->parent : nullptr;
    // The root's children are the outline's top rows.
    return up && up->parent ? createIndex(up->row, NameColumn, up) : QModelIndex();
}

// Children hang from the name column alone, which matches the column that parent() returns.
int NodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    Item *owner = parent.isValid() ? itemForIndex(parent) : rootItem();
    return owner ? int(childrenOf(owner).size()) : 0;
}

int NodeTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// Below the top level this answers from the stored flag, so asking whether a row can expand does
// not list its children. A container whose children are all hidden can therefore be expanded and
// still have a row count of 0.
bool NodeTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    if (parent.column() != NameColumn)
        return false;
    const Item *item = itemForIndex(parent);
    // Expandable exactly when the record is a container.
    return item && item->container;
}

QVariant NodeTreeModel::data(const QModelIndex &index, int role) const
{
    NSTreeNode *node = nodeForIndex(index);
    if (!node || !cellData)
        return {};
    return cellData(node, index.column(), role);
}

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex &index) const
{
    const Item *item = itemForIndex(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Told to the view so that it never asks a leaf whether it is open: only containers expand.
    if (!item->container)
        result |= Qt::ItemNeverHasChildren;
    // Asked on every call and not stored, so the answer may change without a reload.
    if (cellEditable && cellEditable(item->node, index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant NodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case TypeColumn:
        return QStringLiteral("Type");
    case ColorColumn:
        return QStringLiteral("Value");
    default:
        return {};
    }
}
