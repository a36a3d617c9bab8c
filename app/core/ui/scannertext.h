#pragma once

#include <QStringView>
#include <optional>

// Reading numbers from a field's text as the platform's scanner does: leading white space and line
// breaks are skipped, and so is such space at the end; the number must take the rest whole.
namespace scannertext {

// A decimal integer with an optional sign; none when the text is not one or does not fit in 64 bits.
std::optional<qint64> wholeInteger(QStringView text);
// Whether the text is one hexadecimal number, with an optional "0x" or "0X" before its digits.
bool isWholeHexNumber(QStringView text);

} // namespace scannertext
