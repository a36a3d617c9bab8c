// The application's editor window on a generated stand-in host, driven through a real X server:
// its menu bar clicked and its shortcuts typed through the window system (XTest), as a person
// would. The theme file is read back after every edit, undo and redo. Runs on the xcb platform
// under Xvfb (ctest starts one with xvfb-run); on any other platform the cases are skipped.
#include "appdelegate.h"
#include "crypto/crypto.h"
#include "editorlaunch.h"
#include "editormenubar.h"
#include "editorwindowentry.h"
#include "forcelogicresourceupdate.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostinstaller.h"
#include "launchreset.h"
#include "newthemeuiviewcontroller.h"
#include "nodeoutlineview.h"
#include "nstreenodeutility.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "settingsviewcontroller.h"
#include "system/systemversion.h"
#include "testsupport/engineinit.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "themepreviewpopover.h"
#include "themeselectionviewcontroller.h"
#include "treeviewtab.h"
#include "utility.h"
#include "vtnodedata.h"
#include "workspace/urlopener.h"
#include "xeditorinput.h"
#include "xinput.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The reset is registered while the static objects of this file are initialised, so it is in place
// before the first case runs. The constant only carries that call; the cases do not read it.
const int kNewProcess = testsupport::addTestReset([] {
    launchtest::forgetEarlierLaunch();
    // A default-made opener replaces one that an earlier test may have set. The help case needs
    // this, because it steers the outcome through PATH alone.
    workspace::setURLOpenerForTesting({});
    // Before macOS 13 the window asks for no permission: no permission window covers it.
    systeminfo::setSystemVersion(QStringLiteral("12.6"));
});

using namespace xeditorinput;

// Gives the file's bytes as hex text, so the two bytes 1f 8b become "1f8b" and binary content
// compares without any decoding. A file that cannot be opened gives a null string, which compares
// equal to the text of an empty file.
QString bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : QString();
}

// The folder's files with their content, to show that nothing was copied.
QMap<QString, QString> contentOf(const QString &folder)
{
    // Keyed by file name, so comparing two of these maps shows an added, removed or renamed file
    // as well as changed bytes. Subfolders are not entered, and a folder that does not exist gives
    // an empty map.
    QMap<QString, QString> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, bytesOf(folder + QLatin1Char('/') + name));
    return files;
}

// Returns a reference, so answers assigned through it reach the shared responder, and its recorded
// alerts and panels are read live.
testsupport::ModalResponder &responder()
{
    return testsupport::ModalResponder::current();
}

// Fixture for the cases that need real window system input. Each case calls launch() itself,
// because the host version differs between cases. After that the helpers locate a menu item,
// button or tree row on the screen, send the pointer or keys through xinput, and let the window
// settle before the case looks at the result.
class EditorMenus : public testing::Test
{
protected:
    void SetUp() override
    {
        // The platform is compared first, so no X connection is tried elsewhere. A skip here also
        // skips the case's body, but TearDown still runs and has to cope with a delegate that was
        // never made.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        // The clipboard outlives a single case. A colour left on it could enable Paste, which the
        // first case expects to be disabled while nothing is selected.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // A case that stopped halfway may leave a menu open. An open popup takes the pointer and
        // keyboard input, so it is closed while the application still exists.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // Asks only for a popover that already exists; most cases never show one, and the cleanup
        // should not depend on it.
        if (ThemePreviewPopover *preview = ThemePreviewPopover::sharedIfMade())
            preview->performClose();
        // Destroys the application before the X connection is closed. From here on entry, c and
        // bar point to nothing valid; the next case gets a fixture of its own.
        delegate.reset();
        xinput::close();
    }

    // Starts the application on a generated host of that version, up to its active editor window.
    void launch(const QString &hostVersion = QStringLiteral("12.0.1"))
    {
        entry = launchtest::launchToEditor(delegate, hostVersion);
        ASSERT_NE(entry, nullptr);
        c = entry->controller();
        bar = entry->menuBar();
    }

