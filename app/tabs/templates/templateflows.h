#pragma once

#include "newthemeuiviewcontroller.h"
#include "templateset.h"

#include <QPointer>
#include <QString>
#include <functional>

class PreviewViewController;
class QComboBox;
class QWidget;

// What the user does with a tab's templates, done one way for the region palette and the plug-in
// groups: the template popup, save-as, update, delete, import and export, and the name prompt they
// ask with. A template file that cannot be written is told to the user and changes nothing the user
// sees; the set takes the change back. Main thread only.
class TemplateFlows final
{
public:
    // What the tab gives the flows.
    struct Tab
    {
        QWidget *widget = nullptr; // import and export only run while it is in a window
        QComboBox *popup = nullptr;
        // The template of what the theme shows now.
        std::function<PlistValue()> current;
        // After the templates changed: the tab refreshes its controls.
        std::function<void()> changed;
        // The editor window's controller, whose view the prompt covers; null: the tab's window.
        std::function<PreviewViewController *()> controller;
        QString saveAsMessage;    // "Enter a new name for the color Template:"
        QString nameTakenMessage; // "Color Template Already Exists. Enter a new name:"
    };

    TemplateFlows(TemplateSet &set, Tab tab);

    // Seeds the template file when there is none. At set-up nobody is at the controls: a seed
    // that cannot be written is logged, and the next change of the templates writes the file.
    void installDefaults();
    // Lists the names without regard to case; no signal reaches the tab.
    void reloadPopup();
    void select(const QString &name);
    QString selected() const;

    // The selected template (not "Default") takes the current one.
    void update();
    // The current template under a name asked for, then selected.
    void saveAs();
    // The selected template (not "Default") goes, without asking.
    void remove();
    // One exported file is added under its name (or one asked for when that is taken) and
    // selected, not applied.
    void importTemplate();
    // The current template, taken when the panel opens, into a file of the kind's extension.
    void exportTemplate();

    // The name prompt last shown, while it shows.
    NewThemeUIViewController *prompt() const { return m_prompt.data(); }

private:
    // Stores, lists and selects; a store that could not be written is told instead.
    void store(const QString &name, const PlistValue &value);
    void askForName(const QString &initialName, const QString &message,
                    std::function<void(const QString &)> completion);

    TemplateSet &m_set;
    Tab m_tab;
    QPointer<NewThemeUIViewController> m_prompt;
};
