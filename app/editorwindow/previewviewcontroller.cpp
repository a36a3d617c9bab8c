/*
 * Builds and runs the theme editor's main view: a toolbar, the tree and preview tabs, and an
 * overlay, with one theme open at a time. The open theme is a name, a store flag and a node tree:
 * selectTheme stores the name, loadSelectedTheme carries expansion and selection across the
 * change, and reloadThemeTree reads the file and refreshes the tabs. refreshControls derives the
 * buttons' state from the same fields, so it has to run again after they change. The constructor
 * builds the widgets, viewDidLoad fills them once, and a notification reloads the theme later.
 * Save results come back through themeSaveFinished; showPorting and endPorting bracket a run
 * during which closing is put off.
 */
#include "previewviewcontroller.h"

#include "colorlistutility.h"
#include "common/defaultskeys.h"
#include "editorbridge.h"
#include "editorcolors.h"
#include "editorresources.h"
#include "foundation/bundle.h"
#include "foundation/notificationcenter.h"
#include "foundation/undomanager.h"
#include "foundation/userdefaults.h"
#include "hoverbutton.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "progressview.h"
#include "system/systemversion.h"
#include "themestate.h"
#include "utility.h"
#include "vtnodedata.h"
#include "widgets/currentevent.h"
#include "widgets/windowinput.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEditorWindow, "tintora.editor.window")

const QString PreviewViewController::kDefaultThemeName = QStringLiteral("Default");
// Posting this makes a loaded editor select the stored last theme again and reread its file;
// viewDidLoad subscribes and the destructor unsubscribes.
const QString PreviewViewController::kRefreshControlsNotification =
    QStringLiteral("NeedRefreshControlsNotification");
// Used when the stored favourites are missing or are not a list of texts; a stored empty list
// counts as the user's choice and is kept.
const QStringList PreviewViewController::kDefaultFavoriteThemeNames = {
    QStringLiteral("Ember"),    QStringLiteral("Forest"),      QStringLiteral("Graphite"),
    QStringLiteral("Midnight"), QStringLiteral("Neon Night"),  QStringLiteral("Nordic Frost"),
    QStringLiteral("Ocean"),    QStringLiteral("Rose Quartz"),
};

namespace {

// A pixmap or icon does not tell which image it came from, so showImage also records the name
// under this property and imageNameOf reads it back.
const char kImageNameProperty[] = "imageName";
const QString kLastSelectedTheme = QLatin1String(defaultskeys::kLastSelectedTheme);
const QString kFavoriteThemes = QStringLiteral("FavoriteThemesV3");
const QString kThemeExtension = QStringLiteral("qorvt");

// Shared by all editors of the process, so reopening the editor does not bring the permission
// alert up again.
bool s_permissionWindowShown = false;

void showImage(QLabel *label, const QString &name)
{
    label->setPixmap(editorresources::image(name).pixmap(16, 16));
    label->setProperty(kImageNameProperty, name);
}

void showImage(QAbstractButton *button, const QString &name)
{
    button->setIcon(editorresources::image(name));
    button->setProperty(kImageNameProperty, name);
}

QPushButton *toolButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    return button;
}

} // namespace

// The model gets a shared pointer that counts references on m_lifetime but points at this
// controller. Releasing the last reference frees the small m_lifetime block and leaves the
// controller alone, whose life stays with its own owner.
PreviewViewController::PreviewViewController(EditorViews views, QObject *parent)
    : QObject(parent), m_views(std::move(views)), m_selectedThemeName(kDefaultThemeName),
      m_rootTreeNode(NSTreeNode::treeNodeWithRepresentedObject(nullptr)), m_lifetime(std::make_shared<char>())
{
    // Has to come before buildView, which calls into the tabs without testing the slots for null.
    m_views.fillEmptySlots();
    m_previewModel = std::make_unique<PreviewModel>(
        std::shared_ptr<PreviewController>(m_lifetime, static_cast<PreviewController *>(this)));
    // The default answers ask the system through Utility; setPermissionQuestions can replace all
    // four.
    m_permissions = {[] { return Utility::sharedInstance().isAccessibiltyEnabled(); },
                     [] { return Utility::sharedInstance().CheckPermission(); },
                     [] { return Utility::sharedInstance().isFullDiskAccessEnabled(); },
                     [] {
                         return Utility::sharedInstance().isAppManagementEnabled();
                     }};
    setHostVersionCode(nullptr);
    buildView();
}

PreviewViewController::~PreviewViewController()
{
    // The observer goes first, so a notification posted while the views are taken down no longer
    // reaches this editor.
    if (m_refreshObserver)
        NotificationCenter::defaultCenter().removeObserver(m_refreshObserver);
    // A view that is itself a widget of the window (the preview) lies inside the controller's view:
    // it goes first, so the view does not delete it a second time. Empty forms answer meanwhile.
    m_views = EditorViews();
    m_views.fillEmptySlots();
    // The pointer is guarded: if the window that held the view has already deleted it, it is null
    // here and the delete does nothing.
    delete m_view.data();
    // The theme menu is a window of its own (the store submenu lies inside it): it goes with its editor.
    delete themeMenu.data();
    // If the submenu was deleted together with the theme menu, this guarded pointer is null by
    // now; otherwise the submenu still has to be deleted here.
    delete storeThemeMenu.data();
}