    // Looks the action up by its selector text, colon included. An unknown selector is recorded as
    // a failure that names it.
    QAction *item(const char *selector) const
    {
        QAction *action = bar->action(QString::fromLatin1(selector));
        EXPECT_NE(action, nullptr) << selector;
        return action;
    }
    QMenu *menuOf(const QAction *action) const
    {
        // One action can be held by several objects, such as a window that needs its shortcut and
        // the menu that lists it. Only a holder that is a QMenu counts, and the first one found is
        // taken.
        for (QObject *holder : action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(holder))
                return menu;
        }
        return nullptr;
    }
    // Clicks the title of the item's menu in the menu bar; the menu is then open.
    QMenu *openMenuOf(const char *selector)
    {
        QMenu *menu = menuOf(item(selector));
        if (!menu)
            return nullptr;
        // The menu's own action is its title in the bar, and the geometry is in the bar's
        // coordinates, which is why the bar is passed along as the reference widget. This works
        // for menus that hang directly in the bar, not for submenus.
        QMenuBar *menuBar = bar->menuBar();
        pointAt(menuBar, menuBar->actionGeometry(menu->menuAction()).center());
        // The pointer move reaches the window by way of the X server. The click waits for it, or
        // it could arrive before the title knows that the pointer is there.
        settle();
        xinput::click(1);
        // Opening is asynchronous too, so the menu's visibility is awaited. A menu that stays shut
        // gives null, which the callers turn into false or an empty map.
        if (!waitUntil([&] { return menu->isVisible(); }))
            return nullptr;
        settle();
        return menu;
    }
    // Chooses the item from its menu with the pointer; false when the menu did not open.
    bool choose(const char *selector)
    {
        QMenu *menu = openMenuOf(selector);
        if (!menu)
            return false;
        pointAt(menu, menu->actionGeometry(item(selector)).center());
        settle();
        xinput::click(1);
        // True tells only that the menu closed again. Whether the command had its effect is for
        // the case to check.
        const bool closed = waitUntil([&] { return !menu->isVisible(); });
        settle();
        return closed;
    }
    // Which items of the item's menu are enabled while the menu shows, by action name.
    QMap<QString, bool> enabledIn(const char *selector)
    {
        // Stays empty when the menu does not open. Callers therefore pass the opposite of what
        // they expect as the default: value(name, true) under EXPECT_FALSE and plain value(name)
        // under EXPECT_TRUE, so that a missing item fails the check instead of passing it.
        QMap<QString, bool> enabled;
        QMenu *menu = openMenuOf(selector);
        if (!menu)
            return enabled;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                enabled.insert(action->objectName(), action->isEnabled());
        }
        // The states have been read by now. Escape closes the menu without choosing anything, so
        // the next click or shortcut goes to the window and not to the menu.
        xinput::keys({"Escape"});
        waitUntil([&] { return !menu->isVisible(); });
        settle();
        return enabled;
    }
    // The names in one call form one chord, given as X key names: {"Control_L", "c"} is Ctrl+C.
    // Keys to be typed one after another need a call each.
    void press(std::initializer_list<const char *> keys)
    {
        xinput::keys(keys);
        settle();
    }

    // The cast gives null for a tab of another type, so the row helpers can be used only once the
    // tree tab is there.
    TreeViewTab *tree() const { return dynamic_cast<TreeViewTab *>(c->views().treeTab.get()); }
    // Clicks the name of the row that shows the node.
    void clickRow(NSTreeNode *node)
    {
        NodeOutlineView *outline = tree()->outlineView;
        const QModelIndex index = outline->indexAtRow(tree()->rowForItem(node));
        // Scrolling comes before the rectangle is asked for, since visualRect is relative to the
        // viewport and moves with it. For a row out of view the click would otherwise land outside
        // the list.
        outline->scrollTo(index);
        settle();
        pointAt(outline->viewport(), outline->visualRect(index).center());
        settle();
        xinput::click(1);
        settle();
    }
    static QString valueOf(NSTreeNode *node) { return node->representedObject()->colorNameRef().toString(); }
    static QString keyPathOf(NSTreeNode *node) { return node->representedObject()->keyPaths()->first(); }
    // The value the open theme's file holds at the key path.
    QString fileValue(const QString &keyPath) const
    {
        // Reads the file from disk on every call, so a match proves that the edit was saved and
        // not merely shown. The text for an unreadable file equals no colour, which makes the
        // comparison fail visibly.
        const std::optional<PlistDict> theme = NSTreeNodeUtility::readDictionaryFromFile(c->themeFilePath());
        if (!theme)
            return QStringLiteral("(unreadable)");
        PlistDict collection;
        // Flattens the nested theme into one dictionary addressed by key path. A path that is not
        // in it yields an empty string.
        NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, *theme, nullptr);
        return collection.value(keyPath).toString();
    }
    // Two shown leaves with different colours of the same syntax.
    std::pair<NSTreeNode *, NSTreeNode *> twoColourLeaves() const
    {
        NSTreeNode *first = nullptr;
        // Walks the shown rows only, so leaves under a collapsed node are not found; the caller
        // expands the tree first. With leaves coloured red, red, blue it returns the first and the
        // third. The colours must differ, or a paste from one to the other would change nothing to
        // observe.
        for (int row = 0; row < tree()->numberOfRows(); ++row) {
            NSTreeNode *node = tree()->itemAtRow(row);
            const std::shared_ptr<VTNodeData> data = node ? node->representedObject() : nullptr;
            if (!node->isLeaf() || !data || data->isContainer() || !data->keyPaths() ||
                !data->colorNameRef().toString().startsWith(QLatin1String("sRGBColor:{")))
                continue;
            if (!first)
                first = node;
            else if (valueOf(node) != valueOf(first))
                return {first, node};
        }
        // Also reached when there was a first leaf but no second one of another colour; the caller
        // asserts on both pointers.
        return {nullptr, nullptr};
    }

    // Owns the application. The three pointers below are borrowed from it and are set by launch().
    std::unique_ptr<AppDelegate> delegate;
    EditorWindowEntry *entry = nullptr;
    PreviewViewController *c = nullptr;
    EditorMenuBar *bar = nullptr;
};

