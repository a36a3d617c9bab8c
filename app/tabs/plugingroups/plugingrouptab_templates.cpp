// Plug-in group templates: named sets of groups in one file shared by every theme, applied,
// updated, deleted, saved, imported and exported from the tab's bottom strip.
#include "common/exchangepaths.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "newthemeuiviewcontroller.h"
#include "plugingrouptab.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "utility.h"
#include "workspace/urlopener.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

const QString kDefaultTemplate = QStringLiteral("Default");
// The setting naming the online user manual; its plug-in groups section is opened.
const QString kManualSetting = QStringLiteral("UserManualURL");
const QString kManualDefault = QStringLiteral("https://veltrosa.com/user-manual/");

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// A list of group dictionaries, or none when the value is anything else.
std::optional<PlistArray> groupDictionaries(const PlistValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    for (const PlistValue &item : value.toArray())
        if (!item.isDict())
            return std::nullopt;
    return value.toArray();
}

} // namespace

QString PluginGroupTab::pluginGroupTemplatesPath()
{
    const QString folder = exchange::supportFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/PluginsGroupTemplates.plist");
}

NewThemeUIViewController *PluginGroupTab::templateNamePrompt() const
{
    return m_templateNamePrompt.data();
}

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
    const QString path = pluginGroupTemplatesPath();
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    const QString seed =
        Bundle::main().pathForResource(QStringLiteral("PluginsGroupTemplates"), QStringLiteral("plist"));
    if (seed.isEmpty())
        return;
    if (const std::optional<PlistValue> value = plist::readFile(seed); value && value->isDict())
        m_pluginGroupSchemes = value->toDict();
    saveGroupTemplates();
}

void PluginGroupTab::loadGroupTemplates()
{
    const QString path = pluginGroupTemplatesPath();
    if (path.isEmpty())
        return;
    if (const std::optional<PlistValue> value = plist::readFile(path); value && value->isDict())
        m_pluginGroupSchemes = value->toDict();
}

void PluginGroupTab::saveGroupTemplates()
{
    const QString path = pluginGroupTemplatesPath();
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).path());
    // Whole or not at all: the file holds every template of every theme.
    const QByteArray bytes = plist::serialize(PlistValue(m_pluginGroupSchemes), plist::Format::Xml);
    if (bytes.isEmpty() || !atomicfile::write(path, bytes))
        printLine(QStringLiteral("Could not write %1").arg(path));
}

