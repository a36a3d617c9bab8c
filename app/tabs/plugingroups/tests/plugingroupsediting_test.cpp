// Editing the open theme's plug-in groups: names, removal, renames, drops with their conflict
// alert, moves with their undo steps, Delete by focus and the Default theme's refusal.
#include "foundation/standardpaths.h"
#include "plugingrouptab.h"
#include "testsupport/componentfixture.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowactivation.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Drives a PluginGroupTab through its methods, its views and simulated keys and mouse, then reads
// the outcome from two lists: the groups the tab shows and the groups the theme stores. The
// fixture builds a theme, a PreviewModel over it and a tab over that; a typical test stores a
// starting list, makes one edit and compares both lists. The two can differ, because a theme
// without groups stores nothing while the tab shows an unsaved "Group 1". A drag takes two calls
// in order: writeDraggedPlugins records identifiers in the tab, then an accept call uses them up.
// The last test leaves the fixture aside and checks who deletes the tab.
const QString kGroups = QStringLiteral("Asset Sets:PluginGroups");

// Each call makes a new random identifier, so two groups stay distinct even with equal names.
// Without ids the group has no members.
std::shared_ptr<PluginGroup> group(const QString &name, const QSet<QString> &ids = {})
{
    return PluginGroup::initWithId(QUuid::createUuid(), name, {}, 0, ids);
}

QStringList namesOf(const PluginGroupList &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out << g->name();
    return out;
}

// A tab over a theme of its own ("Mine", with an undo manager), with three installed plug-ins.
class PluginGroupsEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bundle is on disk before the tab sets up its views, so the catalogue can list the
        // plug-ins. They differ in subtype and share one manufacturer, which puts them under a
        // single manufacturer row.
        componentfixture::writeBundle(standardpaths::audioComponents(), "acme",
                                      {componentfixture::entry("aufx", "echo", "Acme", "Acme: Echo"),
                                       componentfixture::entry("aufx", "flng", "Acme", "Acme: Flanger"),
                                       componentfixture::entry("aufx", "verb", "Acme", "Acme: Verb")});
        theme = editortest::openTheme({});
        model = std::make_unique<PreviewModel>(theme);
        tab = std::make_unique<PluginGroupTab>();
        tab->setPreviewModel(model.get());
        tab->setupPluginViews();
        tab->reloadGroups();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the tab was given a bare pointer to the model, so it
        // has to go before the model does.
        tab.reset();
        model.reset();
        theme.reset();
    }

    // The theme's stored groups, then the tab shows them.
    void storeInTheme(const PluginGroupList &groups)
    {
        // This writes through the model, not through an edit of the tab, and leaves no undo step:
        // the tests that end with canUndo() false rely on that. The tab keeps a list of its own,
        // so the reload has to follow.
        model->setPluginGroups(kGroups, groups);
        tab->reloadGroups();
    }
    PluginGroupList stored() const { return model->pluginGroups(kGroups); }
    // The steps of one user event.
    template<typename F> void event(F &&f)
    {
        // Whatever f registers between the two calls falls into one undo group. The test opens and
        // closes the group itself, because it calls the tab directly instead of sending it an
        // event.
        theme->undo->beginUndoGrouping();
        f();
        theme->undo->endUndoGrouping();
    }
    void selectRow(int row)
    {
        // ClearAndSelect replaces the earlier selection, so one group is selected afterwards.
        tab->groupsTableView()->selectionModel()->select(tab->groupsTableView()->model()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect);
    }
    // The catalogue rows (left outline) of the plug-ins of those names.
    QList<QModelIndex> catalogueRows(const QStringList &names) const
    {
        // Walks two levels, manufacturers and then their plug-ins, and matches the shown text,
        // which is "Echo" and not the "Acme: Echo" of the bundle. Rows come in catalogue order
        // whatever the order of names, and a name that isn't there is left out without an error.
        QList<QModelIndex> rows;
        const QAbstractItemModel *m = tab->leftOutlineView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->rowCount(m->index(r, 0)); ++c)
                if (names.contains(m->index(c, 0, m->index(r, 0)).data().toString()))
                    rows.append(m->index(c, 0, m->index(r, 0)));
        return rows;
    }
    QString idOf(const QString &name) const
    {
        // An unknown name gives value(0) an invalid index, whose data is empty, so the result is
        // an empty string and not a crash.
        return catalogueRows({name}).value(0).data(Qt::UserRole).toString();
    }

    // Held here as well as by the model, because tests reach its undo manager and change its name
    // directly.
    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    std::unique_ptr<PluginGroupTab> tab;
};

} // namespace

