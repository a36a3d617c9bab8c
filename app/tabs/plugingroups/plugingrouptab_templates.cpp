// Plug-in group templates: named sets of groups in one file shared by every theme, applied,
// updated, deleted, saved, imported and exported from the tab's bottom strip.
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "plugingrouptab.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "workspace/urlopener.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// The setting naming the online user manual; its plug-in groups section is opened.
const QString kManualSetting = QStringLiteral("UserManualURL");
// Used when the setting is empty. watchPaletteTutorial replaces the path and the fragment, so
// mainly the scheme and host of this address count.
const QString kManualDefault = QStringLiteral("https://veltrosa.com/user-manual/");

// A list of group dictionaries.
bool isGroupList(const PlistValue &value)
{
    // A missing template is a null value, not an array, and fails here. An empty array passes as a
    // template with no groups, while a single item that is not a dictionary rejects the whole
    // list.
    if (!value.isArray())
        return false;
    for (const PlistValue &item : value.toArray())
        if (!item.isDict())
            return false;
    return true;
}

} // namespace

// Describes the group templates to TemplateSet: file names, file extension and isGroupList as the
// test of a template's content.
TemplateSet::Kind PluginGroupTab::groupTemplateKind()
{
    return {QStringLiteral("PluginsGroupTemplates.plist"), QStringLiteral("PluginsGroupTemplates.plist"),
            QString(kSchemeExtension), &isGroupList};
}

// Builds a TemplateSet only to ask for its path, so the answer does not depend on templates loaded
// in a tab.
QString PluginGroupTab::pluginGroupTemplatesPath()
{
    return TemplateSet(groupTemplateKind()).path();
}

NewThemeUIViewController *PluginGroupTab::templateNamePrompt() const
{
    return m_templates->prompt();
}

// Builds the strip and then m_templates, which carries out the template commands. The popup must
// exist before it is handed over, and the methods that forward to m_templates may run only after
// this one.
void PluginGroupTab::buildTemplateStrip(QBoxLayout *into)
{
    m_colorSchemeLabel = new QLabel(QStringLiteral("Template:"), this);
    m_colorSchemePopupButton = new QComboBox(this);
    m_colorSchemePopupButton->setObjectName(QStringLiteral("colorSchemePopupButton"));
    const auto button = [this](const char *title, const char *name) {
        auto *b = new QPushButton(QLatin1String(title), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_updateTemplateButton = button("Update", "updateTemplateButton");
    m_deleteTemplateButton = button("Delete", "deleteTemplateButton");
    m_saveAsTemplateButton = button("Save As…", "saveAsTemplateButton");
    m_importTemplateButton = button("Import…", "importTemplateButton");
    m_exportTemplateButton = button("Export…", "exportTemplateButton");
    m_watchTutorialButton = button("Tutorial", "watchTutorialButton");
    auto *strip = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_colorSchemeLabel, m_colorSchemePopupButton, m_updateTemplateButton, m_deleteTemplateButton,
             m_saveAsTemplateButton, m_importTemplateButton, m_exportTemplateButton, m_watchTutorialButton})
        strip->addWidget(w);
    strip->addStretch();
    into->addLayout(strip);

    // What the shared template code needs from this tab. The callbacks hold a bare this, so they
    // must not outlive the tab; the tab owns m_templates, which receives them.
    TemplateFlows::Tab flows;
    flows.widget = this;
    flows.popup = m_colorSchemePopupButton;
    // Evaluated at each call, so it gives the groups as they are at that moment and not as they
    // were when the strip was built.
    flows.current = [this] {
        return PlistValue(groupsAsDictionaries());
    };
    flows.changed = [this] {
        updateTemplateButtons();
    };
    // Null when the preview is gone or its controller is of another type. The lock ends with the
    // call, so the returned pointer does not keep the controller alive and should be used at once,
    // not stored.
    flows.controller = [this]() -> PreviewViewController * {
        const std::shared_ptr<PreviewController> c =
            m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
        return dynamic_cast<PreviewViewController *>(c.get());
    };
    flows.saveAsMessage = QStringLiteral("Enter a new name for the Plugin Group Template:");
    flows.nameTakenMessage = QStringLiteral("Plugin Group Template Already Exists. Enter a new name:");
    m_templates = std::make_unique<TemplateFlows>(m_pluginGroupSchemes, std::move(flows));

    // activated reports only the user's choices. Refilling the popup in code therefore does not
    // replace the theme's groups.
    connect(m_colorSchemePopupButton, &QComboBox::activated, this,
            [this] { colorSchemePopupButtonAction(); });
    connect(m_updateTemplateButton, &QPushButton::clicked, this, [this] { updateTemplateAction(); });
    connect(m_deleteTemplateButton, &QPushButton::clicked, this, [this] { deleteTemplateMenuAction(); });
    connect(m_saveAsTemplateButton, &QPushButton::clicked, this, [this] { saveAsTemplateMenuAction(); });
    connect(m_importTemplateButton, &QPushButton::clicked, this, [this] { importTemplateAction(); });
    connect(m_exportTemplateButton, &QPushButton::clicked, this, [this] { exportTemplateAction(); });
    connect(m_watchTutorialButton, &QPushButton::clicked, this, [this] { watchPaletteTutorial(); });
}

