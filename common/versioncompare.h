#pragma once

#include <QString>

// Dotted version texts ("12.0.1") compared part by part as integers; a missing part counts as 0
// and a part without leading digits as 0. Shared by the application, the helper, the loader and
// the bundle so all of them order versions alike.
namespace CompareToVersion {

int compareToVersion(const QString &receiver, const QString &other); // -1 older, 0 equal, 1 newer
inline bool isOlderThanVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) == -1;
}
inline bool isNewerThanVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) == 1;
}
inline bool isEqualToVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) == 0;
}
inline bool isEqualOrOlderThanVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) != 1;
}
inline bool isEqualOrNewerThanVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) != -1;
}

} // namespace CompareToVersion
