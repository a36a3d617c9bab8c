// Groups as a theme file may hold them (an imported template can give them): a group without a
// name still holds its plug-ins, and of two groups that share an identifier the one the user chose
// takes the colour. The theme file is read back after each edit.
#include "colorpickerpopover.h"
#include "plugingrouptab.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/modelfixture.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

const QString kGroups = QStringLiteral("Asset Sets:PluginGroups");
// No component is installed for these identifiers in this file's cases; they are only stored,
// compared and read back as text.
const QString kEcho = QStringLiteral("0x61756678:0x6563686F:0x41636D65");
const QString kVerb = QStringLiteral("0x61756678:0x76657262:0x41636D65");
// Both groups of the colour case carry this identifier, so a lookup by identifier alone could not
// tell row 0 from row 1.
const QString kSharedId = QStringLiteral("6E1A6F59-3C1B-4D8E-9C2A-5B7F0D4E8A11");

// A group dictionary as a file holds it; no name key when name is none.
PlistValue groupDict(const QString &id, const std::optional<QString> &name, const QStringList &pluginIDs)
{
    PlistArray ids;
    for (const QString &p : pluginIDs)
        ids.append(PlistValue(p));
    // The colours start as empty text, so a group's line from groupsOnDisk ends in a bare bar
    // until an edit stores a colour.
    PlistDict d{{QStringLiteral("id"), PlistValue(id)},
                {QStringLiteral("onColor"), PlistValue(QString())},
                {QStringLiteral("offColor"), PlistValue(QString())},
                {QStringLiteral("pluginIDs"), PlistValue(ids)},
                {QStringLiteral("style"), PlistValue(qint64(0))}};
    // Leaving the key out differs from storing empty text: it makes the reader cope with a missing
    // name, which then reads back as an empty one.
    if (name)
        d.insert(QStringLiteral("name"), PlistValue(*name));
    return PlistValue(d);
}

// What the theme file holds: per group, its name, its plug-ins and its on colour.
QStringList groupsOnDisk(const QString &path)
{
    // Parsing the file again, rather than asking the model, means an edit counts only once it has
    // been saved.
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
    const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(kGroups, tree.get());
    QStringList out;
    // A missing node and a node without groups both give an empty list, so a lost node shows as a
    // failed comparison and not as a crash.
    for (const auto &g : node ? node->pluginGroups().value_or(PluginGroupList()) : PluginGroupList()) {
        QStringList ids(g->pluginIDs().begin(), g->pluginIDs().end());
        // A QSet has no fixed order; without sorting, groups with two or more plug-ins would
        // compare differently from run to run.
        ids.sort();
        out << g->name() + QLatin1Char('|') + ids.join(QLatin1Char(',')) + QLatin1Char('|') + g->onColor();
    }
    return out;
}

// The theme is shared by the fixture and the model, while the tab gets a bare pointer to the
// model, so the model must live as long as the tab uses it. Call open() first in each case; the
// members are null until then.
class ImportedGroups : public ::testing::Test
{
protected:
    // A theme file whose groups node holds these dictionaries, opened as the editor opens it.
    void open(const PlistArray &groups)
    {
        PlistDict file = modeltest::themeDict({}, PlistValue("5.19"));
        PlistArray children = file.value(QStringLiteral("children")).toArray();
        children.append(
            PlistValue(PlistDict{{QStringLiteral("keyPaths"), PlistValue(PlistArray{PlistValue(kGroups)})},
                                 {QStringLiteral("pluginGroups"), PlistValue(groups)}}));
        // The children were edited in a separate array, so the file gets the groups node only
        // through this insert.
        file.insert(QStringLiteral("children"), PlistValue(children));
        theme = std::make_shared<editortest::TreeHolder>();
        theme->path = QDir::tempPath() + QStringLiteral("/themes/Imported.qorvt");
        modeltest::writeTheme(theme->path, file);
        // The tree is read from the file just written, not built in memory, so the odd
        // dictionaries pass through the theme reader.
        theme->root = NSTreeNodeUtility::sharedInstance().treeFromTheme(theme->path);
        // A failed assertion leaves only open(), not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(theme->root);
        model = std::make_unique<PreviewModel>(theme);
        tab = std::make_unique<PluginGroupTab>();
        tab->setPreviewModel(model.get());
        tab->setupPluginViews();
        tab->setupStylePopup();
        tab->reloadGroups();
        // Alerts recorded up to here are dropped, so a case counts only those of its own edits.
        testsupport::ModalResponder::current().reset();
    }
    void TearDown() override
    {
        // The popover is shared and outlives the fixture. Its callback is cleared before the tab
        // goes, so that a later case cannot call into a destroyed one.
        KDColorPickerPopover::shared().performClose();
        KDColorPickerPopover::shared().changeColor = nullptr;
        tab.reset();
        model.reset();
        theme.reset();
    }
    void selectRow(int row)
    {
        tab->groupsTableView()->selectionModel()->select(tab->groupsTableView()->model()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect);
    }

    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    std::unique_ptr<PluginGroupTab> tab;
};

} // namespace

