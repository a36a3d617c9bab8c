/*
 * Creates new node data for each call, marks it as container or leaf and wraps it in a tree node,
 * which add then hangs below a parent.
 */
#pragma once

#include "nstreenode.h"
#include "vtnodedata.h"

#include <QStringList>
#include <optional>

// Small theme trees built by hand: a container root and leaves below it.
namespace themetree {

inline NSTreeNode::Ptr container(const QStringList &keyPaths = {})
{
    auto data = VTNodeData::create();
    data->setContainer(true);
    // Without key paths the data keeps what create() gave it.
    if (!keyPaths.isEmpty())
        data->setKeyPaths(keyPaths);
    return NSTreeNode::treeNodeWithRepresentedObject(data);
}

inline NSTreeNode::Ptr leaf(const QStringList &keyPaths, const PlistValue &value,
                            const std::optional<PlistDict> &imageCollection = std::nullopt,
                            bool plistPath = false)
{
    auto data = VTNodeData::create();
    data->setContainer(false);
    // value(0) gives an empty name for an empty list, where indexing would fail.
    data->setName(keyPaths.value(0));
    data->setKeyPaths(keyPaths);
    data->setColorNameRef(value);
    data->setImageCollection(imageCollection);
    data->setIsImageNodeContainPlistPath(plistPath);
    return NSTreeNode::treeNodeWithRepresentedObject(data);
}

// The returned pointer is borrowed and does not keep the child alive.
inline NSTreeNode *add(const NSTreeNode::Ptr &parent, const NSTreeNode::Ptr &child)
{
    parent->appendChild(child);
    return child.get();
}

} // namespace themetree
