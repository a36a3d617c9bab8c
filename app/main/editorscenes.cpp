/*
 * Pairs each scene name with a factory for its panel, so that the editor window can make panels
 * from above its own layer without knowing their classes. The factories capture nothing and hand
 * over a new panel at each call. The restore panel brings its own registration, which is passed on
 * unchanged.
 */
#include "editorscenes.h"

#include "editorpanels.h"
#include "forcelogicresourceupdate.h"
#include "settingsviewcontroller.h"
#include "themeselectionviewcontroller.h"

namespace {

// The settings view lives below the editor, so the editor's model interface is joined to it here.
class SettingsPanel final : public SettingsViewController, public PreviewModelConsumer
{
public:
    // Stores the model in the field that SettingsViewController itself has, so the settings and
    // the editor work on the same object.
    void setPreviewModel(PreviewModel *model) override { previewModel = model; }
};

} // namespace

namespace editorscenes {

std::unique_ptr<SceneRegistry::Registration> registerSettings()
{
    return std::make_unique<SceneRegistry::Registration>(QStringLiteral("Settings"),
                                                         QStringLiteral("SettingsViewController"),
                                                         [] { return std::make_unique<SettingsPanel>(); });
}

std::unique_ptr<SceneRegistry::Registration> registerThemeSelection()
{
    return std::make_unique<SceneRegistry::Registration>(
        QStringLiteral("ThemeSelectionViewController"), QStringLiteral("ThemeSelectionViewController"),
        [] { return std::make_unique<ThemeSelectionViewController>(); });
}

std::unique_ptr<SceneRegistry::Registration> registerHostResourcesPanel()
{
    return ForceLogicResourceUpdate::registerScene();
}

} // namespace editorscenes
