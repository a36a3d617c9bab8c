#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <functional>
#include <memory>

class NSTreeNode;
class PreviewModel;
class PreviewViewController;
class QWidget;

// The views of the editor window that later work fills in, as the calls the controller makes of
// them. Until a view exists its slot holds the empty form below, which reports nothing (no rows, no
// selection, no scroll view, no names) and does nothing. Each view may give a widget that the
// window places in the view's container; the empty forms give none.

using IndexPath = QList<qsizetype>;

// The node tree tab and its outline.
class TreeTabView
{
public:
    virtual ~TreeTabView() = default;
    virtual QWidget *widget() { return nullptr; }
    virtual void setPreviewModel(PreviewModel *) {}
    virtual void setupTreeView() {}
    virtual void reloadTree() {}
    virtual void reloadPreservingSelection() {}
    // The outline.
    virtual void reloadItem(NSTreeNode *) {}
    virtual void reloadData() {}
    virtual QList<int> selectedRows() const { return {}; }
    virtual NSTreeNode *itemAtRow(int) const { return nullptr; }
    virtual int rowForItem(NSTreeNode *) const { return -1; }
    virtual void selectRows(const QList<int> &, bool /*extend*/) {}
    // The index paths of the expanded nodes at and below `node` that bound what is open.
    virtual QList<IndexPath> collectExpandedPaths(NSTreeNode *) const { return {}; }
    // Expands `node` and its ancestors.
    virtual void expandParents(NSTreeNode *) {}
    // None when the outline has no scroll view.
    virtual std::optional<QPointF> scrollOrigin() const { return std::nullopt; }
    virtual void scrollToPoint(const QPointF &) {}
    // The last selected row; -1 without a selection.
    virtual int selectedRow() const { return -1; }
    // The node and all its visible container descendants.
    virtual void expandAll(NSTreeNode *) {}
    virtual void collapseAll(NSTreeNode *) {}
    // Writes the colour into every selected row, with one undo step.
    virtual void applyValueToSelection(const Color &) {}
    virtual void revertSelectedToDefault() {}
};

// The window preview with its tab strip and web view.
class PreviewView
{
public:
    static constexpr quint8 kArrangeWindow = 0;

    virtual ~PreviewView() = default;
    virtual QWidget *widget() { return nullptr; }
    virtual void setPreviewModel(PreviewModel *) {}
    virtual void initializeVarColors() {}
    virtual void pushTrackOpacityValues() {}
    virtual void setupTabsCollectionView() {}
    virtual void setupWebView() {}
    virtual void loadPage(quint8 /*windowType*/) {}
    // Shows the web view's parent view.
    virtual void showWebViewParent() {}
    // Takes the palette and plug-in group tabs (either may be none) to show in place of the web
    // view's parent.
    virtual void setNativeTabs(QWidget * /*palette*/, QWidget * /*pluginGroups*/) {}
};

// The region palette tab.
class PaletteTabView
{
public:
    virtual ~PaletteTabView() = default;
    virtual QWidget *widget() { return nullptr; }
    virtual void setupPaletteView() {}
};

// The plug-in groups tab.
class PluginGroupsTabView
{
public:
    virtual ~PluginGroupsTabView() = default;
    virtual QWidget *widget() { return nullptr; }
    virtual void installDefaultGroupTemplates() {}
    virtual void loadGroupTemplates() {}
    virtual void reloadTemplatePopup() {}
    virtual void setupPluginViews() {}
    virtual void setupStylePopup() {}
    virtual void setupTooltips() {}
    virtual void setPreviewModel(PreviewModel *) {}
};

// The theme menu's builder: fills the controller's theme name lists and its menus.
class ThemeMenuBuilder
{
public:
    virtual ~ThemeMenuBuilder() = default;
    virtual void buildThemeMenu(PreviewViewController &) {}
    virtual PlistDict themePreviewData(const QString & /*themeName*/, bool /*store*/) { return {}; }
};

// The popovers shared by the editor's views.
class SharedPopovers
{
public:
    virtual ~SharedPopovers() = default;
    virtual void closeThemePreviewPopover() {}
    // Shows `data` to the right of `anchor` (in `view`'s coordinates), without an arrow.
    virtual void showThemePreview(const PlistDict & /*data*/, const QRect & /*anchor*/, QWidget * /*view*/) {}
    virtual void closeColorPopover() {}
};

// The image template renderer. Without one, the pages are logged as left unrendered and the
// completion runs at once.
class TemplateRenderer
{
public:
    virtual ~TemplateRenderer() = default;
    virtual void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion);
};

// The controller's slots, each filled with the empty form unless given.
struct EditorViews
{
    std::unique_ptr<TreeTabView> treeTab;
    std::unique_ptr<PreviewView> preview;
    std::unique_ptr<PaletteTabView> paletteTab;
    std::unique_ptr<PluginGroupsTabView> pluginGroupsTab;
    std::unique_ptr<ThemeMenuBuilder> themeMenu;
    std::unique_ptr<SharedPopovers> popovers;
    std::unique_ptr<TemplateRenderer> renderer;

    // Fills every empty slot with the empty form.
    void fillEmptySlots();
};
