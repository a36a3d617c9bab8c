/*
 * Writes, restores and tidies the host's files. putBack first has decodesAsItsKind examine the
 * backup, then replaces the live file through writeAtomically, so a damaged backup never
 * overwrites it. removeLeftoverTemporaries clears what interrupted writes left behind.
 */
#include "hostfiles.h"

#include "assetcatalog/assetstorage.h"
#include "foundation/atomicfile.h"
#include "foundation/fileflags.h"
#include "foundation/plistio.h"
#include "imagefile.h"
#include "portinglogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace hostfiles {

Result<void> writeAtomically(const QString &path, const QByteArray &bytes)
{
    // A flag that cannot be read counts as not set; the write then goes ahead and reports its own
    // failure. A flag cleared here is not set again.
    if (fileflags::isImmutable(path).value_or(false) && !fileflags::setImmutable(path, false)) {
        qCWarning(lcPorting) << "cannot clear the immutable flag of" << path << "- left alone";
        return Failure(QStringLiteral("Cannot write “%1”: it is locked and cannot be unlocked.").arg(path));
    }
    return atomicfile::write(path, bytes);
}

// A catalog must open and hold its RENDITIONS tree, while property lists and images are decoded
// whole. Any other suffix passes if the file exists.
bool decodesAsItsKind(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString kind = info.suffix();
    if (kind == QLatin1String("car")) {
        const auto storage = AssetStorage::open(path, assetcatalog::Mode::ReadOnly);
        return storage && storage->openTree(QStringLiteral("RENDITIONS"), assetcatalog::Mode::ReadOnly);
    }
    if (kind == QLatin1String("plist"))
        return plist::readFile(path).has_value();
    if (kind == QLatin1String("png") || kind == QLatin1String("tif") || kind == QLatin1String("tiff")) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && imagefile::decode(file.readAll()).has_value();
    }
    return true;
}

Result<void> putBack(const QString &backup, const QString &live)
{
    if (!decodesAsItsKind(backup)) {
        qCWarning(lcPorting) << "the backup" << backup << "is missing or not whole; it was not put back";
        return Failure(QStringLiteral("The backup “%1” is missing or damaged; “%2” was not restored.")
                           .arg(backup, live));
    }
    QFile source(backup);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcPorting) << "cannot read the backup" << backup << source.errorString();
        return Failure(QStringLiteral("Cannot read the backup “%1”: %2.").arg(backup, source.errorString()));
    }
    if (Result<void> written = writeAtomically(live, source.readAll()); !written) {
        qCWarning(lcPorting) << "cannot put back" << live;
        return written;
    }
    return {};
}

void removeLeftoverTemporaries(const QString &folder)
{
    // Hidden and system entries must be asked for, as QDir leaves them out otherwise.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Other files are left alone; only names that atomicfile recognises as its own are
        // removed.
        if (!atomicfile::isTemporaryName(name))
            continue;
        if (QFile::remove(folder + QLatin1Char('/') + name))
            qCInfo(lcPorting) << "removed a temporary file left by an interrupted write:" << folder << name;
    }
}

bool isPluginGroupImageName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("mixer_insert_audio_[0-9]+(@2x)?\\.tif")));
    return pattern.match(fileName).hasMatch();
}

} // namespace hostfiles