const char *const kEditItems[] = {
    "UndoMenuAction:", "RedoMenuAction:", "cut:", "copy:", "paste:", "selectAll:"};

} // namespace

// Follows one target leaf through paste, undo and redo, first by shortcut and then by menu,
// comparing the tree's value with the file's after the edits. Node pointers are kept across the
// edits, so the tree has to keep its nodes.
TEST_F(EditorMenus, copyPasteUndoRedo_throughShortcutsAndTheMenuBar_withTheFileReadBackEachTime)
{
    launch();
    ASSERT_EQ(c->selectedThemeName(), QStringLiteral("Demo Default"));

    // Nothing to undo, nothing selected, no text field: no Edit item can act.
    QMap<QString, bool> edit = enabledIn("copy:");
    for (const char *selector : kEditItems)
        EXPECT_FALSE(edit.value(QString::fromLatin1(selector), true)) << selector;
    EXPECT_FALSE(edit.value(QStringLiteral("RevertToDefault:"), true));

    clickOn(c->btnTreeDisplayTool);
    ASSERT_EQ(c->currentWindowType, 1);
    ASSERT_TRUE(choose("ExpandAllNodes:"));
    const auto [from, to] = twoColourLeaves();
    ASSERT_TRUE(from && to);
    // Both values are taken as text before anything is edited, because the nodes' own values
    // change during the case.
    const QString copied = valueOf(from);
    const QString before = valueOf(to);
    // Tree and file must agree before the first edit; otherwise the later comparisons with the
    // file would prove nothing.
    ASSERT_EQ(fileValue(keyPathOf(to)), before);

    clickRow(from);
    ASSERT_EQ(tree()->selectedRows(), QList<int>{tree()->rowForItem(from)});
    edit = enabledIn("copy:");
    EXPECT_TRUE(edit.value(QStringLiteral("copy:")));
    EXPECT_FALSE(edit.value(QStringLiteral("cut:"), true)) << "no text field: nothing answers Cut";
    press({"Control_L", "c"});
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    // The clipboard carries two forms: the source's key path as plain text, and the colour itself
    // under the application's own type.
    EXPECT_EQ(clip->text(), keyPathOf(from));
    EXPECT_EQ(QString::fromUtf8(clip->data(PreviewViewController::kColorPasteboardType)), copied);

    clickRow(to);
    press({"Control_L", "v"});
    EXPECT_EQ(valueOf(to), copied);
    EXPECT_EQ(fileValue(keyPathOf(to)), copied);
    EXPECT_EQ(valueOf(from), copied) << "the source keeps its colour";

    press({"Control_L", "z"});
    EXPECT_EQ(valueOf(to), before) << "undo restores the tree";
    EXPECT_EQ(fileValue(keyPathOf(to)), before) << "and the file";

    press({"Control_L", "Shift_L", "z"});
    EXPECT_EQ(valueOf(to), copied) << "redo writes the colour again";
    EXPECT_EQ(fileValue(keyPathOf(to)), copied) << "and saves it";

    // The same through the menu bar.
    ASSERT_TRUE(choose("UndoMenuAction:"));
    EXPECT_EQ(valueOf(to), before);
    EXPECT_EQ(fileValue(keyPathOf(to)), before);
    ASSERT_TRUE(choose("RedoMenuAction:"));
    EXPECT_EQ(valueOf(to), copied);
    EXPECT_EQ(fileValue(keyPathOf(to)), copied);
    // The third undo matters for what follows. It puts the target back to its old colour, so the
    // paste from the menu below makes a real change again.
    ASSERT_TRUE(choose("UndoMenuAction:"));
    EXPECT_EQ(fileValue(keyPathOf(to)), before);
    clickRow(from);
    ASSERT_TRUE(choose("copy:"));
    clickRow(to);
    ASSERT_TRUE(choose("paste:"));
    EXPECT_EQ(valueOf(to), copied);
    EXPECT_EQ(fileValue(keyPathOf(to)), copied);
}

