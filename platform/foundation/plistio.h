#pragma once

#include "plistvalue.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Property-list files, XML and binary, over libplist.
namespace plist {

enum class Format { Xml, Binary };

// Parses XML or binary property-list bytes (the form is detected). None for anything that is not one.
std::optional<PlistValue> parse(const QByteArray &bytes);
QByteArray serialize(const PlistValue &value, Format format = Format::Xml);

std::optional<PlistValue> readFile(const QString &path);
// Reads a file whose top level must be a dictionary; none otherwise.
std::optional<PlistDict> readDictionaryFile(const QString &path);
// Written whole and atomically.
bool writeFile(const QString &path, const PlistValue &value, Format format = Format::Xml);

} // namespace plist
