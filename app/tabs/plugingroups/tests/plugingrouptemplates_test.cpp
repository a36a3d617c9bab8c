// Group templates: seeding, the "Default" template's protection, import with a name clash,
// export of the working copy, applying with undo.
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "newthemeuiviewcontroller.h"
#include "plugingrouptab.h"
#include "testsupport/editorfixture.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/modalresponder.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that the templates' file, the tab's working copy of it, the template popup and the
// theme's groups stay in step. The fixture puts a tab into a window and sets it up in a fixed
// order: seed the file, load it, fill the popup, then show the theme's groups. Tests write a file
// and build a new tab, or call the menu actions on the present one. File panels and alerts are
// answered by ModalResponder, while the prompt for a name stays open and is answered by calling
// its buttons' methods.
const QString kGroups = QStringLiteral("Asset Sets:PluginGroups");

// The identifier is fixed by the caller, so dictionaries built from the same arguments compare
// equal after a trip through a file.
PlistDict groupDict(const QString &name, const QString &id)
{
    return PluginGroup(PluginGroup::uuidFromText(id), name, {}, 0, {}).toPlistDictionary();
}

QStringList namesOf(const PluginGroupList &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out << g->name();
    return out;
}

// The popup's texts in the order shown, so that sorting can be checked too.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class PluginGroupTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theme = editortest::openTheme({});
        model = std::make_unique<PreviewModel>(theme);
        tab = makeTab();
    }
    void TearDown() override
    {
        tab.reset();
        model.reset();
        theme.reset();
    }
    // A tab set up as the editor window sets it up, in a window: import and export run only there.
    std::unique_ptr<PluginGroupTab> makeTab()
    {
        // The tab has two ties: a parent and a unique_ptr. Deleting it first is fine, as a Qt
        // child takes itself off its parent; the window must not go while the unique_ptr still
        // holds the tab.
        auto t = std::make_unique<PluginGroupTab>(window.get());
        t->setPreviewModel(model.get());
        // The order matters: the file has to be there before it is loaded, and the popup is filled
        // from what was loaded.
        t->installDefaultGroupTemplates();
        t->loadGroupTemplates();
        t->reloadTemplatePopup();
        t->setupPluginViews();
        t->setupStylePopup();
        t->setupTooltips();
        t->reloadGroups();
        return t;
    }
    void writeTemplates(const PlistDict &templates)
    {
        // A failed assertion here returns from this helper only and marks the test as failed; the
        // caller goes on.
        ASSERT_TRUE(plist::writeFile(PluginGroupTab::pluginGroupTemplatesPath(), templates));
    }
    void select(const QString &name)
    {
        // Only picks the entry and refreshes the buttons. The template reaches the theme when a
        // test calls colorSchemePopupButtonAction.
        tab->colorSchemePopupButton()->setCurrentIndex(tab->colorSchemePopupButton()->findText(name));
        tab->updateTemplateButtons();
    }
    PluginGroupList stored() const { return model->pluginGroups(kGroups); }

    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    // Made with the fixture itself, so it is there when SetUp builds the tab, and declared before
    // the tab, so it is destroyed after it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::unique_ptr<PluginGroupTab> tab;
};

} // namespace

TEST_F(PluginGroupTemplates, firstSetUpSeedsTheFile_laterOnesReadItUnchanged)
{
    const QString path = PluginGroupTab::pluginGroupTemplatesPath();
    EXPECT_EQ(path, exchange::supportFolder() + "/PluginsGroupTemplates.plist");
    // SetUp has already built one tab, and that wrote this file.
    const std::optional<PlistDict> seeded = plist::readDictionaryFile(path);
    ASSERT_TRUE(seeded);
    EXPECT_TRUE(seeded->contains("Default"));
    EXPECT_EQ(tab->pluginGroupSchemes(), *seeded);
    EXPECT_EQ(items(tab->colorSchemePopupButton()).value(0), "Default");

    PlistDict mine;
    mine.insert("Mine", PlistArray{groupDict("G", "11111111-2222-3333-4444-555555555555")});
    writeTemplates(mine);
    // The second set-up finds a file without a "Default" template. It must neither add one nor
    // write the file again.
    tab = makeTab();
    EXPECT_EQ(tab->pluginGroupSchemes(), mine);
    EXPECT_EQ(plist::readDictionaryFile(path), mine);
}

