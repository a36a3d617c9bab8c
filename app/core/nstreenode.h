#pragma once

#include <QList>
#include <memory>
#include <vector>

class VTNodeData;

// A node of a theme tree: a represented record, a parent and an ordered list of children. Children
// are owned by their parent; the parent link is cleared when the child leaves or the parent goes.
class NSTreeNode final : public std::enable_shared_from_this<NSTreeNode>
{
public:
    using Ptr = std::shared_ptr<NSTreeNode>;

    static Ptr treeNodeWithRepresentedObject(std::shared_ptr<VTNodeData> object);
    // The same, made with `allocator` (a copied tree's nodes come from one arena).
    template<typename Allocator>
    static Ptr treeNodeWithRepresentedObject(std::shared_ptr<VTNodeData> object, const Allocator &allocator)
    {
        return std::allocate_shared<NSTreeNode>(allocator, Token(), std::move(object));
    }
    ~NSTreeNode();

    NSTreeNode(const NSTreeNode &) = delete;
    NSTreeNode &operator=(const NSTreeNode &) = delete;

    const std::shared_ptr<VTNodeData> &representedObject() const { return m_object; }
    void setRepresentedObject(std::shared_ptr<VTNodeData> object) { m_object = std::move(object); }

    NSTreeNode *parentNode() const { return m_parent; }
    const std::vector<Ptr> &childNodes() const { return m_children; }
    bool isLeaf() const { return m_children.empty(); }

    // A node that has a parent is taken from it first. Adding a node to itself or to one of its
    // own descendants would make a cycle and is refused (false).
    bool appendChild(Ptr child);
    // Room for this many children, so a copy of a known node adds them without regrowing.
    void reserveChildren(size_t count) { m_children.reserve(count); }
    bool insertChild(qsizetype index, Ptr child);
    Ptr removeChildAt(qsizetype index);

    // Positions from the root down to this node; empty for a root.
    QList<qsizetype> indexPath() const;
    Ptr descendantNodeAtIndexPath(const QList<qsizetype> &indexPath);

private:
    // Lets make_shared and allocate_shared reach the constructor: node and count in one
    // allocation, as a copied tree makes and frees thousands of them in every apply.
    struct Token
    {
        explicit Token() = default;
    };

public:
    NSTreeNode(Token, std::shared_ptr<VTNodeData> object);

private:
    bool isAncestorOrSelf(const NSTreeNode *node) const;

    std::shared_ptr<VTNodeData> m_object;
    NSTreeNode *m_parent = nullptr;
    std::vector<Ptr> m_children;
};
