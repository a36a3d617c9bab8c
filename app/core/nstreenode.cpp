/*
 * Keeps the two directions of a tree's links in step: shared pointers lead down to the children, a
 * plain pointer leads up to the parent. Every insertion goes through insertChild, which detaches
 * the child from its old parent before linking it to the new one. Index paths are computed from
 * the current positions, so they hold until the tree changes. Nothing here locks, so callers must
 * not change a tree while another thread uses it.
 */
#include "nstreenode.h"

#include "vtnodedata.h"

#include <algorithm>

NSTreeNode::NSTreeNode(Token, std::shared_ptr<VTNodeData> object) : m_object(std::move(object))
{}

NSTreeNode::Ptr NSTreeNode::treeNodeWithRepresentedObject(std::shared_ptr<VTNodeData> object)
{
    return treeNodeWithRepresentedObject(std::move(object), std::allocator<NSTreeNode>());
}

NSTreeNode::~NSTreeNode()
{
    // A child kept alive elsewhere must not point at a parent that is gone.
    for (const Ptr &child : m_children)
        child->m_parent = nullptr;
}

bool NSTreeNode::isAncestorOrSelf(const NSTreeNode *node) const
{
    for (const NSTreeNode *n = this; n; n = n->m_parent) {
        if (n == node)
            return true;
    }
    return false;
}

bool NSTreeNode::appendChild(Ptr child)
{
    return insertChild(qsizetype(m_children.size()), std::move(child));
}

bool NSTreeNode::insertChild(qsizetype index, Ptr child)
{
    // Null is refused here, which lets the destructor and the searches use each child unchecked.
    if (!child || isAncestorOrSelf(child.get()))
        return false;
    if (NSTreeNode *old = child->m_parent) {
        auto it = std::find(old->m_children.begin(), old->m_children.end(), child);
        if (it != old->m_children.end()) {
            // Moving a child further along its own parent shifts the target: with A, B, C,
            // inserting A at 2 becomes 1 after A is erased, giving B, A, C.
            if (old == this && it - m_children.begin() < index)
                --index;
            old->m_children.erase(it);
        }
    }
    // Clamped after the removal, since the list may have just shrunk; a negative index means the
    // front.
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_children.size()));
    child->m_parent = this;
    m_children.insert(m_children.begin() + index, std::move(child));
    return true;
}

NSTreeNode::Ptr NSTreeNode::removeChildAt(qsizetype index)
{
    if (index < 0 || index >= qsizetype(m_children.size()))
        return nullptr;
    // This copy keeps the child alive through the erase.
    Ptr child = m_children[size_t(index)];
    m_children.erase(m_children.begin() + index);
    child->m_parent = nullptr;
    return child;
}

QList<qsizetype> NSTreeNode::indexPath() const
{
    QList<qsizetype> path;
    for (const NSTreeNode *n = this; n->m_parent; n = n->m_parent) {
        const auto &siblings = n->m_parent->m_children;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [n](const Ptr &p) { return p.get() == n; });
        path.prepend(qsizetype(it - siblings.begin()));
    }
    return path;
}

NSTreeNode::Ptr NSTreeNode::descendantNodeAtIndexPath(const QList<qsizetype> &indexPath)
{
    // Needs a node owned by a shared pointer; an empty path returns this node itself.
    Ptr node = shared_from_this();
    for (const qsizetype i : indexPath) {
        if (i < 0 || i >= qsizetype(node->m_children.size()))
            return nullptr;
        node = node->m_children[size_t(i)];
    }
    return node;
}
