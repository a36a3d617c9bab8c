// Every kind of edit in the application's editor window, undone and redone through the window's
// Undo and Redo commands: after each step the theme file on disk, the colour list file and the tree
// tab's colour suggestions hold what the open tree holds.
#include "colorlist.h"
#include "colorlistutility.h"
#include "editorwindowentry.h"
#include "foundation/undomanager.h"
#include "gridedit.h"
#include "logiccolorpalettetab.h"
#include "newthemeuiviewcontroller.h"
#include "nstreenodeutility.h"
#include "plugingrouptab.h"
#include "previewediting.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "testsupport/editorfixture.h"
#include "testsupport/engineinit.h"
#include "testsupport/modalresponder.h"
#include "testsupport/oneevent.h"
#include "testsupport/windowfixture.h"
#include "treeviewtab.h"
#include "vtnodedata.h"
#include "windowstabview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// The first eight key paths are written into the test theme by SetUp. The two that begin with
// "Asset Sets:" are not, so their cases start from what a theme without those entries reads as.
const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
const QString kSelectedStrip = QStringLiteral("Colors.Mixer.ChannelStrip_SelectedBG");
const QString kRulerTicks = QStringLiteral("Colors.Ruler.Ticks");
const QString kRulerNumbers = QStringLiteral("Colors.Ruler.Numbers");
const QString kInspector = QStringLiteral("Colors.GlobalTracks.Inspector_BG");
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kMixerOpacity = QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity");
const QString kGroups = QStringLiteral("Colors.Regions.Values.groups");
const QString kPluginGroups = QStringLiteral("Asset Sets:PluginGroups");
const QString kGrid = QStringLiteral("Asset Sets:Track Grids");
// The ruler's numbers in the Default theme, as the vocabulary declares them.
const QString kDefaultRulerNumbers = QStringLiteral("sRGBColor:{219,217,222,100}");

// Each edit, undo and redo runs as one event of the window's loop, whose group closes as a click's does.
using testsupport::runAsOneEvent;

// Brings each kind of value to one text form, so that a case can state its expected value as a
// plain string whatever the type: the option false reads "false" and the opacity 40 reads "40".
QString text(const PlistValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isInteger())
        return QString::number(value.toInteger());
    return value.toString();
}

// What a node of a tree holds, as text: its value, or its groups' names, or one grid setting.
QString stateOf(const QString &keyPath, const NSTreeNode *root)
{
    // This overload takes the key path first and returns the node's data; the NSTreeNodeUtility
    // function of the same name used further down takes the root first and returns the tree node
    // itself.
    const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(keyPath, root);
    // A lost node gets a text of its own, because an empty string is a valid state here: it is
    // what the theme's plug-in groups read as before any are added.
    if (!node)
        return QStringLiteral("(no node)");
    // Groups have no single value, so their names are joined in list order. No list and an empty
    // list both give an empty text; two groups give "Group 1,Group 2", so a change of order would
    // show as well.
    if (keyPath == kPluginGroups) {
        QStringList names;
        for (const std::shared_ptr<PluginGroup> &group : node->pluginGroups().value_or(PluginGroupList()))
            names << group->name();
        return names.join(QLatin1Char(','));
    }
    // One setting stands for the whole grid, the one the grid case switches. A node without
    // settings gives an empty text, which matches neither "true" nor "false".
    if (keyPath == kGrid) {
        const std::optional<PlistDict> settings = node->trackGridSettings();
        return settings ? text(settings->value(QStringLiteral("TracksGridHorizontalBlack"))) : QString();
    }
    return text(node->colorNameRef());
}

// The hex texts of the colour list file, as the colour panel reads it.
QStringList colourListFile()
{
    // Reads the file anew on each call and keeps what follows the first "] - " of each entry's
    // key, so a key ending in "] - FF0000" gives "FF0000". A key without that separator gives an
    // empty text, and a file that can't be read gives an empty list.
    QStringList hexes;
    const std::optional<ColorList> list = ColorList::fromFile(ColorListUtility::colorListFilePath());
    if (list) {
        for (const ColorList::Entry &e : list->entries())
            hexes << e.key.section(QStringLiteral("] - "), 1);
    }
    return hexes;
}

