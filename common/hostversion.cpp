/*
 * Turns a host's short version into its table code, and separately tests a version text's form;
 * neither function calls the other.
 */
#include "hostversion.h"

#include "versioncompare.h"

#include <QRegularExpression>

namespace hostversion {

int codeForVersion(const QString &shortVersion)
{
    if (shortVersion.isEmpty())
        return 0;
    for (const Entry &e : kVersionCodes) {
        // The first hit wins: 11.0.5 passes over 11.1.0 and stops at 11.0.1, giving 30.
        if (CompareToVersion::isEqualOrNewerThanVersion(shortVersion, QLatin1String(e.version)))
            return e.code;
    }
    return 0;
}

bool isWellFormedShortVersion(const QString &shortVersion)
{
    // Anchored with \A...\z: "$" alone would let a trailing line feed through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+){0,3}")));
    return pattern.match(shortVersion).hasMatch();
}

} // namespace hostversion
