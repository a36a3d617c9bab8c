// Editing from the node tree tab: switches toggled, colours from the colour popover or the paste
// command, numbers typed, and the Default theme's values put back; each batch with one undo step of
// the tab's own that brings the outline's view back.
#include "colorlistutility.h"
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "common/hexstring.h"
#include "foundation/undomanager.h"
#include "nodeoutlineview.h"
#include "nodetreemodel.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "searchcontrols.h"
#include "treeviewtab.h"
#include "vcnumberformatter.h"
#include "vtnodedata.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// While this theme is selected, clicks, colour choices, typed numbers and the revert command
// change no node: each of those paths compares the selected theme's name with this one first.
const QString kDefaultThemeName = QStringLiteral("Default");

// The value column's number cells: typed in a field limited to 0..100, handed to the tab when
// editing ends.
class NumberCellDelegate final : public QStyledItemDelegate
{
public:
    // The tab is also the QObject parent, so the delegate is deleted along with the tab its raw
    // pointer refers to.
    explicit NumberCellDelegate(TreeViewTab *tab) : QStyledItemDelegate(tab), m_tab(tab) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        NSTreeNode *node = m_tab->treeModel()->nodeForIndex(index);
        // shouldEditTableColumn has to run for the cell being opened, because it also stores the
        // record that textShouldEndEditing later compares with the typed text. Returning null
        // keeps the view from opening an editor.
        if (!m_tab->shouldEditTableColumn(index.column(), node) || !m_tab->isNumberCell(node, index.column()))
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("fieldEditor"));
        editor->setAlignment(Qt::AlignCenter);
        auto *formatter = new VCNumberFormatter(editor);
        formatter->setMinValue(0);
        formatter->setMaxValue(100);
        // The formatter is a child of the line edit, so each editor brings its own and takes it
        // along when it closes.
        editor->setValidator(formatter);
        editor->setGeometry(option.rect);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *field = qobject_cast<QLineEdit *>(editor))
            field->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const override
    {
        // After the editor is gone: the write reloads the outline, which must not happen while the
        // view is still closing its editor.
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            // The text is copied now because the editor may no longer exist when the queued call
            // runs. With the tab as context object, Qt drops the call if the tab is destroyed
            // first.
            QMetaObject::invokeMethod(
                m_tab,
                [tab = QPointer<TreeViewTab>(m_tab), text = field->text()] {
                    if (tab)
                        tab->textShouldEndEditing(text);
                },
                Qt::QueuedConnection);
        }
    }

private:
    TreeViewTab *m_tab;
};

// A panel that does not exist counts as hidden.
bool isColorPanelVisible()
{
    const DockableColorPanel *panel = DockableColorPanel::existing();
    return panel && panel->isVisible();
}

} // namespace

void TreeViewTab::installNumberEditing()
{
    // The view does not take ownership of a column delegate; the tab, as parent, does. outlineView
    // must already be built when this runs.
    outlineView->setItemDelegateForColumn(NodeTreeModel::ColorColumn, new NumberCellDelegate(this));
}