TEST_F(PluginGroupsEditing, themeWithoutGroups_showsOneUnsavedGroup1Selected)
{
    EXPECT_EQ(namesOf(tab->groups()), QStringList({"Group 1"}));
    // The "Group 1" on show is a placeholder of the tab: it is neither written to the theme nor
    // recorded as an undo step until an edit is made.
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(tab->groupsTableView()->model()->rowCount(), 1);
    EXPECT_EQ(tab->selectedGroupIndex(), 0);
    EXPECT_FALSE(theme->undo->canUndo());
}

TEST_F(PluginGroupsEditing, addGroup_takesTheSmallestFreeNumber)
{
    struct Case
    {
        QStringList existing;
        QString added;
    };
    // Numbers are compared with case. In the first row 1 and 3 are taken, and "group 2" doesn't
    // count as "Group 2", so 2 is free. In the last row nothing is stored, but the placeholder
    // holds 1, so the new group gets 2.
    const Case cases[] = {
        {{"Group 1", "Group 3", "group 2"}, "Group 2"},
        {{"Group 2", "Group 3"}, "Group 1"},
        {{"group 1"}, "Group 1"},
        {{}, "Group 2"}, // beside the unsaved "Group 1"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.existing.join(", ").toStdString());
        PluginGroupList groups;
        for (const QString &name : c.existing)
            groups.push_back(group(name));
        storeInTheme(groups);
        // Taken from the tab and not from the theme: with an empty theme this is the placeholder's
        // name, and adding a group is expected to store the placeholder along with the new one.
        const QStringList before = namesOf(tab->groups());
        tab->addGroup();
        EXPECT_EQ(namesOf(stored()), before + QStringList{c.added});
        // The new group goes to the end and becomes the selection, so its index equals the old
        // count, for example 3 after three groups.
        EXPECT_EQ(tab->selectedGroupIndex(), qsizetype(before.size()));
        EXPECT_EQ(tab->groupsTableView()->selectionModel()->selectedRows().value(0).row(),
                  int(before.size()));
    }
}

TEST_F(PluginGroupsEditing, rename_trimsAndRefusesBlanksAndCaseClashes)
{
    storeInTheme({group("Group 1"), group("Group 2")});
    struct Case
    {
        const char *typed;
        QStringList names;
        bool stores;
    };
    // The cases run in this order on the same list, each starting from what the one before left.
    // So the second "Drums" meets a group already called that and stores nothing, while "GROUP 2"
    // clashes with the other group.
    const Case cases[] = {
        {" Drums ", {"Drums", "Group 2"}, true}, {"GROUP 2", {"Drums", "Group 2"}, false},
        {" \t\n", {"Drums", "Group 2"}, false},  {"Drums", {"Drums", "Group 2"}, false},
        {"drums", {"drums", "Group 2"}, true}, // its own name in other case is no clash
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto before = stored();
        event([&] { tab->renameGroup(0, QString::fromUtf8(c.typed)); });
        EXPECT_EQ(namesOf(stored()), c.names);
        EXPECT_EQ(namesOf(tab->groups()), c.names);
        EXPECT_EQ(tab->groupsTableView()->model()->index(0, 0).data().toString(), c.names[0]);
        // Names alone can't show whether a refused rename still wrote an equal list, so the stored
        // lists themselves are compared.
        EXPECT_EQ(stored() != before, c.stores);
    }
    // Through the table's editor: the text typed is the rename.
    tab->groupsTableView()->model()->setData(tab->groupsTableView()->model()->index(1, 0), "Keys");
    EXPECT_EQ(namesOf(stored()), QStringList({"drums", "Keys"}));
}

