/*
 * Builds the theme menu from the folders on disk and collects the colours and symbol lists for a
 * theme's preview. Each build starts over: old menus are scheduled for deletion, and the new ones
 * and their name lists are stored on the controller. Items and menus then call back into that
 * controller, to select a theme, show a preview or close it. Preview data does not depend on a
 * built menu; it loads a theme tree by name.
 */
#include "thememenu.h"

#include "common/defaultskeys.h"
#include "editorresources.h"
#include "foundation/bundle.h"
#include "foundation/userdefaults.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "utility.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <functional>

namespace {

// Lower case and without the dot, since it is compared with a lower-cased suffix; the dot is added
// where a path is put together.
const QString kThemeExtension = QStringLiteral("qorvt");

// QMenu reports a newly highlighted item (hovered) but not that none is highlighted any more, as
// when the pointer moves off the items: this menu reports that too, with no item.
class HighlightMenu final : public QMenu
{
public:
    std::function<void(QAction *)> highlightChanged;

    HighlightMenu()
    {
        connect(this, &QMenu::hovered, this, [this](QAction *item) {
            m_highlighted = item;
            if (highlightChanged)
                highlightChanged(item);
        });
    }

protected:
    // The base class goes first because it updates activeAction(), which the report reads.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QMenu::mouseMoveEvent(event);
        reportIfNoneHighlighted();
    }
    void leaveEvent(QEvent *event) override
    {
        QMenu::leaveEvent(event);
        reportIfNoneHighlighted();
    }

private:
    // Reports a loss once: after m_highlighted is cleared, further mouse moves stay silent until
    // another item is hovered.
    void reportIfNoneHighlighted()
    {
        if (activeAction() || !m_highlighted)
            return;
        m_highlighted = nullptr;
        if (highlightChanged)
            highlightChanged(nullptr);
    }

    // Becomes null by itself if the item is deleted while highlighted.
    QPointer<QAction> m_highlighted;
};

PlistValue textList(const QStringList &texts)
{
    PlistArray array;
    for (const QString &text : texts)
        array.append(PlistValue(text));
    return PlistValue(array);
}

} // namespace

void sortNamesCaseInsensitively(QStringList &names)
{
    // Names equal when lower-cased, such as "B" and "b", keep the order they came in.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

// No value means the folder cannot be listed, while an empty list means it holds no themes.
// Callers stop early only for the former.
std::optional<QStringList> themeNamesInFolder(const QString &folder)
{
    const QDir dir(folder);
    // The empty path needs its own test because QDir takes it as the current directory.
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return std::nullopt;
    QStringList names;
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Only the last extension is cut: "a.b.qorvt" gives "a.b", and ".hidden.qorvt" gives
        // ".hidden".
        if (entry.suffix().toLower() == kThemeExtension)
            names.append(entry.completeBaseName());
    }
    sortNamesCaseInsensitively(names);
    return names;
}

// The menu has no parent yet. Submenus are given one by the caller, and the top menu lives until
// the next build schedules its deletion.
QMenu *ThemeMenu::newMenu(PreviewViewController &controller)
{
    auto *menu = new HighlightMenu;
    QFont font = menu->font();
    font.setPointSize(16);
    menu->setFont(font);
    // Hovering a theme shows its preview, leaving the items or closing the menu closes it.
    menu->highlightChanged = [c = QPointer<PreviewViewController>(&controller), menu](QAction *item) {
        // This is a plain callback that Qt does not disconnect, so the guarded pointer covers a
        // controller that is already gone.
        if (c)
            c->menuWillHighlightItem(menu, item);
    };
    // With the controller as context the connection ends when it is destroyed, which is why a raw
    // pointer is enough here.
    QObject::connect(menu, &QMenu::aboutToHide, &controller, [c = &controller] { c->menuDidClose(); });
    return menu;
}

void ThemeMenu::addThemeMenuItem(PreviewViewController &controller, const QString &name, QMenu *menu)
{
    QAction *item = menu->addAction(name);
    item->setCheckable(true);
    // The check mark shows the open theme and the icon below the applied one; they can be
    // different items. An open store theme of the same name leaves this item unchecked.
    item->setChecked(!controller.isStoreThemeSelected() && name == controller.selectedThemeName());
    const QString applied = UserDefaults::standard().string(QLatin1String(defaultskeys::kLastSelectedTheme));
    if (!applied.isEmpty() && name == applied) {
        item->setIcon(editorresources::image(QStringLiteral("SelectedThemeIcon")));
        item->setProperty("imageName", QStringLiteral("SelectedThemeIcon"));
    }
    QObject::connect(item, &QAction::triggered, &controller, [c = &controller, name] {
        // The flag goes first so that it is in place when selectTheme() runs; a name alone does
        // not tell which folder is meant.
        c->setStoreThemeSelected(false);
        c->selectTheme(name);
    });
}

QMenu *ThemeMenu::buildStoreThemeMenu(PreviewViewController &controller)
{
    QMenu *menu = newMenu(controller);
    menu->setTitle(QStringLiteral("Store"));
    // Cleared before the folder is read, so an unreadable folder gives an empty Store menu and no
    // names from the previous build.
    controller.allStoreThemeNames.clear();
    controller.storeThemeMenu = menu;
    const std::optional<QStringList> names =
        themeNamesInFolder(Utility::sharedInstance().getStoreThemeFolderPath());
    if (!names)
        return menu;
    controller.allStoreThemeNames = *names;
    for (const QString &name : *names) {
        QAction *item = menu->addAction(name);
        item->setCheckable(true);
        item->setChecked(controller.isStoreThemeSelected() && name == controller.selectedThemeName());
        QObject::connect(item, &QAction::triggered, &controller, [c = &controller, name] {
            c->setStoreThemeSelected(true);
            c->selectTheme(name);
        });
    }
    return menu;
}