// Its cases drive the window through its parts, so they are open to the cases' steps.
class EditUndoRedo : public testing::Test
{
public:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        // A fatal failure inside the helper returns only from the helper; the macro ends SetUp
        // too, and the test's body is then skipped.
        ASSERT_NO_FATAL_FAILURE(editortest::startWithStandinHost());
        // The theme must be on disk before selectTheme can open it by name. Every colour differs
        // from the others, so a value read from or written to the wrong key path can't pass as the
        // right one. The edit cases repeat these values as their starting state.
        path = windowtest::writeUserTheme(QStringLiteral("Mine"),
                                          {{kStrip, PlistValue(editortest::srgb(10, 20, 30, 100))},
                                           {kSelectedStrip, PlistValue(editortest::srgb(11, 21, 31, 100))},
                                           {kRulerTicks, PlistValue(editortest::srgb(12, 22, 32, 100))},
                                           {kRulerNumbers, PlistValue(editortest::srgb(13, 23, 33, 100))},
                                           {kInspector, PlistValue(editortest::srgb(14, 24, 34, 100))},
                                           {kMixerOption, PlistValue(false)},
                                           {kMixerOpacity, PlistValue(qint64(40))},
                                           {kGroups, PlistValue(qint64(5))}});
        entry = std::make_unique<EditorWindowEntry>(EditorMenu{});
        c = entry->controller();
        c->setPermissionQuestions(windowtest::permissions(true, true, true, true));
        ASSERT_TRUE(c->selectTheme(QStringLiteral("Mine")));
        entry->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(entry->window()));
        // The views are held by base type, so each cast is checked before use. The pointers kept
        // from here on are borrowed from the window's parts and must not be used once entry is
        // reset.
        tree = dynamic_cast<TreeViewTab *>(c->views().treeTab.get());
        ASSERT_NE(tree, nullptr);
        auto *preview = dynamic_cast<WindowsTabView *>(c->views().preview.get());
        ASSERT_NE(preview, nullptr);
        editing = preview->editing();
        auto *palette = dynamic_cast<PaletteTab *>(c->views().paletteTab.get());
        ASSERT_NE(palette, nullptr);
        paletteTab = palette->tab();
        auto *groups = dynamic_cast<PluginGroupTabSlot *>(c->views().pluginGroupsTab.get());
        ASSERT_NE(groups, nullptr);
        groupsTab = groups->tab();
        // The groups tab is given the model before it reloads, and both happen after the theme is
        // selected, so the reload works on the theme under test.
        groupsTab->setPreviewModel(c->previewModel());
        groupsTab->reloadGroups();
    }
    void TearDown() override
    {
        // The clipboard belongs to the whole application and outlives the window, so what the
        // paste case put there would otherwise reach the next test.
        QGuiApplication::clipboard()->clear();
        entry.reset();
        // Objects released with deleteLater are destroyed only when their deferred delete event is
        // handled. Sending those events now ends them here and not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString onDisk(const QString &keyPath) const
    {
        // Parses the theme file into a fresh tree, separate from the one the window has open, so
        // an edit that was made but never saved shows as a difference from inTree. The temporary
        // tree lives until stateOf has returned its text.
        return stateOf(keyPath, NSTreeNodeUtility::sharedInstance().treeFromTheme(path).get());
    }
    QString inTree(const QString &keyPath) const { return stateOf(keyPath, c->rootTreeNode()); }

    // Selects the row of the node of that key path in the tree tab, as a click on it does.
    void selectRow(const QString &keyPath)
    {
        NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(c->rootTreeNode(), keyPath);
        ASSERT_NE(node, nullptr);
        // A node under a collapsed parent has no row, so the parents are opened before the row is
        // asked for. A failed assertion here is recorded but returns only from this helper; the
        // calling step goes on.
        tree->expandParents(node);
        const int row = tree->rowForItem(node);
        ASSERT_GE(row, 0) << keyPath.toStdString() << " has no row";
        tree->selectRows({row}, false);
    }

    QString path;
    std::unique_ptr<EditorWindowEntry> entry;
    PreviewViewController *c = nullptr;
    TreeViewTab *tree = nullptr;
    PreviewEditing *editing = nullptr;
    LogicColorPaletteTab *paletteTab = nullptr;
    PluginGroupTab *groupsTab = nullptr;
};

