/*
 * Drives PreviewViewController through its calls and checks the outcome on its buttons, its node
 * tree, theme files on disk and a shared call log. The fixture supplies recording doubles, and the
 * controller is built over the views they hand out. Order matters in the set-up: theme files and
 * defaults are written before the call that reads them, and the menu's names are set before
 * viewDidLoad. The system version and the current event are process-wide, so a registered reset
 * puts them back.
 */
#include "colorlistutility.h"
#include "foundation/bundle.h"
#include "foundation/notificationcenter.h"
#include "foundation/undomanager.h"
#include "hoverbutton.h"
#include "previewmodel.h"
#include "previewwindow.h"
#include "progressview.h"
#include "system/systemversion.h"
#include "testsupport/sendinput.h"
#include "testsupport/windowfixture.h"
#include "vtnodedata.h"
#include "widgets/currentevent.h"
#include "widgets/windowinput.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace windowtest;

namespace {

// The int only gives the registration an initializer to run in, so the lambda is registered during
// static initialization, before the tests start.
const int kReset = testsupport::addTestReset([] {
    systeminfo::setSystemVersion({});
    PreviewViewController::resetPermissionWindowShownForTesting();
    currentevent::clear();
});

// Gives an empty array both for an empty file and for one that cannot be opened, so a
// before-and-after comparison cannot tell those two apart.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EditorWindow : public ::testing::Test
{
protected:
    // On 12.6 the permission button stays hidden even when every answer is no, so permissions do
    // not disturb tests about other controls. Tests that need another system set it themselves.
    void SetUp() override { systeminfo::setSystemVersion(QStringLiteral("12.6")); }
    // A fixture member outlives the locals of a test body, so controllers made there are destroyed
    // while the doubles behind their views still exist.
    Doubles doubles;
    // Returns a controller with all four permissions granted but without calling viewDidLoad, so a
    // test sees only the effects of the calls it makes itself.
    std::unique_ptr<PreviewViewController> make()
    {
        auto c = std::make_unique<PreviewViewController>(doubles.views());
        c->setPermissionQuestions(permissions(true, true, true, true));
        return c;
    }
};

} // namespace

TEST_F(EditorWindow, themeFilePath_byKindOfTheme)
{
    const QString themes = themeFolder();
    const QString store = Utility::sharedInstance().getStoreThemeFolderPath();
    // Only the folder is made here. The expected path for Night therefore has to follow from a
    // folder of that name, not from a theme file written by this test.
    QDir().mkpath(themes + QStringLiteral("/Night"));
    writeUserTheme(QStringLiteral("Mine"));
    struct Case
    {
        const char *name;
        bool store;
        QString expected;
    };
    // Neither Bought nor Gone is written here, yet both have an expected path: the path is worked
    // out from the name, the store flag and the folder check. Gone falls through to the plain user
    // path.
    const Case cases[] = {
        {"Default", false, Bundle::main().pathForResource(QStringLiteral("data"), QStringLiteral("bin"))},
        {"Bought", true, store + QStringLiteral("/Bought.qorvt")},
        {"Mine", false, themes + QStringLiteral("/Mine.qorvt")},
        {"Night", false, themes + QStringLiteral("/Night/Tintora.qorvt")},
        {"Gone", false, themes + QStringLiteral("/Gone.qorvt")},
    };
    // With an empty expected path the Default case could pass by comparing two empty strings.
    ASSERT_FALSE(cases[0].expected.isEmpty());
    auto c = make();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // One controller serves all the cases, so the flag is set each time. Otherwise the true of
        // Bought would carry over and send Mine to the store folder.
        c->setStoreThemeSelected(k.store);
        c->selectTheme(QString::fromLatin1(k.name));
        EXPECT_EQ(c->themeFilePath(), k.expected);
    }
}

TEST_F(EditorWindow, aThemeThatCannotBeReadLeavesAnEmptyTree)
{
    auto c = make();
    c->selectTheme(QStringLiteral("Default"));
    // The tree has to be filled first. Without this check the empty tree below could simply mean
    // that nothing was ever loaded.
    ASSERT_FALSE(c->rootTreeNode()->childNodes().empty());
    c->selectTheme(QStringLiteral("Gone"));
    EXPECT_TRUE(c->rootTreeNode()->childNodes().empty());
}