TEST_F(EditorMenus, settingsAndRestorePanels_openFromTheirItemsOnTheStandInHost)
{
    launch();
    QWidget *container = c->childViewContainerView;
    // The container starts hidden and is shown and hidden with each panel, so its state serves as
    // the signal for open and closed throughout this case.
    ASSERT_TRUE(container->isHidden());

    press({"Control_L", "comma"});
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    auto *settings = container->findChild<SettingsViewController *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    clickOn(settings->crossButton());
    ASSERT_TRUE(waitUntil([&] { return container->isHidden(); }));

    ASSERT_TRUE(choose("showSettingsDialog:"));
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    // Looked up anew, since the panel found earlier need not have outlived its closing.
    settings = container->findChild<SettingsViewController *>();
    ASSERT_NE(settings, nullptr);
    clickOn(settings->crossButton());
    ASSERT_TRUE(waitUntil([&] { return container->isHidden(); }));

    EXPECT_TRUE(
        enabledIn("forceRestoreLogicProResources:").value(QStringLiteral("forceRestoreLogicProResources:")));
    ASSERT_TRUE(choose("forceRestoreLogicProResources:"));
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    auto *restore = container->findChild<ForceLogicResourceUpdate *>();
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isVisible());
    EXPECT_EQ(restore->restoreButton()->text(), QStringLiteral("Restore"));
    EXPECT_TRUE(restore->restoreButton()->isEnabled());
    clickOn(restore->crossButton());
    ASSERT_TRUE(waitUntil([&] { return container->isHidden(); }));

    ASSERT_TRUE(choose("showRestoreThemeDialog:"));
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    EXPECT_NE(container->findChild<ThemeSelectionViewController *>(), nullptr);
}

// The counterpart of the settings case, where the same item is enabled on the default host,
// 12.0.1.
TEST_F(EditorMenus, restoreItem_isDisabledOnAHostBelowVersionCode17)
{
    launch(QStringLiteral("10.5.0"));
    EXPECT_FALSE(enabledIn("forceRestoreLogicProResources:")
                     .value(QStringLiteral("forceRestoreLogicProResources:"), true));
    EXPECT_TRUE(c->childViewContainerView->isHidden());
}

