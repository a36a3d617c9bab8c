#pragma once

#include "editorviews.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QMenu;

// Sorts names by their lower-cased forms, plain comparison (not the locale's), keeping the order of
// names that compare equal.
void sortNamesCaseInsensitively(QStringList &names);

// The names (without extension) of a folder's entries whose extension, lower-cased, is "qorvt",
// hidden ones included, sorted; none when the folder cannot be read.
std::optional<QStringList> themeNamesInFolder(const QString &folder);

// The theme menu of the editor window: Default, Favorites, Bundle, User, Store and " New", built
// afresh on every pop-up, and the data of the hover preview of a theme.
class ThemeMenu final : public ThemeMenuBuilder
{
public:
    using SymbolLists = std::array<QStringList, 3>;
    // The three lists of the preview page's symbol call for a tree of the menu's own (which may set
    // missing symbols to "default" in it); empty lists until set.
    std::function<SymbolLists(NSTreeNode *)> collectSymbolLists;

    void buildThemeMenu(PreviewViewController &controller) override;
    PlistDict themePreviewData(const QString &themeName, bool fromStore) override;

private:
    QMenu *newMenu(PreviewViewController &controller);
    void addThemeMenuItem(PreviewViewController &controller, const QString &name, QMenu *menu);
    QMenu *buildStoreThemeMenu(PreviewViewController &controller);
};