TEST_F(EditorWindow, refreshControls_followTheKindOfTheme)
{
    writeUserTheme(QStringLiteral("Plain"));
    writeUserTheme(QStringLiteral("Backed"));
    // Backed differs from Plain only by this second copy in the backup folder, and that copy alone
    // is what enables the revert button for it.
    modeltest::writeTheme(Utility::sharedInstance().getCustomThemeBackupFolderPath() +
                              QStringLiteral("/Backed.qorvt"),
                          modeltest::themeDict({}, PlistValue("5.19")));
    // A built-in theme's own copy lives in the user's theme folder.
    writeUserTheme(QStringLiteral("Ember"));
    ASSERT_TRUE(QFileInfo::exists(Bundle::main().resourcePath() + QStringLiteral("/theme/Ember.qorvt")));
    struct Case
    {
        const char *name;
        bool store;
        bool remove, rename, exportTheme, revert, favorite;
    };
    // After the store flag the columns are delete, rename, export, revert and favourite. Ember can
    // be reverted but not renamed, as it also exists among the bundle's themes; Plain is the
    // reverse, with rename on and revert off.
    for (const Case &k : {Case{"Default", false, false, false, false, false, false},
                          Case{"Bought", true, false, false, false, false, false},
                          Case{"Ember", false, true, false, true, true, true},
                          Case{"Plain", false, true, true, true, false, true},
                          Case{"Backed", false, true, true, true, true, true}}) {
        SCOPED_TRACE(k.name);
        // A new controller for each case keeps the store flag and the button states of the
        // previous one out of the result.
        auto c = make();
        c->setStoreThemeSelected(k.store);
        c->selectTheme(QString::fromLatin1(k.name));
        EXPECT_EQ(c->btnDeleteTheme->isEnabled(), k.remove);
        EXPECT_EQ(c->btnRenameTheme->isEnabled(), k.rename);
        EXPECT_EQ(c->btnExportTheme->isEnabled(), k.exportTheme);
        EXPECT_EQ(c->btnRevertToOriginalTheme->isEnabled(), k.revert);
        EXPECT_EQ(c->btnAddToFavorite->isEnabled(), k.favorite);
        // Never disabled here.
        EXPECT_TRUE(c->btnNewTheme->isEnabled());
        EXPECT_TRUE(c->btnDuplicateTheme->isEnabled());
        EXPECT_TRUE(c->btnImportTheme->isEnabled());
        EXPECT_TRUE(c->btnExploreCustomUserTheme->isEnabled());
    }
}

TEST_F(EditorWindow, permissionButton_bySystemAndAnswers)
{
    struct Case
    {
        const char *system;
        bool accessibility, write, fullDisk, appManagement;
        bool hidden;
    };
    // On 13.0 and later, with full disk granted, one refused answer among the other three shows
    // the button. With full disk and app management both refused it stays hidden, so a missing app
    // management permission counts only once full disk is there. On 12.6 the answers make no
    // difference.
    for (const Case &k :
         {Case{"12.6", false, false, false, false, true}, Case{"12.6", true, true, true, false, true},
          Case{"13.0", true, true, false, false, true}, Case{"13.0", true, true, true, false, false},
          Case{"13.0", true, true, true, true, true}, Case{"13.0", false, true, true, true, false},
          Case{"13.0", true, false, true, true, false}, Case{"14.2", true, true, true, false, false}}) {
        SCOPED_TRACE(std::string(k.system) + " " + std::to_string(k.accessibility) + std::to_string(k.write) +
                     std::to_string(k.fullDisk) + std::to_string(k.appManagement));
        systeminfo::setSystemVersion(QString::fromLatin1(k.system));
        auto c = make();
        // Replaces the all-granted answers from make(). They take effect on the button at the next
        // refreshControls, which is called by hand because no theme is selected here.
        c->setPermissionQuestions(permissions(k.accessibility, k.write, k.fullDisk, k.appManagement));
        c->refreshControls();
        EXPECT_EQ(c->permissionIssueBtn->isHidden(), k.hidden);
    }
}

TEST_F(EditorWindow, statusIcon_showsWhetherTheOpenThemeIsTheAppliedOne)
{
    writeUserTheme(QStringLiteral("Applied"));
    writeUserTheme(QStringLiteral("Other"));
    // This default names the applied theme, and the icon compares the open theme with it. Opening
    // a theme must not rewrite the default, or Other would count as applied as well.
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue(QStringLiteral("Applied")));
    auto c = make();
    c->selectTheme(QStringLiteral("Applied"));
    EXPECT_EQ(PreviewViewController::imageNameOf(c->themeSelectedStatusIcon),
              QStringLiteral("ThemeSelected"));
    c->selectTheme(QStringLiteral("Other"));
    EXPECT_EQ(PreviewViewController::imageNameOf(c->themeSelectedStatusIcon),
              QStringLiteral("ThemeUnselected"));
}