// Acts on a click by the kind of value in the selected row: a boolean is flipped at once, a number
// is left to the cell's own editor, and a value that resolves to a colour opens the colour
// popover. Containers and values without a colour are ignored.
void TreeViewTab::handleColorChangeAction()
{
    const int column = clickedColumnIndex();
    const int row = selectedRow();
    // Without a model the theme counts as not editable, so a click in the value column ends here.
    if (row != -1 && column == NodeTreeModel::ColorColumn &&
        (!previewModel || !previewModel->isThemeEditable()))
        return;
    if (row == -1 || selectedThemeName() == kDefaultThemeName)
        return;
    // Outside the value column a click goes on only while the colour panel is showing.
    if (column != NodeTreeModel::ColorColumn && !isColorPanelVisible())
        return;
    NSTreeNode *node = itemAtRow(row);
    const std::shared_ptr<VTNodeData> data = node ? node->representedObject() : nullptr;
    if (!data || data->isContainer())
        return;
    const PlistValue value = data->colorNameRef();
    if (value.isBool()) {
        // The option write has its own undo step and reload.
        if (PreviewViewController *controller = windowController())
            controller->setOptionValue(!value.toBool(), data->firstKeyPath().value_or(QString()));
        return;
    }
    if (value.isNumber())
        return;
    // The value is resolved against the open tree, and the popover starts from the resulting
    // colour. With no result there is nothing to start from, so it stays closed.
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(value, rootTreeNode());
    if (!color)
        return;

    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    popover.performClose();
    popover.setDarkAppearance(true);
    VarColorInfo entry;
    entry.title = QStringLiteral("Colors");
    entry.color = *color;
    entry.sharedColor = Color::srgb(1, 1, 1);
    entry.useSharedStyle = false;
    popover.varColorInfoCollection = {entry};
    popover.initialSelectedVarID.clear();
    // The popover is shared and can outlive this tab, hence the guarded pointer. The chosen colour
    // goes through useSuggestedColor, which decides between searching and editing.
    popover.changeColor = [tab = QPointer<TreeViewTab>(this)](const VarColorInfo &info) {
        if (tab)
            tab->useSuggestedColor(info.color);
    };
    // Handlers set for an earlier use of the shared popover would still be in place, so the ones
    // this tab does not use are cleared.
    popover.onApplyDefaultColor = nullptr;
    popover.onUseTrackColorChange = nullptr;
    popover.onsvgSymbolChange = nullptr;
    const QModelIndex cell = outlineView->indexAtRow(outlineView->clickedRow()).siblingAtColumn(column);
    popover.showRelativeTo(outlineView->visualRect(cell), outlineView->viewport(), Popover::MinXEdge);
}

// A chosen colour has two uses. While the search field is being edited in colour mode it becomes
// the search text; otherwise it is written to the selected nodes.
void TreeViewTab::useSuggestedColor(const Color &color)
{
    if (isSearchFieldEditing() && searchMode() == kColorSearch) {
        const std::optional<QString> hex = HexString::hexadecimalValueOfAnNSColor(color);
        if (!hex)
            return;
        {
            // With signals on, setText would run searchFieldDidChange, which filters the tree and
            // offers suggestions. The filter is run once, explicitly, below instead.
            const QSignalBlocker quiet(searchField);
            searchField->setText(*hex);
        }
        filterAndExpandForText(*hex);
        return;
    }
    applyValueToSelection(color);
}

void TreeViewTab::applyValueToSelection(const Color &color)
{
    // The explicit NodeValue selects the other overload; passing the plain colour would call this
    // same function without end.
    applyValueToSelection(NodeValue(color));
}

void TreeViewTab::applyValueToSelection(const NodeValue &value)
{
    if (selectedThemeName() == kDefaultThemeName)
        return;
    // The view state is gathered before anything is written, since applyValue reloads the outline.
    applyValue(selectedNodes(), value, selectedRows(), searchField->text(), searchMode(),
               scrollOrigin().value_or(QPointF()), expansionFrontier());
}

// Collects the selected nodes without children, from the bottom row up: rows 2, 7 and 4 are
// visited as 7, 4, 2. The shared pointers keep the nodes alive for the undo steps that capture
// them.
TreeViewTab::ChangeSet TreeViewTab::selectedNodes() const
{
    ChangeSet nodes;
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : rows) {
        NSTreeNode *node = itemAtRow(row);
        if (node && node->childNodes().empty())
            nodes.push_back(node->shared_from_this());
    }
    return nodes;
}

void TreeViewTab::restoreViewState(const QList<int> &selection, const QString &searchText, int searchSegment,
                                   const QPointF &origin, const QList<IndexPath> &frontier)
{
    if (searchField->text() != searchText || searchMode() != searchSegment) {
        {
            const QSignalBlocker quiet(searchField);
            searchField->setText(searchText);
        }
        applySearchFilter(rootTreeNode(), searchText, searchText.isEmpty());
        reloadData();
        if (!searchText.isEmpty())
            expandItem(nullptr, true);
        else
            collapseItem(nullptr, true);
    }
    // What is expanded decides which rows exist and how tall the outline is, so the frontier comes
    // back before the scroll position and the row numbers are applied.
    restoreFrontier(frontier);
    scrollToPoint(origin);
    selectRows(selection, false);
}

