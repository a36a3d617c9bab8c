/*
 * Orders dotted version strings part by part as numbers, so 12.10 is newer than 12.9.
 */
#include "helperversion.h"

#include <QStringList>

namespace helperversion {

namespace {

qint64 partValue(const QStringList &parts, qsizetype i)
{
    // A missing part counts as 0, so 12.0 and 12.0.0 compare as equal.
    if (i >= parts.size())
        return 0;
    const QString &part = parts[i];
    // toLongLong() alone would accept a sign or surrounding blanks, so "+1" would count as 1.
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

int compareToVersion(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    const QStringList x = a.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QStringList y = b.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 l = partValue(x, i);
        const qint64 r = partValue(y, i);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

} // namespace helperversion
