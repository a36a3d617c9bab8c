#pragma once

#include "plistvalue.h"
#include "result.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Property-list files, XML and binary, over libplist.
namespace plist {

enum class Format { Xml, Binary };

// Parses XML or binary property-list bytes (the form is detected). None for anything that is not one.
// A binary list whose dictionary keys hold U+0000 is refused.
std::optional<PlistValue> parse(const QByteArray &bytes);
// Fails (empty) when a key or string holds U+0000, which the format's text cannot carry.
QByteArray serialize(const PlistValue &value, Format format = Format::Xml);

// A binary list's UIDs (keyed-archive references) read as {"CF$UID": n}: the n of such a
// dictionary, none for any other value.
std::optional<qint64> uidOf(const PlistValue &value);
// Binary, as serialize() writes it, with every {"CF$UID": n} dictionary written as the UID n: the
// form keyed archives take.
QByteArray serializeArchive(const PlistValue &value);

// The largest file readFile takes: far above any host list, preference file or colour list
// (the largest are a few megabytes).
inline constexpr qint64 kMaxFileSize = qint64(64) << 20;

// Reads regular files only, up to kMaxFileSize; anything else (a FIFO, a device, a folder) is refused.
std::optional<PlistValue> readFile(const QString &path);
// Reads a file whose top level must be a dictionary; none otherwise.
std::optional<PlistDict> readDictionaryFile(const QString &path);
// Written whole and atomically.
Result<void> writeFile(const QString &path, const PlistValue &value, Format format = Format::Xml);

} // namespace plist
