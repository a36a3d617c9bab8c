#pragma once

#include "common/hexstring.h"
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QUuid>
#include <functional>

// The theme the apply tests and the apply benchmark write: the default tree with every plain colour
// turned (red, green, blue -> green, blue, red) and two plug-in groups, so it reaches the value,
// catalogue, image and group steps. Needs no test framework.
namespace turnedtheme {

inline void forEachLeaf(NSTreeNode *node, const std::function<void(VTNodeData &)> &f)
{
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (!child->representedObject())
            continue;
        if (child->representedObject()->isContainer())
            forEachLeaf(child.get(), f);
        else
            f(*child->representedObject());
    }
}

// Saves the theme as `name` in the user's theme folder; false when it could not be written.
inline bool write(const QString &name, QString *pathOut = nullptr)
{
    NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().defaultTree();
    forEachLeaf(root.get(), [](VTNodeData &d) {
        const PlistValue v = d.colorNameRef();
        if (!v.isString() || !v.toString().startsWith(QLatin1String("sRGBColor:")))
            return;
        if (const auto c = HexString::fromString(v.toString(), true))
            if (const auto turned = HexString::toStringValue(Color::srgb(c->g, c->b, c->r, c->a)))
                d.setColorNameRef(PlistValue(*turned));
    });
    if (NSTreeNode *groups = NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups")) {
        PluginGroup::Colors colours;
        colours.onColor = "sRGBColor:{200,30,30,100}";
        colours.offColor = "sRGBColor:{30,30,200,100}";
        colours.onTextColor = "sRGBColor:{1,1,1,100}";
        groups->representedObject()->setPluginGroups(PluginGroupList{
            PluginGroup::initWithId(QUuid::createUuid(), "One", colours, 0, {"0xA:0x1:0xM"}),
            PluginGroup::initWithId(QUuid::createUuid(), "Two", colours, 2, {"0xB:0x1:0xM"})});
    }
    const QString path = Utility::sharedInstance().getThemeFolderPath() + "/" + name;
    if (pathOut)
        *pathOut = path;
    return NSTreeNodeUtility::sharedInstance().saveTheme(root.get(), path, false);
}

} // namespace turnedtheme