TEST_F(EditorWindow, undoIsUnavailable_afterATheme_isOpened)
{
    writeUserTheme(QStringLiteral("Mine"));
    // The window takes over the controller, so the raw pointer below is valid only as long as the
    // window lives.
    PreviewWindow window(make());
    PreviewViewController *c = window.controller();
    ASSERT_EQ(c->undoManager(), window.undoManager());
    c->switchDisplayMode(1);
    // The change may already be a finished undo step or may still sit in an open group, so either
    // one is accepted. Without this check the later expectations would also pass on a manager that
    // had been empty all along.
    ASSERT_TRUE(window.undoManager()->canUndo() || window.undoManager()->groupingLevel() > 0);
    c->selectTheme(QStringLiteral("Mine"));
    EXPECT_FALSE(window.undoManager()->canUndo());
    EXPECT_FALSE(window.undoManager()->canRedo());
}

TEST_F(EditorWindow, loadingKeepsTheOutlinesExpansionSelectionAndScroll)
{
    auto c = make();
    c->selectTheme(QStringLiteral("Default"));
    NSTreeNode *root = c->rootTreeNode();
    ASSERT_GE(root->childNodes().size(), 2u);
    ASSERT_FALSE(root->childNodes()[0]->isLeaf());
    RecordingTreeTab &tree = *doubles.tree;
    NSTreeNode *selected = root->childNodes()[0]->childNodes()[0].get();
    // Row 0 has no item and row 1 holds the node at {0,0}. With row 1 selected, the controller has
    // to go from row to node, and then find the matching node in the rebuilt tree.
    tree.rows = {nullptr, selected};
    tree.selected = {1};
    // The two paths cover a node that is found again and one that is not. The missing one must be
    // skipped, which leaves one expansion here and a second one for the selection.
    tree.expanded = {IndexPath{0, 0}, IndexPath{5000}};
    tree.origin = QPointF(3, 140);
    // Drops the calls of the first load, so the log below describes the reload alone.
    doubles.log.clear();

    c->loadSelectedTheme();
    NSTreeNode *newRoot = c->rootTreeNode();
    EXPECT_NE(newRoot, root); // rebuilt
    // The frontier's node at {0,0} exists: its parent is expanded; {5000} does not exist.
    ASSERT_EQ(tree.expandedParents.size(), 2u);
    EXPECT_EQ(tree.expandedParents[0], newRoot->childNodes()[0].get());
    // The selection: its row is taken first, then the node is expanded, scrolled to and selected.
    EXPECT_EQ(tree.expandedParents[1], newRoot->childNodes()[0]->childNodes()[0].get());
    // Only the end of the log is compared, so other calls may come before it. Scrolling comes
    // before selecting, and a change to that order fails here.
    const Log tail(doubles.log.end() - 4, doubles.log.end());
    EXPECT_EQ(tail, (Log{"tree.rowForItem", "tree.expandParents", "tree.scrollToPoint", "tree.selectRows"}));
    EXPECT_EQ(tree.scrolledTo, QPointF(3, 140));
    // The row selected is 7 and not the old row 1: the row is asked for again after the rebuild,
    // because a row number from the old tree may mean another node in the new one.
    EXPECT_EQ(tree.selectedAfter, QList<int>{7});
}

TEST_F(EditorWindow, loadingWithoutScrollViewScrollsToZero_andASelectionThatIsGoneSelectsNothing)
{
    auto c = make();
    c->selectTheme(QStringLiteral("Default"));
    RecordingTreeTab &tree = *doubles.tree;
    NSTreeNode *first = c->rootTreeNode()->childNodes()[0].get();
    // The origin is left unset in this test, which stands for an outline without a scroll view.
    tree.rows = {first};
    tree.selected = {0};
    c->loadSelectedTheme();
    EXPECT_EQ(tree.scrolledTo, QPointF(0, 0));

    // The Gone theme has no tree: nothing to select.
    tree.scrolledTo.reset();
    // This and the reset above clear what the first load recorded. Otherwise the checks at the end
    // would read those old values instead of the result of opening Gone.
    tree.selectedAfter.clear();
    // The reload replaced the nodes, so the row must be pointed at the new tree. The pointer
    // stored earlier belongs to the tree that is gone.
    tree.rows = {c->rootTreeNode()->childNodes()[0].get()};
    c->selectTheme(QStringLiteral("Gone"));
    EXPECT_FALSE(tree.scrolledTo);
    EXPECT_TRUE(tree.selectedAfter.isEmpty());
}