// Creates the widgets and wires the buttons, but loads no theme: images, tooltips and enabled
// states come in viewDidLoad. The tabs' own widgets must exist already, because they are placed
// into the containers here.
void PreviewViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("PreviewViewController"));

    auto *toolbar = new QHBoxLayout;
    themeMenuBtn = toolButton(QStringLiteral("themeMenuBtn"), m_view);
    themePopupArrow = new QLabel(QStringLiteral("\u25BE"), m_view);
    themeSelectedStatusIcon = new QLabel(m_view);
    btnNewTheme = toolButton(QStringLiteral("btnNewTheme"), m_view);
    btnDuplicateTheme = toolButton(QStringLiteral("btnDuplicateTheme"), m_view);
    btnRenameTheme = toolButton(QStringLiteral("btnRenameTheme"), m_view);
    btnDeleteTheme = toolButton(QStringLiteral("btnDeleteTheme"), m_view);
    btnImportTheme = toolButton(QStringLiteral("btnImportTheme"), m_view);
    btnExportTheme = toolButton(QStringLiteral("btnExportTheme"), m_view);
    btnRevertToOriginalTheme = toolButton(QStringLiteral("btnRevertToOriginalTheme"), m_view);
    btnAddToFavorite = toolButton(QStringLiteral("btnAddToFavorite"), m_view);
    // Checkable because the button shows a state: refreshControls checks it when the open theme is
    // a favourite.
    btnAddToFavorite->setCheckable(true);
    btnExploreCustomUserTheme = toolButton(QStringLiteral("btnExploreCustomUserTheme"), m_view);
    btnVirtualDisplayTool = toolButton(QStringLiteral("btnVirtualDisplayTool"), m_view);
    btnTreeDisplayTool = toolButton(QStringLiteral("btnTreeDisplayTool"), m_view);
    useTrackColorBtn = toolButton(QStringLiteral("useTrackColorBtn"), m_view);
    permissionIssueBtn = toolButton(QStringLiteral("permissionIssueBtn"), m_view);
    permissionIssueBtn->setText(QStringLiteral("!"));
    btnColorize = new HoverButton(m_view);
    btnColorize->setObjectName(QStringLiteral("btnColorize"));
    btnColorize->setIconSize(QSize(120, 28));

    // Labels for the buttons whose images are not drawn by the application.
    btnNewTheme->setText(QStringLiteral("New"));
    btnDuplicateTheme->setText(QStringLiteral("Duplicate"));
    btnRenameTheme->setText(QStringLiteral("Rename"));
    btnDeleteTheme->setText(QStringLiteral("Delete"));
    btnImportTheme->setText(QStringLiteral("Import"));
    btnExportTheme->setText(QStringLiteral("Export"));
    btnRevertToOriginalTheme->setText(QStringLiteral("Revert"));
    btnAddToFavorite->setText(QStringLiteral("\u2605"));
    btnExploreCustomUserTheme->setText(QStringLiteral("Store"));

    for (QWidget *w : std::initializer_list<QWidget *>{
             themeMenuBtn, themePopupArrow, themeSelectedStatusIcon, btnNewTheme, btnDuplicateTheme,
             btnRenameTheme, btnDeleteTheme, btnImportTheme, btnExportTheme, btnRevertToOriginalTheme,
             btnAddToFavorite, btnExploreCustomUserTheme})
        toolbar->addWidget(w);
    toolbar->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{btnVirtualDisplayTool, btnTreeDisplayTool,
                                                       useTrackColorBtn, permissionIssueBtn, btnColorize})
        toolbar->addWidget(w);

    mainContainerView = new QWidget(m_view);
    middleContainerView = new QWidget(mainContainerView);
    middleContainerView->setObjectName(QStringLiteral("middleContainerView"));
    treeTabContainer = new QWidget(mainContainerView);
    treeTabContainer->setObjectName(QStringLiteral("treeViewTab"));
    previewContainer = new QWidget(mainContainerView);
    previewContainer->setObjectName(QStringLiteral("windowsTabView"));
    auto *tabs = new QVBoxLayout(mainContainerView);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->addWidget(middleContainerView);
    tabs->addWidget(treeTabContainer, 1);
    tabs->addWidget(previewContainer, 1);
    // The layout is created even when there is no content to put in it, because the palette and
    // plug-in group widgets are added to previewContainer's layout afterwards.
    const auto place = [](QWidget *container, QWidget *content) {
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        if (content)
            layout->addWidget(content);
    };
    place(treeTabContainer, m_views.treeTab->widget());
    place(previewContainer, m_views.preview->widget());
    // The palette and plug-in group tabs show inside the preview.
    if (QWidget *palette = m_views.paletteTab->widget())
        previewContainer->layout()->addWidget(palette);
    if (QWidget *groups = m_views.pluginGroupsTab->widget())
        previewContainer->layout()->addWidget(groups);
    m_views.preview->setNativeTabs(m_views.paletteTab->widget(), m_views.pluginGroupsTab->widget());
    // The tabs receive a plain pointer; the model stays owned by this controller.
    m_views.treeTab->setPreviewModel(m_previewModel.get());
    m_views.preview->setPreviewModel(m_previewModel.get());
    m_views.pluginGroupsTab->setPreviewModel(m_previewModel.get());

    // The overlay and the panel host lie over everything else.
    auto *stack = new QStackedLayout;
    // StackAll keeps the pages visible together, where the default mode would show one at a time.
    // The panel host and the progress view are therefore hidden explicitly, in viewDidLoad and
    // endPorting.
    stack->setStackingMode(QStackedLayout::StackAll);
    childViewContainerView = new QWidget(m_view);
    childViewContainerView->setObjectName(QStringLiteral("childViewContainerView"));
    progressView = new ProgressView(m_view);
    stack->addWidget(mainContainerView);
    stack->addWidget(childViewContainerView);
    stack->addWidget(progressView);

    auto *column = new QVBoxLayout(m_view);
    column->addLayout(toolbar);
    column->addLayout(stack, 1);

    connect(themeMenuBtn, &QPushButton::clicked, this, [this] { showThemeMenu(themeMenuBtn); });
    connect(btnColorize, &QPushButton::clicked, this, &PreviewViewController::colorizeLogicPro);
    connect(btnVirtualDisplayTool, &QPushButton::clicked, this, [this] { switchDisplayMode(0); });
    connect(btnTreeDisplayTool, &QPushButton::clicked, this, [this] { switchDisplayMode(1); });
    connect(useTrackColorBtn, &QPushButton::clicked, this, &PreviewViewController::showUseTrackColorPopover);
    connect(permissionIssueBtn, &QPushButton::clicked, this, [] {
        if (EditorBridge *bridge = EditorBridge::shared())
            bridge->showPermissionIssueAlert();
    });
    connectFileActions();
}

