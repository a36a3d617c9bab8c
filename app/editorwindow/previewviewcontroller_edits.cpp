// The editor window's editing services: batch colour writes, option switches, the use-track-colour
// popover, the panels shown inside the window, menu validation and the swallowed key.
#include "common/hexstring.h"
#include "editorpanels.h"
#include "foundation/undomanager.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "themeselectionviewcontroller.h"
#include "usetrackcolorpopovervc.h"
#include "utility.h"
#include "vtnodedata.h"
#include "widgets/sceneregistry.h"
#include "widgets/screenplacement.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Two options are matched by their full key path, the shared panner and fader ones by a piece of
// it, so "useSharedFader" matches under whatever parent it stands. applyOptionValue leaves before
// it touches the undo manager when this is false.
bool isOptionKeyPath(const QString &keyPath)
{
    return keyPath == QLatin1String("AudioPlugin.useTrackColorAsArrangeStripBackground") ||
           keyPath == QLatin1String("AudioPlugin.useTrackColorAsStripBackground") ||
           keyPath.contains(QLatin1String("useSharedPanner")) ||
           keyPath.contains(QLatin1String("useSharedFader"));
}

} // namespace

// The undo manager is reached through the model's weak link to its controller, not through
// m_undoManager directly. Null comes back when that link has expired or the controller has no undo
// manager, and the callers then drop the edit.
UndoManager *PreviewViewController::modelUndoManager() const
{
    const std::shared_ptr<PreviewController> owner = m_previewModel->previewVC.lock();
    return owner ? owner->undoManager() : nullptr;
}

// The values are put back by the undo steps of the single node writes. The step registered here
// carries no value: it comes back into this method with none, closes the popover, saves, and
// registers itself again for the opposite direction.
void PreviewViewController::applyColorValues(const QStringList &keyPaths,
                                             const std::optional<BatchValue> &value, bool registerUndo)
{
    if (keyPaths.isEmpty())
        return;
    // Its callers ask the edit guard first; a theme that could not be read is never written.
    if (m_unreadableThemeFile)
        return;
    UndoManager *undo = modelUndoManager();
    if (!undo)
        return;
    // Passing true again inside the step is what gives redo a step of its own, and then the next
    // undo. The key paths go along only so that the empty check at the top lets the call through.
    if (registerUndo) {
        // It saves and closes the popover once the node writes' own steps have put their values
        // back, on redo as on undo.
        undo->registerUndo(
            [self = QPointer<PreviewViewController>(this), keyPaths] {
                if (self)
                    self->applyColorValues(keyPaths, std::nullopt, true);
            },
            UndoManager::StepOrder::AfterGroup);
    }
    // While undoing or redoing, no node is written here, whatever `value` holds.
    if (undo->isUndoing() || undo->isRedoing()) {
        if (useTrackColorPopover)
            useTrackColorPopover->close();
        // Closing a delete-on-close widget only schedules its deletion, so the pointer would still
        // name the closed popover until the event loop runs. Clearing it here makes it null at
        // once.
        useTrackColorPopover = nullptr;
    } else if (value) {
        // Each key path stands alone: one that finds no node, a node without data or a container
        // is skipped, and the rest are still written.
        for (const QString &keyPath : keyPaths) {
            NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(m_rootTreeNode.get(), keyPath);
            const std::shared_ptr<VTNodeData> data = node ? node->representedObject() : nullptr;
            if (!data || data->isContainer())
                continue;
            const PlistValue old = data->colorNameRef();
            if (const Color *color = std::get_if<Color>(&*value)) {
                // The old text is the pattern for the new one, so a node that holds a number or a
                // switch takes no colour. When the colour cannot be put in the old syntax, the
                // node keeps its value.
                if (!old.isString())
                    continue;
                // The new colour in the syntax the node used before.
                if (const std::optional<QString> text = HexString::toStringValue(*color, old.toString()))
                    m_previewModel->setNodeValue(data, PlistValue(*text), true);
                continue;
            }
            const PlistValue &plain = std::get<PlistValue>(*value);
            // Numbers and switches may go to any leaf, but text only to key paths that start with
            // "SVGImages". Other text is passed over silently.
            if (plain.isNumber() || plain.isBool() ||
                (plain.isString() && keyPath.startsWith(QLatin1String("SVGImages"))))
                m_previewModel->setNodeValue(data, plain, true);
        }
    }
    // Reached after a normal write and on undo and redo alike, also when every node was skipped.
    m_previewModel->saveThemeAndColorList();
}

