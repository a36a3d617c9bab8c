// Editing from the node outline: colours onto the selection, switches, typed numbers, revert to
// the Default theme's values, each undone in one step that brings the outline's view back; and the
// window's own calls of the tab.
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "nodetreefixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace nodetreetest;

namespace {

class Editing : public NodeTree
{
protected:
    // The popover and the colour panel are shared objects that outlive the window, so one left
    // open would leak into the next test. A null from existing() means there is no panel to hide.
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        if (DockableColorPanel *panel = DockableColorPanel::existing())
            panel->hide();
        NodeTree::TearDown();
    }
    QString text(const QString &keyPath) const { return value(keyPath).toString(); }
    // A colour chosen in the popover that a click on the value column opened.
    void chooseInPopover(int row, const Color &color)
    {
        // The opening click and the colour change run as two separate events, so the colour gets a
        // group of its own and one undo takes it back without touching anything the click did.
        event([&] { click(row, NodeTreeModel::ColorColumn); });
        KDColorPickerPopover &popover = KDColorPickerPopover::shared();
        ASSERT_TRUE(popover.isShown());
        ASSERT_EQ(popover.varColorInfoCollection.size(), 1u);
        EXPECT_EQ(popover.varColorInfoCollection[0].title, QStringLiteral("Colors"));
        ASSERT_TRUE(popover.changeColor);
        // The entry is copied and just its colour replaced, so the callback receives the popover's
        // own entry with its other fields intact.
        VarColorInfo chosen = popover.varColorInfoCollection[0];
        chosen.color = color;
        event([&] { popover.changeColor(chosen); });
    }
};

} // namespace

// The three rows start with alphas 100, 50 and 25 and the chosen red has alpha 0.5. With several
// rows selected, each takes the red and keeps its own alpha; with one row selected, the strip goes
// from 100 to the colour's 50.
TEST_F(Editing, colourOntoSeveralRows_keepsEachAlpha_ontoOneRow_takesTheColoursAlpha)
{
    const int a = reveal(kStrip), b = reveal(kStripSelected), d = reveal(kMixerBackground);
    tab->selectRows({a, b, d}, false);
    chooseInPopover(b, Color::srgb(1, 0, 0, 0.5));
    EXPECT_EQ(tab->selectedRows().size(), 3);
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{255,0,0,100}"));
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{255,0,0,50}"));
    EXPECT_EQ(text(kMixerBackground), QStringLiteral("sRGBColor:{255,0,0,25}"));

    // One undo has to restore all three rows, which shows that a write onto a selection is a
    // single step.
    undo().undo();
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{10,20,30,100}"));
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{40,50,60,50}"));
    EXPECT_EQ(text(kMixerBackground), QStringLiteral("sRGBColor:{70,80,90,25}"));
    undo().redo();
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{255,0,0,50}"));

    // After the redo the strip is red with alpha 100, so the 50 expected below can come from
    // nothing but the green chosen here. The second row keeps its red, as it is no longer
    // selected.
    tab->selectRows({a}, false);
    chooseInPopover(a, Color::srgb(0, 1, 0, 0.5));
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{0,255,0,50}"));
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{255,0,0,50}"));
}

