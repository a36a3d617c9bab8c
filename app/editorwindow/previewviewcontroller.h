#pragma once

#include "colorizerunwindow.h"
#include "common/color.h"
#include "editorviews.h"
#include "nstreenode.h"
#include "previewcontroller.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class HoverButton;
class NewThemeUIViewController;
class PreviewModel;
class ProgressView;
class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;

// The controller of the editor window, the application's main window. It owns the open theme (its
// name, store flag, tree and colour model), builds the window's widgets, opens themes by name, keeps
// the controls in line with the kind of the open theme, and hosts the views of the later work in
// its slots (editorviews.h). Main thread only.
class PreviewViewController final : public QObject, public PreviewController, public ColorizeRunWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewViewController)

public:
    static const QString kDefaultThemeName;
    static const QString kRefreshControlsNotification; // "NeedRefreshControlsNotification"
    // The favourites while the user has none of their own: built-in themes.
    static const QStringList kDefaultFavoriteThemeNames;

    // How the permission button asks for the permissions (the shared Utility unless set).
    struct PermissionQuestions
    {
        std::function<bool()> isAccessibiltyEnabled;
        std::function<bool()> CheckPermission;
        std::function<bool()> isFullDiskAccessEnabled;
        std::function<bool()> isAppManagementEnabled;
    };

    explicit PreviewViewController(EditorViews views = {}, QObject *parent = nullptr);
    ~PreviewViewController() override;

    // ---- what the colour model and the Colorize run see ----
    QString selectedThemeName() const override { return m_selectedThemeName; }
    bool isStoreThemeSelected() const override { return m_isStoreThemeSelected; }
    NSTreeNode *rootTreeNode() const override { return m_rootTreeNode.get(); }
    // Empty when there is none (no data.bin for Default, no theme folder).
    QString themeFilePath() const override;
    UndoManager *undoManager() const override { return m_undoManager; }
    std::optional<QString> unreadableThemeFile() const override { return m_unreadableThemeFile; }
    // Tells the user of the first failed save of an episode (until a save succeeds or another
    // theme opens); meanwhile the window's title shows the theme as not saved.
    void themeSaveFinished(const Result<void> &result) override;
    PreviewModel *previewModel() override { return m_previewModel.get(); }
    void showPorting() override;
    void startTimer() override;
    void stopTimer() override;
    void endPorting() override;
    void refreshControls() override;
    void activateApplication() override;

    // Set by the theme menu before it opens a store theme.
    void setStoreThemeSelected(bool store) { m_isStoreThemeSelected = store; }
    NSTreeNode::Ptr sharedRootTreeNode() const { return m_rootTreeNode; }

    // ---- life cycle ----
    // The controller's view; its widgets exist from construction on.
    QWidget *view() const { return m_view; }
    // Runs once; the window calls it before the controller enters it.
    void viewDidLoad();
    bool isViewLoaded() const { return m_viewLoaded; }
    void viewDidAppear();
    // The window's undo manager while the controller is in a window; null off screen.
    void setUndoManager(UndoManager *undoManager) { m_undoManager = undoManager; }

    // ---- the open theme ----
    bool selectTheme(const QString &name);
    void loadSelectedTheme();
    void reloadThemeTree();
    void updateNodeVisibility(NSTreeNode *node);
    bool hasCustomThemeBackup(const QString &name) const;
    // Not a store theme, and the application has a built-in theme of that name.
    bool isSelectedThemeBundled() const;
    void refreshControlsWithNotification();
    void updateWindowTitleAndPublishState();

    // ---- theme menu ----
    void showThemeMenu(QWidget *sender);
    // The theme menu's hover preview; the menu builder connects its menus' hovered and aboutToHide.
    void menuWillHighlightItem(QMenu *menu, QAction *item);
    void menuDidClose();

    // The buttons' tool tips, and the names screen readers read for the buttons without a label.
    void applyToolTips();

    // ---- Edit and tree commands ----
    static const QString kColorPasteboardType; // "com.veltrossa.TintoraData"
    void copy();
    void paste();
    void UndoMenuAction();
    void RedoMenuAction();
    void ExpandAllNodes();
    void CollapseAllNodes();
    void ExpandSelectedNode();
    void CollapseSelectedNode();
    void RevertToDefault();

    // ---- theme file actions ----
    void newThemeBtnClick();
    void duplicateThemeBtnClick();
    void renameThemeBtnClick();
    void deleteThemeBtnClick();
    void RevertToOriginalTheme();
    void ImportTheme();
    void ExportTheme();
    void addToFavoriteAction();
    void btnActionExploreCustomUserTheme();
    // The backup copy's path: the backup folder joined with the theme file's name.
    static QString customThemeBackupPath(const QString &themeFilePath);
    // Replaces the theme file's backup copy with a copy of it.
    static void backUpThemeFile(const QString &themeFilePath);
    // "Default" and the names of the theme folder's files whose extension is "qorvt" in any case.
    void refreshAllThemeNames();
    // The store window (none until the store client is installed).
    void setStoreWindowShower(std::function<void()> show) { m_showStoreWindow = std::move(show); }
    // The name prompt while it shows.
    QPointer<NewThemeUIViewController> newThemeUIViewController;

    // ---- Colorize ----
    // The button's action runs what is installed here (nothing when nothing is).
    void setColorizeHandler(std::function<void()> handler) { m_colorizeHandler = std::move(handler); }
    void colorizeLogicPro();
    // From showPorting until endPorting: a Colorize run has quit or is writing to the host.
    bool isPorting() const { return m_porting; }
    // Asked before the window closes: while a run goes on, the close waits for its end (the overlay
    // says so) and true comes back; the window then closes once the run has ended.
    bool deferCloseUntilPortingEnds();

    // ---- display modes and editing services ----
    void switchDisplayMode(quint8 mode);
    void updateUseTrackColorButton();
    // A colour, or a number or text as the theme holds it.
    using BatchValue = std::variant<Color, PlistValue>;
    // Writes `value` into each node of `keyPaths` (none writes nothing), then saves the theme.
    void applyColorValues(const QStringList &keyPaths, const std::optional<BatchValue> &value,
                          bool registerUndo);
    void setOptionValue(bool value, const QString &keyPath);
    void applyOptionValue(bool value, const QList<int> &selectedRows, const QList<IndexPath> &frontier,
                          const QPointF &scrollOrigin, const QString &keyPath);
    void showUseTrackColorPopover();
    // The panels shown inside the window, each a scene of its own storyboard.
    void showSettingsPanel();
    void showThemeSelectionPanel();
    void showHostResourcesPanel();
    void showSettingsDialog();
    void showRestoreThemeDialog();
    void forceRestoreLogicProResources();
    // Whether the menu item of this action (its selector name, "copy:") is enabled.
    bool validateMenuItem(const QString &action) const;
    // True when the window swallows the key (Command-E); false passes it on.
    bool keyDown(const QKeyEvent *event) const;
    // The host version code menu validation asks (the shared Utility's unless set).
    void setHostVersionCode(std::function<int()> code);

    void setPermissionQuestions(PermissionQuestions questions);
    // Whether a permission window was opened by an editor window in this process.
    static bool permissionWindowShown();
    static void resetPermissionWindowShownForTesting();

    EditorViews &views() { return m_views; }

    // ---- stored values other work reads and sets ----
    quint8 currentWindowType = 0;
    QStringList allThemeNames;
    QStringList allStoreThemeNames;
    QStringList bundleThemeNames;
    QStringList favoriteThemeNames;
    QPointer<QMenu> themeMenu;
    QPointer<QMenu> storeThemeMenu;
    // The use-track-colour popover while it shows.
    QPointer<QWidget> useTrackColorPopover;
    qint32 processIdentifier = 0;
    bool triedDefaultRecoveryThisSession = false;

    // ---- the window's widgets ----
    QPushButton *themeMenuBtn = nullptr;
    QLabel *themePopupArrow = nullptr;
    QLabel *themeSelectedStatusIcon = nullptr;
    QPushButton *btnNewTheme = nullptr;
    QPushButton *btnDuplicateTheme = nullptr;
    QPushButton *btnRenameTheme = nullptr;
    QPushButton *btnDeleteTheme = nullptr;
    QPushButton *btnImportTheme = nullptr;
    QPushButton *btnExportTheme = nullptr;
    QPushButton *btnRevertToOriginalTheme = nullptr;
    QPushButton *btnAddToFavorite = nullptr;
    QPushButton *btnExploreCustomUserTheme = nullptr;
    QPushButton *btnVirtualDisplayTool = nullptr;
    QPushButton *btnTreeDisplayTool = nullptr;
    HoverButton *btnColorize = nullptr;
    QPushButton *useTrackColorBtn = nullptr;
    QPushButton *permissionIssueBtn = nullptr;
    ProgressView *progressView = nullptr;
    QWidget *childViewContainerView = nullptr;
    QWidget *middleContainerView = nullptr;
    QWidget *mainContainerView = nullptr;
    // Where the tree tab and the preview show; hiding a view hides its container.
    QWidget *treeTabContainer = nullptr;
    QWidget *previewContainer = nullptr;

    // The name of the image a label or button shows ("imageName" property; empty for none).
    static QString imageNameOf(const QObject *widget);

