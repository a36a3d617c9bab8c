#pragma once

#include <QIcon>
#include <QString>

// The editor window's own images and texts, each found by the name the window's code uses.
namespace editorresources {

// A null icon for a name that has no image.
QIcon image(const QString &name);
bool hasImage(const QString &name);

// The text of a key of the editor's strings table; the key itself when the table has none (as a
// missing translation shows its key).
QString localizedString(const QString &key);

} // namespace editorresources
