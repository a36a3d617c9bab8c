/*
 * Fills the empty slots of the editor window with the window preview and the theme menu, and gives
 * that menu the function that gathers symbol lists from a theme tree. Filled slots are kept, so
 * fill() can run again.
 */
#include "editorpreviewviews.h"

#include "editorviews.h"
#include "foundation/bundle.h"
#include "keypathlist.h"
#include "popoverscenes.h"
#include "symbollists.h"
#include "windowstabview.h"

namespace editorpreviewviews {

ThemeMenu::SymbolLists collectSymbolLists(NSTreeNode *root)
{
    // Without a tree the lists are empty and the option table is not built yet.
    if (!root)
        return {};
    // The key path list never changes, so its option pairings are built once.
    static const SymbolOptionTable options(keypathlist::keyPathList());
    SymbolLists lists;
    symbollists::collectSymbolLists(root, symbollists::readSvgKeyPathList(),
                                    Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources"),
                                    options, lists);
    return {lists.svgKeyPaths, lists.svgKeyPathsValue, lists.svgColorMapping};
}

void fill(EditorViews &views)
{
    if (!views.preview)
        views.preview = std::make_unique<WindowsTabView>();
    if (!views.themeMenu) {
        auto menu = std::make_unique<ThemeMenu>();
        menu->collectSymbolLists = &collectSymbolLists;
        views.themeMenu = std::move(menu);
    }
    popoverscenes::registerScenes();
}

} // namespace editorpreviewviews
