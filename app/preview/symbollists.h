#pragma once

#include "foundation/plistvalue.h"
#include "symboloptions.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class NSTreeNode;

// The three lists that tell a preview page which template page shows each image element: the
// element texts, the template pages (relative to the page folder, "./"...) and the option pairings.
struct SymbolLists
{
    QStringList svgKeyPaths;
    QStringList svgKeyPathsValue;
    QStringList svgColorMapping;
};

namespace symbollists {

// The image elements in page order: the resource svgKeyPathList.plist, or empty when it is
// missing or not an array.
PlistArray readSvgKeyPathList();

// Appends an entry per element whose node has a text value. A symbol that is no template name, or
// whose template page is missing under `pagesFolder`, becomes "default" in the tree (not saved,
// no undo step).
void collectSymbolLists(NSTreeNode *root, const PlistArray &elements, const QString &pagesFolder,
                        const SymbolOptionTable &options, SymbolLists &lists);

// Whether the element follows its shared style for `option`, and the option's key path.
std::pair<bool, std::optional<QString>> sharedStyleOption(const NSTreeNode *root, const QString &element,
                                                          const QString &option);

// Sets the value of the node at `keyPath`, when there is one; none stores none.
void setNodeColorNameRef(const std::optional<QString> &keyPath, const std::optional<QString> &value,
                         NSTreeNode *root);

} // namespace symbollists