TEST_F(PluginGroupsEditing, remove_firstOfThreeSelectsTheNewFirst_theOnlyLeavesAnUnsavedGroup1)
{
    storeInTheme({group("A"), group("B"), group("C")});
    selectRow(0);
    ASSERT_EQ(tab->selectedGroupIndex(), 0);
    tab->removeGroup();
    EXPECT_EQ(namesOf(stored()), QStringList({"B", "C"}));
    // The index stays 0 but now means B, which moved up into the place of A.
    EXPECT_EQ(tab->selectedGroupIndex(), 0);
    EXPECT_EQ(tab->groupsTableView()->selectionModel()->selectedRows().value(0).row(), 0);

    storeInTheme({group("Only")});
    selectRow(0);
    tab->removeGroup();
    // The theme's list is really empty here; the one row checked below is the placeholder, which
    // the tab puts back by itself.
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(namesOf(tab->groups()), QStringList({"Group 1"}));
    EXPECT_EQ(tab->groupsTableView()->model()->rowCount(), 1);
}

TEST_F(PluginGroupsEditing, dropFromTheCatalogue_skipsMembersOfOtherGroupsWithOneConflictAlert)
{
    // Flanger already belongs to A, so a drag of three plug-ins to B holds one conflict and two
    // that can be added.
    storeInTheme({group("A", {idOf("Flanger")}), group("B")});
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    ASSERT_TRUE(tab->writeDraggedPlugins(catalogueRows({"Echo", "Flanger", "Verb"})));
    // Row 1 is B. The flag is false for plug-ins from the catalogue; the move test further down
    // passes true, which also takes the members out of their old group.
    EXPECT_TRUE(tab->acceptGroupsDrop(1, false));
    // An accepted drop clears the recorded identifiers, so a second drop can't repeat it.
    EXPECT_TRUE(tab->currentDraggedPluginIDs().isEmpty());
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[1]->pluginIDs(), QSet<QString>({idOf("Echo"), idOf("Verb")}));
    EXPECT_EQ(stored()[0]->pluginIDs(), QSet<QString>({idOf("Flanger")}));
    // A conflict doesn't fail the drop: it is accepted, the free plug-ins go in, and one alert
    // lists those left out.
    ASSERT_EQ(modal.alerts.size(), 1u);
    EXPECT_EQ(modal.alerts[0].title, "Conflict");
    EXPECT_EQ(modal.alerts[0].firstButton, "OK");
    EXPECT_EQ(modal.alerts[0].secondButton, "");
    EXPECT_EQ(modal.alerts[0].informativeText,
              "The following plugins are already assigned to another group and will be skipped:\n\n"
              "Flanger (already in A)");
}

TEST_F(PluginGroupsEditing, dropsWithoutIdentifiers_failAndManufacturerRowsDragNothing)
{
    const QAbstractItemModel *m = tab->leftOutlineView()->model();
    // A manufacturer row carries no plug-in identifier, so nothing is recorded and the drop after
    // it has nothing to add.
    EXPECT_FALSE(tab->writeDraggedPlugins({m->index(0, 0)}));
    EXPECT_FALSE(tab->acceptGroupsDrop(0, false));
    ASSERT_TRUE(tab->writeDraggedPlugins(catalogueRows({"Echo"})));
    // Beyond the list with no selection: row 0, which exists.
    EXPECT_TRUE(tab->acceptGroupsDrop(7, false));
    // The theme had no groups, so the drop went into the placeholder, and that edit stored it.
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]->pluginIDs(), QSet<QString>({idOf("Echo")}));
    // Onto the members: into the selected group; with nothing dragged it fails.
    EXPECT_FALSE(tab->acceptMembersDrop());
    ASSERT_TRUE(tab->writeDraggedPlugins(catalogueRows({"Verb"})));
    EXPECT_TRUE(tab->acceptMembersDrop());
    EXPECT_TRUE(tab->currentDraggedPluginIDs().isEmpty());
    EXPECT_EQ(stored()[0]->pluginIDs(), QSet<QString>({idOf("Echo"), idOf("Verb")}));
}

