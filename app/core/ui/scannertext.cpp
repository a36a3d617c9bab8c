/*
 * Checks that a trimmed text is a number from its first character to its last, and for decimals
 * computes the value. Both functions trim first and then refuse the whole text at the first
 * character that does not fit, so wholeInteger gives none for "12a" and for "12 3".
 */
#include "scannertext.h"

#include <limits>

namespace scannertext {

namespace {

QStringView trimmedAsScanned(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin);
}

bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDecimalDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

std::optional<qint64> wholeInteger(QStringView text)
{
    const QStringView body = trimmedAsScanned(text);
    qsizetype at = 0;
    bool negative = false;
    if (at < body.size() && (body[at] == QLatin1Char('+') || body[at] == QLatin1Char('-'))) {
        negative = body[at] == QLatin1Char('-');
        ++at;
    }
    // Catches empty text, blanks alone and a lone sign.
    if (at == body.size())
        return std::nullopt;
    // Gathered as a negative number, whose range reaches one further than the positive one.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; at < body.size(); ++at) {
        if (!isDecimalDigit(body[at]))
            return std::nullopt;
        const int digit = body[at].unicode() - '0';
        // Tested before multiplying, as signed overflow is undefined. With value at
        // -922337203685477580 a digit 8 still passes and gives the lowest value, while a 9 is
        // refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart: "9223372036854775808" is refused, but with a
    // minus sign it is accepted.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

bool isWholeHexNumber(QStringView text)
{
    QStringView body = trimmedAsScanned(text);
    // The prefix counts only when a digit follows it; "0x" alone reads as 0 followed by "x".
    if (body.size() > 2 && body[0] == QLatin1Char('0') &&
        (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X')) && isHexDigit(body[2]))
        body = body.mid(2);
    if (body.isEmpty())
        return false;
    for (const QChar c : body) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

} // namespace scannertext