TEST_F(ImportedGroups, aGroupWithoutAName_stillHoldsItsPlugins_forTheConflictCheck)
{
    ASSERT_NO_FATAL_FAILURE(
        open({groupDict(QUuid::createUuid().toString(QUuid::WithoutBraces), std::nullopt, {kEcho}),
              groupDict(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("B"), {})}));
    // Checking the starting state shows that the nameless group was loaded with its plug-in;
    // otherwise the missing conflict would have another cause.
    const QStringList before = groupsOnDisk(theme->path);
    ASSERT_EQ(before,
              (QStringList{QStringLiteral("|") + kEcho + QStringLiteral("|"), QStringLiteral("B||")}));

    // Row 0 already holds kEcho, so of the two identifiers only kVerb reaches row 1.
    tab->addPlugins({kEcho, kVerb}, 1, false);
    EXPECT_EQ(groupsOnDisk(theme->path), (QStringList{QStringLiteral("|") + kEcho + QStringLiteral("|"),
                                                      QStringLiteral("B|") + kVerb + QStringLiteral("|")}))
        << "the plug-in stays in one group";
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Conflict"));
    // The holder's name is empty, so nothing stands between "in " and the bracket. The conflict is
    // found by membership, even when there is no name to show.
    EXPECT_TRUE(alerts[0].informativeText.endsWith(QStringLiteral(" (already in )")))
        << alerts[0].informativeText.toStdString();
}

TEST_F(ImportedGroups, ofTwoGroupsSharingAnIdentifier_theChosenOneTakesTheColour)
{
    ASSERT_NO_FATAL_FAILURE(open({groupDict(kSharedId, QStringLiteral("One"), {kEcho}),
                                  groupDict(kSharedId, QStringLiteral("Two"), {kVerb})}));
    // The components here run to 255, those of the colour chosen below to 1; both describe full
    // red and must give the same stored text.
    const QString red = modeltest::srgb(255, 0, 0, 100);
    const struct
    {
        int row;
        QStringList expected;
    } cases[] = {
        {0,
         {QStringLiteral("One|") + kEcho + QLatin1Char('|') + red,
          QStringLiteral("Two|") + kVerb + QLatin1Char('|')}},
        {1,
         {QStringLiteral("One|") + kEcho + QLatin1Char('|') + red,
          QStringLiteral("Two|") + kVerb + QLatin1Char('|') + red}},
    };
    // The rows build on one another: nothing is reset between them, so the second expects the red
    // that the first gave to "One" as well as its own.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        selectRow(c.row);
        tab->groupColorButtonAction(tab->onColorButton());
        KDColorPickerPopover &popover = KDColorPickerPopover::shared();
        // If no entry has the title, this stays as constructed and the key path check below stops
        // the case before the callback runs.
        VarColorInfo chosen;
        for (const VarColorInfo &info : popover.varColorInfoCollection)
            if (info.title == QStringLiteral("Color"))
                chosen = info;
        ASSERT_EQ(chosen.keyPath, QStringLiteral("bgColor"));
        chosen.color = Color::srgb(1, 0, 0);
        // Calling the callback directly takes the place of a pick in the popover; the button
        // action above must come first, since TearDown leaves the callback empty.
        popover.changeColor(chosen);
        EXPECT_EQ(groupsOnDisk(theme->path), c.expected);
    }
}
