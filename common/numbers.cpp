/*
 * Reads integers from text and converts colours between RGB and hue, saturation and brightness.
 * The integer readers share one template that saturates at the result type's limits; the
 * QStringView readers turn a missing number into 0, while readInt reports it as none. The colour
 * functions keep no state and do not clamp saturation or brightness.
 */
#include "numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isSpace(QChar c)
{
    return c.isSpace();
}
char32_t code(char c)
{
    return static_cast<unsigned char>(c);
}
char32_t code(QChar c)
{
    return c.unicode();
}
// ASCII digits alone count, so a digit of another script ends the number.
int digitOf(char32_t c)
{
    return c >= U'0' && c <= U'9' ? int(c - U'0') : -1;
}

// The one reading behind every integer the platform takes from text: saturating at T's range.
template<typename T, typename Text> std::optional<T> leading(const Text &text, std::size_t &pos)
{
    std::size_t p = pos;
    while (p < std::size_t(text.size()) && isSpace(text[p]))
        ++p;
    bool negative = false;
    if (p < std::size_t(text.size()) && (code(text[p]) == U'+' || code(text[p]) == U'-'))
        negative = code(text[p++]) == U'-';
    const std::size_t digits = p;
    // Accumulated negatively: the negative range reaches one further than the positive one.
    T value = 0;
    bool saturated = false;
    for (int d; p < std::size_t(text.size()) && (d = digitOf(code(text[p]))) >= 0; ++p) {
        // Further digits are still consumed, so the position ends past the whole number even after
        // an overflow.
        if (saturated)
            continue;
        // Tested before multiplying, because signed overflow is undefined. For int, -214748364
        // followed by 8 passes and gives exactly INT_MIN; followed by 9 the bound is -214748363,
        // so it saturates.
        if (value < (std::numeric_limits<T>::min() + d) / 10)
            saturated = true;
        else
            value = T(value * 10 - d);
    }
    if (p == digits)
        return std::nullopt;
    pos = p;
    if (saturated)
        return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    if (negative)
        return value;
    // "2147483648" accumulates to INT_MIN, which cannot be negated, so it becomes INT_MAX.
    return value == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : T(-value);
}

} // namespace

namespace numbers {

int intValue(QStringView text)
{
    std::size_t pos = 0;
    return leading<int>(text, pos).value_or(0);
}

qint64 longLongValue(QStringView text)
{
    std::size_t pos = 0;
    return leading<qint64>(text, pos).value_or(0);
}

std::optional<int> readInt(std::string_view text, std::size_t &pos)
{
    return leading<int>(text, pos);
}

std::array<double, 3> rgbFromHsb(double hue, double saturation, double brightness)
{
    const double sector = (hue - std::floor(hue)) * 6;
    // A tiny negative hue can round to a whole turn and give sector 6; the remainder brings it
    // back to entry 0.
    const int i = int(sector) % 6;
    const double f = sector - std::floor(sector);
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    const std::array<double, 3> table[6] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return table[i];
}

std::array<double, 3> hsbFromRgb(double red, double green, double blue)
{
    const double hi = std::max({red, green, blue}), lo = std::min({red, green, blue});
    const double range = hi - lo;
    const double saturation = hi > 0 ? range / hi : 0.0;
    if (!(range > 0))
        return {0.0, saturation, hi};
    double hue;
    if (hi == red)
        hue = (green - blue) / range;
    else if (hi == green)
        hue = 2.0 + (blue - red) / range;
    else
        hue = 4.0 + (red - green) / range;
    hue /= 6.0;
    // Red highest with blue above green gives a negative hue: (1, 0, 1) yields -1/6, which wraps
    // to 5/6, or 300 degrees.
    if (hue < 0)
        hue += 1.0;
    return {hue >= 1.0 ? 0.0 : hue, saturation, hi};
}

} // namespace numbers