void PluginGroupTab::reloadTemplatePopup()
{
    QStringList names = m_pluginGroupSchemes.keys();
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_colorSchemePopupButton->clear();
    m_colorSchemePopupButton->addItems(names);
    m_colorSchemePopupButton->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void PluginGroupTab::setupTooltips()
{
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("PluginGroupsTooltips"), QStringLiteral("plist"));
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

void PluginGroupTab::updateTemplateButtons()
{
    if (!m_colorSchemePopupButton)
        return;
    const QString n = m_colorSchemePopupButton->currentText();
    const std::shared_ptr<PreviewController> c = m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    const bool editable = !c || c->selectedThemeName() != kDefaultTemplate;
    const bool notDefault = n != kDefaultTemplate;
    m_deleteTemplateButton->setEnabled(notDefault && editable);
    m_updateTemplateButton->setEnabled(notDefault && editable);
    m_updateTemplateButton->setToolTip(QStringLiteral("Update ") + n + QStringLiteral(" Template"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_importTemplateButton, m_exportTemplateButton,
                                                       m_saveAsTemplateButton, m_colorSchemePopupButton})
        w->setEnabled(editable);
    m_stylePopupButton->setEnabled(editable && selectedGroup());
}

PlistArray PluginGroupTab::groupsAsDictionaries() const
{
    PlistArray list;
    for (const auto &group : m_groups)
        list.append(group->toPlistDictionary());
    return list;
}

void PluginGroupTab::colorSchemePopupButtonAction()
{
    PluginGroupList applied;
    const QString name = m_colorSchemePopupButton->currentText();
    if (const auto list = groupDictionaries(m_pluginGroupSchemes.value(name)); !name.isEmpty() && list)
        for (const PlistValue &d : *list)
            if (auto group = PluginGroup::fromPlistDictionary(d.toDict()))
                applied.push_back(std::move(group));
    storeGroups(applied, QString(kPluginGroupsKeyPath));
    reloadGroups();
}

void PluginGroupTab::updateTemplateAction()
{
    const QString name = m_colorSchemePopupButton->currentText();
    if (name.isEmpty())
        return;
    m_pluginGroupSchemes.insert(name, groupsAsDictionaries());
    saveGroupTemplates();
}

void PluginGroupTab::deleteTemplateMenuAction()
{
    const QString name = m_colorSchemePopupButton->currentText();
    if (name.isEmpty() || name == kDefaultTemplate)
        return;
    m_pluginGroupSchemes.remove(name);
    reloadTemplatePopup();
    saveGroupTemplates();
    updateTemplateButtons();
}

void PluginGroupTab::storeTemplate(const QString &name, const PlistArray &groups)
{
    m_pluginGroupSchemes.insert(name, groups);
    reloadTemplatePopup();
    saveGroupTemplates();
    m_colorSchemePopupButton->setCurrentIndex(m_colorSchemePopupButton->findText(name));
    updateTemplateButtons();
}

void PluginGroupTab::askForTemplateName(const QString &oldName, const QString &message,
                                        std::function<void(const QString &)> completion)
{
    QWidget *area = window();
    const std::shared_ptr<PreviewController> c = m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    auto *editor = dynamic_cast<PreviewViewController *>(c.get());
    if (editor && editor->view())
        area = editor->view();
    auto *prompt = new NewThemeUIViewController(area);
    prompt->oldName = oldName;
    for (int i = 0; i < m_colorSchemePopupButton->count(); ++i)
        prompt->themeNames.append(m_colorSchemePopupButton->itemText(i));
    prompt->message = message;
    prompt->alertString = QStringLiteral("Template name already exists.");
    prompt->emptyNameString = QStringLiteral("Template name should not be empty.");
    prompt->onCompletion = [tab = QPointer<PluginGroupTab>(this), completion](const QString &name) {
        if (tab && !name.isEmpty())
            completion(name);
    };
    if (editor)
        editor->newThemeUIViewController = prompt;
    m_templateNamePrompt = prompt;
    prompt->showIn(area);
}

void PluginGroupTab::saveAsTemplateMenuAction()
{
    askForTemplateName(QStringLiteral("Custom"),
                       QStringLiteral("Enter a new name for the Plugin Group Template:"),
                       [this](const QString &name) { storeTemplate(name, groupsAsDictionaries()); });
}

void PluginGroupTab::importTemplateAction()
{
    modal::OpenPanelRequest request;
    request.message = QStringLiteral("Import Template");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.canCreateDirectories = false;
    request.allowedFileTypes = {QString(kSchemeExtension)};
    const std::optional<QString> chosen = modal::runOpenPanel(request);
    if (!chosen)
        return;
    const QFileInfo file(*chosen);
    if (file.suffix().compare(QString(kSchemeExtension), Qt::CaseInsensitive) != 0)
        return;
    const std::optional<PlistValue> value = plist::readFile(file.filePath());
    const std::optional<PlistArray> list = value ? groupDictionaries(*value) : std::nullopt;
    if (!list)
        return;
    const QString name = file.completeBaseName();
    if (!m_pluginGroupSchemes.contains(name)) {
        storeTemplate(name, *list);
        return;
    }
    askForTemplateName(name, QStringLiteral("Plugin Group Template Already Exists. Enter a new name:"),
                       [this, groups = *list](const QString &other) { storeTemplate(other, groups); });
}

void PluginGroupTab::exportTemplateAction()
{
    modal::SavePanelRequest request;
    request.message = QStringLiteral("Export Template");
    request.nameFieldStringValue = QStringLiteral("Untitled");
    request.allowedFileTypes = {QString(kSchemeExtension)};
    request.allowsOtherFileTypes = false;
    request.canCreateDirectories = true;
    const std::optional<QString> chosen = modal::runSavePanel(request);
    if (!chosen)
        return;
    const QByteArray bytes = plist::serialize(PlistValue(groupsAsDictionaries()), plist::Format::Xml);
    if (bytes.isEmpty() || !atomicfile::write(*chosen, bytes)) {
        printLine(QStringLiteral("Could not write %1").arg(*chosen));
        Utility::sharedInstance().showExportFailure(*chosen);
    }
}

void PluginGroupTab::watchPaletteTutorial()
{
    QString address = UserDefaults::standard().string(kManualSetting);
    if (address.isEmpty())
        address = kManualDefault;
    QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return;
    url.setPath(QStringLiteral("/user-manual/"));
    url.setFragment(QStringLiteral("pluginGroups"));
    workspace::openURL(url.toString());
}