TEST_F(Editing, switch_togglesFromItsMark_andFromAnyColumnWhileThePanelShows)
{
    struct Case
    {
        const char *what;
        int column;
        bool panel;
        bool toggles;
    };
    // The mark in column 2 toggles with the panel hidden, while the name and kind columns need the
    // panel to be visible; without it a click there is plain selection.
    const Case cases[] = {
        {"mark", 2, false, true},
        {"name without the panel", 0, false, false},
        {"kind without the panel", 1, false, false},
        {"name with the panel", 0, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const int row = reveal(kMixerOption);
        tab->selectRows({row}, false);
        DockableColorPanel *panel = DockableColorPanel::shared();
        panel->setVisible(k.panel);
        // Read anew for each case because a toggle carries over: the option starts false, the
        // first case turns it true, the next two leave it so and the last turns it false again.
        const bool before = value(kMixerOption).toBool();
        event([&] { click(tab->rowForItem(node(kMixerOption)), k.column); });
        EXPECT_EQ(value(kMixerOption).toBool(), k.toggles ? !before : before);
        panel->hide();
    }
}

TEST_F(Editing, defaultTheme_valueColumnClickSaysEditingNotAllowed_otherClicksDoNothing)
{
    // The alert appears for the value column alone: the name click must leave the list empty, so
    // that the size of 1 after the second click belongs to that click.
    c->selectTheme(QStringLiteral("Default"));
    const QString before = text(kStrip);
    const int row = reveal(kStrip);
    tab->selectRows({row}, false);
    click(row, NodeTreeModel::NameColumn);
    EXPECT_TRUE(modal().alerts.empty());
    click(row, NodeTreeModel::ColorColumn);
    ASSERT_EQ(modal().alerts.size(), 1u);
    EXPECT_EQ(modal().alerts[0].title, QStringLiteral("Editing not allowed!"));
    EXPECT_FALSE(KDColorPickerPopover::shared().isShown());
    EXPECT_EQ(text(kStrip), before);
    // Calls the write directly, past the click that was refused above, to show that the write
    // itself also leaves this theme alone and records no undo step.
    tab->applyValueToSelection(Color::srgb(1, 0, 0));
    EXPECT_EQ(text(kStrip), before);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(Editing, typedNumber_isWrittenOnlyWhenItChangesANumber)
{
    reveal(kMixerOpacity);
    reveal(kStrip);
    const int opacity = tab->rowForItem(node(kMixerOpacity));
    const int strip = tab->rowForItem(node(kStrip));
    const QModelIndex cell = outline()->indexAtRow(opacity).siblingAtColumn(NodeTreeModel::ColorColumn);

    // The same number: nothing written, no undo step.
    tab->selectRows({opacity}, false);
    // Starting the edit comes first because it settles which node the typed text belongs to;
    // textShouldEndEditing receives the text alone.
    ASSERT_TRUE(tab->shouldEditTableColumn(NodeTreeModel::ColorColumn, tab->treeModel()->nodeForIndex(cell)));
    EXPECT_TRUE(tab->textShouldEndEditing(QStringLiteral("40")));
    EXPECT_EQ(value(kMixerOpacity), PlistValue(qint64(40)));
    EXPECT_FALSE(undo().canUndo());

    // A node whose value is no number: 0 (or text that is none) writes nothing.
    tab->selectRows({strip}, false);
    // The node is set by hand because a colour cell offers no editor. This reaches the number
    // check with a node that holds a colour string.
    tab->activeNodeDataForEditing = node(kStrip)->representedObject();
    // All three texts read as 0 by integerValueOfText, so a plain comparison with the old value
    // would see a change; the colour must survive it.
    for (const char *typed : {"0", "abc", ""}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(tab->textShouldEndEditing(QString::fromLatin1(typed)));
        EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{10,20,30,100}"));
        EXPECT_FALSE(undo().canUndo());
    }

    // 55 with a colour row selected too: the number is written, the colour row keeps its colour.
    tab->selectRows({opacity, strip}, false);
    // The edited node is the opacity, but the selection also holds a colour row. The number must
    // not be written over the colour, and one undo must bring 40 back.
    ASSERT_TRUE(tab->shouldEditTableColumn(NodeTreeModel::ColorColumn, node(kMixerOpacity)));
    event([&] { EXPECT_TRUE(tab->textShouldEndEditing(QStringLiteral("55"))); });
    EXPECT_EQ(value(kMixerOpacity).toInteger(), 55);
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{10,20,30,100}"));
    undo().undo();
    EXPECT_EQ(value(kMixerOpacity).toInteger(), 40);
}

TEST_F(Editing, integerValueOfText_readsTheLeadingInteger)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "+12x" gives 12 and "12.9" gives 12. Text without a leading number gives 0. The twenty-digit
    // text does not fit into qint64 and is held at its maximum instead of wrapping.
    const std::pair<const char *, qint64> cases[] = {
        {"40", 40},   {" 7", 7},  {"-3", -3}, {"+12x", 12},
        {"12.9", 12}, {"abc", 0}, {"", 0},    {"99999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(TreeViewTab::integerValueOfText(QString::fromLatin1(typed)), expected);
    }
}

TEST_F(Editing, revert_writesTheLeavesWithTheDefaultColours_andOneUndoBringsBackValuesAndExpansion)
{
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    tab->collapseAll(root());
    const int container = reveal(strips);
    tab->expandItem(strips, false);
    const int a = tab->rowForItem(node(kStrip));
    const int b = tab->rowForItem(node(kStripSelected));
    // The selection mixes the group row, which has no value to show, with two of its leaves, so
    // the revert has to cope with both kinds.
    tab->selectRows({container, a, b}, false);
    const QStringList open = expandedNames();

    event([&] { c->RevertToDefault(); });
    // The default tree's own values.
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{47,48,59,100}"));
    // The alpha goes from 50 to 100: a revert takes the default's whole colour, unlike a colour
    // chosen for several rows, which keeps each alpha.
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{78,78,89,100}"));
    EXPECT_EQ(text(kMixerBackground), QStringLiteral("sRGBColor:{70,80,90,25}")); // not selected

    // Closing everything in between makes the later comparison with `open` meaningful: it can hold
    // only if the undo reopens the groups itself.
    tab->collapseAll(root());
    undo().undo();
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{10,20,30,100}"));
    EXPECT_EQ(text(kStripSelected), QStringLiteral("sRGBColor:{40,50,60,50}"));
    EXPECT_EQ(expandedNames(), open);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(Editing, undoAfterTheSearchChanged_keepsTheSearch_andBringsBackExpansionAndScroll)
{
    tab->collapseAll(root());
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    reveal(strips);
    tab->expandItem(strips, false);
    const int row = tab->rowForItem(node(kStrip));
    tab->selectRows({row}, false);
    const QStringList open = expandedNames();
    const std::optional<QPointF> origin = tab->scrollOrigin();
    event([&] { tab->applyValueToSelection(Color::srgb(0, 0, 1)); });
    ASSERT_EQ(text(kStrip), QStringLiteral("sRGBColor:{0,0,255,100}"));

    // Setting the text filters the tree at once. The header node, hidden by this search, serves as
    // the witness that the filter is still in force after the undo.
    tab->searchField->setText(QStringLiteral("Strip"));
    ASSERT_FALSE(node(kHeaderTop)->representedObject()->isVisible());
    tab->collapseAll(root());
    // Taken after the collapse, just before the undo, because the selection is expected to stay as
    // the user has it now and not to return to the row that was coloured.
    const QList<int> selectedNow = tab->selectedRows();

    undo().undo();
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{10,20,30,100}"));
    EXPECT_EQ(tab->searchField->text(), QStringLiteral("Strip"));
    EXPECT_EQ(tab->searchMode(), TreeViewTab::kTextSearch);
    EXPECT_FALSE(node(kHeaderTop)->representedObject()->isVisible()); // not filtered again
    // Containment is enough here: groups opened beyond those in the snapshot are allowed.
    for (const QString &name : open)
        EXPECT_TRUE(expandedNames().contains(name)) << name.toStdString();
    EXPECT_EQ(tab->scrollOrigin(), origin);
    EXPECT_EQ(tab->selectedRows(), selectedNow);
}

// The window's own calls of the tab, on the real outline.
TEST_F(Editing, window_keepsSelectionOverThemeLoads_pastesOntoIt_andExpandsIt)
{
    tab->collapseAll(root());
    NSTreeNode *strips = group({"Mixer", "Channel Strip"});
    const int container = reveal(strips);
    tab->expandItem(strips, false);
    tab->selectRows({tab->rowForItem(node(kStrip))}, false);

    // Loads the same theme a second time, which replaces the nodes. Pointers fetched before this
    // call must not be used after it, so the group is looked up again.
    c->selectTheme(QStringLiteral("Mine"));
    strips = group({"Mixer", "Channel Strip"}); // of the tree just loaded
    EXPECT_EQ(tab->itemAtRow(tab->selectedRow()), node(kStrip));
    EXPECT_TRUE(tab->isItemExpanded(strips));

    // The clipboard takes ownership of the mime object, so it is created with new and never
    // deleted here.
    auto *mime = new QMimeData;
    mime->setData(PreviewViewController::kColorPasteboardType, QByteArray("sRGBColor:{1,2,3,100}"));
    QGuiApplication::clipboard()->setMimeData(mime);
    event([&] { c->paste(); });
    EXPECT_EQ(text(kStrip), QStringLiteral("sRGBColor:{1,2,3,100}"));

    tab->selectRows({tab->rowForItem(strips)}, false);
    c->CollapseSelectedNode();
    EXPECT_FALSE(tab->isItemExpanded(strips));
    c->ExpandSelectedNode();
    EXPECT_TRUE(tab->isItemExpanded(strips));
    // Closing and opening the group changes only rows below it, so its own row number must be the
    // one it started with.
    EXPECT_EQ(tab->rowForItem(strips), container);
}