// Serves both the first edit and its undo and redo. The first call carries a value and writes it;
// the registered step calls back with no value and only restores the view. Each run registers the
// next step, which is how undo and redo keep alternating. An empty change set or a missing undo
// manager leaves everything untouched.
void TreeViewTab::applyValue(const ChangeSet &changes, const std::optional<NodeValue> &value,
                             const QList<int> &selection, const QString &searchText, int searchSegment,
                             const QPointF &origin, const QList<IndexPath> &frontier)
{
    if (changes.empty())
        return;
    // Taken before the restore or reload below, so that the step registered next leads back to the
    // outline as it is open now.
    const QList<IndexPath> before = expansionFrontier();
    UndoManager *undo = undoManager();
    if (!undo)
        return;
    // Run after the node writes' own steps, on undo and on redo alike: the view comes back, and the
    // save and the colour suggestions see the values those steps put back.
    undo->registerUndo(
        [tab = QPointer<TreeViewTab>(this), changes, origin, before] {
            if (tab)
                tab->applyValue(changes, std::nullopt, tab->selectedRows(), tab->searchField->text(),
                                tab->searchMode(), origin, before);
        },
        UndoManager::StepOrder::AfterGroup);
    // Nothing is written here during undo or redo: the steps of the node writes have already put
    // the values back.
    if (undo->isUndoing() || undo->isRedoing()) {
        restoreViewState(selection, searchText, searchSegment, origin, frontier);
    } else if (value && previewModel) {
        // Counts selected rows, not changed nodes: one leaf selected together with one container
        // gives two rows, and so false, although only the leaf is written.
        const bool useNewAlpha = selection.size() < 2;
        for (const std::shared_ptr<NSTreeNode> &node : changes) {
            const std::shared_ptr<VTNodeData> &data = node->representedObject();
            if (!data || data->isContainer())
                continue;
            if (const Color *color = std::get_if<Color>(&*value)) {
                const PlistValue current = data->colorNameRef();
                // In a mixed selection a colour is written only over strings; numbers and booleans
                // keep their values.
                if (!current.isString())
                    continue;
                // The new colour in the kind of colour string the node already has.
                if (const std::optional<QString> text = HexString::toStringValue(*color, current.toString()))
                    previewModel->setNodeValue(data, PlistValue(*text), useNewAlpha);
            } else if (const PlistValue &number = std::get<PlistValue>(*value);
                       number.isNumber() || number.isBool()) {
                previewModel->setNodeValue(data, number, useNewAlpha);
            }
        }
    }
    reloadData();
    if (previewModel)
        previewModel->saveThemeAndColorList();
    else
        ColorListUtility::sharedInstance().generateColorListForTheme();
    refreshColorData();
}

void TreeViewTab::revertSelectedToDefault()
{
    if (selectedThemeName() == kDefaultThemeName)
        return;
    const ChangeSet changes = selectedNodes();
    const QList<IndexPath> frontier = expansionFrontier();
    const QPointF origin = scrollOrigin().value_or(QPointF());
    // The default tree resource, read anew. It is the tree itself, not a theme file over it: read as
    // a theme file it gives nothing, and every revert would silently write nothing.
    const NSTreeNode::Ptr defaults = NSTreeNodeUtility::sharedInstance().defaultTree();
    if (defaults)
        NSTreeNodeUtility::reloadColorForTheme(defaults.get());
    applyDefaultValues(changes, defaults, selectedRows(), searchField->text(), searchMode(), origin,
                       frontier);
}

