/*
 * Runs the user's template commands by joining three sides: the template set that owns the file,
 * the tab's popup and callbacks, and the panels and prompts that ask for a file or a name. A
 * command reads the selection or the tab's current template, changes the set and, only when that
 * was written, refreshes the popup and tells the tab. Save-as and import both end in store(), with
 * askForName() ahead of it when a name is needed. Prompts and the open panel answer through
 * callbacks, which check that the tab's widget still exists before they touch anything.
 */
#include "templateflows.h"

#include "modal/modalui.h"
#include "newthemeuiviewcontroller.h"
#include "previewviewcontroller.h"
#include "utility.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QSignalBlocker>

namespace {

Q_LOGGING_CATEGORY(lcTemplates, "tintora.editor.templates")

void tellNotSaved(const Result<void> &failed)
{
    qCWarning(lcTemplates).noquote() << failed.error();
    Utility::sharedInstance().showFailure(QStringLiteral("The templates could not be saved."),
                                          failed.error());
}

} // namespace

TemplateFlows::TemplateFlows(TemplateSet &set, Tab tab) : m_set(set), m_tab(std::move(tab))
{}

// A failure is only logged here, unlike in the user's own commands, which go through
// tellNotSaved().
void TemplateFlows::installDefaults()
{
    if (const Result<void> seeded = m_set.installDefaults(); !seeded)
        qCWarning(lcTemplates).noquote() << seeded.error();
}

void TemplateFlows::reloadPopup()
{
    // Clearing and refilling would otherwise emit index changes, and the tab would take them for
    // choices of the user.
    const QSignalBlocker block(m_tab.popup);
    m_tab.popup->clear();
    m_tab.popup->addItems(m_set.names());
}

void TemplateFlows::select(const QString &name)
{
    const QSignalBlocker block(m_tab.popup);
    // An unknown name gives index -1, which leaves the popup with no entry selected.
    m_tab.popup->setCurrentIndex(m_tab.popup->findText(name, Qt::MatchExactly));
}

QString TemplateFlows::selected() const
{
    return m_tab.popup->currentText();
}

void TemplateFlows::update()
{
    const QString name = selected();
    // Nothing selected or the protected default: there is nothing to overwrite. The same guard
    // stands in remove().
    if (name.isEmpty() || name == TemplateSet::kDefaultName)
        return;
    // The names do not change, so the popup needs no reload and keeps its selection.
    if (const Result<void> stored = m_set.store(name, m_tab.current()); !stored)
        tellNotSaved(stored);
}

void TemplateFlows::saveAs()
{
    // The current template is read when the name is confirmed, not when the prompt opens, so
    // changes made in between are saved too.
    askForName(QStringLiteral("Custom"), m_tab.saveAsMessage,
               [this](const QString &name) { store(name, m_tab.current()); });
}

void TemplateFlows::remove()
{
    const QString name = selected();
    if (name.isEmpty() || name == TemplateSet::kDefaultName)
        return;
    if (const Result<void> removed = m_set.remove(name); !removed)
        return tellNotSaved(removed);
    // The removed name cannot be selected again, so the current entry is whatever the refilled
    // popup settles on.
    reloadPopup();
    m_tab.changed();
}

void TemplateFlows::importTemplate()
{
    if (!m_tab.widget->parentWidget())
        return;
    const QString extension = m_set.kind().extension;
    modal::OpenPanelRequest request;
    request.message = QStringLiteral("Import Template");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.canCreateDirectories = false;
    request.allowedFileTypes = {extension};
    request.shouldEnable = [extension](const QString &path) {
        return modal::hasAllowedFileType(path, {extension});
    };
    // The panel may answer after the tab has gone. `alive` guards the use of `this`, so this
    // object must live at least as long as the tab's widget.
    modal::beginOpenPanel(
        request, [this, alive = QPointer<QWidget>(m_tab.widget)](std::optional<QString> chosen) {
            if (!alive || !chosen)
                return;
            // Another extension, an unreadable file or one of the wrong shape is passed over silently.
            const std::optional<std::pair<QString, PlistValue>> read = m_set.readExported(*chosen);
            if (!read)
                return;
            const auto &[name, value] = *read;
            if (!m_set.contains(name))
                return store(name, value);
            // The value is captured by copy because `read` ends with this callback, while the
            // prompt answers later.
            askForName(name, m_tab.nameTakenMessage,
                       [this, value](const QString &other) { store(other, value); });
        });
}

void TemplateFlows::exportTemplate()
{
    if (!m_tab.widget->parentWidget())
        return;
    const PlistValue shown = m_tab.current();
    modal::SavePanelRequest request;
    request.message = QStringLiteral("Export Template");
    request.nameFieldStringValue = QStringLiteral("Untitled");
    request.allowedFileTypes = {m_set.kind().extension};
    request.allowsOtherFileTypes = false;
    request.canCreateDirectories = true;
    request.extensionHidden = false;
    request.canSelectHiddenExtension = true;
    const std::optional<QString> target = modal::runSavePanel(request);
    if (!target)
        return;
    if (const Result<void> written = m_set.writeExported(*target, shown); !written) {
        qCWarning(lcTemplates).noquote() << written.error();
        Utility::sharedInstance().showExportFailure(*target);
    }
}

// The order matters: the reload loses the selection, so select() follows it, and the tab is told
// last so that it finds the new name selected. A failed write returns before any of this.
void TemplateFlows::store(const QString &name, const PlistValue &value)
{
    if (const Result<void> stored = m_set.store(name, value); !stored)
        return tellNotSaved(stored);
    reloadPopup();
    select(name);
    m_tab.changed();
}

void TemplateFlows::askForName(const QString &initialName, const QString &message,
                               std::function<void(const QString &)> completion)
{
    // Both a tab without a controller callback and a callback returning null end with no editor;
    // the prompt then covers the tab's window.
    QPointer<PreviewViewController> editor = m_tab.controller ? m_tab.controller() : nullptr;
    QWidget *area = editor && editor->view() ? editor->view() : m_tab.widget->window();
    // An editor shows one prompt at a time: an earlier one is hidden and discarded before the new
    // one takes its place.
    if (editor && editor->newThemeUIViewController) {
        editor->newThemeUIViewController->hide();
        editor->newThemeUIViewController->deleteLater();
    }
    auto *prompt = new NewThemeUIViewController;
    prompt->oldName = initialName;
    QStringList titles;
    for (int i = 0; i < m_tab.popup->count(); ++i)
        titles.append(m_tab.popup->itemText(i));
    prompt->themeNames = titles;
    prompt->message = message;
    prompt->alertString = QStringLiteral("Template name already exists.");
    prompt->emptyNameString = QStringLiteral("Template name should not be empty.");
    // This function is stored in the prompt itself, so the prompt is released with deleteLater():
    // deleting it at once would destroy the function while it runs.
    prompt->onCompletion = [editor, alive = QPointer<QWidget>(m_tab.widget), prompt,
                            completion = std::move(completion)](const QString &name) {
        prompt->deleteLater();
        // Cleared only if it still points at this prompt, as a later one may have taken its place.
        if (editor && editor->newThemeUIViewController == prompt)
            editor->newThemeUIViewController = nullptr;
        if (name.isEmpty() || !alive)
            return;
        completion(name);
    };
    if (editor)
        editor->newThemeUIViewController = prompt;
    // A QPointer, so prompt() turns null by itself once the prompt is deleted.
    m_prompt = prompt;
    prompt->showIn(area);
}
