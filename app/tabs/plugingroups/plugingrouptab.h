#pragma once

#include "common/color.h"
#include "editorviews.h"
#include "plugincatalogue.h"
#include "plugingroup.h"
#include "templateflows.h"
#include "templateset.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ColoredButton;
class PluginOutlineView;
class QCheckBox;
class QComboBox;
class QTabBar;
struct VarColorInfo;
class GroupsTableView;
class PreviewModel;
class QBoxLayout;
class NewThemeUIViewController;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTreeView;

// The plug-in groups tab: the catalogue of plug-ins with its search field (left outline), the open
// theme's groups (table) and the selected group's members (right outline). Every edit goes through
// storeGroups: the edit guard, an undo step, the node write and the save.
class PluginGroupTab final : public QWidget, public PluginGroupsTabView
{
    Q_OBJECT

public:
    using PluginInfo = plugincatalogue::PluginInfo;
    using ManufacturerNode = plugincatalogue::ManufacturerNode;

    static constexpr QLatin1StringView kPluginGroupsKeyPath{"Asset Sets:PluginGroups"};
    // The only type of the tab's drags; the identifiers stay in the tab.
    static constexpr QLatin1StringView kPluginDragType{"com.veltrossa.plugins.drag"};

    explicit PluginGroupTab(QWidget *parent = nullptr);
    ~PluginGroupTab() override;

    QWidget *widget() override { return this; }
    void setupPluginViews() override;
    // The colour model of the open theme; the tab reaches the controller and its undo manager
    // through it.
    void setPreviewModel(PreviewModel *model) override { m_previewModel = model; }

    // ---- catalogue ----
    // Builds the catalogue from the installed and built-in plug-ins, filters it, reloads the right
    // outline and expands both.
    void loadPlugins();
    void filterPlugins();
    // The selected group's members by manufacturer; empty without a valid selection.
    plugincatalogue::Catalogue groupMemberTree() const;
    const plugincatalogue::Catalogue &allPluginsByManufacturer() const { return m_allPluginsByManufacturer; }
    const plugincatalogue::Catalogue &filteredPluginsByManufacturer() const
    {
        return m_filteredPluginsByManufacturer;
    }

    // ---- groups ----
    const PluginGroupList &groups() const { return m_groups; }
    std::optional<qsizetype> selectedGroupIndex() const { return m_selectedGroupIndex; }
    // Rebuilds the working copy from the theme (a new unsaved "Group 1" when it has none).
    Q_INVOKABLE void reloadGroups();
    // The one write path of every edit.
    void storeGroups(const PluginGroupList &groups, const QString &keyPath);
    void addGroup();
    void removeGroup();
    // The name typed into a row: trimmed; refused (old name back) when blank or another group's
    // name in any case.
    void renameGroup(int row, const QString &text);
    void removeSelectedPluginsFromGroup();
    // The selected row of the groups table became the selection (the table's selection rule).
    void tableViewSelectionDidChange();

    // ---- drag and drop ----
    const QStringList &currentDraggedPluginIDs() const { return m_currentDraggedPluginIDs; }
    // The identifiers of the dragged plug-in rows, in order; false when there are none.
    bool writeDraggedPlugins(const QList<QModelIndex> &rows);
    // A drop onto the groups table at that row (beyond the list: the last row); fromMembers when
    // the drag started in the right outline.
    bool acceptGroupsDrop(int row, bool fromMembers);
    // A drop onto the right outline: into the selected group.
    bool acceptMembersDrop();
    void addPlugins(const QStringList &ids, qsizetype targetRow, bool skipCheck);

    QLineEdit *pluginsSearchField() const { return m_pluginsSearchField; }
    QTreeView *leftOutlineView() const;
    QTreeView *rightOutlineView() const;
    QTableView *groupsTableView() const;
    QPushButton *addGroupButton() const { return m_addGroupButton; }
    QPushButton *removeGroupButton() const { return m_removeGroupButton; }

    void reloadLeftOutline();
    void reloadRightOutline();

    // ---- styles, colours and the insert-button preview ----
    void setupStylePopup() override;
    // The pop-up and the left/right selector follow the selected group's style.
    void updateStyleControls();
    // The four preview buttons show the selected group on the theme's insert buttons.
    void updateGroupPreview();
    // The check box, the style pop-up (its selected item) and the left/right selector (its
    // selected segment: 0 left, 1 right), as the user sets them.
    void enableMarker(bool on);
    void stylePopupButtonChanged();
    void switchLeftRight();
    // Opens the shared colour popover for one of the four preview buttons.
    void groupColorButtonAction(ColoredButton *button);
    // A colour chosen in the popover for the group at that row while it still holds that identifier,
    // else for the first group of the identifier (ignored when none has it any more), shown on that
    // button.
    void applyGroupColor(const VarColorInfo &info, ColoredButton *button, const std::optional<QUuid> &groupId,
                         qsizetype row);

    ColoredButton *onColorButton() const { return m_onColorButton; }
    ColoredButton *offColorButton() const { return m_offColorButton; }
    ColoredButton *onIconColorButton() const { return m_onIconColorButton; }
    ColoredButton *offIconColorButton() const { return m_offIconColorButton; }
    QComboBox *stylePopupButton() const { return m_stylePopupButton; }
    QTabBar *leftRightSelector() const { return m_leftRightSelector; }
    QCheckBox *enableMarkerButton() const { return m_enableMarkerButton; }