// Gathers the expanded paths below each child of the root, in child order. The root itself is not
// asked, and a tree must be open, since its node is used unchecked.
QList<IndexPath> PreviewViewController::expansionFrontier() const
{
    QList<IndexPath> frontier;
    for (const NSTreeNode::Ptr &child : m_rootTreeNode->childNodes())
        frontier += m_views.treeTab->collectExpandedPaths(child.get());
    return frontier;
}

// The entry for a user's switch: it refuses themes that cannot change, then hands applyOptionValue
// the tree's present selection, expansion and scroll position. Undo and redo call applyOptionValue
// directly, with a recorded expansion and scroll position.
void PreviewViewController::setOptionValue(bool value, const QString &keyPath)
{
    const std::shared_ptr<PreviewController> owner = m_previewModel->previewVC.lock();
    if (!owner || owner->selectedThemeName() == kDefaultThemeName)
        return;
    if (m_unreadableThemeFile) {
        m_previewModel->isThemeEditable(); // tells the user why nothing changes
        return;
    }
    const TreeTabView &tree = *m_views.treeTab;
    applyOptionValue(value, tree.selectedRows(), expansionFrontier(), tree.scrollOrigin().value_or(QPointF()),
                     keyPath);
}

// Writes one switch and registers its own reversal. With `value` true, undo calls this with false,
// and that call registers true for redo. No old value is stored, so a caller should pass a value
// that differs from the present one. The selection, frontier and scroll arguments matter only
// while undoing or redoing.
void PreviewViewController::applyOptionValue(bool value, const QList<int> &selectedRows,
                                             const QList<IndexPath> &frontier, const QPointF &scrollOrigin,
                                             const QString &keyPath)
{
    if (!isOptionKeyPath(keyPath) || m_unreadableThemeFile)
        return;
    // Taken before the node is reloaded, so the step below remembers the rows as they were open
    // before this write.
    const QList<IndexPath> ownFrontier = expansionFrontier();
    UndoManager *undo = modelUndoManager();
    if (!undo)
        return;
    // The expansion and scroll position are fixed now, but the selection is read when the step
    // runs, so undo keeps the rows that are selected at that moment.
    undo->registerUndo(
        [self = QPointer<PreviewViewController>(this), value, scrollOrigin, ownFrontier, keyPath] {
            if (self)
                self->applyOptionValue(!value, self->m_views.treeTab->selectedRows(), ownFrontier,
                                       scrollOrigin, keyPath);
        });
    TreeTabView &tree = *m_views.treeTab;
    NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(m_rootTreeNode.get(), keyPath);
    // Set on the node's data directly, not through the model's setNodeValue as in
    // applyColorValues; the step registered above is what reverses it.
    if (node && node->representedObject())
        node->representedObject()->setColorNameRef(PlistValue(value));
    tree.reloadItem(node);
    if (undo->isUndoing() || undo->isRedoing()) {
        // Each recorded path is looked up in the present tree, and the parents of the node found
        // are opened. A path that leads to no node, or to one without a parent, is skipped.
        for (const IndexPath &path : frontier) {
            const NSTreeNode::Ptr restored = m_rootTreeNode->descendantNodeAtIndexPath(path);
            if (restored && restored->parentNode())
                tree.expandParents(restored->parentNode());
        }
        // Scrolling and selecting come after the expansion, because both a scroll position and a
        // row number depend on which rows are open.
        if (tree.scrollOrigin())
            tree.scrollToPoint(scrollOrigin);
        tree.selectRows(selectedRows, false);
        tree.reloadData();
        updateUseTrackColorButton();
    }
    m_previewModel->saveTheme(true);
}