TEST_F(EditorWindow, gridSettingsSeeding_leavesAThemeWithSettingsAlone_andUnsaved)
{
    // Every theme over the built default tree has grid settings of its own.
    const QString path = writeUserTheme(QStringLiteral("Grid"));
    // The default holds a single key. If it replaced the theme's settings,
    // arrangeWorkspaceBrightColor would be missing from the node checked below.
    setDefault(QStringLiteral("trackGridSettings"),
               PlistValue(PlistDict{{QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(2))}}));
    const QByteArray before = bytesOf(path);
    auto c = make();
    c->selectTheme(QStringLiteral("Grid"));
    const std::shared_ptr<VTNodeData> grid =
        treeNodeForKeyPath(QStringLiteral("Asset Sets:Track Grids"), c->rootTreeNode());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->trackGridSettings());
    EXPECT_TRUE(grid->trackGridSettings()->contains(QStringLiteral("arrangeWorkspaceBrightColor")));
    // Opening a theme that already has settings must not write the file, so the bytes are compared
    // and not just the parsed content.
    EXPECT_EQ(bytesOf(path), before);
}

TEST_F(EditorWindow, viewDidLoad_opensTheRememberedThemeOnlyWhenTheMenuKnowsIt)
{
    writeUserTheme(QStringLiteral("Known"));
    writeUserTheme(QStringLiteral("Unlisted"));
    struct Case
    {
        const char *remembered;
        const char *opened;
    };
    for (const Case &k : {Case{"Known", "Known"}, Case{"Unlisted", "Default"}, Case{"", "Default"}}) {
        SCOPED_TRACE(k.remembered);
        setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue(QString::fromLatin1(k.remembered)));
        // Each case has its own doubles, declared before the controller so that they are destroyed
        // after it.
        Doubles d;
        auto c = std::make_unique<PreviewViewController>(d.views());
        // The names must be in place before viewDidLoad, which checks the remembered theme against
        // them. Unlisted has a file on disk but no menu entry, and so Default is opened instead.
        d.menu->names = {QStringLiteral("Default"), QStringLiteral("Known")};
        c->viewDidLoad();
        EXPECT_EQ(c->selectedThemeName(), QString::fromLatin1(k.opened));
        EXPECT_EQ(c->themeMenuBtn->text(), QString::fromLatin1(k.opened));
    }
}

TEST_F(EditorWindow, favourites_areFilledBeforeTheFirstRefresh_andFallBackToTheDefaults)
{
    writeUserTheme(QStringLiteral("Loved"));
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue(QStringLiteral("Loved")));
    struct Case
    {
        const char *what;
        PlistValue stored;
        QStringList expected;
    };
    const QStringList defaults = PreviewViewController::kDefaultFavoriteThemeNames;
    // A stored list is taken whole or not at all. With Loved and the number 3 the result is the
    // full default list, not a list with Loved alone. Ocean is kept although the menu does not
    // name it, so entries are not filtered against the menu.
    const Case cases[] = {
        {"texts",
         PlistValue(modeltest::strings({QStringLiteral("Loved"), QStringLiteral("Ocean")})),
         {QStringLiteral("Loved"), QStringLiteral("Ocean")}},
        {"a number among texts",
         PlistValue(PlistArray{PlistValue(QStringLiteral("Loved")), PlistValue(qint64(3))}), defaults},
        {"no array", PlistValue(QStringLiteral("Loved")), defaults},
        {"absent", PlistValue(), defaults},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A null value stands for a missing key. The previous case has stored something, so the
        // key must be removed, and the expectation confirms that there was something to remove.
        if (k.stored.isNull()) {
            EXPECT_TRUE(UserDefaults::standard().remove(QStringLiteral("FavoriteThemesV3")));
        } else {
            setDefault(QStringLiteral("FavoriteThemesV3"), k.stored);
        }
        Doubles d;
        auto c = std::make_unique<PreviewViewController>(d.views());
        d.menu->names = {QStringLiteral("Default"), QStringLiteral("Loved")};
        c->viewDidLoad();
        EXPECT_EQ(c->favoriteThemeNames, k.expected);
        // The menu and the favourite button saw the favourites from the start.
        EXPECT_EQ(d.menu->favoritesSeen, k.expected);
        // Loved is the theme opened by viewDidLoad, so the button is checked exactly when the
        // expected list contains it. This holds only if the list is filled before the buttons are
        // refreshed.
        EXPECT_EQ(c->btnAddToFavorite->isChecked(), k.expected.contains(QStringLiteral("Loved")));
    }
}

TEST_F(EditorWindow, defaultFavourites_areEightBuiltInThemes)
{
    const QStringList &names = PreviewViewController::kDefaultFavoriteThemeNames;
    EXPECT_EQ(names.size(), 8);
    // A set drops duplicates, so a size of eight here means that no name is listed twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 8);
    // A default name without a theme file in the bundle would offer a favourite that cannot be
    // opened, so a renamed or removed built-in theme has to be changed in the list too.
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo::exists(Bundle::main().resourcePath() + QStringLiteral("/theme/") + name +
                                      QStringLiteral(".qorvt")));
    }
}