TEST_F(EditorMenus, importOfFilesThatHoldNoTheme_showsAnAlertNamingEach_andCopiesNothing)
{
    launch();
    const QString themes = Utility::sharedInstance().getThemeFolderPath();
    const QString backups = Utility::sharedInstance().getCustomThemeBackupFolderPath();
    // Taken after the launch, so that files the start itself puts into the folders do not count as
    // copied by the import.
    const QMap<QString, QString> themesBefore = contentOf(themes);
    const QMap<QString, QString> backupsBefore = contentOf(backups);
    const QString outside = QDir::tempPath() + QStringLiteral("/import");
    QDir().mkpath(outside);
    QByteArray noise(2048, '\0');
    // A fixed formula in place of random bytes keeps the run repeatable. It gives 7, 138, 16 for
    // the first three positions, as 2 * 131 + 7 = 269 and 269 % 253 = 16.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 253);
    // Three different ways to hold no theme: plain text that is not compressed, gzip around bytes
    // without structure, and gzip around well-formed JSON with unrelated keys.
    const std::pair<QString, QByteArray> files[] = {
        {outside + QStringLiteral("/Notes.qorvt"), QByteArray("my favourite colours\n")},
        {outside + QStringLiteral("/Noise.qorvt"), crypto::gzipCompress(noise).value_or(QByteArray())},
        {outside + QStringLiteral("/Settings.qorvt"),
         crypto::gzipCompress(R"({"window": "main", "zoom": 2})").value_or(QByteArray())},
    };
    QStringList chosen;
    for (const auto &[path, bytes] : files) {
        // The file object ends with each round of the loop, which flushes and closes the file
        // before the import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        chosen << path;
    }
    // The outer list has one entry for each panel and the inner one the files picked in it: one
    // panel, three files.
    responder().panelSelections = {chosen};
    ASSERT_TRUE(choose("ImportTheme:"));
    ASSERT_EQ(responder().panels.size(), 1u);
    // Has to be fatal, because the loop below indexes three alerts. They are expected in the order
    // in which the files were chosen.
    ASSERT_EQ(responder().alerts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(chosen[qsizetype(i)].toStdString());
        EXPECT_EQ(responder().alerts[i].title, QStringLiteral("The theme could not be imported."));
        EXPECT_TRUE(responder().alerts[i].informativeText.contains(chosen[qsizetype(i)]));
    }
    EXPECT_EQ(contentOf(themes), themesBefore);
    EXPECT_EQ(contentOf(backups), backupsBefore);
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Demo Default"));
}

