// The node tree search: by name or by colour, the colour field's input rules, the suggestions and
// the stored mode.
#include "beep.h"
#include "foundation/userdefaults.h"
#include "nodetreefixture.h"
#include "searchsuggestionpopover.h"

#include <QToolButton>

using namespace nodetreetest;

namespace {

const QString kHeaderBottom = QStringLiteral("Colors.TrackHeader.GradientBottom");
// Registered during static initialisation, before a test runs. The handler set in SetUp captures
// the fixture, so it must not outlive it; this reset puts an empty one in its place.
const int kBeepReset = testsupport::addTestReset([] { feedback::setBeepForTesting({}); });

class Search : public NodeTree
{
protected:
    void SetUp() override
    {
        NodeTree::SetUp();
        // Set after the base set-up, so the count starts with the test's own actions. Tests that
        // count in rounds set beeps back to 0 themselves.
        feedback::setBeepForTesting([this] { ++beeps; });
    }
    void TearDown() override
    {
        // The popover is shared by the whole process, so one left open would still be shown in the
        // next test. It is closed while the tab it belongs to still exists.
        SearchSuggestionPopover::shared().performClose();
        NodeTree::TearDown();
    }
    std::vector<std::pair<QString, PlistValue>> themeValues() const override
    {
        // Adds a colour to those of the base fixture. In hex, 28 is 1C, 35 is 23 and 63 is 3F,
        // which gives the digits the colour tests look for.
        auto values = NodeTree::themeValues();
        // 1C233F
        values.emplace_back(kHeaderTop, PlistValue(QStringLiteral("sRGBColor:{28,35,63,100}")));
        return values;
    }
    // Clicks the real segment button, so the change takes the same way as a user's. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void chooseMode(int segment)
    {
        tab->searchTypeSelector->segmentButton(segment)->click();
        ASSERT_EQ(tab->searchMode(), segment);
    }
    // Sends single key presses, so the field's input rules and its change handling run for one
    // character at a time; setText would hand over the whole text at once. The keys go in at the
    // cursor and add to what is there.
    void type(const QString &text)
    {
        tab->searchField->setFocus();
        QTest::keyClicks(tab->searchField, text);
    }
    // Reads the node's flag, not the outline: a node in a closed container can be visible here and
    // still have no row. Tests that need the row ask rowForItem as well.
    bool visible(const QString &keyPath) const { return node(keyPath)->representedObject()->isVisible(); }
    // Also true when the outline has no rows at all, so it means something only next to a check
    // that rows are there.
    bool allShownContainersExpanded() const
    {
        for (const QModelIndex &row : outline()->shownRows()) {
            if (tab->treeModel()->hasChildren(row) && !outline()->isExpanded(row))
                return false;
        }
        return true;
    }
    int beeps = 0;
};

} // namespace

TEST_F(Search, textMode_showsNamesContainingTheText_andWholeContainersThatMatch)
{
    // Renamed before typing, as the filter reads the names when the text changes. The capitals
    // make the match depend on ignoring case.
    node(kHeaderBottom)->representedObject()->setDisplayName(QStringLiteral("Bottom MIX"));
    chooseMode(TreeViewTab::kTextSearch);
    type(QStringLiteral("mix"));

    EXPECT_TRUE(visible(kHeaderBottom));    // "MIX", another case
    EXPECT_TRUE(visible(kMixerBackground)); // "Mixer Background"
    EXPECT_TRUE(visible(kStrip));           // inside the group "Mixer"
    EXPECT_TRUE(visible(kMixerOpacity));    // likewise
    EXPECT_FALSE(visible(kHeaderTop));      // "Gradient Top" outside it
    EXPECT_TRUE(group({"Arrange", "Track Header"})->representedObject()->isVisible());
    EXPECT_TRUE(allShownContainersExpanded());
    // The flag alone would not show this: the node has a row only if the containers above it were
    // opened too.
    EXPECT_GE(tab->rowForItem(node(kHeaderBottom)), 0);
}

