// The search of the node tree tab: by name or by colour, with the theme's colours offered while
// typing a colour.
#include "common/hexstring.h"
#include "editorresources.h"
#include "foundation/userdefaults.h"
#include "hexadecimalvalueformatter.h"
#include "namedimages.h"
#include "nodeoutlineview.h"
#include "nodetreemodel.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "searchcontrols.h"
#include "searchsuggestionpopover.h"
#include "treeviewtab.h"
#include "vtnodedata.h"

#include <QPointer>
#include <QSignalBlocker>

namespace {

const QString kTypeOfSearch = QStringLiteral("kTypeOfSearch");

// A value's colour in the tree as six hex digits; only colour strings have one.
std::optional<QString> hexColorOfValue(const PlistValue &value, const NSTreeNode *root)
{
    if (!value.isString())
        return std::nullopt;
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(value, root);
    return color ? HexString::hexadecimalValueOfAnNSColor(*color) : std::nullopt;
}

// Whether the outline lists any child of the node; the search asks this of every container.
bool hasVisibleChild(const NSTreeNode *node)
{
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        if (data && data->IsNodeVisible())
            return true;
    }
    return false;
}

} // namespace

void TreeViewTab::setupSearchControls()
{
    // The field draws its own dark background.
    const std::optional<Color> background = HexString::colorWithHexString(QStringLiteral("#1C233F"));
    QPalette palette = searchField->palette();
    palette.setColor(QPalette::Base, background ? QColor::fromRgbF(float(background->r), float(background->g),
                                                                   float(background->b), float(background->a))
                                                : QColor(Qt::transparent));
    searchField->setPalette(palette);
    searchField->setAutoFillBackground(true);

    const PlistValue stored = UserDefaults::standard().object(kTypeOfSearch);
    if (stored.isInteger() && (stored.toInteger() == kTextSearch || stored.toInteger() == kColorSearch))
        searchTypeSelector->setSelectedSegment(int(stored.toInteger()));

    updateSearchModeImages();
    connect(searchField, &QLineEdit::textChanged, this, [this] { searchFieldDidChange(); });
    connect(searchTypeSelector, &SearchTypeSelector::activated, this, [this] { switchSearchOption(); });
    setupSearchTooltips();

    refreshColorData();
    searchField->onClick = [this] {
        filterColorSuggestions();
    };
}

int TreeViewTab::searchMode() const
{
    return searchTypeSelector->selectedSegment();
}

bool TreeViewTab::isSearchFieldEditing() const
{
    return searchField->isBeingEdited();
}

void TreeViewTab::updateSearchModeImages()
{
    const int mode = searchMode();
    const auto icon = [](const char *name) {
        return QIcon(namedimages::pixmap(QString::fromLatin1(name)));
    };
    searchTypeSelector->setImage(kTextSearch,
                                 icon(mode == kTextSearch ? "searchTextSelected" : "searchText"));
    searchTypeSelector->setImage(kColorSearch,
                                 icon(mode == kColorSearch ? "searchColorSelected" : "searchColor"));
}

void TreeViewTab::setupSearchTooltips()
{
    searchTypeSelector->setSegmentToolTip(
        kTextSearch, editorresources::localizedString(QStringLiteral("tooltipTextSearchMode")));
    searchTypeSelector->setSegmentToolTip(
        kColorSearch, editorresources::localizedString(QStringLiteral("tooltipColorSearchMode")));
}

void TreeViewTab::switchSearchOption()
{
    applySearchMode();
    UserDefaults::standard().setObject(kTypeOfSearch, PlistValue(qint64(searchMode())));
}

void TreeViewTab::applySearchMode()
{
    const int mode = searchMode();
    if (mode == kColorSearch) {
        searchField->setValidator(new HexaDecimalValueFormatter(searchField));
        const QSignalBlocker quiet(searchField);
        searchField->setText(QString());
    } else if (mode == kTextSearch) {
        if (const QValidator *old = searchField->validator()) {
            searchField->setValidator(nullptr);
            delete old;
        }
    }
    filterAndExpandForText(searchField->text());
    updateSearchModeImages();
}

void TreeViewTab::filterAndExpandForText(const QString &text)
{
    applySearchFilter(rootTreeNode(), text, text.isEmpty());
    reloadData();
    if (!text.isEmpty())
        expandItem(nullptr, true);
    else
        collapseItem(nullptr, true);
    rereadUnchangedTree();
}

