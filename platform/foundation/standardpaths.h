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
// Per-user runtime folder for sockets: $XDG_RUNTIME_DIR, else a private folder under /tmp. Empty
// when that folder is not the user's own (see privateFolder).
QString runtime();
// Makes the folder with mode 0700 when missing, then returns it only when it is a real folder (no
// link) owned by this user with exactly that mode; else empty. A folder in a place others may
// write could have been made by someone else first.
QString privateFolder(const QString &path);
// Installed audio plug-in components of the user.
QString audioComponents();
// The user's named colour lists: <Application Support>/Colors.
QString colorLists();
// Audio plug-in components installed for every user: $TINTORA_SYSTEM_COMPONENTS_DIR, else
// /usr/share/Audio/Plug-Ins/Components.
QString systemAudioComponents();

} // namespace standardpaths
