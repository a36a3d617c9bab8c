#pragma once

#include "common/color.h"
#include "editorviews.h"
#include "foundation/plistvalue.h"
#include "noninteractiveview.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class CustomSearchField;
class NodeOutlineView;
class NodeTreeModel;
class NSTreeNode;
class PreviewViewController;
class QKeyEvent;
class QMenu;
class SearchTypeSelector;
class UndoManager;
class VTNodeData;

// The editor's node tree tab: the open theme's nodes as an outline of three columns (name, kind,
// value), searched by name or by colour, with values edited in place. It owns no tree: it reads the
// one the window controller owns, through the colour model, and writes only through the model.
class TreeViewTab final : public NonInteractiveView, public TreeTabView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreeViewTab)

public:
    explicit TreeViewTab(QWidget *parent = nullptr);
    ~TreeViewTab() override;

    // The context menu's items that follow the selection.
    static constexpr int kExpandTag = 100;
    static constexpr int kCollapseTag = 101;
    static constexpr int kRevertTag = 104;
    static constexpr int kTextSearch = 0;
    static constexpr int kColorSearch = 1;
    static inline const QSize kSwatchSize{80, 20};

    NodeOutlineView *outlineView = nullptr;
    QMenu *outlineViewContextMenu = nullptr;
    SearchTypeSelector *searchTypeSelector = nullptr;
    CustomSearchField *searchField = nullptr;
    PreviewModel *previewModel = nullptr;
    std::shared_ptr<VTNodeData> activeNodeDataForEditing;
    const QString nameColumnID = QStringLiteral("NameColumn");
    const QString typeColumnID = QStringLiteral("TypeColumn");
    const QString colorColumnID = QStringLiteral("ColorColumn");
    using ColorCount = std::pair<QString, QString>; // six-digit hex, use count
    std::vector<ColorCount> colorData;
    std::vector<ColorCount> suggestionColorData;

    // ---- the slot the window controller calls ----
    QWidget *widget() override { return this; }
    void setPreviewModel(PreviewModel *model) override { previewModel = model; }
    void setupTreeView() override;
    void reloadTree() override;
    void reloadPreservingSelection() override;
    void reloadItem(NSTreeNode *node) override;
    // Reads the tree again, keeping what is expanded, the selected rows and the scroll position.
    void reloadData() override;
    QList<int> selectedRows() const override;
    NSTreeNode *itemAtRow(int row) const override;
    int rowForItem(NSTreeNode *node) const override;
    void selectRows(const QList<int> &rows, bool extend) override;
    QList<IndexPath> collectExpandedPaths(NSTreeNode *node) const override;
    void expandParents(NSTreeNode *node) override;
    std::optional<QPointF> scrollOrigin() const override;
    void scrollToPoint(const QPointF &point) override;
    int selectedRow() const override;
    void expandAll(NSTreeNode *node) override;
    void collapseAll(NSTreeNode *node) override;
    void applyValueToSelection(const Color &color) override;
    void revertSelectedToDefault() override;

    // ---- the outline ----
    NodeTreeModel *treeModel() const { return m_model; }
    NSTreeNode *rootTreeNode() const;
    QString selectedThemeName() const;
    // The frontier of the whole outline: the union over the root's children.
    QList<IndexPath> expansionFrontier() const;
    void restoreFrontier(const QList<IndexPath> &frontier);
    // Expands the node (and its ancestors) or collapses it, in the outline only.
    void expandItem(NSTreeNode *node, bool children);
    void collapseItem(NSTreeNode *node, bool children);
    bool isItemExpanded(NSTreeNode *node) const;
    int numberOfRows() const;

    // What a cell shows: nothing, a text, a named image or a colour swatch.
    struct CellValue
    {
        enum Kind { Nothing, Text, Image, Swatch } kind = Nothing;
        QString text;               // Text
        QString imageName;          // Image
        QImage image;               // Image and Swatch
        std::optional<Color> color; // Swatch: the colour it shows
    };
    CellValue cellValue(NSTreeNode *item, int column) const;
    // A number cell: centred text limited to 0..100.
    bool isNumberCell(NSTreeNode *item, int column) const;
    QString nodeToolTip(NSTreeNode *item, int column) const;
    QList<int> selectionIndexesForProposedSelection(const QList<int> &proposed) const;
    // The column of the press behind the current action, else the one under the pointer.
    int clickedColumnIndex() const;
    bool performKeyEquivalent(QKeyEvent *event);
    void menuNeedsUpdate(QMenu *menu);

    // ---- search ----
    void switchSearchOption();
    void searchFieldDidChange();
    void applySearchMode();
    void applySearchFilter(NSTreeNode *node, const QString &text, bool showAll);
    void updateSearchModeImages();
    void setupSearchTooltips();
    void filterColorSuggestions();
    void showColorSuggestions();
    void useSuggestion(const QStringList &pair);
    bool isSearchFieldEditing() const;
    int searchMode() const;
    static std::optional<QString> nodeHexColor(const VTNodeData &data, const NSTreeNode *root);

    // ---- editing ----
    // A colour, or a number (any other value writes nothing).
    using NodeValue = std::variant<Color, PlistValue>;
    using ChangeSet = std::vector<std::shared_ptr<NSTreeNode>>;
    void handleColorChangeAction();
    void useSuggestedColor(const Color &color);
    void applyValueToSelection(const NodeValue &value);
    ChangeSet selectedNodes() const;
    void applyValue(const ChangeSet &changes, const std::optional<NodeValue> &value,
                    const QList<int> &selection, const QString &searchText, int searchSegment,
                    const QPointF &scrollOrigin, const QList<IndexPath> &frontier);
    void applyDefaultValues(const ChangeSet &changes, const std::shared_ptr<NSTreeNode> &defaultTree,
                            const QList<int> &selection, const QString &searchText, int searchSegment,
                            const QPointF &scrollOrigin, const QList<IndexPath> &frontier);
    bool shouldEditTableColumn(int column, NSTreeNode *item);
    // Always lets editing end; applies a changed number.
    bool textShouldEndEditing(const QString &fieldEditorText);
    // The integer a typed text starts with (blanks, a sign, digits); 0 when it starts with none.
    static qint64 integerValueOfText(const QString &text);

