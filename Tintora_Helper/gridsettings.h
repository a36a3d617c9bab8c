#pragma once

#include "foundation/plistvalue.h"
#include "foundation/result.h"

#include <QString>
#include <QStringList>
#include <optional>

// Tintora Helper's access to the region grid settings file, which the in-host bundle watches and
// reads. Every getter reads the whole file again and every setter rewrites it whole: the file is the
// only state, so nothing here caches content.
namespace GridSettings {

// The file's path, fixed for the process once first asked.
QString url();

// The file's dictionary; empty when it is missing, unreadable or not a dictionary.
PlistDict load();
// Writes the dictionary whole and atomically as an XML property list, creating missing folders.
// On a failure the file keeps its old content, which the next read returns.
Result<void> save(const PlistDict &settings);

// Typed reads of one key; a value of another type counts as missing.
bool boolValue(const QString &key, bool fallback);
double doubleValue(const QString &key, double fallback);
// Numbers truncate toward zero and saturate at the int range; a stored NaN or infinity gives the
// fallback, since it has no integer value at all.
int intValue(const QString &key, int fallback);

// Loads, replaces or adds that one key, saves the whole file.
Result<void> set(const QString &key, const PlistValue &value);

// The values each colour mode keeps for itself; every mode but 1 and 2 is treated as mode 0.
PlistDict modeDefaults(int mode);
QString modeSliderKey(int mode);
QStringList modeKeys(int mode);

// Keeps the leaving mode's values under modeParams and brings in the entering mode's.
Result<void> switchMode(int from, int to);

// Writes the first content of a missing or empty file, and repairs a file without modeParams.
Result<void> seedDefaultsIfNeeded();

// Tells the user that a change could not be saved, once until a save succeeds again (a slider
// drag makes many saves); true when `saved` succeeded.
bool noteSaveResult(const Result<void> &saved);

// The integer a stored number converts to, as intValue reads it; none for other types and for
// numbers without an integer value (NaN, infinities).
std::optional<int> integerOf(const PlistValue &value);

} // namespace GridSettings