// Works like applyValue, but looks up a separate value for each node in the default tree. The undo
// step passes a null tree, as its run only restores the view.
void TreeViewTab::applyDefaultValues(const ChangeSet &changes, const std::shared_ptr<NSTreeNode> &defaultTree,
                                     const QList<int> &selection, const QString &searchText,
                                     int searchSegment, const QPointF &origin,
                                     const QList<IndexPath> &frontier)
{
    if (changes.empty())
        return;
    const QList<IndexPath> before = expansionFrontier();
    UndoManager *undo = undoManager();
    if (!undo)
        return;
    undo->registerUndo(
        [tab = QPointer<TreeViewTab>(this), changes, origin, before] {
            if (tab)
                tab->applyDefaultValues(changes, nullptr, tab->selectedRows(), tab->searchField->text(),
                                        tab->searchMode(), origin, before);
        },
        UndoManager::StepOrder::AfterGroup);
    if (undo->isUndoing() || undo->isRedoing()) {
        restoreViewState(selection, searchText, searchSegment, origin, frontier);
    } else if (defaultTree && previewModel) {
        for (const std::shared_ptr<NSTreeNode> &node : changes) {
            const std::shared_ptr<VTNodeData> &data = node->representedObject();
            if (!data || data->isContainer())
                continue;
            const QString keyPath = data->firstKeyPath().value_or(QString());
            // Nodes are matched between the two trees by their first key path; one without a
            // counterpart keeps its value.
            const NSTreeNode *counterpart = NSTreeNodeUtility::treeNodeForKeyPath(defaultTree.get(), keyPath);
            if (!counterpart || !counterpart->representedObject())
                continue;
            // The default value is resolved against the default tree, so that a reference in it
            // yields the default colour and not the open theme's. A default that resolves to no
            // colour leaves the node as it is.
            const std::optional<Color> color = NSTreeNodeUtility::colorForKey(
                counterpart->representedObject()->colorNameRef(), defaultTree.get());
            if (!color)
                continue;
            if (const std::optional<QString> text = HexString::toStringValue(*color))
                previewModel->setNodeValue(data, PlistValue(*text), true);
        }
    }
    reloadData();
    if (previewModel)
        previewModel->saveThemeAndColorList();
    else
        ColorListUtility::sharedInstance().generateColorListForTheme();
    // The suggestions offer the colours the theme now uses.
    refreshColorData();
}

bool TreeViewTab::shouldEditTableColumn(int column, NSTreeNode *item)
{
    // Cleared first, so that a refused cell does not leave the previously edited record behind for
    // textShouldEndEditing.
    activeNodeDataForEditing.reset();
    const std::shared_ptr<VTNodeData> data = item ? item->representedObject() : nullptr;
    if (column != NodeTreeModel::ColorColumn || !data)
        return false;
    const PlistValue value = data->colorNameRef();
    if (!value.isNumber() && !value.isBool())
        return false;
    activeNodeDataForEditing = data;
    return true;
}

// Reads as far as the digits go and ignores the rest: " -12abc" gives -12, "1.9" gives 1 and "abc"
// gives 0.
qint64 TreeViewTab::integerValueOfText(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    qint64 value = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at) {
        const int digit = text.at(at).unicode() - '0';
        // Past the range the value stays at its end.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    // The value is at most the qint64 maximum here, so its negation always fits.
    return negative ? -value : value;
}

bool TreeViewTab::textShouldEndEditing(const QString &fieldEditorText)
{
    const std::shared_ptr<VTNodeData> node = activeNodeDataForEditing;
    if (!node)
        return true;
    const qint64 typed = integerValueOfText(fieldEditorText);
    const PlistValue current = node->colorNameRef();
    const bool isNumber = current.isNumber() || current.isBool();
    // A boolean compares as 0 or 1, so leaving a true cell at 1 is no change.
    const qint64 was = current.isBool() ? qint64(current.toBool()) : current.toInteger();
    // An unchanged number writes nothing and adds no undo step: a cell holding 40 that is closed
    // with "40" or "040" stays as it was.
    if ((isNumber && was != typed) || (!isNumber && typed != 0)) {
        // The number is written to the selected nodes, not just to the record whose cell was
        // edited.
        applyValueToSelection(NodeValue(PlistValue(typed)));
        if (previewModel)
            previewModel->saveTheme(false);
    }
    return true;
}