// Gives the empty text for a null widget and for one whose image was not set through showImage.
QString PreviewViewController::imageNameOf(const QObject *widget)
{
    return widget ? widget->property(kImageNameProperty).toString() : QString();
}

// Changes the answers but not the button: the permission sign follows at the next refreshControls.
void PreviewViewController::setPermissionQuestions(PermissionQuestions questions)
{
    m_permissions = std::move(questions);
}

bool PreviewViewController::permissionWindowShown()
{
    return s_permissionWindowShown;
}

void PreviewViewController::resetPermissionWindowShownForTesting()
{
    s_permissionWindowShown = false;
}

// ---- life cycle ----

void PreviewViewController::loadBundleThemeNames()
{
    // Starts from an empty list, so a second call does not double the names and a missing folder
    // leaves none.
    bundleThemeNames.clear();
    const QDir folder(Bundle::main().resourcePath() + QStringLiteral("/theme"));
    if (!folder.exists())
        return;
    // Entries come sorted by name. Just the last suffix is cut, so "Neon.v2.qorvt" gives
    // "Neon.v2", and an entry without a suffix keeps its whole name.
    for (const QFileInfo &entry :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        bundleThemeNames.append(entry.suffix().isEmpty() ? entry.fileName() : entry.completeBaseName());
}

// Takes the stored list whole or not at all: ["Ocean", 5] holds a number, so the defaults replace
// it, "Ocean" included. An empty array passes the check and leaves the user without favourites, as
// stored.
void PreviewViewController::loadFavoriteThemeNames()
{
    const PlistValue stored = UserDefaults::standard().object(kFavoriteThemes);
    if (stored.isArray()) {
        QStringList names;
        bool allText = true;
        for (const PlistValue &element : stored.toArray()) {
            if (!element.isString()) {
                allText = false;
                break;
            }
            names.append(element.toString());
        }
        if (allText) {
            favoriteThemeNames = names;
            return;
        }
    }
    favoriteThemeNames = kDefaultFavoriteThemeNames;
}

void PreviewViewController::viewDidLoad()
{
    // A second call would register a second observer and set the tabs up again, so it returns at
    // once.
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;

    btnColorize->defaultImage = editorresources::image(QStringLiteral("Colorize butt eyedrop + text"));
    btnColorize->hoverImage = editorresources::image(QStringLiteral("Colorize butt eyedrop + text hover"));
    showImage(btnColorize, QStringLiteral("Colorize butt eyedrop + text"));
    btnColorize->setToolTip(QStringLiteral("Apply to Logic Pro."));

    loadBundleThemeNames();
    // Before the first refresh, so the favourite button follows the user's favourites from the start.
    loadFavoriteThemeNames();
    m_views.themeMenu->buildThemeMenu(*this);

    // The remembered theme may have been deleted or renamed since; a name that is not in
    // allThemeNames falls back to Default.
    const QString last = UserDefaults::standard().string(kLastSelectedTheme);
    selectTheme(!last.isEmpty() && allThemeNames.contains(last) ? last : kDefaultThemeName);
    refreshControls();

    QPalette arrow = themePopupArrow->palette();
    arrow.setColor(QPalette::Window, editorcolors::themePopupArrowBackground());
    themePopupArrow->setPalette(arrow);
    themePopupArrow->setAutoFillBackground(true);

    applyToolTips();
    // Uses the end of a run to put the overlay into its resting state: hidden, timer stopped,
    // mouse input accepted.
    endPorting();
    treeTabContainer->setHidden(true);

    if (!Utility::sharedInstance().logicProApplicationPath().isEmpty()) {
        reloadThemeTree();
        refreshControls();
    }
    switchDisplayMode(0);
    m_views.treeTab->setupTreeView();
    m_views.preview->setupTabsCollectionView();
    m_views.preview->setupWebView();
    m_views.preview->loadPage(PreviewView::kArrangeWindow);
    m_views.paletteTab->setupPaletteView();
    PluginGroupsTabView &groups = *m_views.pluginGroupsTab;
    groups.installDefaultGroupTemplates();
    groups.loadGroupTemplates();
    groups.reloadTemplatePopup();
    groups.setupPluginViews();
    groups.setupStylePopup();
    groups.setupTooltips();

    // The handler holds a guarded pointer, so it does nothing once the editor is gone. The
    // returned handle is kept because the destructor needs it to unsubscribe.
    m_refreshObserver = NotificationCenter::defaultCenter().addObserver(
        kRefreshControlsNotification, nullptr,
        [self = QPointer<PreviewViewController>(this)](const Notification &) {
            if (self)
                self->refreshControlsWithNotification();
        });
    childViewContainerView->setHidden(true);
    permissionIssueBtn->setToolTip(
        QStringLiteral("Grant Tintora the required permissions for accessing the Logic Pro resources"));
    // Asks isHidden and not isVisible: while the window is not on screen yet, isVisible would be
    // false even for a button that refreshControls has decided to show. The flag is set before the
    // alert, so an editor loaded while the alert is open does not show another.
    if (!permissionIssueBtn->isHidden() && !s_permissionWindowShown) {
        s_permissionWindowShown = true;
        if (EditorBridge *bridge = EditorBridge::shared())
            bridge->showPermissionIssueAlert();
    }
}

void PreviewViewController::viewDidAppear()
{
    updateWindowTitleAndPublishState();
}

// ---- the open theme ----

QString PreviewViewController::themeFilePath() const
{
    // Default has no theme file; its path names the bundled resource instead, whatever the store
    // flag says.
    if (m_selectedThemeName == kDefaultThemeName)
        return Bundle::main().pathForResource(QStringLiteral("data"), QStringLiteral("bin"));
    const Utility &utility = Utility::sharedInstance();
    const QString folder =
        m_isStoreThemeSelected ? utility.getStoreThemeFolderPath() : utility.getThemeFolderPath();
    // An empty path means there is no folder to look in; reloadThemeTree then reads nothing and
    // treats the theme as unreadable.
    if (folder.isEmpty())
        return {};
    // A theme is either a single file or a folder with a fixed file name inside. For "Ocean" the
    // result is "<folder>/Ocean.qorvt", or "<folder>/Ocean/Tintora.qorvt" when "<folder>/Ocean" is
    // a directory. The extension is added without checking that the file exists.
    QString candidate = folder + QLatin1Char('/') + m_selectedThemeName;
    if (QFileInfo(candidate).isDir())
        candidate += QStringLiteral("/Tintora");
    return candidate + QLatin1Char('.') + kThemeExtension;
}

// Looks for a backup file of this name and does not read it. For a theme that is not bundled, this
// decides whether Revert is enabled.
bool PreviewViewController::hasCustomThemeBackup(const QString &name) const
{
    return QFileInfo::exists(Utility::sharedInstance().getCustomThemeBackupFolderPath() + QLatin1Char('/') +
                             name + QLatin1Char('.') + kThemeExtension);
}

// Decided by name: a user's theme counts as bundled when the application ships a file of the same
// name, since that file is what it can be reverted to. A store theme does not count, even with an
// equal name.
bool PreviewViewController::isSelectedThemeBundled() const
{
    return !m_isStoreThemeSelected &&
           QFileInfo::exists(Bundle::main().resourcePath() + QStringLiteral("/theme/") + m_selectedThemeName +
                             QLatin1Char('.') + kThemeExtension);
}

// Opens the theme without checking the name, so callers compare it with allThemeNames first or
// pass Default. m_isStoreThemeSelected is left as it is and must be right before the call, because
// themeFilePath picks the folder by it. The result is true even when the file could not be read;
// that shows in m_unreadableThemeFile.
bool PreviewViewController::selectTheme(const QString &name)
{
    m_views.popovers->closeThemePreviewPopover();
    // One more try before the tree that holds them goes; the user was told when they failed.
    if (m_unsaved)
        m_previewModel->saveTheme(false);
    // Must follow the save above: from here on themeFilePath answers with the new theme's file,
    // while the tree in memory still belongs to the old one.
    m_selectedThemeName = name;
    loadSelectedTheme();
    themeMenuBtn->setText(name);
    return true;
}

void PreviewViewController::loadSelectedTheme()
{
    refreshControls();
    TreeTabView &tree = *m_views.treeTab;

    // Positions are remembered as index paths and not as nodes, because reloadThemeTree replaces
    // the nodes. A path such as "second child, then first child" can be looked up again in the new
    // tree.
    std::optional<IndexPath> selectedPath;
    const QList<int> selected = tree.selectedRows();
    if (!selected.isEmpty()) {
        if (NSTreeNode *item = tree.itemAtRow(selected.first()))
            selectedPath = item->indexPath();
    }
    QList<IndexPath> frontier;
    for (const NSTreeNode::Ptr &child : m_rootTreeNode->childNodes())
        frontier += tree.collectExpandedPaths(child.get());
    const std::optional<QPointF> origin = tree.scrollOrigin();

    reloadThemeTree();
    // The recorded steps belong to the tree that was just replaced; undoing one now would carry an
    // edit from one theme into another.
    if (m_undoManager)
        m_undoManager->removeAllActions();

    // A path that leads to no node in the new tree is skipped, so a theme with fewer entries
    // simply opens less expanded.
    for (const IndexPath &path : frontier) {
        const NSTreeNode::Ptr node = m_rootTreeNode->descendantNodeAtIndexPath(path);
        if (node && node->parentNode())
            tree.expandParents(node->parentNode());
    }
    // The scroll position is put back together with the selection; without a selected row that
    // still exists, neither is restored.
    if (selectedPath) {
        if (const NSTreeNode::Ptr node = m_rootTreeNode->descendantNodeAtIndexPath(*selectedPath)) {
            const int row = tree.rowForItem(node.get());
            tree.expandParents(node.get());
            tree.scrollToPoint(origin.value_or(QPointF()));
            tree.selectRows({row}, false);
        }
    }

    // A theme without grid settings takes the user's, without the workspace colours, and keeps them.
    if (const std::shared_ptr<VTNodeData> grid =
            treeNodeForKeyPath(QStringLiteral("Asset Sets:Track Grids"), m_rootTreeNode.get())) {
        if (!grid->trackGridSettings()) {
            // Stays empty when the user has stored no dictionary; the grid is then set to no
            // settings, and the theme is saved all the same.
            std::optional<PlistDict> settings;
            const PlistValue stored =
                UserDefaults::standard().object(QLatin1String(defaultskeys::kTrackGridSettings));
            if (stored.isDict()) {
                // A copy, so removing the two workspace colours does not touch the user's stored
                // settings.
                PlistDict dict = stored.toDict();
                dict.remove(QStringLiteral("arrangeWorkspaceBrightColor"));
                dict.remove(QStringLiteral("arrangeWorkspaceDarkColor"));
                settings = dict;
            }
            grid->setTrackGridSettings(settings);
            m_previewModel->saveTheme(false);
        }
    }
}

// Replaces the tree in memory with what the open theme's file holds, then refreshes all that
// depends on it. Changes that were not saved are dropped here, so selectTheme tries to save them
// before it gets this far. Expansion and selection are not kept; loadSelectedTheme wraps this call
// for that.
void PreviewViewController::reloadThemeTree()
{
    const bool isDefault = m_selectedThemeName == kDefaultThemeName;
    ColorListUtility &colors = ColorListUtility::sharedInstance();
    if (!isDefault)
        colors.deleteColorListForTheme();
    const QString path = themeFilePath();
    // The Default theme's resource is the default tree itself, not a theme file over it: reading it
    // as a theme file gives nothing, which would leave Default empty.
    NSTreeNode::Ptr tree;
    if (isDefault)
        tree = NSTreeNodeUtility::sharedInstance().defaultTree();
    else if (!path.isEmpty())
        tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
    // The old root is emptied, not dropped: if no tree can be loaded below, this childless root
    // stays in m_rootTreeNode, and code that walks it needs no null test.
    while (!m_rootTreeNode->childNodes().empty())
        m_rootTreeNode->removeChildAt(0);
    // A new tree (or none) replaces what the last failed save could not write.
    m_unreadableThemeFile.reset();
    // A new tree starts a new episode, so its first failed save is reported again.
    m_saveFailureTold = false;
    setUnsaved(false);
    // A tree without children counts as a failed read, the same as no tree at all.
    if (tree && !tree->childNodes().empty()) {
        m_rootTreeNode = tree;
        if (isDefault)
            NSTreeNodeUtility::reloadColorForTheme(m_rootTreeNode.get());
        updateNodeVisibility(m_rootTreeNode.get());
    } else {
        qCWarning(lcEditorWindow) << "theme file gave no tree:" << path;
        // The empty tree stands for no theme: it is never saved over the file it failed to read.
        if (!isDefault)
            m_unreadableThemeFile = path.isEmpty() ? m_selectedThemeName : path;
    }
    // Runs after both branches, so a failed read also clears what the tabs showed of the previous
    // theme.
    m_previewModel->loadRegionPaletteValues();
    m_previewModel->loadGridSettings();
    m_views.treeTab->reloadTree();
    m_views.preview->initializeVarColors();
    colors.generateColorListForTheme();
    updateUseTrackColorButton();
}

// Decides from the bottom up what the tree shows: a node is visible if at least one of its
// children is. With one child of a valid colour and one without, the first is shown, the second is
// not, and the parent is shown. Visible colours are also counted by their hex value on the way.
void PreviewViewController::updateNodeVisibility(NSTreeNode *node)
{
    if (!node)
        return;
    NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
    bool anyVisible = false;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        // A child without data, or one marked hidden, is passed over with its whole branch: its
        // flag stays as it was and it does not make the parent visible.
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        if (!data || data->isHidden())
            continue;
        // The recursion sets the child's own flag, so the flag has to be read after it.
        if (!child->isLeaf()) {
            updateNodeVisibility(child.get());
            if (data->IsNodeVisible())
                anyVisible = true;
        }
        // A container has no colour to test, so its children alone decide. A child that has
        // children but is no container goes on, and the colour test sets its flag anew.
        if (data->isContainer())
            continue;
        const std::optional<QStringList> keyPaths = data->keyPaths();
        const QString first = keyPaths && !keyPaths->isEmpty() ? keyPaths->first() : QString();
        if (utility.showNode(*data) && utility.isValidColor(data->colorNameRef(), first)) {
            data->setIsVisible(true);
            anyVisible = true;
            // A colour name that gives no hex value still leaves the node visible; it is just not
            // counted.
            if (const std::optional<QString> hex = m_previewModel->hexColorForKey(data->colorNameRef()))
                ColorListUtility::sharedInstance().addColorHexOccurence(*hex);
        } else {
            data->setIsVisible(false);
        }
    }
    // The root made in the constructor carries no data, so there may be no flag to set.
    if (const std::shared_ptr<VTNodeData> &own = node->representedObject())
        own->setIsVisible(anyVisible);
}

