#pragma once

#include "thememenu.h"

struct EditorViews;
class NSTreeNode;

// What this layer puts into the editor window: the window preview in its preview slot and the
// theme menu whose hover data carries the preview's symbol lists.
namespace editorpreviewviews {

// Fills the preview and theme menu slots of `views` that are still empty.
void fill(EditorViews &views);

// The three symbol lists of the tree, as the preview page's symbol call takes them. Symbols whose
// template page is missing become "default" in `root` (not saved).
ThemeMenu::SymbolLists collectSymbolLists(NSTreeNode *root);

} // namespace editorpreviewviews
