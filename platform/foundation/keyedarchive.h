#pragma once

#include "plistvalue.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Keyed archives: a binary property list whose "$objects" table holds every object once and
// refers to others by UID. The decoder admits dictionaries, arrays and sets, texts, data, numbers,
// booleans, URLs (as their text) and UUIDs (as their bytes); an object of any other class decodes
// to null. The encoder writes dictionaries, arrays, texts, data, numbers and booleans.
namespace keyedarchive {

// The archive's top-level object ("$top" / "root"); none, with the reason, for anything that is
// not a well-formed archive (a reference out of range, a cycle, a dictionary key that is no text).
std::optional<PlistValue> decode(const QByteArray &bytes, QString *error = nullptr);
// Empty when the value holds something the encoder does not write (a date) or a key or text
// holding U+0000.
QByteArray encode(const PlistValue &root);

} // namespace keyedarchive