// All cases run one after another on the same window and theme, and each leaves its edit in place
// at the end. That is why each has a key path of its own, and why a colour case needs a hex no
// other part of the theme uses.
TEST_F(EditUndoRedo, everyEditKind_undoAndRedo_leaveTheFileAndDerivedStateAsTheTree)
{
    struct Case
    {
        const char *kind;
        QString keyPath;
        std::function<void(EditUndoRedo &)> edit;
        QString before;
        QString after;
        // A colour the edit brings in, six hex digits, that nothing else of the theme uses.
        QString hex;
        // The tree tab keeps its colour suggestions for its own writes.
        bool treeTabWrite = false;
    };
    // The colour appears in three forms. A channel of 1 is stored as 255, so srgb(1, 0, 0) becomes
    // 255, 0, 0 with 100 as the fourth number, and FF0000 in the lists. The default ruler numbers
    // 219, 217, 222 are DB, D9, DE.
    const Case cases[] = {
        {"batch write (colour popover)", kStrip,
         [](EditUndoRedo &t) { t.c->applyColorValues({kStrip}, Color::srgb(1, 0, 0), true); },
         editortest::srgb(10, 20, 30, 100), editortest::srgb(255, 0, 0, 100), QStringLiteral("FF0000")},
        {"option switch",
         kMixerOption,
         [](EditUndoRedo &t) { t.c->setOptionValue(true, kMixerOption); },
         QStringLiteral("false"),
         QStringLiteral("true"),
         {}},
        {"tree colour", kSelectedStrip,
         [](EditUndoRedo &t) {
             t.selectRow(kSelectedStrip);
             t.tree->applyValueToSelection(Color::srgb(0, 1, 0));
         },
         editortest::srgb(11, 21, 31, 100), editortest::srgb(0, 255, 0, 100), QStringLiteral("00FF00"), true},
        {"tree number",
         kMixerOpacity,
         [](EditUndoRedo &t) {
             t.selectRow(kMixerOpacity);
             NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(t.c->rootTreeNode(), kMixerOpacity);
             // The two calls follow an edit typed into a cell: the first asks whether column 2 of
             // the row may be edited, the second hands over the typed text. The row is selected
             // beforehand.
             ASSERT_TRUE(t.tree->shouldEditTableColumn(2, node));
             t.tree->textShouldEndEditing(QStringLiteral("55"));
         },
         QStringLiteral("40"),
         QStringLiteral("55"),
         {}},
        {"paste", kRulerTicks,
         [](EditUndoRedo &t) {
             // The clipboard takes ownership of this object, so it is not deleted here. The plain
             // text holds another key path while the colour travels under the application's own
             // type; the expected blue can therefore come only from the latter.
             auto *mime = new QMimeData;
             mime->setText(kStrip);
             mime->setData(PreviewViewController::kColorPasteboardType,
                           editortest::srgb(0, 0, 255, 100).toUtf8());
             QGuiApplication::clipboard()->setMimeData(mime);
             t.selectRow(kRulerTicks);
             t.c->paste();
         },
         editortest::srgb(12, 22, 32, 100), editortest::srgb(0, 0, 255, 100), QStringLiteral("0000FF"), true},
        {"Revert to Default", kRulerNumbers,
         [](EditUndoRedo &t) {
             t.selectRow(kRulerNumbers);
             t.c->RevertToDefault();
         },
         editortest::srgb(13, 23, 33, 100), kDefaultRulerNumbers, QStringLiteral("DBD9DE"), true},
        {"Apply Default (colour popover)", kInspector,
         [](EditUndoRedo &t) { ASSERT_TRUE(t.editing->resetKeyPathToDefault(kInspector)); },
         editortest::srgb(14, 24, 34, 100), editortest::srgb(97, 97, 97, 100), QStringLiteral("616161")},
        {"palette rows",
         kGroups,
         [](EditUndoRedo &t) {
             QComboBox *rows = t.paletteTab->groupsPopup;
             // The entry is looked up by its data, 7, and not by its position. Setting the index
             // from code does not emit the signal of a user's choice, so the action is called by
             // hand afterwards.
             rows->setCurrentIndex(rows->findData(7));
             t.paletteTab->groupPopupAction();
         },
         QStringLiteral("5"),
         QStringLiteral("7"),
         {}},
        {"plug-in group added",
         kPluginGroups,
         [](EditUndoRedo &t) { t.groupsTab->addGroup(); },
         QString(),
         QStringLiteral("Group 1,Group 2"),
         {}},
        {"track grid (popover closed)",
         kGrid,
         [](EditUndoRedo &t) {
             t.editing->showGridEditPopover();
             GridEditPopover *popover = qobject_cast<GridEditPopover *>(t.editing->gridEditPopover.data());
             ASSERT_NE(popover, nullptr);
             GridEditViewController *vc = popover->gridEditVC();
             vc->horizontalBlackChkBox->setChecked(false);
             // The box is changed from code, so the change is reported by hand as a user's.
             // Opening, switching and closing all happen in one event, and one undo must take the
             // whole of it back.
             vc->userAction(vc->horizontalBlackChkBox, true);
             vc->popoverWillClose(); // the popover saves as it closes
         },
         // The grid settings a theme without its own takes from the user's, where this one is on.
         QStringLiteral("true"),
         QStringLiteral("false"),
         {}},
    };

    UndoManager &undo = *entry->window()->undoManager();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        // Checks that no earlier case has touched this key path; without it, a wrong starting
        // value would show up only later as a failing undo.
        ASSERT_EQ(onDisk(k.keyPath), k.before);
        runAsOneEvent([&] { k.edit(*this); });
        const auto check = [&](const char *step, const QString &expected) {
            SCOPED_TRACE(step);
            EXPECT_EQ(inTree(k.keyPath), expected);
            EXPECT_EQ(onDisk(k.keyPath), expected) << "the theme file agrees with the tree";
            if (k.hex.isEmpty())
                return;
            // The new colour must be listed exactly while the edit is in force: FF0000 is there
            // after the edit and after each redo, and gone after each undo. This relies on before
            // and after being different in every case.
            const bool shown = expected == k.after;
            EXPECT_EQ(colourListFile().contains(k.hex), shown) << "the colour list file";
            if (!k.treeTabWrite)
                return;
            const auto &suggestions = tree->colorData;
            EXPECT_EQ(std::any_of(suggestions.cbegin(), suggestions.cend(),
                                  [&](const TreeViewTab::ColorCount &p) { return p.first == k.hex; }),
                      shown)
                << "the tree tab's colour suggestions";
        };
        check("edit", k.after);
        runAsOneEvent([&] { c->UndoMenuAction(); });
        check("undo", k.before);
        runAsOneEvent([&] { c->RedoMenuAction(); });
        check("redo", k.after);
        // The second round shows that a redo can itself be undone, and that undoing it leaves
        // something to redo again.
        runAsOneEvent([&] { c->UndoMenuAction(); });
        check("undo again", k.before);
        runAsOneEvent([&] { c->RedoMenuAction(); });
        check("redo again", k.after);
        // The last redo must use up what there was to redo, so the next case starts from an empty
        // redo side with this edit applied.
        EXPECT_FALSE(undo.canRedo());
    }
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}