TEST_F(EditorWindow, viewDidLoad_setsUpTheViewsInOrder_andPutsTheOverlayAway)
{
    auto c = make();
    c->viewDidLoad();
    // The order carries dependencies: the web view is set up before page 0 is loaded, and the
    // default group templates are installed before templates are loaded and the popup is refilled
    // from them.
    const Log expectedSetUp{"tree.setupTreeView",        "preview.setupTabsCollectionView",
                            "preview.setupWebView",      "preview.loadPage 0",
                            "palette.setupPaletteView",  "groups.installDefaultGroupTemplates",
                            "groups.loadGroupTemplates", "groups.reloadTemplatePopup",
                            "groups.setupPluginViews",   "groups.setupStylePopup",
                            "groups.setupTooltips"};
    // A reference and not a copy, so the size compared at the end includes whatever the second
    // viewDidLoad might log.
    const Log &log = doubles.log;
    ASSERT_GE(log.size(), expectedSetUp.size());
    // The set-up calls must be the last entries and follow each other without a gap. Calls between
    // the menu build at the front and this block are left open.
    EXPECT_EQ(Log(log.end() - long(expectedSetUp.size()), log.end()), expectedSetUp);
    EXPECT_EQ(log.front(), "menu.buildThemeMenu");
    // Display mode 0 shows the preview.
    EXPECT_TRUE(doubles.logged("preview.showWebViewParent"));
    EXPECT_EQ(c->currentWindowType, 0);
    EXPECT_TRUE(c->treeTabContainer->isHidden());
    EXPECT_FALSE(c->previewContainer->isHidden());
    EXPECT_TRUE(c->progressView->isHidden());
    EXPECT_FALSE(c->progressView->isAnimating());
    EXPECT_TRUE(c->childViewContainerView->isHidden());
    EXPECT_EQ(c->btnColorize->toolTip(), QStringLiteral("Apply to Logic Pro."));
    EXPECT_EQ(PreviewViewController::imageNameOf(c->btnColorize),
              QStringLiteral("Colorize butt eyedrop + text"));
    EXPECT_FALSE(c->btnColorize->hoverImage.isNull());
    EXPECT_EQ(c->permissionIssueBtn->toolTip(),
              QStringLiteral("Grant Tintora the required permissions for accessing the Logic Pro resources"));
    EXPECT_EQ(c->btnTreeDisplayTool->toolTip(), QStringLiteral("Show the theme as a tree"));
    EXPECT_TRUE(c->bundleThemeNames.contains(QStringLiteral("Neon Night")));
    EXPECT_EQ(c->bundleThemeNames.size(), 10);

    // A second call does nothing.
    const size_t calls = log.size();
    c->viewDidLoad();
    EXPECT_EQ(log.size(), calls);
}

TEST_F(EditorWindow, everyToolbarButtonHasANameAScreenReaderReads_andATip)
{
    PreviewWindow window(make());
    PreviewViewController *c = window.controller();
    window.show();
    // The toolbar's buttons.
    const QList<QAbstractButton *> buttons =
        c->view()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    // Only direct children are searched, so buttons nested in inner containers are not covered.
    // The minimum count keeps the loop from passing over an empty or much shortened toolbar.
    ASSERT_GE(buttons.size(), 15);
    for (QAbstractButton *button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(button);
        // An assertion and not an expectation, because the next line reads through this pointer.
        ASSERT_NE(reader, nullptr);
        const QString name = reader->text(QAccessible::Name);
        // A sign such as "★" or "!" is no name.
        EXPECT_GE(name.size(), 3) << name.toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c->btnAddToFavorite)->text(QAccessible::Name),
              QStringLiteral("Favourite"));
    EXPECT_EQ(c->useTrackColorBtn->toolTip(), QStringLiteral("Use the track colours as backgrounds"));
}

TEST_F(EditorWindow, theRefreshNotificationReopensTheAppliedTheme_andAGoneControllerIsNotCalled)
{
    writeUserTheme(QStringLiteral("Applied"));
    auto c = make();
    doubles.menu->names = {QStringLiteral("Default"), QStringLiteral("Applied")};
    c->viewDidLoad();
    ASSERT_EQ(c->selectedThemeName(), QStringLiteral("Default"));
    // The default changes after loading, and the controller does not look at it again until the
    // notification arrives. That is why Default was still open just above.
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue(QStringLiteral("Applied")));
    NotificationCenter::defaultCenter().post(PreviewViewController::kRefreshControlsNotification);
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Applied"));
    c.reset();
    // Passes by not crashing: the controller has to end its observation when it is destroyed, or
    // this post would call into a deleted object.
    NotificationCenter::defaultCenter().post(PreviewViewController::kRefreshControlsNotification);
}

