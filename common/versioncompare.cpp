/*
 * Orders two versions by splitting both at the dots and letting the first unequal pair of numbers
 * decide.
 */
#include "versioncompare.h"

#include "numbers.h"

#include <QStringList>
#include <limits>

namespace {} // namespace

namespace CompareToVersion {

int compareToVersion(const QString &receiver, const QString &other)
{
    if (receiver == other)
        return 0;
    const QStringList a = receiver.split(QLatin1Char('.'));
    const QStringList b = other.split(QLatin1Char('.'));
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // intValue saturates, so two different parts above 2147483647 count as equal. Empty text
        // splits into one empty part, read as 0.
        const qint64 x = i < a.size() ? numbers::intValue(a[i]) : 0;
        const qint64 y = i < b.size() ? numbers::intValue(b[i]) : 0;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    return 0;
}

} // namespace CompareToVersion