// True means there is nothing to ask the user for. On systems before 13 the answer is true without
// asking any question.
bool PreviewViewController::permissionButtonHidden()
{
    if (!systeminfo::isAtLeast(QStringLiteral("13")))
        return true;
    // Either of these two missing is enough to show the button. With both granted: Full Disk
    // Access off hides it, since the last permission cannot be known; on, with App Management off,
    // shows it; both on hides it.
    if (!m_permissions.isAccessibiltyEnabled() || !m_permissions.CheckPermission())
        return false;
    // App Management can only be read with Full Disk Access.
    return !m_permissions.isFullDiskAccessEnabled() || m_permissions.isAppManagementEnabled();
}

// Sets the toolbar from the current fields and stored settings and changes no theme, so it can be
// called as often as needed. It has to be called after the name, the store flag, the favourites or
// the display mode change.
void PreviewViewController::refreshControls()
{
    const bool isDefault = m_selectedThemeName == kDefaultThemeName;
    const bool isStore = m_isStoreThemeSelected;
    const bool isBundled = isSelectedThemeBundled();
    // The icon compares the open theme with the stored last one; the two differ while the user
    // looks at another theme.
    showImage(themeSelectedStatusIcon,
              m_selectedThemeName == UserDefaults::standard().string(kLastSelectedTheme)
                  ? QStringLiteral("ThemeSelected")
                  : QStringLiteral("ThemeUnselected"));
    // For a bundled theme such as "Ember", Delete, Export and Revert are enabled but Rename is
    // not. A user's own theme can be renamed, and reverted if a backup exists. Default and store
    // themes allow none of the four.
    btnDeleteTheme->setEnabled(!isDefault && !isStore);
    btnRenameTheme->setEnabled(!isDefault && !isBundled && !isStore);
    btnExportTheme->setEnabled(!isDefault && !isStore);
    btnRevertToOriginalTheme->setEnabled(!isDefault && !isStore &&
                                         (isBundled || hasCustomThemeBackup(m_selectedThemeName)));
    showImage(btnVirtualDisplayTool, currentWindowType == 0
                                         ? QStringLiteral("virtual display mode tool selected")
                                         : QStringLiteral("virtual display mode tool un selected"));
    showImage(btnTreeDisplayTool, currentWindowType == 1
                                      ? QStringLiteral("list display mode tool selected")
                                      : QStringLiteral("list display mode tool un selected"));
    btnAddToFavorite->setChecked(favoriteThemeNames.contains(m_selectedThemeName));
    btnAddToFavorite->setEnabled(!isDefault && !isStore);
    // Hidden first, so the sign does not stand there from an earlier refresh while the questions
    // are being answered.
    permissionIssueBtn->setHidden(true);
    permissionIssueBtn->setHidden(permissionButtonHidden());
}