// deleteLater() keeps the old menus alive until control returns to the event loop, so a rebuild
// set off by one of their items does not destroy the sender during its signal.
void ThemeMenu::buildThemeMenu(PreviewViewController &controller)
{
    // The menus of the last build go with it.
    if (controller.themeMenu)
        controller.themeMenu->deleteLater();
    if (controller.storeThemeMenu)
        controller.storeThemeMenu->deleteLater();

    QMenu *menu = newMenu(controller);
    controller.themeMenu = menu;
    // Default is entered before the folder is looked at, so it is offered even when the listing
    // fails and the build ends early.
    controller.allThemeNames = {PreviewViewController::kDefaultThemeName};
    addThemeMenuItem(controller, PreviewViewController::kDefaultThemeName, menu);

    const std::optional<QStringList> found =
        themeNamesInFolder(Utility::sharedInstance().getThemeFolderPath());
    if (!found) {
        controller.refreshControls();
        return;
    }
    // A copy, because the bundle names are taken out of it further down while allThemeNames keeps
    // them.
    QStringList names = *found;
    controller.allThemeNames += names;

    // addMenu() does not take ownership, so the parent is set explicitly and the submenu is
    // deleted with the menu. The window flags are passed along because setParent() without them
    // would turn the popup into an ordinary child widget.
    const auto submenu = [&](const QString &title) {
        QMenu *sub = newMenu(controller);
        sub->setTitle(title);
        sub->setParent(menu, sub->windowFlags());
        menu->addMenu(sub);
        return sub;
    };
    QMenu *favorites = submenu(QStringLiteral("Favorites"));
    QMenu *bundle = submenu(QStringLiteral("Bundle"));
    for (const QString &name : names) {
        if (controller.favoriteThemeNames.contains(name))
            addThemeMenuItem(controller, name, favorites);
    }
    for (const QString &name : names) {
        if (controller.bundleThemeNames.contains(name))
            addThemeMenuItem(controller, name, bundle);
    }
    // Must follow the two loops above, which need the full list. With Ember and beta found and
    // Ember bundled, User lists only beta.
    names.removeIf([&](const QString &name) { return controller.bundleThemeNames.contains(name); });
    QMenu *user = submenu(QStringLiteral("User"));
    for (const QString &name : names)
        addThemeMenuItem(controller, name, user);

    QMenu *store = buildStoreThemeMenu(controller);
    store->setParent(menu, store->windowFlags());
    menu->addMenu(store);

    QAction *create = menu->addAction(QStringLiteral(" New"));
    create->setIcon(editorresources::image(QStringLiteral("menuCreateTheme")));
    create->setProperty("imageName", QStringLiteral("menuCreateTheme"));
    QObject::connect(create, &QAction::triggered, &controller, [c = &controller] { c->newThemeBtnClick(); });
    controller.refreshControls();
}

// Returns an empty dictionary when the theme gives no tree or one without children. For Default
// the store flag makes no difference.
PlistDict ThemeMenu::themePreviewData(const QString &themeName, bool fromStore)
{
    const bool isDefault = themeName == PreviewViewController::kDefaultThemeName;
    NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
    NSTreeNode::Ptr tree;
    if (isDefault) {
        // The default tree is the resource itself, not a theme file over it.
        tree = utility.defaultTree();
    } else {
        const Utility &paths = Utility::sharedInstance();
        const QString folder = fromStore ? paths.getStoreThemeFolderPath() : paths.getThemeFolderPath();
        tree =
            utility.treeFromTheme(folder + QLatin1Char('/') + themeName + QLatin1Char('.') + kThemeExtension);
    }
    if (!tree || tree->childNodes().empty())
        return {};
    // Changes the tree in place, so it has to come before the palette and grid colours are read
    // from it.
    if (isDefault)
        NSTreeNodeUtility::reloadColorForTheme(tree.get());

    const std::shared_ptr<VTNodeData> grid =
        treeNodeForKeyPath(QStringLiteral("Asset Sets:Track Grids"), tree.get());
    const TrackGridColors colors = readTrackGridSettings(grid.get());
    const PaletteRows palette = paletteColorsForTree(tree.get());
    const CssVariables css =
        cssVariableValuesForTree(tree.get(), palette, colors.background, colors.horizontal, colors.vertical);
    PlistDict paletteColors;
    for (auto it = css.cbegin(); it != css.cend(); ++it)
        paletteColors.insert(it.key(), PlistValue(it.value()));

    // The collector may be unset. Three empty lists then stand in, and the keys below still hold
    // arrays.
    const SymbolLists symbols = collectSymbolLists ? collectSymbolLists(tree.get()) : SymbolLists{};
    return PlistDict{{QStringLiteral("paletteColors"), PlistValue(paletteColors)},
                     {QStringLiteral("svgKeyPaths"), textList(symbols[0])},
                     {QStringLiteral("svgKeyPathsValue"), textList(symbols[1])},
                     {QStringLiteral("svgColorMapping"), textList(symbols[2])}};
}