void TreeViewTab::rereadUnchangedTree()
{
    // Nothing in the tree changed since the last reload, only what is open: reading it again would
    // bring back the same rows, open as they are, at the same scroll position. Of the selection it
    // keeps the rows still shown.
    outlineView->reselectShownRows();
}

void TreeViewTab::searchFieldDidChange()
{
    filterAndExpandForText(searchField->text());
    filterColorSuggestions();
}

std::optional<QString> TreeViewTab::nodeHexColor(const VTNodeData &data, const NSTreeNode *root)
{
    return hexColorOfValue(data.colorNameRef(), root);
}

bool TreeViewTab::passesValidityTests(const std::shared_ptr<VTNodeData> &data, const PlistValue &value)
{
    auto known = m_validity.find(data.get());
    if (known != m_validity.end() && known->record.lock() == data && known->value == value)
        return known->valid;
    NSTreeNodeUtility &trees = NSTreeNodeUtility::sharedInstance();
    const bool valid =
        trees.isValidColor(value, data->firstKeyPath().value_or(QString())) && trees.showNode(*data);
    m_validity.insert(data.get(), Validity{data, value, valid});
    return valid;
}

void TreeViewTab::applySearchFilter(NSTreeNode *node, const QString &text, bool showAll)
{
    if (!node)
        return;
    const NSTreeNode *root = rootTreeNode();
    const int mode = searchMode();
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        // A hidden node keeps its flag, and so does everything below it.
        if (!data || data->isHidden())
            continue;
        const PlistValue value = data->colorNameRef();
        bool match = showAll;
        std::optional<bool> valid;
        if (!showAll && mode == kTextSearch) {
            match = data->displayName().value_or(QString()).contains(text, Qt::CaseInsensitive);
        } else if (!showAll && mode == kColorSearch) {
            valid = passesValidityTests(data, value);
            const std::optional<QString> hex = *valid ? hexColorOfValue(value, root) : std::nullopt;
            match = hex && hex->contains(text, Qt::CaseInsensitive);
        }
        bool visible = false;
        if (data->isContainer()) {
            applySearchFilter(child.get(), text, match);
            visible = hasVisibleChild(child.get());
        } else {
            visible = match && valid.value_or(match && passesValidityTests(data, value));
        }
        data->setIsVisible(visible);
    }
}

void TreeViewTab::filterColorSuggestions()
{
    const QString text = searchField->text();
    suggestionColorData.clear();
    for (const ColorCount &pair : colorData) {
        if (pair.first.startsWith(text))
            suggestionColorData.push_back(pair);
    }
    showColorSuggestions();
}

void TreeViewTab::showColorSuggestions()
{
    SearchSuggestionPopover &popover = SearchSuggestionPopover::shared();
    if (searchMode() != kColorSearch || suggestionColorData.empty() || !isSearchFieldEditing()) {
        popover.performClose();
        return;
    }
    const int cursor = searchField->cursorPosition();
    const int selectionStart = searchField->selectionStart();
    const int selectionLength = searchField->selectionLength();

    if (SearchSuggestionViewController *content = popover.contentViewController()) {
        content->colorData.clear();
        for (const ColorCount &pair : suggestionColorData)
            content->colorData.push_back(QStringList{pair.first, pair.second});
        content->reloadData();
    }
    popover.setShouldHideAnchor(true);
    popover.onCellClick = [tab = QPointer<TreeViewTab>(this)](const QStringList &pair) {
        if (tab)
            tab->useSuggestion(pair);
    };
    popover.showRelativeTo(searchField->rect(), searchField, Popover::MaxYEdge);

    // Typing goes on in the field where it was.
    searchField->activateWindow();
    searchField->setFocus(Qt::OtherFocusReason);
    if (selectionStart >= 0 && selectionLength > 0)
        searchField->setSelection(selectionStart, selectionLength);
    else
        searchField->setCursorPosition(cursor);
}

void TreeViewTab::useSuggestion(const QStringList &pair)
{
    const QString text = pair.value(0);
    {
        const QSignalBlocker quiet(searchField);
        searchField->setText(text);
    }
    applySearchFilter(rootTreeNode(), text, text.isEmpty());
    reloadData();
    expandItem(nullptr, true);
    rereadUnchangedTree();
    SearchSuggestionPopover::shared().performClose();
}