TEST_F(PluginGroupTemplates, namesSortIgnoringCase)
{
    PlistDict t;
    for (const char *name : {"Beta", "alpha", "ALPHA"})
        t.insert(name, PlistArray{});
    writeTemplates(t);
    tab = makeTab();
    // A sort by character codes would give ALPHA, Beta, alpha, with Beta in the middle. Ignoring
    // case puts it last. The order of the two alphas is left open, as they are equal then.
    const QStringList names = items(tab->colorSchemePopupButton());
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[2], "Beta");
}

TEST_F(PluginGroupTemplates, defaultTemplate_appliesButIsNeitherUpdatedNorDeleted)
{
    select("Default");
    EXPECT_FALSE(tab->updateTemplateButton()->isEnabled());
    EXPECT_FALSE(tab->deleteTemplateButton()->isEnabled());
    const PlistDict before = tab->pluginGroupSchemes();
    // Called directly although the button is disabled, so the action itself has to refuse.
    tab->deleteTemplateMenuAction();
    EXPECT_TRUE(tab->pluginGroupSchemes().contains("Default"));

    tab->colorSchemePopupButtonAction();
    QStringList names;
    // The expected names are read from the template's own array, so the test holds whatever groups
    // the seeded template has.
    for (const PlistValue &g : before.value("Default").toArray())
        names << g.toDict().value("name").toString();
    EXPECT_EQ(namesOf(stored()), names);
    // The same template twice gives the same identifiers.
    const auto firstIds = stored().at(0)->groupId();
    tab->colorSchemePopupButtonAction();
    EXPECT_EQ(stored().at(0)->groupId(), firstIds);

    select("Markers");
    EXPECT_TRUE(tab->updateTemplateButton()->isEnabled());
    EXPECT_EQ(tab->updateTemplateButton()->toolTip(), "Update Markers Template");
}

TEST_F(PluginGroupTemplates, undoAfterApplying_restoresTheThemesGroups)
{
    model->setPluginGroups(kGroups, {PluginGroup::initWithId(QUuid::createUuid(), "Mine", {}, 0, {})});
    tab->reloadGroups();
    select("Markers");
    tab->colorSchemePopupButtonAction();
    EXPECT_NE(namesOf(stored()), QStringList({"Mine"}));
    // Applying is one undo step, which brings back the whole earlier list.
    theme->undo->undo();
    EXPECT_EQ(namesOf(stored()), QStringList({"Mine"}));
    // Undo concerns the theme's groups; the popup keeps the template that was picked.
    EXPECT_EQ(tab->colorSchemePopupButton()->currentText(), "Markers");
}

TEST_F(PluginGroupTemplates, import_clashAsksForANameAndCancelImportsNothing)
{
    QTemporaryDir dir;
    // The template's name is taken from the file name, so this file clashes with the seeded
    // "Markers" template.
    const QString file = dir.path() + "/Markers.tntp";
    ASSERT_TRUE(
        plist::writeFile(file, PlistArray{groupDict("Imported", "11111111-2222-3333-4444-555555555555")}));
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    modal.panelEntries = {file};
    modal.panelAttempts = {file};
    const PlistDict before = tab->pluginGroupSchemes();
    tab->importTemplateAction();
    // The action returns with the prompt still open, and nothing is imported until it is answered.
    ASSERT_TRUE(tab->templateNamePrompt());
    EXPECT_EQ(tab->templateNamePrompt()->oldName, "Markers");
    EXPECT_EQ(tab->templateNamePrompt()->message, "Plugin Group Template Already Exists. Enter a new name:");
    tab->templateNamePrompt()->btnActionCancel();
    EXPECT_EQ(tab->pluginGroupSchemes(), before);

    // The second import goes through the panel again, so the file is offered again.
    modal.panelAttempts = {file};
    tab->importTemplateAction();
    ASSERT_TRUE(tab->templateNamePrompt());
    tab->templateNamePrompt()->inputTextField->setText("Markers 2");
    tab->templateNamePrompt()->btnActionOk();
    EXPECT_EQ(tab->pluginGroupSchemes().value("Markers 2").toArray().size(), 1);
    EXPECT_EQ(tab->colorSchemePopupButton()->currentText(), "Markers 2");
    // The import is complete only when the file on disk has the template too, not just the working
    // copy.
    EXPECT_EQ(plist::readDictionaryFile(PluginGroupTab::pluginGroupTemplatesPath())->value("Markers 2"),
              tab->pluginGroupSchemes().value("Markers 2"));
}