TEST_F(Search, colourMode_matchesHexAnywhere_butSuggestsOnlyColoursStartingWithIt)
{
    chooseMode(TreeViewTab::kColorSearch);
    // Set by hand after the mode is chosen, in place of the counts taken from the theme. Of the
    // four, 1C233F holds 3F only at its end and 0A141E not at all, so two are left, in list order
    // and with their counts.
    tab->colorData = {{"1C233F", "4"}, {"3F0010", "2"}, {"0A141E", "1"}, {"3FAA00", "1"}};
    type(QStringLiteral("3F"));

    EXPECT_TRUE(visible(kHeaderTop));     // 1C233F
    EXPECT_FALSE(visible(kStrip));        // 0A141E
    EXPECT_FALSE(visible(kMixerOpacity)); // a number never matches
    const std::vector<TreeViewTab::ColorCount> expected{{"3F0010", "2"}, {"3FAA00", "1"}};
    EXPECT_EQ(tab->suggestionColorData, expected);
    EXPECT_TRUE(SearchSuggestionPopover::shared().isShown());
    // The field keeps the focus and the cursor.
    EXPECT_TRUE(tab->searchField->hasFocus());
    EXPECT_EQ(tab->searchField->cursorPosition(), 2);
}

TEST_F(Search, colourFilter_findsTheTextAnywhereInTheSixDigits_caseIgnored)
{
    chooseMode(TreeViewTab::kColorSearch);
    struct Case
    {
        const char16_t *text;
        bool headerTop; // 1C233F
        bool strip;     // 0A141E
    };
    const Case cases[] = {
        {u"1C233F", true, false}, {u"1c233f", true, false},   {u"C23", true, false},
        {u"a14", false, true},    {u"1", true, true},         {u"E", false, true},
        {u"F3", false, false},    {u"1C233F0", false, false}, // seven characters
        {u"3G", false, false},    {u"3\uFF26", false, false}, // a full-width F is no F
    };
    for (const Case &k : cases) {
        const QString text = QString::fromUtf16(k.text);
        SCOPED_TRACE(text.toStdString());
        // Calls the filter directly, because the field would refuse the G and turn small letters
        // into capitals before the filter saw them. For example, "C23" is found at the second
        // digit of 1C233F, while "F3" is in neither colour, as the order of the digits counts.
        tab->applySearchFilter(root(), text, false);
        EXPECT_EQ(visible(kHeaderTop), k.headerTop);
        EXPECT_EQ(visible(kStrip), k.strip);
    }
}

