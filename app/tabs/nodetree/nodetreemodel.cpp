#include "nodetreemodel.h"

#include "nstreenode.h"
#include "vtnodedata.h"

NodeTreeModel::NodeTreeModel(QObject *parent) : QAbstractItemModel(parent)
{}

NodeTreeModel::~NodeTreeModel() = default;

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

const std::vector<NSTreeNode *> &NodeTreeModel::childrenOf(const NSTreeNode *node) const
{
    auto found = m_children.constFind(node);
    if (found != m_children.constEnd())
        return *found;
    std::vector<NSTreeNode *> shown;
    // Only tree nodes with a record have children in the outline; the root is no outline item.
    if (node && (node == currentRoot() || node->representedObject()))
        shown = visibleChildren(node);
    for (size_t i = 0; i < shown.size(); ++i)
        m_rowOf.insert(shown[i], int(i));
    return *m_children.insert(node, std::move(shown));
}

NSTreeNode *NodeTreeModel::nodeForIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this ? static_cast<NSTreeNode *>(index.internalPointer())
                                                    : nullptr;
}

QModelIndex NodeTreeModel::indexForNode(NSTreeNode *node, int column) const
{
    const NSTreeNode *top = currentRoot();
    if (!node || !top || node == top || !node->parentNode())
        return {};
    // Shown only when every node on the way up is shown and the way ends at this tree's root.
    for (const NSTreeNode *up = node; up != top; up = up->parentNode()) {
        if (!up || !up->parentNode())
            return {};
        childrenOf(up->parentNode());
        if (!m_rowOf.contains(up))
            return {};
    }
    return createIndex(m_rowOf.value(node), column, node);
}

void NodeTreeModel::reload()
{
    beginResetModel();
    m_children.clear();
    m_rowOf.clear();
    endResetModel();
}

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
    const NSTreeNode *owner = parent.isValid() ? nodeForIndex(parent) : currentRoot();
    if (!owner)
        return {};
    const std::vector<NSTreeNode *> &shown = childrenOf(owner);
    if (size_t(row) >= shown.size())
        return {};
    return createIndex(row, column, shown[size_t(row)]);
}

QModelIndex NodeTreeModel::parent(const QModelIndex &child) const
{
    NSTreeNode *node = nodeForIndex(child);
    if (!node)
        return {};
    NSTreeNode *up = node->parentNode();
    if (!up || up == currentRoot() || !up->parentNode())
        return {};
    childrenOf(up->parentNode());
    const auto row = m_rowOf.constFind(up);
    return row == m_rowOf.constEnd() ? QModelIndex() : createIndex(*row, NameColumn, up);
}

int NodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    const NSTreeNode *owner = parent.isValid() ? nodeForIndex(parent) : currentRoot();
    return owner ? int(childrenOf(owner).size()) : 0;
}

int NodeTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool NodeTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    if (parent.column() != NameColumn)
        return false;
    const NSTreeNode *node = nodeForIndex(parent);
    // Expandable exactly when the record is a container.
    return node && node->representedObject() && node->representedObject()->isContainer();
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
    NSTreeNode *node = nodeForIndex(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Told to the view so that it never asks a leaf whether it is open: only containers expand.
    if (!node->representedObject() || !node->representedObject()->isContainer())
        result |= Qt::ItemNeverHasChildren;
    if (cellEditable && cellEditable(node, index.column()))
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
