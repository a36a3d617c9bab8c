#include "versioncompare.h"

#include <QStringList>

#include <limits>

namespace {

// The leading decimal integer of a part (as the platform's intValue reads it), 0 when none.
qint64 leadingInteger(const QString &part)
{
    qsizetype i = 0;
    while (i < part.size() && part[i].isSpace())
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == QLatin1Char('-') || part[i] == QLatin1Char('+'))) {
        negative = part[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        if (value < std::numeric_limits<int>::max())
            value = value * 10 + (c - u'0');
    }
    value = std::min<qint64>(value, std::numeric_limits<int>::max());
    return negative ? -value : value;
}

} // namespace

namespace CompareToVersion {

int compareToVersion(const QString &receiver, const QString &other)
{
    if (receiver == other)
        return 0;
    const QStringList a = receiver.split(QLatin1Char('.'));
    const QStringList b = other.split(QLatin1Char('.'));
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < a.size() ? leadingInteger(a[i]) : 0;
        const qint64 y = i < b.size() ? leadingInteger(b[i]) : 0;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    return 0;
}

} // namespace CompareToVersion
