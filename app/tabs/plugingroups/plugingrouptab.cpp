/*
 * Builds the plug-in groups tab and carries out its edits: adding, renaming and removing groups,
 * and moving plug-ins into and out of them by drag or key. An edit changes m_groups, a working
 * copy of the theme's groups, and then calls store(), which goes through storeGroups to register
 * an undo step, write and save the theme, and read the copy back. Nothing can be stored before
 * setPreviewModel has supplied a model. The outlines and the table pass drops to the tab, which
 * keeps the dragged identifiers itself. Table changes made by code run under m_reloadingTable, so
 * they are not taken for the user's.
 */
#include "plugingrouptab.h"

#include "coloredbutton.h"
#include "foundation/undomanager.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "utility.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// fill stores each plug-in's identifier under this role; the drag and delete code reads it back,
// so both sides must use the same role.
constexpr int kPluginIdRole = Qt::UserRole;

bool offersPluginDrag(const QMimeData *data)
{
    return data && data->hasFormat(QString(PluginGroupTab::kPluginDragType));
}

bool isInside(const QWidget *widget, const QWidget *container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// A drag of this tab's plug-ins: it announces the tab's type and began in one of its outlines. The
// identifiers stay in the tab, so a drag from anywhere else, even of the same type, carries none of
// its own and must not pick up those of an earlier drag that was given up.
bool isOwnPluginDrag(const QDropEvent *event, const PluginGroupTab *tab)
{
    // The source is null for a drag from another application, and isInside then answers false for
    // both outlines.
    const auto *source = qobject_cast<const QWidget *>(event->source());
    return offersPluginDrag(event->mimeData()) &&
           (isInside(source, tab->leftOutlineView()) || isInside(source, tab->rightOutlineView()));
}

// Dragging or deleting a manufacturer row therefore has no effect on the plug-ins beneath it
// unless their own rows are selected too.
bool isPluginRow(const QModelIndex &index)
{
    // Plug-in rows are the only rows under another.
    return index.parent().isValid();
}

// Manufacturer rows with their plug-in rows; every plug-in row carries its identifier. The rows are
// made whole and added in one step, so the view lays them out once.
void fill(QStandardItemModel *model, const plugincatalogue::Catalogue &nodes)
{
    // Clearing deletes the old items, so indexes taken from the model earlier are invalid
    // afterwards.
    model->clear();
    QList<QStandardItem *> makers;
    makers.reserve(qsizetype(nodes.size()));
    for (const plugincatalogue::ManufacturerNode &node : nodes) {
        auto *maker = new QStandardItem(node.name);
        maker->setEditable(false);
        maker->setDropEnabled(false);
        QList<QStandardItem *> rows;
        rows.reserve(qsizetype(node.plugins.size()));
        for (const plugincatalogue::PluginInfo &plugin : node.plugins) {
            auto *row = new QStandardItem(plugin.name);
            // These flags replace the defaults, which would also make the row editable and a drop
            // target.
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
            row->setData(plugin.id, kPluginIdRole);
            rows.append(row);
        }
        maker->appendRows(rows);
        makers.append(maker);
    }
    // The model takes ownership of the manufacturer rows here, and each of those already owns its
    // plug-in rows.
    model->invisibleRootItem()->appendRows(makers);
}

// Every call draws a new random identifier. The stand-alone "Group 1" that reloadGroups makes for
// a theme without groups thus gets another identifier at each reload until an edit stores it.
std::shared_ptr<PluginGroup> newGroup(const QString &name)
{
    return PluginGroup::initWithId(QUuid::createUuid(), name, {}, 0, {});
}

} // namespace