// Builds a fresh popover at each call from the scene registry. The refusals for the default theme
// and for an unreadable one come first, so no widget is made for them.
void PreviewViewController::showUseTrackColorPopover()
{
    if (m_selectedThemeName == kDefaultThemeName) {
        Utility::sharedInstance().showAlert(
            QStringLiteral("Editing not allowed!"), QStringLiteral("OK"), QString(),
            QStringLiteral(
                "Use track color cannot be used with the default theme, please select another theme."));
        return;
    }
    if (m_unreadableThemeFile) {
        m_previewModel->isThemeEditable(); // tells the user why it does not open
        return;
    }
    std::unique_ptr<UseTrackColorPopoverVC> content =
        SceneRegistry::shared().instantiateAs<UseTrackColorPopoverVC>(
            QStringLiteral("Preview"), QStringLiteral("UseTrackColorPopoverVC"));
    if (!content)
        return;
    content->previewModel = m_previewModel.get();
    // Transient: a popup window closes on any click outside it, and is deleted when it closes.
    auto *popover = new QWidget(m_view, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read before the layout takes the widget over, since from then on the layout sets its size.
    const QSize size = content->size();
    // From here the layout's widget, the popover, becomes the parent and deletes the content with
    // itself; the unique pointer must let go first or both would delete it.
    UseTrackColorPopoverVC *vc = content.release();
    layout->addWidget(vc);
    popover->resize(size);
    vc->popover = popover;
    // Above the button, its left edges aligned; below it when the screen has no room above, and
    // always inside the screen that shows the button.
    const QRect button(useTrackColorBtn->mapToGlobal(QPoint(0, 0)), useTrackColorBtn->size());
    const QRect room = screenplacement::roomAt(button.center(), m_view);
    // With the button's top at 500 and content 200 high, the frame starts at 300. With the top at
    // 100 it would start at -100, above a screen that begins at 0, so it moves under the button:
    // one 24 high has its bottom at 123, and the frame starts at 124. An empty room skips this
    // test.
    QRect frame(QPoint(button.left(), button.top() - size.height()), size);
    if (!room.isEmpty() && frame.top() < room.top())
        frame.moveTop(button.bottom() + 1);
    popover->move(screenplacement::keptInside(frame, room).topLeft());
    popover->show();
    useTrackColorPopover = popover;
    // A change made in the popover reaches the preview's track opacity and the button's look at
    // once. On undo there is no such call, so applyOptionValue updates the button itself.
    vc->onValueChange = [this] {
        m_views.preview->pushTrackOpacityValues();
        updateUseTrackColorButton();
    };
}

QWidget *PreviewViewController::showPanel(const QString &storyboard, const QString &identifier,
                                          const char *className, bool takesModel)
{
    std::unique_ptr<QObject> made = SceneRegistry::shared().instantiate(storyboard, identifier);
    // The class is checked by name, so the caller needs no header of the panel's class. A scene
    // that fails is still held by the unique pointer and deleted on return.
    if (!made || !made->isWidgetType() || !made->inherits(className))
        return nullptr;
    auto *panel = static_cast<QWidget *>(made.release());
    // A panel that does not take a model is shown all the same, just without one.
    if (takesModel) {
        if (auto *consumer = dynamic_cast<PreviewModelConsumer *>(panel))
            consumer->setPreviewModel(m_previewModel.get());
    }
    // The panel fills the container edge to edge; the container owns it until it removes itself.
    if (!childViewContainerView->layout()) {
        // Made for the first panel only; later panels go into the same layout.
        auto *layout = new QVBoxLayout(childViewContainerView);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    childViewContainerView->layout()->addWidget(panel);
    childViewContainerView->setHidden(false);
    // The container lies among other widgets of the window, so it must come to the front for the
    // panel to be seen.
    childViewContainerView->raise();
    return panel;
}

void PreviewViewController::showSettingsPanel()
{
    showPanel(QStringLiteral("Settings"), QStringLiteral("SettingsViewController"), "SettingsViewController",
              true);
}

void PreviewViewController::showThemeSelectionPanel()
{
    QWidget *panel =
        showPanel(QStringLiteral("ThemeSelectionViewController"),
                  QStringLiteral("ThemeSelectionViewController"), "ThemeSelectionViewController", false);
    // Updated themes that are open show their new colours.
    if (auto *dialog = qobject_cast<ThemeSelectionViewController *>(panel)) {
        // A failed scene gives a null panel and the cast gives null too, so nothing is installed
        // then. The guarded pointer lets the callback run harmlessly after the controller is gone.
        dialog->themesUpdated = [self = QPointer<PreviewViewController>(this)] {
            if (!self)
                return;
            self->refreshControls();
            self->reloadThemeTree();
        };
    }
}

void PreviewViewController::showHostResourcesPanel()
{
    showPanel(QStringLiteral("ForceLogicResourceUpdate"), QStringLiteral("ForceLogicResourceUpdate"),
              "ForceLogicResourceUpdate", false);
}

void PreviewViewController::showSettingsDialog()
{
    showSettingsPanel();
}

void PreviewViewController::showRestoreThemeDialog()
{
    showThemeSelectionPanel();
}

void PreviewViewController::forceRestoreLogicProResources()
{
    // The restore panel is for hosts of version code 17 and later only.
    if (m_hostVersionCode() >= 17)
        showHostResourcesPanel();
}

// Actions are compared by their full selector name, colon included; one that is not listed is
// enabled. With several rows selected, only the first in the list decides for copy and paste.
bool PreviewViewController::validateMenuItem(const QString &action) const
{
    const bool isDefault = m_selectedThemeName == kDefaultThemeName;
    const bool isStore = m_isStoreThemeSelected;
    const QList<int> rows = m_views.treeTab->selectedRows();
    NSTreeNode *item = rows.isEmpty() ? nullptr : m_views.treeTab->itemAtRow(rows.first());
    if (action == QLatin1String("ExportTheme:"))
        return !isDefault && !isStore;
    if (action == QLatin1String("ExpandSelectedNode:") || action == QLatin1String("CollapseSelectedNode:"))
        return !rows.isEmpty();
    // Only the default theme rules this out here; a store theme does not, unlike for export.
    if (action == QLatin1String("RevertToDefault:"))
        return !isDefault && !rows.isEmpty();
    if (action == QLatin1String("UndoMenuAction:"))
        return m_undoManager && m_undoManager->canUndo();
    if (action == QLatin1String("RedoMenuAction:"))
        return m_undoManager && m_undoManager->canRedo();
    if (action == QLatin1String("forceRestoreLogicProResources:"))
        return m_hostVersionCode() >= 17;
    // Copy just reads, so it is also offered for the default theme, while paste is not.
    if (action == QLatin1String("copy:"))
        return item && item->isLeaf();
    if (action == QLatin1String("paste:"))
        return !isDefault && item && item->isLeaf();
    return true; // ImportTheme: and any other
}

bool PreviewViewController::keyDown(const QKeyEvent *event) const
{
    // Command-E (Control here) with the plain "e": swallowed. With Shift the characters are "E".
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // key() is Key_E with or without Shift, so Shift has to be tested apart. Alt is not looked at:
    // Control-Alt-E is swallowed as well.
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier) && event->key() == Qt::Key_E;
}

void PreviewViewController::setHostVersionCode(std::function<int()> code)
{
    // An empty function brings back the Utility's answer, so m_hostVersionCode can be called
    // without a check afterwards. The version is asked anew at each call, not kept.
    m_hostVersionCode = code ? std::move(code) : [] {
        return Utility::sharedInstance().getLogicProversion();
    };
}
