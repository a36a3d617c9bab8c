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

// RGB, ARGB, RRGGBB or AARRGGBB, "#" and case ignored; none for another digit count.
std::optional<Color> colorWithHexString(const QString &hex);
double colorComponentFrom(const QString &text, int start, int length);

std::optional<QString> hexadecimalValueOfAnNSColor(const Color &color);                 // RRGGBB
std::optional<QString> hexadecimalValueOfAnNSColorWithAlphaChannel(const Color &color); // AARRGGBB
std::optional<QString> getRGBAHexadecimalValue(const Color &color);                     // RRGGBBAA

// The two colours tables draw their alternate rows in.
std::array<Color, 2> controlAlternatingRowBackgroundColors();

} // namespace HexString