// An outline of plug-ins: drags its selected plug-in rows; the members outline also takes drops.
class PluginOutlineView final : public QTreeView
{
public:
    // The tab is both the parent, which deletes the view, and the object that receives its drags
    // and drops.
    PluginOutlineView(PluginGroupTab *tab, bool takesDrops)
        : QTreeView(tab), m_tab(tab), m_takesDrops(takesDrops)
    {
        setHeaderHidden(true);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(takesDrops);
        setDragDropMode(takesDrops ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // The tab records the identifiers before the drag begins. With only manufacturer rows
        // selected it records none, and no drag starts.
        if (!m_tab->writeDraggedPlugins(selectionModel()->selectedRows()))
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        // The payload is empty on purpose: the type only marks the drag, and the drop reads the
        // identifiers from the tab.
        data->setData(QString(PluginGroupTab::kPluginDragType), QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
    // Entering is judged by the same rule as moving. Neither calls the base class, whose own check
    // asks the model, where the rows refuse drops.
    void dragEnterEvent(QDragEnterEvent *event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (m_takesDrops && isOwnPluginDrag(event, m_tab)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void dropEvent(QDropEvent *event) override
    {
        if (!m_takesDrops || !isOwnPluginDrag(event, m_tab))
            return event->ignore();
        event->setDropAction(Qt::CopyAction);
        // The tab answers false when no identifiers are waiting or no group is selected, and the
        // drag source then sees the drop as refused.
        if (m_tab->acceptMembersDrop())
            event->accept();
        else
            event->ignore();
    }

private:
    PluginGroupTab *m_tab;
    bool m_takesDrops;
};

// The groups table: a drop lands on a row (beyond the list: the last one).
class GroupsTableView final : public QTableView
{
public:
    explicit GroupsTableView(PluginGroupTab *tab) : QTableView(tab), m_tab(tab)
    {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // A double click opens the name editor; the committed text reaches renameGroup through the
        // model's itemChanged signal.
        setEditTriggers(QAbstractItemView::DoubleClicked);
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
        verticalHeader()->hide();
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (!isOwnPluginDrag(event, m_tab))
            return event->ignore();
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent *event) override
    {
        if (!isOwnPluginDrag(event, m_tab))
            return event->ignore();
        // Below the last row indexAt gives an invalid index with row -1, so with three groups the
        // drop goes to row 2. An empty table leaves -1, which acceptGroupsDrop replaces by the
        // selected group.
        int row = indexAt(event->position().toPoint()).row();
        if (row < 0 || row >= model()->rowCount())
            row = model()->rowCount() - 1;
        const auto *source = qobject_cast<const QWidget *>(event->source());
        // The origin decides the meaning of the drop: from the members outline it is a move, from
        // the catalogue an addition.
        const bool fromMembers = isInside(source, m_tab->rightOutlineView());
        event->setDropAction(Qt::CopyAction);
        if (m_tab->acceptGroupsDrop(row, fromMembers))
            event->accept();
        else
            event->ignore();
    }

private:
    PluginGroupTab *m_tab;
};

PluginGroupTab::PluginGroupTab(QWidget *parent)
    : QWidget(parent), m_leftModel(new QStandardItemModel(this)), m_rightModel(new QStandardItemModel(this)),
      m_groupsModel(new QStandardItemModel(this)), m_pluginGroupSchemes(groupTemplateKind())
{
    setObjectName(QStringLiteral("pluginsGroupTab"));
    m_pluginsSearchField = new QLineEdit(this);
    m_pluginsSearchField->setObjectName(QStringLiteral("pluginsSearchField"));
    m_pluginsSearchField->setClearButtonEnabled(true);
    m_leftOutlineView = new PluginOutlineView(this, false);
    m_leftOutlineView->setObjectName(QStringLiteral("leftOutlineView"));
    m_leftOutlineView->setModel(m_leftModel);
    m_rightOutlineView = new PluginOutlineView(this, true);
    m_rightOutlineView->setObjectName(QStringLiteral("rightOutlineView"));
    m_rightOutlineView->setModel(m_rightModel);
    m_groupsTableView = new GroupsTableView(this);
    m_groupsTableView->setObjectName(QStringLiteral("groupsTableView"));
    m_groupsTableView->setModel(m_groupsModel);
    m_addGroupButton = new QPushButton(QStringLiteral("+"), this);
    m_addGroupButton->setObjectName(QStringLiteral("addGroupButton"));
    m_removeGroupButton = new QPushButton(QStringLiteral("-"), this);
    m_removeGroupButton->setObjectName(QStringLiteral("removeGroupButton"));

    auto *catalogue = new QVBoxLayout;
    catalogue->addWidget(m_pluginsSearchField);
    catalogue->addWidget(m_leftOutlineView);
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(m_addGroupButton);
    toolbar->addWidget(m_removeGroupButton);
    toolbar->addStretch();
    auto *groupsArea = new QVBoxLayout;
    groupsArea->addWidget(m_groupsTableView);
    groupsArea->addLayout(toolbar);
    buildPreviewArea(groupsArea);
    auto *areas = new QHBoxLayout;
    areas->addLayout(catalogue, 1);
    areas->addLayout(groupsArea, 1);
    areas->addWidget(m_rightOutlineView, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(areas, 1);
    buildTemplateStrip(layout);

    connect(m_pluginsSearchField, &QLineEdit::textChanged, this, [this] { filterPlugins(); });
    connect(m_addGroupButton, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(m_removeGroupButton, &QPushButton::clicked, this, [this] { removeGroup(); });
    // setModel creates the selection model, so this connection must come after it. Later reloads
    // clear and refill the same model instead of setting another, which keeps the connection
    // alive.
    connect(m_groupsTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloadingTable)
            tableViewSelectionDidChange();
    });
    // itemChanged also fires when code sets an item's text, so without the flag, putting an old
    // name back would start another rename.
    connect(m_groupsModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_reloadingTable)
            renameGroup(item->row(), item->text());
    });
}

PluginGroupTab::~PluginGroupTab() = default;

// The header only declares PluginOutlineView, so the conversion to QTreeView has to happen here,
// where the class is defined.
QTreeView *PluginGroupTab::leftOutlineView() const
{
    return m_leftOutlineView;
}

QTreeView *PluginGroupTab::rightOutlineView() const
{
    return m_rightOutlineView;
}

QTableView *PluginGroupTab::groupsTableView() const
{
    return m_groupsTableView;
}

void PluginGroupTab::setupPluginViews()
{
    loadPlugins();
}

// ---- catalogue ----

void PluginGroupTab::loadPlugins()
{
    m_allPluginsByManufacturer = plugincatalogue::installedCatalogue();
    // Filtering again applies whatever the search field already holds to the new catalogue and
    // refills the left outline.
    filterPlugins();
    reloadRightOutline();
}

void PluginGroupTab::filterPlugins()
{
    m_filteredPluginsByManufacturer =
        plugincatalogue::filterCatalogue(m_allPluginsByManufacturer, m_pluginsSearchField->text());
    reloadLeftOutline();
}

plugincatalogue::Catalogue PluginGroupTab::groupMemberTree() const
{
    // Members are looked up in the whole catalogue, so the search text never hides them. An
    // identifier without a catalogue entry stays in the group but gets no row.
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    return group ? plugincatalogue::groupMembers(m_allPluginsByManufacturer, group->pluginIDs())
                 : plugincatalogue::Catalogue();
}

void PluginGroupTab::reloadLeftOutline()
{
    // The filtered list equals the whole catalogue while the search text is blank.
    fill(m_leftModel, m_filteredPluginsByManufacturer);
    // Refilling the model loses the expansion state, so the rows are opened again each time.
    m_leftOutlineView->expandAll();
}

void PluginGroupTab::reloadRightOutline()
{
    fill(m_rightModel, groupMemberTree());
    m_rightOutlineView->expandAll();
}

// Gives the display name for the conflict message. An identifier that the catalogue lacks is shown
// as it is, so the message still names something.
QString PluginGroupTab::catalogueName(const QString &id) const
{
    for (const ManufacturerNode &node : m_allPluginsByManufacturer)
        for (const PluginInfo &p : node.plugins)
            if (p.id == id)
                return p.name;
    return id;
}

// ---- groups ----

void PluginGroupTab::showEvent(QShowEvent *event)
{
    // Each show reads the groups from the theme again, which picks up changes made while the tab
    // was hidden.
    QWidget::showEvent(event);
    reloadGroups();
}

void PluginGroupTab::reloadGroupsTable()
{
    // The flag is a plain bool that this method and selectGroupRow both set to false at the end,
    // so a caller cannot rely on a value it set before calling them.
    m_reloadingTable = true;
    m_groupsModel->clear();
    for (const auto &group : m_groups) {
        auto *item = new QStandardItem(group->name());
        item->setDropEnabled(false);
        m_groupsModel->appendRow(item);
    }
    m_reloadingTable = false;
}

void PluginGroupTab::selectGroupRow(qsizetype row)
{
    m_reloadingTable = true;
    m_groupsTableView->selectionModel()->select(
        m_groupsModel->index(int(row), 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current index moves along with the selection so that keyboard navigation starts from
    // this row; NoUpdate leaves the selection made above as it is.
    m_groupsTableView->selectionModel()->setCurrentIndex(m_groupsModel->index(int(row), 0),
                                                         QItemSelectionModel::NoUpdate);
    m_reloadingTable = false;
}

void PluginGroupTab::reloadGroups()
{
    m_groups.clear();
    if (m_previewModel) {
        // Deep copies: the theme's lists, which undo steps hold, are never changed in place.
        for (const auto &group : m_previewModel->pluginGroups(QString(kPluginGroupsKeyPath)))
            if (group)
                if (auto copy = PluginGroup::fromPlistDictionary(group->toPlistDictionary()))
                    m_groups.push_back(std::move(copy));
    }
    // This group exists only in the working copy. The theme receives it with the first edit that
    // is stored.
    if (m_groups.empty())
        m_groups.push_back(newGroup(QStringLiteral("Group 1")));
    // Read before the table is rebuilt, because clearing the model also drops its selection.
    const QModelIndexList wasSelected = m_groupsTableView->selectionModel()->selectedRows();
    const int selectedBefore = wasSelected.isEmpty() ? -1 : wasSelected.first().row();
    reloadGroupsTable();
    // An undo or another theme can leave fewer groups than before: index 3 with two groups left
    // falls back to row 0, while an index still in range is kept.
    if (m_selectedGroupIndex && *m_selectedGroupIndex > qsizetype(m_groups.size()) - 1) {
        m_selectedGroupIndex = 0;
        updateGroupPreview();
    }
    const qsizetype row = m_selectedGroupIndex.value_or(0);
    selectGroupRow(row);
    // As a table's own reload keeps its selection, only a changed selection runs the rule.
    if (row != selectedBefore)
        tableViewSelectionDidChange();
    else
        updateGroupPreview(); // a colour or style stored from the preview shows at once
    updateTemplateButtons();
    updateStyleControls();
}

void PluginGroupTab::storeGroups(const PluginGroupList &groups, const QString &keyPath)
{
    if (!m_previewModel)
        return;
    // A theme that cannot be edited turns the change down: reading the groups back discards what
    // the caller did to the working copy.
    if (!m_previewModel->isThemeEditable()) {
        reloadGroups();
        return;
    }
    // The previous list is fetched before the write. It is unaffected by the edit, because callers
    // change only the deep copies in m_groups.
    const PluginGroupList old = m_previewModel->pluginGroups(keyPath);
    const std::shared_ptr<PreviewController> controller = m_previewModel->previewVC.lock();
    UndoManager *undo = controller ? controller->undoManager() : nullptr;
    if (!undo)
        return;
    // Undoing calls this method again, which registers the opposite step in turn. The QPointer
    // covers a tab that is deleted while the step still exists.
    undo->registerUndo([tab = QPointer<PluginGroupTab>(this), old, keyPath] {
        if (tab)
            tab->storeGroups(old, keyPath);
    });
    m_previewModel->setPluginGroups(keyPath, groups);
    m_previewModel->saveTheme(false);
    // Fresh copies keep later edits away from the group objects just handed to the model. The
    // groups parameter may refer to m_groups itself, which this call clears, so it must not be
    // used afterwards.
    reloadGroups();
}

void PluginGroupTab::addGroup()
{
    QSet<QString> names;
    for (const auto &group : m_groups)
        names.insert(group->name());
    // The lowest free number from 1 is taken: with "Group 1" and "Group 3" present, the first try
    // is taken and n = 2 gives "Group 2".
    QString name = QStringLiteral("Group 1");
    for (int n = 2; names.contains(name); ++n)
        name = QStringLiteral("Group %1").arg(n);
    m_groups.push_back(newGroup(name));
    reloadGroupsTable();
    // Index and table row are set before store(), since the reload inside it keeps the index it
    // finds and would otherwise go back to the previous group.
    m_selectedGroupIndex = qsizetype(m_groups.size()) - 1;
    selectGroupRow(*m_selectedGroupIndex);
    updateGroupPreview();
    store();
    updateStyleControls();
}

void PluginGroupTab::removeGroup()
{
    if (!isValidRow(m_selectedGroupIndex))
        return;
    const qsizetype index = *m_selectedGroupIndex;
    m_groups.erase(m_groups.begin() + index);
    reloadGroupsTable();
    if (!m_groups.empty()) {
        // The group above takes over the selection: removing row 2 selects row 1, and removing row
        // 0 selects the new row 0.
        m_selectedGroupIndex = std::max<qsizetype>(index - 1, 0);
        selectGroupRow(*m_selectedGroupIndex);
    } else {
        // With the last group gone, store() writes an empty list; its reload then puts an unsaved
        // "Group 1" into the working copy and selects row 0.
        m_selectedGroupIndex.reset();
    }
    updateGroupPreview();
    reloadRightOutline();
    store();
    updateStyleControls();
}

void PluginGroupTab::renameGroup(int row, const QString &text)
{
    if (row < 0 || row >= int(m_groups.size()))
        return;
    const std::shared_ptr<PluginGroup> group = m_groups[std::size_t(row)];
    const QString name = text.trimmed();
    // A blank name counts as a clash. If row 0 is "Group 1", typing " group 1 " into row 1 is
    // refused, yet row 0 may change the case of its own name, since its row is skipped in the
    // comparison.
    bool clash = name.isEmpty();
    for (std::size_t i = 0; i < m_groups.size() && !clash; ++i)
        clash = int(i) != row && m_groups[i]->name().compare(name, Qt::CaseInsensitive) == 0;
    if (clash) {
        m_reloadingTable = true;
        if (QStandardItem *item = m_groupsModel->item(row))
            item->setText(group->name());
        m_reloadingTable = false;
        return;
    }
    if (name != group->name()) {
        group->setName(name);
        reloadGroupsTable();
        // Rebuilding the table lost the selection. The selected group is restored, and the renamed
        // row is used only if there was none.
        selectGroupRow(m_selectedGroupIndex.value_or(row));
        store();
    } else if (text != name) {
        // Only surrounding white space was typed: the field shows the stored name again.
        m_reloadingTable = true;
        if (QStandardItem *item = m_groupsModel->item(row))
            item->setText(name);
        m_reloadingTable = false;
    }
}

void PluginGroupTab::tableViewSelectionDidChange()
{
    const QModelIndexList rows = m_groupsTableView->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // While the table has rows, one stays selected: clearing the selection brings back row 0.
    // selectGroupRow runs under the flag, so this method is not entered a second time.
    if (row == -1) {
        if (m_groupsModel->rowCount() == 0) {
            m_selectedGroupIndex.reset();
        } else {
            selectGroupRow(0);
            m_selectedGroupIndex = 0;
        }
    } else if (row < int(m_groups.size())) {
        m_selectedGroupIndex = row;
    } else {
        m_selectedGroupIndex.reset();
    }
    reloadRightOutline();
    updateGroupPreview();
    updateStyleControls();
}

void PluginGroupTab::removeSelectedPluginsFromGroup()
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group)
        return;
    QSet<QString> ids;
    for (const QModelIndex &index : m_rightOutlineView->selectionModel()->selectedRows())
        if (isPluginRow(index))
            ids.insert(index.data(kPluginIdRole).toString());
    if (ids.isEmpty())
        return;
    // Set subtraction: {a, b, c} with b selected becomes {a, c}. This touches the working copy
    // only, until store() writes it.
    group->setPluginIDs(group->pluginIDs() - ids);
    reloadRightOutline();
    store();
}

void PluginGroupTab::keyPressEvent(QKeyEvent *event)
{
    const bool deleteKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!deleteKey || !window()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Keyboard focus decides what the key deletes: plug-ins of the group in the members outline,
    // the whole group in the table. Anywhere else the event goes to the base class.
    const QWidget *focus = QApplication::focusWidget();
    if (isInside(focus, m_rightOutlineView)) {
        removeSelectedPluginsFromGroup();
    } else if (isInside(focus, m_groupsTableView)) {
        // An open name editor ends first.
        if (focus != m_groupsTableView && focus != m_groupsTableView->viewport())
            m_groupsTableView->setFocus();
        removeGroup();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// ---- drag and drop ----

bool PluginGroupTab::writeDraggedPlugins(const QList<QModelIndex> &rows)
{
    // Emptied first, so identifiers from a drag that never ended in a drop cannot join this one.
    m_currentDraggedPluginIDs.clear();
    for (const QModelIndex &index : rows)
        if (isPluginRow(index))
            m_currentDraggedPluginIDs.append(index.data(kPluginIdRole).toString());
    return !m_currentDraggedPluginIDs.isEmpty();
}

bool PluginGroupTab::acceptGroupsDrop(int row, bool fromMembers)
{
    // A drop uses up the identifiers, even if it is refused below, so a later drop cannot apply
    // them again.
    const QStringList ids = m_currentDraggedPluginIDs;
    m_currentDraggedPluginIDs.clear();
    // The target is the given row if valid, else the selected group, else row 0. With no groups at
    // all even row 0 fails the check below.
    qsizetype target = 0;
    if (isValidRow(row))
        target = row;
    else if (m_selectedGroupIndex)
        target = *m_selectedGroupIndex;
    if (!isValidRow(target) || ids.isEmpty())
        return false;
    // Catalogue plug-ins go through the conflict check. The drop counts as accepted even when
    // every plug-in is then skipped.
    if (!fromMembers) {
        addPlugins(ids, target, false);
        return true;
    }
    // Members dropped onto another group move there, in two undo steps: into the target, then out
    // of the selected group.
    asOwnUndoStep([&] { addPlugins(ids, target, true); });
    // The selected group is looked up only now, because store() in the first step replaced the
    // objects in m_groups and an earlier pointer would refer to an old copy. Adding before
    // removing means the state between the two steps has the plug-ins in both groups, not in
    // neither. Dropped onto their own group, they must not be taken out again.
    if (const std::shared_ptr<PluginGroup> selected = selectedGroup();
        selected && *m_selectedGroupIndex != target) {
        const QSet<QString> moved(ids.begin(), ids.end());
        selected->setPluginIDs(selected->pluginIDs() - moved);
        reloadRightOutline();
        asOwnUndoStep([&] { store(); });
    }
    return true;
}

void PluginGroupTab::asOwnUndoStep(const std::function<void()> &edit)
{
    const std::shared_ptr<PreviewController> controller =
        m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    UndoManager *undo = controller ? controller->undoManager() : nullptr;
    // Inside a group someone else opened, the steps join that group.
    const bool own = undo && undo->groupingLevel() == 0;
    // The level is read before the edit, and only a group opened here is closed here, which keeps
    // the begin and end calls paired.
    if (own)
        undo->beginUndoGrouping();
    // The edit runs even without an undo manager; storeGroups then returns before writing to the
    // theme.
    edit();
    if (own)
        undo->endUndoGrouping();
}

bool PluginGroupTab::acceptMembersDrop()
{
    // As with the groups table, the identifiers are taken and cleared before the checks, so a
    // refused drop uses them up as well.
    const QStringList ids = m_currentDraggedPluginIDs;
    m_currentDraggedPluginIDs.clear();
    if (ids.isEmpty() || !isValidRow(m_selectedGroupIndex))
        return false;
    addPlugins(ids, *m_selectedGroupIndex, false);
    return true;
}

// Adds the plug-ins to the group at targetRow, leaving out those that another group holds and
// listing them in one alert. With skipCheck they are all added; a move between groups needs this,
// because the group they come from still holds them at that point.
void PluginGroupTab::addPlugins(const QStringList &ids, qsizetype targetRow, bool skipCheck)
{
    if (!isValidRow(targetRow))
        return;
    QStringList kept;
    QStringList conflicts;
    // Dragging a and b onto row 0 while "Reverbs" in row 1 holds b gives kept = [a] and one
    // conflict line for b. The target row itself is not searched, so a plug-in already there is no
    // conflict.
    for (const QString &id : ids) {
        // A group read without a name holds its plug-ins all the same.
        std::optional<QString> holder;
        if (!skipCheck)
            for (qsizetype i = 0; i < qsizetype(m_groups.size()); ++i)
                if (i != targetRow && m_groups[std::size_t(i)]->pluginIDs().contains(id))
                    holder = m_groups[std::size_t(i)]->name(); // a later group's name wins
        // Passing both texts to a single arg() call fills the places in one pass, so a "%2" inside
        // a plug-in's name is not taken for a place marker.
        if (!holder)
            kept.append(id);
        else
            conflicts.append(QStringLiteral("%1 (already in %2)").arg(catalogueName(id), *holder));
    }
    if (!conflicts.isEmpty())
        Utility::sharedInstance().showAlert(
            QStringLiteral("Conflict"), QStringLiteral("OK"), QString(),
            QStringLiteral(
                "The following plugins are already assigned to another group and will be skipped:\n\n") +
                conflicts.join(u'\n'));
    // If every plug-in was skipped, no undo step is registered and nothing is saved.
    if (kept.isEmpty())
        return;
    const std::shared_ptr<PluginGroup> group = m_groups[std::size_t(targetRow)];
    // A union of sets, so repeated identifiers and those already in the group add nothing.
    group->setPluginIDs(group->pluginIDs() | QSet<QString>(kept.begin(), kept.end()));
    // The reload inside store() rebuilds the members outline only if the selected row changes, so
    // it is refreshed here.
    reloadRightOutline();
    store();
}