// A file that can't be opened reads as empty, so a theme file that has vanished fails the
// comparison with its earlier bytes.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file size limit makes every file write fail, even for root, until the holder goes.
class WritesFail
{
public:
    WritesFail()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Going over the limit raises SIGXFSZ, which ends the process by default. It has to be
        // ignored before the limit is set, so that the write returns an error the application can
        // handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = m_saved;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise it
        // again without privileges. The limit counts bytes of a file: up to 16 can still be
        // written, and a theme needs more.
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~WritesFail() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    // With a copy, whichever holder went first would lift the limit while the other was still in
    // scope.
    WritesFail(const WritesFail &) = delete;
    WritesFail &operator=(const WritesFail &) = delete;

private:
    rlimit m_saved{};
};

TEST_F(EditUndoRedo, aThemeThatCannotBeRead_refusesEveryEdit_andItsFileStaysAsItWas)
{
    const QString broken = windowtest::themeFolder() + QStringLiteral("/Broken.qorvt");
    const QByteArray garbage("this is not a theme file, just 45 bytes of it");
    {
        // The block closes the file, which flushes its buffered bytes, before the theme is
        // selected and read.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ASSERT_TRUE(c->selectTheme(QStringLiteral("Broken")));
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    // Selection succeeds even though the content is unreadable. Alerts raised by the selection
    // itself are dropped here, so that the counts below belong to the edits.
    modal.reset();

    const struct
    {
        const char *edit;
        std::function<void(EditUndoRedo &)> run;
        bool told; // a report behind a guard that told already says nothing more
    } edits[] = {
        {"option switch", [](EditUndoRedo &t) { t.c->setOptionValue(true, kMixerOption); }, true},
        {"use-track-colour button", [](EditUndoRedo &t) { t.c->useTrackColorBtn->click(); }, true},
        {"a click on the preview",
         [](EditUndoRedo &t) {
             t.editing->handlePreviewClick({{QStringLiteral("Strip"), PlistValue("1")}});
         },
         true},
        {"colour popover report",
         [](EditUndoRedo &t) {
             VarColorInfo entry;
             entry.keyPath = kStrip;
             entry.varID = QStringLiteral("1");
             entry.color = Color::srgb(1, 0, 0);
             t.editing->colorChanged(entry);
         },
         false},
        {"palette rows",
         [](EditUndoRedo &t) {
             QComboBox *rows = t.paletteTab->groupsPopup;
             rows->setCurrentIndex(rows->findData(7));
             t.paletteTab->groupPopupAction();
         },
         true},
        {"plug-in group added", [](EditUndoRedo &t) { t.groupsTab->addGroup(); }, true},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.edit);
        modal.alerts.clear();
        runAsOneEvent([&] { e.run(*this); });
        EXPECT_EQ(bytesOf(broken), garbage) << "the file is byte-identical";
        // This must be a fatal check, because the next step reads the first alert and an empty
        // list has none.
        ASSERT_EQ(modal.alerts.size(), e.told ? 1u : 0u);
        if (e.told) {
            EXPECT_TRUE(modal.alerts[0].informativeText.contains(broken)) << "the alert names the file";
        }
    }
    // A refused edit must not register an undo step either, or Undo would offer to take back a
    // change that never happened.
    EXPECT_FALSE(entry->window()->undoManager()->canUndo());
}

