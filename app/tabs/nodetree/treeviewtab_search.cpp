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

// Whether the six digits contain the text, case ignored. Of all characters only the digits
// themselves and a-f equal one of 0-9 and A-F when case is ignored.
bool digitsContain(const std::array<char, 6> &digits, QStringView text)
{
    const qsizetype length = text.size();
    for (qsizetype start = 0; start + length <= qsizetype(digits.size()); ++start) {
        qsizetype i = 0;
        for (; i < length; ++i) {
            const char16_t c = text[i].unicode();
            const char16_t upper = c >= u'a' && c <= u'f' ? char16_t(c - (u'a' - u'A')) : c;
            if (upper != char16_t(digits[size_t(start + i)]))
                break;
        }
        if (i == length)
            return true;
    }
    return false;
}

// Whether a value's colour in the tree, as its six hex digits, contains the text; only colour
// strings have one. Searched without making a text of every colour.
bool hexColorContains(const PlistValue &value, const NSTreeNode *root, QStringView text)
{
    if (!value.isString())
        return false;
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(value, root);
    const std::optional<std::array<char, 6>> digits =
        color ? HexString::hexadecimalDigitsOfAnNSColor(*color) : std::nullopt;
    return digits && digitsContain(*digits, text);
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
    // Logged by the writer; unrecorded, the next start only opens with the other search mode.
    (void)UserDefaults::standard().setObject(kTypeOfSearch, PlistValue(qint64(searchMode())));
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
    // The entry holds its record, so an entry at this address is this record's.
    auto known = m_validity.constFind(data.get());
    if (known != m_validity.cend() && known->value == value)
        return known->valid;
    NSTreeNodeUtility &trees = NSTreeNodeUtility::sharedInstance();
    const bool valid =
        trees.isValidColor(value, data->firstKeyPath().value_or(QString())) && trees.showNode(*data);
    m_validity.insert(data.get(), Validity{data, value, valid});
    return valid;
}

void TreeViewTab::applySearchFilter(NSTreeNode *node, const QString &text, bool showAll)
{
    if (node)
        filterChildren(node, SearchPass{text, rootTreeNode(), searchMode()}, showAll);
}

bool TreeViewTab::filterChildren(NSTreeNode *node, const SearchPass &pass, bool showAll)
{
    const bool byName = !showAll && pass.mode == kTextSearch;
    const bool byColor = !showAll && pass.mode == kColorSearch;
    bool anyVisible = false;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        if (!data)
            continue;
        // What the filter reads of a record, read at once.
        struct Fields
        {
            bool hidden;
            bool container;
            PlistValue value;
            std::optional<QString> name;
        };
        const Fields fields = data->readRecord([byName](const VTNodeData::Record &record) {
            return Fields{record.isHidden, record.container, record.colorNameRef,
                          byName ? record.displayName : std::nullopt};
        });
        // A hidden node keeps its flag, and so does everything below it.
        if (fields.hidden)
            continue;
        bool match = showAll;
        std::optional<bool> valid;
        if (byName) {
            match = fields.name.value_or(QString()).contains(pass.text, Qt::CaseInsensitive);
        } else if (byColor) {
            valid = passesValidityTests(data, fields.value);
            match = *valid && hexColorContains(fields.value, pass.root, pass.text);
        }
        bool visible = false;
        if (fields.container) {
            // Shown exactly when it keeps a visible child.
            visible = filterChildren(child.get(), pass, match);
        } else {
            visible = match && valid.value_or(match && passesValidityTests(data, fields.value));
        }
        data->setIsVisible(visible);
        anyVisible = anyVisible || visible;
    }
    return anyVisible;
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
