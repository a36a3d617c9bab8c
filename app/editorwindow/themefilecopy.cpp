#include "themefilecopy.h"

#include "foundation/atomicfile.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeFileCopy, "tintora.editor.themefilecopy")

namespace themefilecopy {

bool replaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcThemeFileCopy) << "cannot read" << source << in.errorString();
        return false;
    }
    return atomicfile::write(target, bytes);
}

} // namespace themefilecopy
