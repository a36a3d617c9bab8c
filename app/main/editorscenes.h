#pragma once

#include "widgets/sceneregistry.h"

#include <memory>

// The application's panels that the editor window makes by scene name. Each registration lasts as
// long as the object returned.
namespace editorscenes {

// "Settings" / "SettingsViewController": the settings panel, handed the editor's colour model.
std::unique_ptr<SceneRegistry::Registration> registerSettings();

// "ThemeSelectionViewController" / "ThemeSelectionViewController": the built-in theme update dialog.
std::unique_ptr<SceneRegistry::Registration> registerThemeSelection();

// "ForceLogicResourceUpdate" / "ForceLogicResourceUpdate": the restore panel.
std::unique_ptr<SceneRegistry::Registration> registerHostResourcesPanel();

} // namespace editorscenes
