#pragma once

#include <QString>

// The one place that maps the platform's standard folders to their Linux (XDG) homes.
namespace standardpaths {

QString home();
// User "Application Support": $XDG_DATA_HOME, default ~/.local/share.
QString applicationSupport();
// User "Preferences" (one "<domain>.plist" per defaults domain): $XDG_CONFIG_HOME, default ~/.config.
QString preferences();
QString preferencesFile(const QString &domain);
// User "Caches": $XDG_CACHE_HOME, default ~/.cache.
QString caches();
// The system applications folder: $TINTORA_APPLICATIONS_DIR, else /Applications when it exists,
// else ~/Applications.
QString applications();
// Per-user runtime folder for sockets: $XDG_RUNTIME_DIR, else a private folder under /tmp.
QString runtime();
// Installed audio plug-in components of the user.
QString audioComponents();
// The user's named colour lists: <Application Support>/Colors.
QString colorLists();

} // namespace standardpaths