    // ---- group templates ----
    static constexpr QLatin1StringView kSchemeExtension{"tntp"};
    // PluginsGroupTemplates.plist in the application's support folder; empty without one.
    static QString pluginGroupTemplatesPath();
    // Seeds the template file from the application's resource when there is none yet.
    void installDefaultGroupTemplates() override;
    void loadGroupTemplates() override;
    [[nodiscard]] Result<void> saveGroupTemplates();
    void reloadTemplatePopup() override;
    void setupTooltips() override;
    void updateTemplateButtons();
    // Applies the template chosen in the pop-up to the theme (an undoable edit).
    void colorSchemePopupButtonAction();
    void updateTemplateAction();
    void deleteTemplateMenuAction();
    void saveAsTemplateMenuAction();
    void importTemplateAction();
    void exportTemplateAction();
    void watchPaletteTutorial();
    const PlistDict &pluginGroupSchemes() const { return m_pluginGroupSchemes.templates(); }
    QComboBox *colorSchemePopupButton() const { return m_colorSchemePopupButton; }
    QPushButton *updateTemplateButton() const { return m_updateTemplateButton; }
    QPushButton *deleteTemplateButton() const { return m_deleteTemplateButton; }
    // The name prompt last shown for a template, while it shows.
    NewThemeUIViewController *templateNamePrompt() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool isValidRow(std::optional<qsizetype> row) const
    {
        return row && *row >= 0 && *row < qsizetype(m_groups.size());
    }
    std::shared_ptr<PluginGroup> selectedGroup() const
    {
        return isValidRow(m_selectedGroupIndex) ? m_groups[std::size_t(*m_selectedGroupIndex)] : nullptr;
    }
    void store() { storeGroups(m_groups, QString(kPluginGroupsKeyPath)); }
    void asOwnUndoStep(const std::function<void()> &edit);
    void reloadGroupsTable();
    void selectGroupRow(qsizetype row);
    QString catalogueName(const QString &id) const;
    void buildPreviewArea(QBoxLayout *into);
    void buildTemplateStrip(QBoxLayout *into);
    PlistArray groupsAsDictionaries() const;
    static TemplateSet::Kind groupTemplateKind();
    std::optional<Color> themeColor(const QString &keyPath) const;
    std::optional<Color> colorOfText(const QString &text) const;

    PreviewModel *m_previewModel = nullptr;
    QLineEdit *m_pluginsSearchField = nullptr;
    PluginOutlineView *m_leftOutlineView = nullptr;
    PluginOutlineView *m_rightOutlineView = nullptr;
    GroupsTableView *m_groupsTableView = nullptr;
    QPushButton *m_addGroupButton = nullptr;
    QPushButton *m_removeGroupButton = nullptr;
    QStandardItemModel *m_leftModel = nullptr;
    QStandardItemModel *m_rightModel = nullptr;
    QStandardItemModel *m_groupsModel = nullptr;
    bool m_reloadingTable = false;
    ColoredButton *m_onColorButton = nullptr;
    ColoredButton *m_offColorButton = nullptr;
    ColoredButton *m_onIconColorButton = nullptr;
    ColoredButton *m_offIconColorButton = nullptr;
    QComboBox *m_stylePopupButton = nullptr;
    QTabBar *m_leftRightSelector = nullptr;
    QCheckBox *m_enableMarkerButton = nullptr;
    QLabel *m_colorSchemeLabel = nullptr;
    QComboBox *m_colorSchemePopupButton = nullptr;
    QPushButton *m_updateTemplateButton = nullptr;
    QPushButton *m_deleteTemplateButton = nullptr;
    QPushButton *m_saveAsTemplateButton = nullptr;
    QPushButton *m_importTemplateButton = nullptr;
    QPushButton *m_exportTemplateButton = nullptr;
    QPushButton *m_watchTutorialButton = nullptr;
    TemplateSet m_pluginGroupSchemes;
    std::unique_ptr<TemplateFlows> m_templates;

    plugincatalogue::Catalogue m_allPluginsByManufacturer;
    plugincatalogue::Catalogue m_filteredPluginsByManufacturer;
    PluginGroupList m_groups;
    std::optional<qsizetype> m_selectedGroupIndex;
    QStringList m_currentDraggedPluginIDs;
};

// The editor window's slot for the tab. The tab lies in the window, whose preview takes it as its
// child and deletes it with itself; the slot deletes it only while it is still there.
class PluginGroupTabSlot final : public PluginGroupsTabView
{
public:
    PluginGroupTabSlot() : m_tab(new PluginGroupTab) {}
    ~PluginGroupTabSlot() override { delete m_tab.data(); }
    PluginGroupTabSlot(const PluginGroupTabSlot &) = delete;
    PluginGroupTabSlot &operator=(const PluginGroupTabSlot &) = delete;

    PluginGroupTab *tab() const { return m_tab.data(); }
    QWidget *widget() override { return m_tab.data(); }
    void installDefaultGroupTemplates() override { forward(&PluginGroupTab::installDefaultGroupTemplates); }
    void loadGroupTemplates() override { forward(&PluginGroupTab::loadGroupTemplates); }
    void reloadTemplatePopup() override { forward(&PluginGroupTab::reloadTemplatePopup); }
    void setupPluginViews() override { forward(&PluginGroupTab::setupPluginViews); }
    void setupStylePopup() override { forward(&PluginGroupTab::setupStylePopup); }
    void setupTooltips() override { forward(&PluginGroupTab::setupTooltips); }
    void setPreviewModel(PreviewModel *model) override
    {
        if (m_tab)
            m_tab->setPreviewModel(model);
    }

private:
    void forward(void (PluginGroupTab::*step)())
    {
        if (m_tab)
            (m_tab.data()->*step)();
    }
    QPointer<PluginGroupTab> m_tab;
};