// Follows the stored last theme, which may differ from the one open here. If that name is empty or
// no longer listed, the open theme stays and the reload at the end still rereads its file.
void PreviewViewController::refreshControlsWithNotification()
{
    updateWindowTitleAndPublishState();
    Utility::sharedInstance().verifyAudioPlugin();
    const QString last = UserDefaults::standard().string(kLastSelectedTheme);
    if (!last.isEmpty() && allThemeNames.contains(last))
        selectTheme(last);
    refreshControls();
    reloadThemeTree();
}

// A state file that cannot be written is logged and nothing more; the title is set either way.
void PreviewViewController::updateWindowTitleAndPublishState()
{
    if (!ThemeState::publish())
        qCWarning(lcEditorWindow) << "the applied-theme state file was not written";
    applyWindowTitle();
}

// Sets the title of whatever top-level widget holds the view, which is the view itself until it is
// put into a window. The view can be gone already during teardown.
void PreviewViewController::applyWindowTitle()
{
    if (!m_view)
        return;
    m_view->window()->setWindowTitle(m_unsaved ? QStringLiteral("Logic Pro Tintora (not saved)")
                                               : QStringLiteral("Logic Pro Tintora"));
}

// The title is touched only on a real change, as a drag in the colour panel reports a save at
// every step.
void PreviewViewController::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    applyWindowTitle();
}