TEST_F(PluginGroupsEditing, movingMembersToAnotherGroup_undoesInTwoSteps)
{
    // Worked out while both plug-ins are in the catalogue rows; the same set serves as the
    // starting members and as the expected result at each stage.
    const QSet<QString> two = {idOf("Echo"), idOf("Verb")};
    storeInTheme({group("A", two), group("B")});
    // The members outline shows the selected group, so A has to be selected before its rows can be
    // dragged.
    selectRow(0);
    QAbstractItemModel *members = tab->rightOutlineView()->model();
    ASSERT_EQ(members->rowCount(), 1);
    const QModelIndex maker = members->index(0, 0);
    // Members lie under their manufacturer, so the maker's index is the parent of both rows.
    ASSERT_TRUE(tab->writeDraggedPlugins({members->index(0, 0, maker), members->index(1, 0, maker)}));
    EXPECT_TRUE(tab->acceptGroupsDrop(1, true));
    EXPECT_TRUE(stored()[0]->pluginIDs().isEmpty());
    EXPECT_EQ(stored()[1]->pluginIDs(), two);

    // The move is two steps: adding to B, then removing from A. The first undo takes back only the
    // removal, so for a moment both groups hold the two plug-ins; the second takes them out of B.
    theme->undo->undo();
    EXPECT_EQ(stored()[0]->pluginIDs(), two);
    EXPECT_EQ(stored()[1]->pluginIDs(), two);
    theme->undo->undo();
    EXPECT_EQ(stored()[0]->pluginIDs(), two);
    EXPECT_TRUE(stored()[1]->pluginIDs().isEmpty());
    EXPECT_FALSE(theme->undo->canUndo());
}

TEST_F(PluginGroupsEditing, deleteKey_actsOnTheFocusedView)
{
    tab->show();
    // Keyboard focus works only in an active window, and the tab picks what to delete by focus, so
    // the test stops here if activation fails.
    ASSERT_TRUE(testsupport::activateWindow(tab.get()));
    storeInTheme({group("A", {idOf("Echo"), idOf("Verb")}), group("B")});
    selectRow(0);
    tab->pluginsSearchField()->setText("ab");

    // Search field: the text loses a character, no group changes.
    tab->pluginsSearchField()->setFocus();
    // The cursor is put after the "b", so that Backspace turns "ab" into "a" wherever setText or
    // setFocus left it.
    tab->pluginsSearchField()->setCursorPosition(2);
    QTest::keyClick(tab->pluginsSearchField(), Qt::Key_Backspace);
    EXPECT_EQ(tab->pluginsSearchField()->text(), "a");
    EXPECT_EQ(namesOf(stored()), QStringList({"A", "B"}));
    tab->pluginsSearchField()->clear();

    // Members outline: the selected member goes.
    QTreeView *members = tab->rightOutlineView();
    const QModelIndex maker = members->model()->index(0, 0);
    // The first member row is Echo, which is why Verb is the one left after the key.
    members->selectionModel()->select(members->model()->index(0, 0, maker),
                                      QItemSelectionModel::ClearAndSelect);
    members->setFocus();
    QTest::keyClick(members, Qt::Key_Backspace);
    EXPECT_EQ(stored()[0]->pluginIDs(), QSet<QString>({idOf("Verb")}));

    // Groups table: Forward Delete removes the selected group.
    tab->groupsTableView()->setFocus();
    QTest::keyClick(tab->groupsTableView(), Qt::Key_Delete);
    EXPECT_EQ(namesOf(stored()), QStringList({"B"}));
}

