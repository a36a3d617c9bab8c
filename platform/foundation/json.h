#pragma once

#include "plistvalue.h"

#include <QByteArray>
#include <optional>

// JSON text to and from property-list values. true/false become booleans, numbers without a
// fraction or exponent integers, other numbers reals, and reals are written so they read back as
// reals ("1.0"). Object keys keep their order. null reads as a null value and is written as null.
namespace json {

// Text past either limit is refused. The values limit bounds the memory a small compressed file
// can take (three bytes of "{}," make a value); it is hundreds of times what the largest tree
// the application stores holds (some 4,400 values, ten levels deep).
struct ParseOptions
{
    int maxDepth = 512;
    qsizetype maxValues = qsizetype(1) << 21;
};

std::optional<PlistValue> parse(const QByteArray &text, ParseOptions options = {});
// Dates are written as ISO 8601 text, data as Base64 text (JSON has neither).
QByteArray serialize(const PlistValue &value, bool pretty = false);

} // namespace json
