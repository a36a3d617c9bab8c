#pragma once

#include <QString>
#include <QStringList>

// The shared list of key paths and names whose position names a CSS variable of the preview pages
// ("--" + position). Read once from the application resource keyPathList.plist.
namespace keypathlist {

// The platform's "not found" position, which a name missing from the list gets as its variable.
inline constexpr qint64 kNotFound = 9223372036854775807;

// Entries that are not text read as empty text; a missing or malformed resource gives an empty
// list. Loaded on first use, thread-safely, and never again.
const QStringList &keyPathList();
// The first position of the name, or kNotFound.
qint64 indexOf(const QString &name);
// The position as a variable name: decimal text without leading zeros.
QString variableName(const QString &name);

} // namespace keypathlist