TEST_F(Search, colourMode_takesUpToEightHexDigitsInUpperCase_andBeepsAtAnythingElse)
{
    chooseMode(TreeViewTab::kColorSearch);
    struct Case
    {
        const char *typed;
        const char *shown;
        int beeps;
    };
    const Case cases[] = {
        {"3fa", "3FA", 0}, {"12345678", "12345678", 0}, {"123456789", "12345678", 1}, {"3G", "3", 1},
        {"#", "", 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        // Cleared before the counter is reset, so only the typing below is counted. With
        // "123456789" the first eight digits stay and the ninth is refused with one beep; with
        // "3G" the 3 stays.
        tab->searchField->clear();
        beeps = 0;
        type(QString::fromLatin1(k.typed));
        EXPECT_EQ(tab->searchField->text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(beeps, k.beeps);
    }
}

TEST_F(Search, clearingCollapsesAndShowsEveryValidNode_typingExpands)
{
    chooseMode(TreeViewTab::kTextSearch);
    type(QStringLiteral("Strip"));
    EXPECT_FALSE(visible(kHeaderTop));
    EXPECT_TRUE(allShownContainersExpanded());
    // Makes sure something is open, or the check for an empty list after clearing would prove
    // nothing.
    ASSERT_FALSE(expandedNames().isEmpty());

    tab->searchField->clear();
    EXPECT_TRUE(expandedNames().isEmpty());
    for (const QString &keyPath : {kHeaderTop, kStrip, kMixerOpacity, kMixerOption})
        EXPECT_TRUE(visible(keyPath)) << keyPath.toStdString();
    // With everything collapsed, only the root's visible children have rows, so the two counts
    // must agree.
    EXPECT_EQ(tab->numberOfRows(), int(NodeTreeModel::visibleChildren(root()).size()));
}

TEST_F(Search, collapseOnEmptyText_dropsTheSelectedRowsItHides_keepsTheShownOnes)
{
    chooseMode(TreeViewTab::kTextSearch);
    NSTreeNode *leaf = node(kStrip);
    // Climbs to the ancestor directly below the root, the one whose row is still shown when
    // everything is collapsed.
    NSTreeNode *top = leaf;
    while (top->parentNode() != root())
        top = top->parentNode();
    struct Case
    {
        const char *name;
        bool withTop;
    };
    for (const Case &k : {Case{"leaf and its top container", true}, Case{"leaf alone", false}}) {
        SCOPED_TRACE(k.name);
        // Opens the containers above the leaf so that it has a row. An ancestor's row comes before
        // those of its descendants, hence the check that leafRow is the greater.
        tab->expandParents(leaf->parentNode());
        const int topRow = tab->rowForItem(top);
        const int leafRow = tab->rowForItem(leaf);
        ASSERT_GE(topRow, 0);
        ASSERT_GT(leafRow, topRow);
        // The handler is then called directly, since a line edit reports no change when it is
        // given the text it already holds.
        tab->selectRows(k.withTop ? QList<int>{topRow, leafRow} : QList<int>{leafRow}, false);

        // The same empty text again: the same rows, then everything collapsed.
        tab->searchFieldDidChange();
        EXPECT_TRUE(expandedNames().isEmpty());
        // The row is asked for again after the collapse, as numbers taken while containers were
        // open need not hold any more.
        const QList<int> kept = k.withTop ? QList<int>{tab->rowForItem(top)} : QList<int>{};
        EXPECT_EQ(tab->selectedRows(), kept);
        EXPECT_EQ(tab->selectedRow(), k.withTop ? tab->rowForItem(top) : -1);
        EXPECT_EQ(outline()->currentIndex().isValid(), k.withTop);

        // Opened again, the hidden row is no longer selected.
        tab->expandParents(leaf->parentNode());
        EXPECT_FALSE(outline()->selectionModel()->isSelected(outline()->indexAtRow(tab->rowForItem(leaf))));
        tab->collapseItem(nullptr, true);
    }
}

TEST_F(Search, hiddenNode_keepsItsVisibleFlag_whateverTheSearch)
{
    // Both values are needed: with true alone, a search that showed hidden nodes would pass, and
    // with false alone, one that cleared their flag would.
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        const std::shared_ptr<VTNodeData> hidden = node(kStrip)->representedObject();
        hidden->setIsHidden(true);
        hidden->setIsVisible(flag);
        chooseMode(TreeViewTab::kTextSearch);
        // Three outcomes of a text search: no filter, a text that matches this node's name, and
        // one that matches nothing.
        for (const char *text : {"", "Strip", "zzz"}) {
            tab->searchField->setText(QString::fromLatin1(text));
            EXPECT_EQ(hidden->isVisible(), flag) << text;
        }
        chooseMode(TreeViewTab::kColorSearch);
        tab->searchField->setText(QStringLiteral("0A"));
        EXPECT_EQ(hidden->isVisible(), flag);
        hidden->setIsHidden(false);
    }
}

TEST_F(Search, storedMode_selectsItsSegment_otherValuesLeaveTheSelectorAlone)
{
    struct Case
    {
        const char *what;
        PlistValue stored;
        int expected;
    };
    const Case cases[] = {
        {"text", PlistValue(qint64(0)), 0},
        {"colour", PlistValue(qint64(1)), 1},
        {"five", PlistValue(qint64(5)), -1},
        {"a text", PlistValue("1"), -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(UserDefaults::standard().setObject(QStringLiteral("kTypeOfSearch"), k.stored));
        // A tab of its own, because the stored mode is read during setupTreeView and the fixture's
        // tab has been through that already.
        TreeViewTab fresh;
        // Starting from -1 makes "left alone" visible: 5 is no segment and "1" is a text, not a
        // number, so both must leave the -1 in place.
        fresh.searchTypeSelector->setSelectedSegment(-1); // as a selector may be laid out
        fresh.setupTreeView();
        EXPECT_EQ(fresh.searchMode(), k.expected);
        EXPECT_FALSE(fresh.searchTypeSelector->segmentToolTip(0).isEmpty());
        EXPECT_NE(fresh.searchTypeSelector->segmentToolTip(0), fresh.searchTypeSelector->segmentToolTip(1));
    }
    // A chosen mode is stored.
    chooseMode(TreeViewTab::kColorSearch);
    // The loop ended with the text "1" stored, so the number 1 found here can only come from the
    // click.
    EXPECT_EQ(UserDefaults::standard().object(QStringLiteral("kTypeOfSearch")), PlistValue(qint64(1)));
}

TEST_F(Search, noSegment_emptyTextShowsEveryValidNode_otherTextHidesAll)
{
    tab->searchTypeSelector->setSelectedSegment(-1);
    // "Strip" would match a node in text mode, so zero rows shows that no kind of matching runs
    // without a segment.
    tab->searchField->setText(QStringLiteral("Strip"));
    EXPECT_EQ(tab->numberOfRows(), 0);
    EXPECT_FALSE(visible(kStrip));
    tab->searchField->setText(QString());
    EXPECT_TRUE(visible(kStrip));
    EXPECT_TRUE(visible(kHeaderTop));
    EXPECT_GT(tab->numberOfRows(), 0);
}

TEST_F(Search, suggestionClick_fillsTheFieldFiltersExpandsAndCloses)
{
    chooseMode(TreeViewTab::kColorSearch);
    tab->colorData = {{"1C233F", "1"}, {"0A141E", "1"}};
    type(QStringLiteral("1C"));
    SearchSuggestionPopover &popover = SearchSuggestionPopover::shared();
    ASSERT_TRUE(popover.isShown());
    // Only 1C233F starts with "1C", so it is row 0 of the suggestions. The field must then hold
    // all six digits, not just the two typed.
    popover.contentViewController()->tableViewOnRowClicked(0);

    EXPECT_EQ(tab->searchField->text(), QStringLiteral("1C233F"));
    EXPECT_TRUE(visible(kHeaderTop));
    EXPECT_FALSE(visible(kStrip));
    EXPECT_TRUE(allShownContainersExpanded());
    EXPECT_GE(tab->rowForItem(node(kHeaderTop)), 0);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(Search, clickIntoAFieldNotBeingEdited_closesTheSuggestions_typingShowsThem)
{
    chooseMode(TreeViewTab::kColorSearch);
    tab->colorData = {{"1C233F", "1"}};
    type(QStringLiteral("1"));
    SearchSuggestionPopover &popover = SearchSuggestionPopover::shared();
    ASSERT_TRUE(popover.isShown());

    // Takes the focus away first: the click has to start a new edit, not land in one already under
    // way.
    outline()->setFocus();
    ASSERT_FALSE(tab->isSearchFieldEditing());
    QTest::mouseClick(tab->searchField, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());
    EXPECT_TRUE(tab->isSearchFieldEditing());

    // The click landed to the right of the lone "1", which leaves the cursor behind it, so the C
    // is appended.
    QTest::keyClicks(tab->searchField, QStringLiteral("C"));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(tab->searchField->text(), QStringLiteral("1C"));
}

TEST_F(Search, themeLoad_emptiesTheFieldInColourMode_keepsTheTextInTextMode)
{
    chooseMode(TreeViewTab::kColorSearch);
    type(QStringLiteral("1C"));
    c->selectTheme(QStringLiteral("Mine"));
    EXPECT_EQ(tab->searchField->text(), QString());
    // "1C" had hidden this node, whose colour is 0A141E. That it is visible again shows the filter
    // went along with the text.
    EXPECT_TRUE(visible(kStrip));
    // The tab leaves the outline collapsed; the window then opens what was open before the load.
    tab->reloadTree();
    EXPECT_TRUE(expandedNames().isEmpty());

    chooseMode(TreeViewTab::kTextSearch);
    type(QStringLiteral("Strip"));
    c->selectTheme(QStringLiteral("Mine"));
    EXPECT_EQ(tab->searchField->text(), QStringLiteral("Strip"));
    EXPECT_TRUE(visible(kStrip));
    // The nodes are looked up again after the load, so this shows that the kept text was applied
    // to the tree as it is now.
    EXPECT_FALSE(visible(kHeaderTop));
}
