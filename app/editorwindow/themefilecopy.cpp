/*
 * Replaces one file with the bytes of another, reading the source completely before the atomic
 * write begins, so a failed read returns with the target untouched.
 */
#include "themefilecopy.h"

#include "foundation/atomicfile.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeFileCopy, "tintora.editor.themefilecopy")

namespace themefilecopy {

Result<void> replaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("Cannot read “%1”: %2.").arg(source, in.errorString()));
    }
    const QByteArray bytes = in.readAll();
    // readAll() has no failure result of its own; without this check a partly read source would
    // replace the target.
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return Failure(QStringLiteral("Cannot read “%1”: %2.").arg(source, in.errorString()));
    }
    return atomicfile::write(target, bytes);
}

} // namespace themefilecopy