// A success closes the episode and allows a new alert. For fail, fail, success, fail, the user is
// told at the first and the last failure, while the title says "not saved" after each of the
// three.
void PreviewViewController::themeSaveFinished(const Result<void> &result)
{
    if (result) {
        m_saveFailureTold = false;
        setUnsaved(false);
        return;
    }
    setUnsaved(true);
    // Once per episode: a drag in the colour panel saves at every step.
    if (m_saveFailureTold)
        return;
    // Set before the alert opens, so another save failing while it is on screen does not put a
    // second one over it.
    m_saveFailureTold = true;
    Utility::sharedInstance().showAlert(
        QStringLiteral("The theme could not be saved"), QStringLiteral("OK"), QString(),
        result.error() + QStringLiteral("\n\nYour changes stay in the editor and are written with the next "
                                        "change that can be saved."));
}

// ---- theme menu ----

void PreviewViewController::showThemeMenu(QWidget *sender)
{
    if (!sender)
        return;
    // The button's lower left corner in window coordinates; it becomes a screen position just
    // before the menu opens.
    const QPoint corner = sender->mapTo(sender->window(), QPoint(0, sender->height()));
    if (!currentevent::current())
        return;
    // Built anew at each opening, so the menu matches the current themes. It may leave no menu,
    // hence the test that follows.
    m_views.themeMenu->buildThemeMenu(*this);
    if (themeMenu)
        themeMenu->popup(sender->window()->mapToGlobal(corner));
}

