#pragma once

#include "plistvalue.h"

#include <QByteArray>
#include <optional>

namespace plist::detail {

// An XML property list that is one dictionary of strings (a colour table, most settings files),
// read without libplist, whose XML reader looks up every key among those already read: a table of
// a few hundred keys cost more in those look-ups than in reading the text. None for any other
// shape or anything unusual (another encoding, carriage returns, an element it does not know):
// the caller then reads it through libplist as before.
std::optional<PlistValue> parseFlatStringDictionary(const QByteArray &bytes);

} // namespace plist::detail