TEST_F(EditUndoRedo, aFailedSave_isToldOncePerEpisode_andTheNextSaveWritesEveryChange)
{
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    modal.reset();
    const QByteArray before = bytesOf(path);
    {
        // The limit holds only inside this block. It is lifted before the checks and before the
        // edit that is expected to save.
        const WritesFail full;
        // A drag in the colour panel: many saves, all failing.
        for (const double red : {0.2, 0.4, 0.6})
            runAsOneEvent([&] { c->applyColorValues({kStrip}, Color::srgb(red, 0, 0), true); });
        // A different kind of edit, failing while the first failure still stands, belongs to the
        // same episode: four failed saves in all, one alert.
        runAsOneEvent([&] { c->setOptionValue(true, kMixerOption); });
    }
    EXPECT_EQ(bytesOf(path), before);
    ASSERT_EQ(modal.alerts.size(), 1u) << "one alert for the whole episode";
    EXPECT_EQ(modal.alerts[0].title, QStringLiteral("The theme could not be saved"));
    EXPECT_TRUE(modal.alerts[0].informativeText.contains(path))
        << modal.alerts[0].informativeText.toStdString();
    EXPECT_EQ(entry->window()->windowTitle(), QStringLiteral("Logic Pro Tintora (not saved)"));
    // The tree keeps the last colour of the drag although no save succeeded: 0.6 of 255 is 153.
    EXPECT_EQ(inTree(kStrip), editortest::srgb(153, 0, 0, 100));

    // The next edit that can be written saves the earlier ones with it.
    runAsOneEvent([&] { c->applyColorValues({kSelectedStrip}, Color::srgb(0, 0, 1), true); });
    // This edit touched only the selected strip, so the other two values can reach the file only
    // if a save writes the whole tree and not just the latest change.
    EXPECT_EQ(onDisk(kStrip), editortest::srgb(153, 0, 0, 100));
    EXPECT_EQ(onDisk(kMixerOption), QStringLiteral("true"));
    EXPECT_EQ(onDisk(kSelectedStrip), editortest::srgb(0, 0, 255, 100));
    EXPECT_EQ(entry->window()->windowTitle(), QStringLiteral("Logic Pro Tintora"));
    EXPECT_EQ(modal.alerts.size(), 1u);

    // A new episode is told again.
    {
        const WritesFail full;
        runAsOneEvent([&] { c->applyColorValues({kStrip}, Color::srgb(0, 1, 0), true); });
    }
    // The responder was not reset in between, so this is the first episode's alert plus one. The
    // successful save is what ended the first episode.
    EXPECT_EQ(modal.alerts.size(), 2u);
}

