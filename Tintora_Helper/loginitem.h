#pragma once

#include <QString>

// The helper as a login item: an XDG autostart entry named by its identifier.
namespace loginitem {

enum Status { kNotRegistered = 0, kEnabled = 1, kRequiresApproval = 2, kNotFound = 3 };

// $XDG_CONFIG_HOME/autostart/<identifier>.desktop
QString entryPath(const QString &identifier);
// Absent 0; present 1; switched off by the desktop (Hidden=true, X-GNOME-Autostart-enabled=false)
// 2; its Exec missing or naming no program that exists 3.
int status(const QString &identifier);
// Writes the entry starting `executable`; false and why when it cannot be written.
bool registerItem(const QString &identifier, const QString &executable, QString *error);
bool unregisterItem(const QString &identifier, QString *error);

// A program path as one quoted Exec argument (desktop entry quoting, "%" as "%%"); empty when the
// path holds a character an entry cannot carry (a line break or a control character).
QString quotedExecArgument(const QString &path);
// The start of an Exec value that runs the program with whatever arguments follow: its quoted path,
// or for a path holding "%" the path handed to /bin/sh (see the definition). Empty as above.
QString execCommand(const QString &program);

} // namespace loginitem