TEST_F(EditorWindow, themeMenu_popsUpOnlyWithACurrentEvent)
{
    auto c = make();
    QMenu menu;
    doubles.menu->menu = &menu;
    // No event is current at this point, so the call must return early, before the menu is even
    // built.
    c->showThemeMenu(c->themeMenuBtn);
    EXPECT_FALSE(doubles.logged("menu.buildThemeMenu"));
    // The event is current only while this object lives, so it has to stay in scope for the second
    // call.
    currentevent::Scope click({QEvent::MouseButtonPress, Qt::NoModifier, QPointF(1, 1), Qt::LeftButton});
    c->showThemeMenu(c->themeMenuBtn);
    EXPECT_TRUE(doubles.logged("menu.buildThemeMenu"));
    // The call has come back with the menu still open, so it does not block until the user chooses
    // something.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(EditorWindow, hoverPreview_showsOnlyForThemeItemsOfTheThemeMenuAndItsSubmenus)
{
    auto c = make();
    QMenu themeMenu;
    QMenu *favorites = themeMenu.addMenu(QStringLiteral("Favorites"));
    QMenu *store = themeMenu.addMenu(QStringLiteral("Store"));
    QMenu elsewhere;
    QAction *newItem = themeMenu.addAction(QStringLiteral(" New"));
    QAction *mine = favorites->addAction(QStringLiteral("Mine"));
    QAction *bought = store->addAction(QStringLiteral("Bought"));
    QAction *top = themeMenu.addAction(QStringLiteral("Mine"));
    // Has the same text as the items that do show a preview. Only the menu it belongs to differs,
    // so the text alone must not decide.
    QAction *other = elsewhere.addAction(QStringLiteral("Mine"));
    // viewDidLoad is not run here, so the menus and names it would work with are assigned by hand.
    c->themeMenu = &themeMenu;
    c->storeThemeMenu = store;
    // Bought is left out on purpose of the case: items of the store menu show a preview without
    // being in this list, while other items need their text to be in it.
    c->allThemeNames = {QStringLiteral("Default"), QStringLiteral("Mine")};
    struct Case
    {
        const char *what;
        QMenu *menu;
        QAction *item;
        const char *expected;
    };
    // The menu handed in and the item are separate inputs. A null item closes the popover in both
    // kinds of menu, and must be handled before its text is read.
    for (const Case &k : {Case{"new item", &themeMenu, newItem, "popover.close"},
                          Case{"section item", &themeMenu, favorites->menuAction(), "popover.close"},
                          Case{"no item", favorites, nullptr, "popover.close"},
                          Case{"no item in the store menu", store, nullptr, "popover.close"},
                          Case{"favourite", favorites, mine, "popover.show Mine"},
                          Case{"top level theme", &themeMenu, top, "popover.show Mine"},
                          Case{"store item", store, bought, "popover.show Bought"},
                          Case{"another menu", &elsewhere, other, "popover.close"}}) {
        SCOPED_TRACE(k.what);
        doubles.log.clear();
        c->menuWillHighlightItem(k.menu, k.item);
        ASSERT_FALSE(doubles.log.empty());
        // Only the last call counts, since showing a preview first fetches its data and so logs
        // more than one entry.
        EXPECT_EQ(doubles.log.back(), k.expected);
    }
    doubles.log.clear();
    c->menuWillHighlightItem(store, bought);
    // The data is fetched before the popover is shown, and the request says that the theme comes
    // from the store, so that its file is looked for there.
    EXPECT_EQ(doubles.log.front(), "menu.themePreviewData Bought store");
    doubles.log.clear();
    c->menuDidClose();
    EXPECT_EQ(doubles.log, Log{"popover.close"});
}

TEST_F(EditorWindow, overlayCallsOfTheColorizeRun)
{
    PreviewWindow window(make());
    PreviewViewController *c = window.controller();
    window.show();
    c->showPorting();
    c->startTimer();
    EXPECT_FALSE(c->progressView->isHidden());
    EXPECT_TRUE(windowinput::ignoresMouseEvents(&window));
    EXPECT_TRUE(c->progressView->isTimerRunning());
    // Has to undo both calls above: the overlay and its animation, the mouse block and the timer.
    // A block left in place would make the window deaf to clicks after the run.
    c->endPorting();
    EXPECT_TRUE(c->progressView->isHidden());
    EXPECT_FALSE(c->progressView->isAnimating());
    EXPECT_FALSE(windowinput::ignoresMouseEvents(&window));
    EXPECT_FALSE(c->progressView->isTimerRunning());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Logic Pro Tintora"));
}

TEST_F(EditorWindow, colorizeButtonRunsTheInstalledHandler_andNothingWithoutOne)
{
    auto c = make();
    // No handler is set yet, so this click must pass without effect. The count of 1 below belongs
    // to the second click.
    c->btnColorize->click();
    int runs = 0;
    c->setColorizeHandler([&] { ++runs; });
    c->btnColorize->click();
    EXPECT_EQ(runs, 1);
}

// A second run cannot start while one is porting: the user's clicks never reach the window.
TEST_F(EditorWindow, clicksDuringTheRunDoNothing_andWorkAgainAfterIt)
{
    PreviewWindow window(make());
    PreviewViewController *c = window.controller();
    window.show();
    int runs = 0;
    c->setColorizeHandler([&] { ++runs; });
    c->showPorting();
    // Sends mouse input instead of calling the button's own click(), which would trigger it
    // directly and bypass the block on the window.
    sendinput::click(c->btnColorize);
    EXPECT_EQ(runs, 0);
    c->endPorting();
    sendinput::click(c->btnColorize);
    EXPECT_EQ(runs, 1);
}

namespace {

// Builds a leaf with exactly one key path. The value is passed on unchecked, so a test can also
// put in something that is not a colour.
std::shared_ptr<VTNodeData> valueNode(const QString &keyPath, const PlistValue &value)
{
    auto data = VTNodeData::create();
    data->setContainer(false);
    data->setKeyPaths(QStringList{keyPath});
    data->setColorNameRef(value);
    return data;
}

std::shared_ptr<VTNodeData> containerNode()
{
    auto data = VTNodeData::create();
    data->setContainer(true);
    return data;
}

// Returns the new node so that the caller can hang children below it or look at its flags later.
NSTreeNode::Ptr add(const NSTreeNode::Ptr &parent, std::shared_ptr<VTNodeData> data)
{
    NSTreeNode::Ptr node = NSTreeNode::treeNodeWithRepresentedObject(std::move(data));
    parent->appendChild(node);
    return node;
}

} // namespace

TEST_F(EditorWindow,
       visibility_containersFollowTheirValueNodes_hiddenNodesKeepTheirFlag_andVisibleColoursCount)
{
    // "Asset_Car." key paths are always shown; a key path the host does not have is not.
    NSTreeNodeUtility::sharedInstance().setDictFromBackup({});
    auto c = make();
    NSTreeNode *root = c->rootTreeNode();
    ASSERT_TRUE(root->childNodes().empty());
    // No theme has been selected, so the root is empty, and the tree consists only of the nodes
    // added below. This is a shared handle on the same root.
    auto shared = c->sharedRootTreeNode();
    const NSTreeNode::Ptr shown = add(shared, containerNode());
    const NSTreeNode::Ptr known =
        add(shown, valueNode("Asset_Car.Colors.Track", PlistValue(modeltest::srgb(255, 0, 0, 100))));
    const NSTreeNode::Ptr car =
        add(shown, valueNode("Asset_Car.Colors.Pad", PlistValue(modeltest::srgb(255, 0, 0, 100))));
    const NSTreeNode::Ptr rejected = add(shared, containerNode());
    const NSTreeNode::Ptr unknown =
        add(rejected, valueNode("MAGUI.Colors.NotInTheHost", PlistValue(modeltest::srgb(0, 255, 0, 100))));
    // Its key path would be accepted, so only the value can be the reason for rejecting it. The
    // node before it is the opposite case, a valid colour under an unknown path.
    const NSTreeNode::Ptr invalid =
        add(rejected, valueNode("Asset_Car.Colors.Junk", PlistValue(QStringLiteral("junk"))));
    // Hidden: its flag stays as it was, visible or not, and it never counts.
    auto hiddenData = valueNode("Asset_Car.Colors.Hidden", PlistValue(modeltest::srgb(0, 0, 255, 100)));
    hiddenData->setIsHidden(true);
    hiddenData->setIsVisible(true);
    // Hangs below the rejected container with its visible flag set. The container is still
    // expected to be invisible, so a hidden child must not count as a shown one.
    const NSTreeNode::Ptr hidden = add(rejected, hiddenData);
    // An empty container has no children to count: its flag is left as it was.
    const NSTreeNode::Ptr empty = add(shared, containerNode());
    empty->representedObject()->setIsVisible(true);

    // The colour counts live in a shared instance, so they are emptied first to make the totals
    // below come from this one update.
    ColorListUtility::sharedInstance().deleteColorListForTheme();
    c->updateNodeVisibility(root);
    struct Case
    {
        const char *what;
        NSTreeNode::Ptr node;
        bool visible;
    };
    for (const Case &k :
         {Case{"catalogue value", known, true}, Case{"second catalogue value", car, true},
          Case{"container with a shown value", shown, true}, Case{"unknown key path", unknown, false},
          Case{"invalid colour", invalid, false}, Case{"hidden", hidden, true},
          Case{"container of rejected values", rejected, false}, Case{"empty container", empty, true}}) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.node->representedObject()->isVisible(), k.visible);
    }
    const QHash<QString, qint64> counts = ColorListUtility::sharedInstance().themeColors();
    // The two Asset_Car values are both 255, 0, 0, which gives FF0000 twice. The green one is
    // dropped for its key path and the blue one for being hidden, so neither has an entry.
    EXPECT_EQ(counts.value(QStringLiteral("FF0000")), 2);
    EXPECT_FALSE(counts.contains(QStringLiteral("00FF00")));
    EXPECT_FALSE(counts.contains(QStringLiteral("0000FF")));
}

