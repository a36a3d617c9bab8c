#pragma once

#include "plistvalue.h"

#include <QByteArray>

#include <optional>

// JSON text to and from property-list values. true/false become booleans, numbers without a
// fraction or exponent integers, other numbers reals, and reals are written so they read back as
// reals ("1.0"). Object keys keep their order. null reads as a null value and is written as null.
namespace json {

struct ParseOptions
{
    int maxDepth = 512;
};

std::optional<PlistValue> parse(const QByteArray &text, ParseOptions options = {});
// Dates are written as ISO 8601 text, data as Base64 text (JSON has neither).
QByteArray serialize(const PlistValue &value, bool pretty = false);

} // namespace json