// Shows the preview for the highlighted theme and closes it in every other case: a foreign menu,
// no item, or an item that names no theme. In the store submenu any item counts as a theme,
// because its titles need not be in allThemeNames.
void PreviewViewController::menuWillHighlightItem(QMenu *menu, QAction *item)
{
    SharedPopovers &popovers = *m_views.popovers;
    if (!menu)
        return;
    const bool isThemeMenu = themeMenu && menu == themeMenu.data();
    // A submenu is recognised by its own action being among the theme menu's entries.
    const bool isSubmenu = themeMenu && themeMenu->actions().contains(menu->menuAction());
    if (!isThemeMenu && !isSubmenu) {
        popovers.closeThemePreviewPopover();
        return;
    }
    const QString title = item ? item->text() : QString();
    const bool isStoreMenu = storeThemeMenu && menu == storeThemeMenu.data();
    // Nothing highlighted (the pointer is off the items): there is no theme to preview, in the
    // Store submenu either.
    if (!item || (!allThemeNames.contains(title) && !isStoreMenu)) {
        popovers.closeThemePreviewPopover();
        return;
    }
    // In coordinates of m_view, because the popover is anchored to that view.
    const QRect button(themeMenuBtn->mapTo(m_view, QPoint(0, 0)), themeMenuBtn->size());
    // The anchor spans the open menus, slightly shortened, so the preview can stand beside them. A
    // theme menu 250 wide gives 240; a submenu 300 wide opened from it gives 290 + 245 = 535.
    int width = menu->width() - 10;
    if (isSubmenu)
        width += themeMenu->width() - 5;
    const QRect anchor(button.topLeft(), QSize(width, m_view->height()));
    popovers.showThemePreview(m_views.themeMenu->themePreviewData(title, isStoreMenu), anchor, m_view);
}