TEST_F(EditorWindow, gridSettingsSeeding_givesATreeWithoutSettingsTheUserDefault_andSavesIt)
{
    // An application whose default tree has a grid node without settings.
    const QByteArray previousBundle = qgetenv("TINTORA_BUNDLE_DIR");
    // Looked up before TINTORA_BUNDLE_DIR is switched below, while the bundle still leads to the
    // real resources.
    const QString settings =
        Bundle::main().pathForResource(QStringLiteral("ThemeSettings"), QStringLiteral("plist"));
    const QString app = QDir::tempPath() + QStringLiteral("/Scratch/Tintora.app");
    const QString resources = app + QStringLiteral("/Contents/Resources");
    QDir().mkpath(resources);
    // QFile::copy does not overwrite, so this also fails when a file from an earlier run is still
    // in the scratch folder.
    ASSERT_TRUE(QFile::copy(settings, resources + QStringLiteral("/ThemeSettings.plist")));
    modeltest::writeDefaultTree(
        resources, modeltest::group(QStringLiteral("root"),
                                    {modeltest::leaf(QStringLiteral("Colors.Arrange.Background"),
                                                     PlistValue(modeltest::srgb(1, 1, 1, 100))),
                                     modeltest::leaf(QStringLiteral("Asset Sets:Track Grids"))}));
    qputenv("TINTORA_BUNDLE_DIR", app.toUtf8());
    // Puts the variable back in its destructor, so it also runs when a failed assertion leaves the
    // test early. The controller is declared later and is therefore destroyed before the switch
    // back.
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("TINTORA_BUNDLE_DIR", value); }
    } restore{previousBundle};

    const QString path = writeUserTheme(QStringLiteral("Grid"));
    setDefault(QStringLiteral("trackGridSettings"),
               PlistValue(PlistDict{
                   {QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(2))},
                   {QStringLiteral("arrangeWorkspaceBrightColor"), PlistValue(QStringLiteral("x"))},
                   {QStringLiteral("arrangeWorkspaceDarkColor"), PlistValue(QStringLiteral("y"))}}));
    const QByteArray before = bytesOf(path);
    auto c = make();
    c->selectTheme(QStringLiteral("Grid"));
    const std::shared_ptr<VTNodeData> grid =
        treeNodeForKeyPath(QStringLiteral("Asset Sets:Track Grids"), c->rootTreeNode());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->trackGridSettings());
    // Only the background mode is taken over from the user default. Of its three keys the two
    // workspace colours, x and y, must be left out.
    EXPECT_EQ(*grid->trackGridSettings(),
              (PlistDict{{QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(2))}}));
    // Opening the theme is enough to save the seeded settings, with no save call in between. The
    // matching test above expects unchanged bytes for a theme that has its own.
    EXPECT_NE(bytesOf(path), before);
}

TEST_F(EditorWindow, withoutARenderer_templatePagesAreLeftAndTheCompletionRunsOnce)
{
    auto c = make();
    int completions = 0;
    // The count is checked right after the call, so the completion must run before it returns. A
    // caller waiting for it would otherwise never go on.
    c->views().renderer->renderSVGCollections(
        PlistDict{{QStringLiteral("/pages/arrange.html"),
                   PlistValue(PlistDict{
                       {QStringLiteral("imageCollection"), PlistValue(PlistArray{PlistValue("a")})}})}},
        [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    c->views().renderer->renderSVGCollections({}, nullptr); // no completion: nothing to call
}
