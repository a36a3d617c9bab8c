#pragma once

#include "color.h"

#include <QString>
#include <array>
#include <optional>

// The host's colour strings ("sRGBColor:{255,128,0,100}" and its other kinds) and hexadecimal
// colour text, converted to and from colours. Pure functions, safe on any thread.
namespace HexString {

// None when the text is of no known kind. Fields that cannot be read keep their preset values.
std::optional<Color> fromString(const QString &colorString, bool useSRGBColorSpace);
// The colour as a colour string of the kind of `replaced` (may be empty); none when the colour
// has no sRGB form.
std::optional<QString> toStringValue(const Color &color, const QString &replaced = {});

// The longest colour string the kinds produce: the RGB symbol form with a 199-byte name, a size
// below 10,000 and both symbol settings at the int range's ends is 273 bytes.
inline constexpr qsizetype kMaxColorStringBytes = 273;
// At most that long and printable throughout (no control or format characters).
bool isPrintableAndShort(const QString &text);
// One of the host's kinds (not "rgba("), read whole: every field, the closing brace and nothing
// after it; printable and short. Only such a value goes into a host file.
bool isWholeColorString(const QString &colorString);

// RGB, ARGB, RRGGBB or AARRGGBB, "#" and case ignored; none for another digit count.
std::optional<Color> colorWithHexString(const QString &hex);
double colorComponentFrom(const QString &text, int start, int length);

std::optional<QString> hexadecimalValueOfAnNSColor(const Color &color); // RRGGBB
// RRGGBB as six characters, for callers that test many colours without making a text of each.
std::optional<std::array<char, 6>> hexadecimalDigitsOfAnNSColor(const Color &color);
std::optional<QString> hexadecimalValueOfAnNSColorWithAlphaChannel(const Color &color); // AARRGGBB
std::optional<QString> getRGBAHexadecimalValue(const Color &color);                     // RRGGBBAA

// The two colours tables draw their alternate rows in.
std::array<Color, 2> controlAlternatingRowBackgroundColors();

} // namespace HexString