TEST_F(EditorMenus, renameToDotDot_isRefusedWithItsOwnReason)
{
    launch();
    clickOn(c->btnRenameTheme);
    ASSERT_TRUE(waitUntil([&] { return c->newThemeUIViewController != nullptr; }));
    QLineEdit *field = c->newThemeUIViewController->inputTextField;
    // Typed keys and the Edit menu's commands go to the widget with the focus, so the prompt's
    // field must have it first.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // Select All and Cut of the Edit menu act on the focused field.
    ASSERT_TRUE(choose("selectAll:"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Demo Default"));
    ASSERT_TRUE(choose("cut:"));
    EXPECT_TRUE(field->text().isEmpty());
    // Two separate presses, since one call would make a single chord of them.
    press({"period"});
    press({"period"});
    // Makes sure that the refusal below is about two dots and not about an empty or half-typed
    // name.
    ASSERT_EQ(field->text(), QStringLiteral(".."));
    press({"Return"});
    ASSERT_EQ(responder().alerts.size(), 1u);
    EXPECT_EQ(responder().alerts[0].informativeText, NewThemeUIViewController::kDotsAlert);
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Demo Default"));
    press({"Escape"});
    // The theme's file is still where the controller expects it, so the refused rename moved
    // nothing.
    EXPECT_TRUE(QFileInfo::exists(c->themeFilePath()));
}

TEST_F(EditorMenus, helpWithoutTheDesktopOpener_saysSoInAnAlert)
{
    launch();
    const QString empty = QDir::tempPath() + QStringLiteral("/no-programs");
    QDir().mkpath(empty);
    // Set only after the launch, so the start still runs with the usual PATH. With an empty folder
    // as the whole search path, no program can be found by name.
    qputenv("PATH", QFile::encodeName(empty));
    press({"F1"});
    ASSERT_TRUE(waitUntil([] { return !responder().alerts.empty(); }));
    EXPECT_EQ(responder().alerts[0].title, QStringLiteral("The user manual could not be opened."));
    EXPECT_TRUE(
        responder().alerts[0].informativeText.contains(QString::fromLatin1(AppDelegate::kUserManualURL)));
}

TEST_F(EditorMenus, themeMenuPreview_closesWhenThePointerLeavesTheItems)
{
    launch();
    clickOn(c->themeMenuBtn);
    ASSERT_TRUE(waitUntil([&] { return c->themeMenu && c->themeMenu->isVisible(); }));
    QMenu *menu = c->themeMenu;
    // value(0) gives null for an empty menu where at(0) would not be allowed.
    QAction *defaultItem = menu->actions().value(0);
    ASSERT_NE(defaultItem, nullptr);
    ASSERT_EQ(defaultItem->text(), QStringLiteral("Default"));
    // The pointer only rests on the item. A click would choose it and close the menu.
    pointAt(menu, menu->actionGeometry(defaultItem).center());
    ASSERT_TRUE(waitUntil([] {
        ThemePreviewPopover *preview = ThemePreviewPopover::sharedIfMade();
        return preview && preview->isShown();
    }));
    // Below and left of the menu, over nothing it holds.
    pointAt(menu, QPoint(-40, menu->height() + 40));
    // The popover can be used without a null check here, because the wait above has already seen
    // it made.
    EXPECT_TRUE(waitUntil([] { return !ThemePreviewPopover::sharedIfMade()->isShown(); }));
    EXPECT_TRUE(menu->isVisible()) << "the menu stays open";
    press({"Escape"});
}

TEST_F(EditorMenus, everyCommandHasANameAScreenReaderReads_andTheUsualShortcut)
{
    launch();
    QAccessibleInterface *menuBar = QAccessible::queryAccessibleInterface(bar->menuBar());
    ASSERT_NE(menuBar, nullptr);
    QStringList titles;
    for (int i = 0; i < menuBar->childCount(); ++i)
        titles << menuBar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Tools", "Help"}));
    // The search goes down through all levels, so submenus are covered as well. Separators are
    // passed over, as they have no name to read.
    for (QMenu *menu : bar->menuBar()->findChildren<QMenu *>()) {
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < reader->childCount(); ++i) {
            QAccessibleInterface *entry = reader->child(i);
            if (entry->role() != QAccessible::Separator) {
                EXPECT_FALSE(entry->text(QAccessible::Name).isEmpty()) << menu->title().toStdString() << i;
            }
        }
    }
    for (QAbstractButton *button : c->view()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisible()) {
            // At least three characters, so a button whose only name is a sign such as "+" fails.
            EXPECT_GE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).size(), 3)
                << button->objectName().toStdString();
        }
    }
    const std::pair<const char *, const char *> usual[] = {
        {"UndoMenuAction:", "Ctrl+Z"},
        {"RedoMenuAction:", "Ctrl+Shift+Z"},
        {"copy:", "Ctrl+C"},
        {"paste:", "Ctrl+V"},
        {"cut:", "Ctrl+X"},
        {"selectAll:", "Ctrl+A"},
        {"terminate:", "Ctrl+Q"},
        {"showSettingsDialog:", "Ctrl+,"},
        {"ShowHelp:", "F1"},
        {"newDocument:", "Ctrl+N"},
    };
    // An action may have several shortcuts; the usual one has to be among them, not the only one.
    for (const auto &[selector, key] : usual)
        EXPECT_TRUE(item(selector)->shortcuts().contains(QKeySequence(QString::fromLatin1(key)))) << selector;
}

TEST_F(EditorMenus, quit_closesTheWindow)
{
    launch();
    press({"Control_L", "q"});
    // Only the window's disappearance is awaited. The delegate still exists at this point, so
    // entry remains valid for the check.
    EXPECT_TRUE(waitUntil([&] { return !entry->window()->isVisible(); }));
}