void PluginGroupTab::installDefaultGroupTemplates()
{
    m_templates->installDefaults();
}

void PluginGroupTab::loadGroupTemplates()
{
    m_pluginGroupSchemes.load();
}

Result<void> PluginGroupTab::saveGroupTemplates()
{
    return m_pluginGroupSchemes.save();
}

void PluginGroupTab::reloadTemplatePopup()
{
    m_templates->reloadPopup();
}

// Needs the buttons of buildTemplateStrip, as the pointers are used unchecked.
// updateTemplateButtons also sets the tooltip of the Update button, so the later of the two calls
// decides that text.
void PluginGroupTab::setupTooltips()
{
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("PluginGroupsTooltips"), QStringLiteral("plist"));
    // A missing or unreadable file gives an empty dictionary, and the buttons then get empty
    // tooltips instead of an error.
    const PlistDict texts =
        path.isEmpty() ? PlistDict() : plist::readDictionaryFile(path).value_or(PlistDict());
    const std::pair<QPushButton *, const char *> tips[] = {
        {m_saveAsTemplateButton, "tooltipSaveTemplate"},
        {m_updateTemplateButton, "tooltipUpdateTemplate"},
        {m_deleteTemplateButton, "tooltipDeleteTemplate"},
        {m_importTemplateButton, "tooltipImportTemplate"},
        {m_exportTemplateButton, "tooltipExportTemplate"},
        {m_watchTutorialButton, "tooltipWatchPaletteTutorial"},
    };
    for (const auto &[button, key] : tips)
        button->setToolTip(texts.value(QLatin1String(key)).toString());
}

// Combines two rules: the default template cannot be updated or deleted, and with the default
// theme selected none of these controls is usable. With a theme "Mine" and the default template
// chosen, Save As, Import and Export are enabled, but Update and Delete are not.
void PluginGroupTab::updateTemplateButtons()
{
    // Allows a call before the strip is built. The style popup used at the end has no such check,
    // so buildPreviewArea must have run once the strip exists.
    if (!m_colorSchemePopupButton)
        return;
    const QString n = m_colorSchemePopupButton->currentText();
    const std::shared_ptr<PreviewController> c = m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    // With no preview controller there is no theme name to compare, and the controls count as
    // editable.
    const bool editable = !c || c->selectedThemeName() != TemplateSet::kDefaultName;
    const bool notDefault = n != TemplateSet::kDefaultName;
    m_deleteTemplateButton->setEnabled(notDefault && editable);
    m_updateTemplateButton->setEnabled(notDefault && editable);
    m_updateTemplateButton->setToolTip(QStringLiteral("Update ") + n + QStringLiteral(" Template"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_importTemplateButton, m_exportTemplateButton,
                                                       m_saveAsTemplateButton, m_colorSchemePopupButton})
        w->setEnabled(editable);
    // The style popup follows the same theme rule, but also needs a group to act on.
    m_stylePopupButton->setEnabled(editable && selectedGroup());
}

// Keeps the order of m_groups, so a template saved from this list brings the groups back in the
// same order.
PlistArray PluginGroupTab::groupsAsDictionaries() const
{
    PlistArray list;
    for (const auto &group : m_groups)
        list.append(group->toPlistDictionary());
    return list;
}

// Replaces the theme's groups with those of the chosen template; nothing is merged. When the name
// is empty or has no valid list, applied stays empty and is stored all the same, which leaves the
// theme without groups.
void PluginGroupTab::colorSchemePopupButtonAction()
{
    PluginGroupList applied;
    const QString name = m_colorSchemePopupButton->currentText();
    if (const PlistValue chosen = m_pluginGroupSchemes.value(name); !name.isEmpty() && isGroupList(chosen))
        for (const PlistValue &d : chosen.toArray())
            if (auto group = PluginGroup::fromPlistDictionary(d.toDict()))
                applied.push_back(std::move(group));
    // Stored before the reload, so that the tab reads back the new groups and not the former ones.
    storeGroups(applied, QString(kPluginGroupsKeyPath));
    reloadGroups();
}

void PluginGroupTab::updateTemplateAction()
{
    m_templates->update();
}

void PluginGroupTab::deleteTemplateMenuAction()
{
    m_templates->remove();
}

void PluginGroupTab::saveAsTemplateMenuAction()
{
    m_templates->saveAs();
}

void PluginGroupTab::importTemplateAction()
{
    m_templates->importTemplate();
}

void PluginGroupTab::exportTemplateAction()
{
    m_templates->exportTemplate();
}

void PluginGroupTab::watchPaletteTutorial()
{
    QString address = UserDefaults::standard().string(kManualSetting);
    if (address.isEmpty())
        address = kManualDefault;
    QUrl url(address);
    // An address without a scheme parses as a bare path with no host; it is not opened.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return;
    // Only the path and fragment are replaced. A host or port given in the setting is kept, while
    // a path given there is lost.
    url.setPath(QStringLiteral("/user-manual/"));
    url.setFragment(QStringLiteral("pluginGroups"));
    workspace::openURL(url.toString());
}