void PreviewViewController::menuDidClose()
{
    m_views.popovers->closeThemePreviewPopover();
}

// The tables hold keys, not texts; localizedString turns them into what the user reads. The
// buttons are used without a null test, so buildView must have run.
void PreviewViewController::applyToolTips()
{
    const std::pair<QWidget *, const char *> tips[] = {
        {themeMenuBtn, "chooseTheme"},
        {btnNewTheme, "tooltipNewTheme"},
        {btnDuplicateTheme, "tooltipDuplicateTheme"},
        {btnRenameTheme, "tooltipRenameTheme"},
        {btnDeleteTheme, "tooltipDeleteTheme"},
        {btnImportTheme, "tooltipImportTheme"},
        {btnExportTheme, "tooltipExportTheme"},
        {btnRevertToOriginalTheme, "tooltipRevertToOriginalTheme"},
        {btnAddToFavorite, "tooltipAddToFavorite"},
        {btnExploreCustomUserTheme, "tooltipExploreCustomUserTheme"},
        {btnVirtualDisplayTool, "tooltipVirtualDisplay"},
        {btnTreeDisplayTool, "tooltipTreeView"},
    };
    for (const auto &[widget, key] : tips)
        widget->setToolTip(editorresources::localizedString(QLatin1String(key)));
    useTrackColorBtn->setToolTip(editorresources::localizedString(QStringLiteral("tooltipUseTrackColor")));
    // Screen readers read a button's name: these buttons show only an image or a sign.
    const std::pair<QWidget *, const char *> names[] = {
        {btnVirtualDisplayTool, "nameVirtualDisplay"},
        {btnTreeDisplayTool, "nameTreeView"},
        {useTrackColorBtn, "nameUseTrackColor"},
        {btnAddToFavorite, "nameAddToFavorite"},
        {btnColorize, "nameColorize"},
        {permissionIssueBtn, "namePermissionIssue"},
    };
    for (const auto &[widget, key] : names)
        widget->setAccessibleName(editorresources::localizedString(QLatin1String(key)));
}

// ---- Colorize and its overlay ----

namespace {

// After the run's last steps have returned, and once the user has read any alert it showed.
void closeOnceNoAlertShows(QPointer<QWidget> window)
{
    // A delay of zero runs this at the next pass of the event loop, after the caller has returned.
    // With the window as context, Qt drops the timer if the window is destroyed first.
    QTimer::singleShot(0, window, [window] {
        if (!window)
            return;
        // Closing would pull the window away from under an open dialog, so it looks again every
        // 100 milliseconds until no modal window is left.
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(100, window, [window] { closeOnceNoAlertShows(window); });
            return;
        }
        window->close();
    });
}

} // namespace

// The run itself belongs to the handler; until one is set, pressing the button does nothing.
void PreviewViewController::colorizeLogicPro()
{
    if (m_colorizeHandler)
        m_colorizeHandler();
}

// Each run begun here must be finished with endPorting: until then m_porting holds back every
// close that asks first.
void PreviewViewController::showPorting()
{
    m_porting = true;
    progressView->showPorting();
}

// True tells the caller not to close now: the request is remembered, and endPorting closes the
// window later. False means no run is going on and nothing was recorded.
bool PreviewViewController::deferCloseUntilPortingEnds()
{
    if (!m_porting)
        return false;
    // Ending now would leave the host quit, or half written with the old theme recorded.
    m_closeWhenPortingEnds = true;
    progressView->setQuitPending(true);
    return true;
}

void PreviewViewController::startTimer()
{
    progressView->startTimer();
}

void PreviewViewController::stopTimer()
{
    progressView->stopTimer();
}

// Can be called without a run before it, as viewDidLoad does; it then just leaves the overlay
// hidden.
void PreviewViewController::endPorting()
{
    m_porting = false;
    progressView->stopAnimation();
    progressView->setHidden(true);
    windowinput::setIgnoresMouseEvents(m_view, false);
    progressView->stopTimer();
    progressView->setQuitPending(false);
    // m_porting is already false here, so the delayed close is not put off again when it asks
    // deferCloseUntilPortingEnds. The request is cleared first, so it closes the window once.
    if (m_closeWhenPortingEnds) {
        m_closeWhenPortingEnds = false;
        closeOnceNoAlertShows(m_view->window());
    }
}

// Shown first, because raising and activating have an effect on a visible window.
void PreviewViewController::activateApplication()
{
    QWidget *window = m_view->window();
    window->show();
    window->raise();
    window->activateWindow();
}
