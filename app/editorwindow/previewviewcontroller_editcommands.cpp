// The Edit commands of the editor window (copy and paste of a node's colour, undo and redo) and the
// tree commands of its menus.
#include "foundation/undomanager.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "vtnodedata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

const QString PreviewViewController::kColorPasteboardType = QStringLiteral("com.veltrossa.TintoraData");

void PreviewViewController::copy()
{
    TreeTabView &tree = *m_views.treeTab;
    const int row = tree.selectedRow();
    NSTreeNode *item = row >= 0 ? tree.itemAtRow(row) : nullptr;
    if (!item || !item->representedObject())
        return;
    const VTNodeData &data = *item->representedObject();
    if (data.isContainer())
        return;
    const PlistValue color = data.colorNameRef();
    const std::optional<QStringList> keyPaths = data.keyPaths();
    if (!color.isString() || !keyPaths || keyPaths->isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setText(keyPaths->first());
    mime->setData(kColorPasteboardType, color.toString().toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime);
}

void PreviewViewController::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(kColorPasteboardType))
        return;
    const QString text = QString::fromUtf8(mime->data(kColorPasteboardType));
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(PlistValue(text), m_rootTreeNode.get());
    if (!color)
        return;
    m_views.treeTab->applyValueToSelection(*color);
}

void PreviewViewController::UndoMenuAction()
{
    if (!m_undoManager)
        return;
    m_undoManager->undo();
    // The page shows the restored colours; the tree view refreshes itself.
    if (currentWindowType == 0)
        m_views.preview->initializeVarColors();
}

void PreviewViewController::RedoMenuAction()
{
    if (!m_undoManager || !m_undoManager->canRedo())
        return;
    m_undoManager->redo();
    // A tree or page edit frames its node writes with a step that saves; on redo that step runs
    // first, before the nodes are written again, so the file would keep the undone colours.
    m_previewModel->saveThemeAndColorList();
    if (currentWindowType == 0)
        m_views.preview->initializeVarColors();
    else if (currentWindowType == 1)
        m_views.treeTab->reloadData();
}

void PreviewViewController::ExpandAllNodes()
{
    m_views.treeTab->expandAll(m_rootTreeNode.get());
}

void PreviewViewController::CollapseAllNodes()
{
    m_views.treeTab->collapseAll(m_rootTreeNode.get());
}

namespace {

// From the highest row to the lowest, so expanding a row does not move the rows still to come.
template<typename Step> void forSelectedFromLast(TreeTabView &tree, Step step)
{
    QList<int> rows = tree.selectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : rows) {
        if (NSTreeNode *item = tree.itemAtRow(row))
            step(item);
    }
}

} // namespace

void PreviewViewController::ExpandSelectedNode()
{
    TreeTabView &tree = *m_views.treeTab;
    forSelectedFromLast(tree, [&](NSTreeNode *node) { tree.expandAll(node); });
}

void PreviewViewController::CollapseSelectedNode()
{
    TreeTabView &tree = *m_views.treeTab;
    forSelectedFromLast(tree, [&](NSTreeNode *node) { tree.collapseAll(node); });
}

void PreviewViewController::RevertToDefault()
{
    m_views.treeTab->revertSelectedToDefault();
}
