#pragma once

#include <QString>

// Names and places of what the deliverables exchange: the application's defaults domain and the
// property-list files that one deliverable writes and another reads. One module, so the
// application, the helper and the in-host code cannot disagree on a path.
namespace exchange {

inline constexpr char kApplicationDomain[] = "com.veltrosa.Tintora";
inline constexpr char kHelperApplicationIdentifier[] = "veltrosa.helper.Tintora-Helper";
// Tintora Helper's single instance: its lock in the user's runtime folder names the running one's pid.
inline constexpr char kHelperInstanceName[] = "helper";

// <Application Support>/Tintora
QString supportFolder();
// The application's preference file, read directly by Tintora Helper and the bundle.
QString applicationPreferencesFile();
// <support>/theme-state.plist: the applied theme, published by the editor.
QString themeStateFile();
// <support>/grid-settings.plist: the region grid overlay, written by Tintora Helper.
QString gridSettingsFile();
// <support>/PluginHelper.plist: the theme's settings for the in-host bundle.
QString pluginHelperFile();
// <support>/Helper/libbrevamod.so: the loader the application installs and Tintora Helper preloads.
QString helperLoaderFile();
// <Application Support>/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments:
// where the host's recent-documents list lies (written by the host, read by Tintora Helper).
QString recentDocumentsFolder();
// The host's recent-documents list in that folder, by extension ("sfl4", "sfl3").
QString hostRecentListFile(const QString &extension);

} // namespace exchange
