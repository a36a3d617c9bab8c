#pragma once

#include <QString>

// The helper's own ordering of short versions: empty parts dropped, and a part that is not a plain
// decimal number (a letter anywhere, a blank, too large for 64 bits) counts as 0, so "12.0.1b" is
// older than "12.0.1".
namespace helperversion {

int compareToVersion(const QString &a, const QString &b); // -1 older, 0 same, 1 newer
inline bool isEqualOrNewerThanVersion(const QString &a, const QString &b)
{
    return compareToVersion(a, b) != -1;
}

} // namespace helperversion
