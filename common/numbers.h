#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Numbers read and colours made the way the platform does, shared by the application, the
// in-host code and the host services (which sit above common/, see the README).
namespace numbers {

// The leading integer of a text as the platform's intValue reads it: white space, an optional
// sign, then decimal digits up to the first other character; 0 when there are none. Past the
// int range it saturates at INT_MIN or INT_MAX.
int intValue(QStringView text);
// The same reading with the 64-bit range (integerValue, longLongValue).
qint64 longLongValue(QStringView text);
// The same reading of 8-bit text from `pos`, which is moved past the digits; none (and `pos`
// unchanged) when no digit follows the white space and sign. Only ASCII white space is skipped,
// as a formatted scan does.
std::optional<int> readInt(std::string_view text, std::size_t &pos);

// The RGB components of a hue (fractions of a turn, wrapped into [0, 1)), saturation and
// brightness, as the platform's colorWithHue:saturation:brightness:alpha: makes them.
std::array<double, 3> rgbFromHsb(double hue, double saturation, double brightness);
// The hue (a fraction of a turn in [0, 1), 0 for greys), saturation and brightness of RGB
// components, as the platform's getHue:saturation:brightness:alpha: answers them.
std::array<double, 3> hsbFromRgb(double red, double green, double blue);

} // namespace numbers
