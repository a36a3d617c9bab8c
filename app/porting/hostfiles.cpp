#include "hostfiles.h"

#include "foundation/atomicfile.h"
#include "foundation/fileflags.h"
#include "portinglogging.h"

#include <QRegularExpression>

namespace hostfiles {

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    if (fileflags::isImmutable(path).value_or(false) && !fileflags::setImmutable(path, false)) {
        qCWarning(lcPorting) << "cannot clear the immutable flag of" << path << "- left alone";
        return false;
    }
    return atomicfile::write(path, bytes);
}

bool isPluginGroupImageName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("mixer_insert_audio_[0-9]+(@2x)?\\.tif")));
    return pattern.match(fileName).hasMatch();
}

} // namespace hostfiles