private:
    void buildViews();
    void buildContextMenu();
    void setupSearchControls();
    void installNumberEditing();
    UndoManager *undoManager() const;
    PreviewViewController *windowController() const;
    void refreshColorData();
    // Steps 2 and 3 of applying the search mode, and the reload after them.
    void filterAndExpandForText(const QString &text);
    // The reload after an expansion or collapse of the whole outline, with no change to the tree.
    void rereadUnchangedTree();
    void restoreViewState(const QList<int> &selection, const QString &searchText, int searchSegment,
                          const QPointF &scrollOrigin, const QList<IndexPath> &frontier);

    // What one run of the search filter reads of the tab once, not at every node.
    struct SearchPass
    {
        const QString &text;
        const NSTreeNode *root;
        int mode;
    };
    // applySearchFilter below `node`; true when it left any child of `node` visible.
    bool filterChildren(NSTreeNode *node, const SearchPass &pass, bool showAll);

    // Whether the host takes and shows a node's value; asks the host's files, so it is kept per
    // record and value until the next tree is loaded.
    bool passesValidityTests(const std::shared_ptr<VTNodeData> &data, const PlistValue &value);
    struct Validity
    {
        // Held so that no other record can take its address, which keys the entry, while it is kept.
        std::shared_ptr<const VTNodeData> record;
        PlistValue value;
        bool valid = false;
    };
    QHash<const VTNodeData *, Validity> m_validity;

    NodeTreeModel *m_model = nullptr;
};