TEST_F(PluginGroupsEditing, defaultTheme_refusesEveryEditWithTheGuardsAlert)
{
    storeInTheme({group("A", {idOf("Echo")}), group("B")});
    // The name changes only after the groups are stored and the tab is set up, so the refusal has
    // to come from the name as it is at the time of the edit.
    theme->name = QStringLiteral("Default");
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    selectRow(0);
    const std::vector<std::pair<const char *, std::function<void()>>> edits = {
        {"add",
         [&] {
             tab->addGroup();
         }},
        {"remove",
         [&] {
             tab->removeGroup();
         }},
        {"rename",
         [&] {
             tab->renameGroup(1, "Drums");
         }},
        {"drop",
         [&] {
             // Starting the drag and dropping it count as one edit here: together they may raise
             // just one alert.
             tab->writeDraggedPlugins(catalogueRows({"Verb"}));
             tab->acceptGroupsDrop(1, false);
         }},
    };
    for (const auto &[label, edit] : edits) {
        SCOPED_TRACE(label);
        const std::size_t alerts = modal.alerts.size();
        edit();
        // An assertion that stops the test, because back() on the next line needs at least one
        // alert.
        ASSERT_EQ(modal.alerts.size(), alerts + 1);
        EXPECT_EQ(modal.alerts.back().title, "Editing not allowed!");
        EXPECT_EQ(namesOf(stored()), QStringList({"A", "B"}));
        EXPECT_EQ(namesOf(tab->groups()), QStringList({"A", "B"}));
        // B started without members, so a drop of Verb that got through would show here.
        EXPECT_EQ(stored()[1]->pluginIDs(), QSet<QString>());
    }
    EXPECT_FALSE(theme->undo->canUndo());
}

// A drag begun with mouse events: press on a row, then a move past the drag distance. (The headless
// platform carries no drag between windows, so the drop itself is driven through the tab above.)
TEST_F(PluginGroupsEditing, mousePressAndMove_startDraggingTheRowsPlugInOnly)
{
    tab->resize(1000, 600);
    tab->show();
    // The row's rectangle is used as a mouse position, so the view has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QTreeView *left = tab->leftOutlineView();
    const auto pressAndMove = [&](const QModelIndex &row) {
        const QPoint start = left->visualRect(row).center();
        QTest::mousePress(left->viewport(), Qt::LeftButton, {}, start);
        // The first move ends 5 pixels past the distance at which a drag starts, the second 5
        // pixels further: with a distance of 10 these are 15 and 20.
        QTest::mouseMove(left->viewport(), start + QPoint(QApplication::startDragDistance() + 5, 0));
        QTest::mouseMove(left->viewport(), start + QPoint(QApplication::startDragDistance() + 10, 0));
        // The release ends this press, so the next call starts from a clean mouse state.
        QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, start);
    };
    pressAndMove(catalogueRows({"Echo"}).value(0));
    EXPECT_EQ(tab->currentDraggedPluginIDs(), QStringList({idOf("Echo")}));
    // A cancelled drag leaves its identifiers until the next one; a manufacturer row drags nothing.
    pressAndMove(left->model()->index(0, 0));
    // Echo's identifier was still recorded from the first drag, so an empty list shows that the
    // new attempt replaced it.
    EXPECT_TRUE(tab->currentDraggedPluginIDs().isEmpty());
}

// The window's preview takes the tab as its child and may delete it before the editor's slot goes.
TEST(PluginGroupTabSlot, deletesTheTabOnlyWhileItIsThere)
{
    // First case: the tab becomes a child of the preview, and the preview deletes it at the end of
    // the block. The slot has to notice, or its own destruction would delete the tab a second
    // time.
    auto slot = std::make_unique<PluginGroupTabSlot>();
    {
        QWidget preview;
        slot->widget()->setParent(&preview);
    }
    EXPECT_EQ(slot->tab(), nullptr);
    EXPECT_EQ(slot->widget(), nullptr);
    slot->setupPluginViews(); // nothing to reach any more
    slot.reset();

    // Second case: nobody else has taken the tab, so the slot must delete it. The QPointer turns
    // null when that happens.
    auto live = std::make_unique<PluginGroupTabSlot>();
    const QPointer<PluginGroupTab> tab = live->tab();
    live.reset();
    EXPECT_TRUE(tab.isNull());
}