TEST_F(EditUndoRedo, newAndDuplicate_thatCannotWrite_sayWhichFileAndOpenNothing)
{
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();
    const struct
    {
        const char *action;
        // A pointer to member lets one loop press either button; it is applied to the controller
        // at each click.
        QPushButton *PreviewViewController::*button;
        const char *title;
    } actions[] = {
        {"New", &PreviewViewController::btnNewTheme, "The new theme “Made by New” could not be created."},
        {"Duplicate", &PreviewViewController::btnDuplicateTheme, "The theme “Mine” could not be duplicated."},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        modal.reset();
        const QString name = QStringLiteral("Made by ") + QLatin1String(a.action);
        const QString target = windowtest::themeFolder() + QLatin1Char('/') + name + QStringLiteral(".qorvt");
        (c->*a.button)->click();
        ASSERT_NE(c->newThemeUIViewController, nullptr);
        c->newThemeUIViewController->inputTextField->setText(name);
        {
            // The limit covers only the key press that confirms the name, so opening the prompt is
            // not affected. The press also closes the prompt, so its controller may not be used
            // afterwards.
            const WritesFail full;
            QTest::keyClick(c->newThemeUIViewController->inputTextField, Qt::Key_Return);
        }
        EXPECT_EQ(c->newThemeUIViewController, nullptr) << "the prompt closes";
        ASSERT_EQ(modal.alerts.size(), 1u);
        // The titles contain curly quotes, which take several bytes each in UTF-8 and would be
        // garbled if read as Latin-1.
        EXPECT_EQ(modal.alerts[0].title, QString::fromUtf8(a.title));
        EXPECT_TRUE(modal.alerts[0].informativeText.contains(target))
            << modal.alerts[0].informativeText.toStdString();
        // A write that breaks off partway must not leave a stub behind, which would otherwise
        // stand in the theme folder under the new name.
        EXPECT_FALSE(QFileInfo::exists(target)) << "no theme file of that name";
        // The open theme must stay selected. The second round depends on it too, since its alert
        // names "Mine" as the theme being duplicated.
        EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Mine"));
    }
}

} // namespace