private:
    void buildView();
    void connectFileActions();
    void showNamePrompt(const QString &message, const QString &oldName,
                        std::function<void(PreviewViewController &, const QString &)> completion,
                        bool alsoOnCancel = false);
    void importThemeFiles(QStringList paths, bool oneChosen);
    bool importThemeFile(const QString &path, const QString &name, bool oneChosen);
    bool viewHasWindow() const;
    void loadBundleThemeNames();
    void loadFavoriteThemeNames();
    bool permissionButtonHidden();
    UndoManager *modelUndoManager() const;
    void setUnsaved(bool unsaved);
    void applyWindowTitle();
    QList<IndexPath> expansionFrontier() const;
    // The panel shown, or none when the scene is not of that class.
    QWidget *showPanel(const QString &storyboard, const QString &identifier, const char *className,
                       bool takesModel);

    EditorViews m_views;
    QString m_selectedThemeName;
    bool m_isStoreThemeSelected = false;
    NSTreeNode::Ptr m_rootTreeNode;
    std::optional<QString> m_unreadableThemeFile;
    bool m_unsaved = false;
    bool m_saveFailureTold = false;
    // Keeps the model's weak link to this controller alive exactly as long as the controller.
    std::shared_ptr<char> m_lifetime;
    std::unique_ptr<PreviewModel> m_previewModel;
    UndoManager *m_undoManager = nullptr;
    QPointer<QWidget> m_view;
    bool m_viewLoaded = false;
    std::function<void()> m_colorizeHandler;
    bool m_porting = false;
    bool m_closeWhenPortingEnds = false;
    PermissionQuestions m_permissions;
    std::function<int()> m_hostVersionCode;
    quint64 m_refreshObserver = 0;
    std::function<void()> m_showStoreWindow;
};