// A template saved under a new name whose file cannot be written (no file may grow past nothing)
// is told to the user; the file, the popup and the working copy stay as they were.
TEST_F(PluginGroupTemplates, saveAsThatCannotBeWritten_isToldAndChangesNothing)
{
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    const QString path = PluginGroupTab::pluginGroupTemplatesPath();
    // The raw bytes are kept, so even a rewrite with equal content but another layout would be
    // noticed.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const PlistDict working = tab->pluginGroupSchemes();
    const QStringList listed = items(tab->colorSchemePopupButton());
    const QString selected = tab->colorSchemePopupButton()->currentText();

    tab->saveAsTemplateMenuAction();
    ASSERT_TRUE(tab->templateNamePrompt());
    tab->templateNamePrompt()->inputTextField->setText("Unsaved");
    {
        // The limit lasts to the end of this block: it covers the save made by OK, and is gone
        // before the file is read again.
        const testsupport::FileSizeLimit noWrites(0);
        tab->templateNamePrompt()->btnActionOk();
    }

    ASSERT_EQ(modal.alerts.size(), 1u);
    EXPECT_EQ(modal.alerts[0].title, "The templates could not be saved.");
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // The new name must not stay in memory after the failed write, or the popup and the file would
    // disagree.
    EXPECT_EQ(tab->pluginGroupSchemes(), working);
    EXPECT_EQ(items(tab->colorSchemePopupButton()), listed);
    EXPECT_EQ(tab->colorSchemePopupButton()->currentText(), selected);
}

// An export that cannot be written (its folder is a file) is told to the user, not passed over.
TEST_F(PluginGroupTemplates, exportThatCannotBeWritten_showsAnAlert)
{
    QTemporaryDir dir;
    // An ordinary file stands where the path needs a folder, so opening anything below it fails.
    const QString blocker = dir.path() + "/not-a-folder";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    const QString target = blocker + "/Untitled.tntp";
    modal.savePanelAnswers = {target};
    tab->exportTemplateAction();
    ASSERT_EQ(modal.alerts.size(), 1u);
    // The alert has to name the path, so the user knows which export failed.
    EXPECT_TRUE(modal.alerts[0].informativeText.contains(target))
        << qPrintable(modal.alerts[0].informativeText);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(PluginGroupTemplates, importOfADictionary_isIgnored_exportWritesTheUnsavedGroup1)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/Odd.tntp";
    // A template file holds an array of groups. This one is a valid property list of the wrong
    // kind, so it is turned away without a change to the templates.
    ASSERT_TRUE(plist::writeFile(file, PlistDict{}));
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    modal.panelEntries = {file};
    modal.panelAttempts = {file};
    const PlistDict before = tab->pluginGroupSchemes();
    tab->importTemplateAction();
    EXPECT_EQ(tab->pluginGroupSchemes(), before);
    EXPECT_FALSE(tab->pluginGroupSchemes().contains("Odd"));

    const QString out = dir.path() + "/Untitled.tntp";
    modal.savePanelAnswers = {out};
    tab->exportTemplateAction();
    ASSERT_EQ(modal.savePanels.size(), 1u);
    EXPECT_EQ(modal.savePanels[0].message, "Export Template");
    const std::optional<PlistValue> written = plist::readFile(out);
    // Both checks come before the array is read: the file must be readable, and its top level must
    // be an array.
    ASSERT_TRUE(written && written->isArray());
    ASSERT_EQ(written->toArray().size(), 1);
    EXPECT_EQ(written->toArray().at(0).toDict().value("name"), PlistValue("Group 1"));
    // Export writes the groups that the tab shows, the placeholder included, but doesn't store
    // them in the theme.
    EXPECT_TRUE(stored().empty());
}
