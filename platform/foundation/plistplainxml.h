#pragma once

#include "plistvalue.h"

#include <QByteArray>
#include <optional>

namespace plist::detail {

// An XML property list of dictionaries, arrays, texts, integers, reals and booleans, spelt as
// libplist and Tintora write them (a colour table, the host's asset lists, most settings files),
// read without libplist, whose XML reader looks up every key among those already read: a
// dictionary of a few hundred keys cost more in those look-ups than in reading the text. None for
// anything else (another encoding, carriage returns, comments, data or dates, a number spelt
// another way, nesting deeper than any such file): the caller then reads it through libplist.
std::optional<PlistValue> parsePlainXml(const QByteArray &bytes);

} // namespace plist::detail
