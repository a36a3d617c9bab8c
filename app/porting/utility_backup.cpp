// Backup of the host's shipped resources per host version, the restore that puts them back, and
// where an image lives in the host, in the backup and among the application's own resources.
#include "utility.h"

#include "colorizethemehelper.h"
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "coreconstants.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/filecopy.h"
#include "foundation/plistio.h"
#include "hostfiles.h"
#include "portinglogging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// CreateBackup copies other files too, but images come back only with one of these suffixes.
// QFileInfo::suffix gives what follows the last dot, so "knob.on.png" counts as png.
const QStringList kRestorableKinds{"png", "tif", "tiff", "jp2", "psd", "car"};

// Whether a file of a framework part's folder is one Tintora itself wrote into the host.
bool isTintorasOwn(const QString &fileName, const QString &partKey, const QStringList &customImages)
{
    if (atomicfile::isTemporaryName(fileName) || hostfiles::isPluginGroupImageName(fileName))
        return true;
    // Same form as the recorded custom image names: with the key X, a.png is looked up as X:a.png,
    // and with an empty key as a.png.
    const QString name = partKey.isEmpty() ? fileName : partKey + QLatin1Char(':') + fileName;
    return customImages.contains(name);
}

// Copies a file or a whole folder, never over anything that exists, leaving out Tintora's own files.
void copyMissing(const QString &from, const QString &to, const QString &partKey, const QStringList &customImages)
{
    const QFileInfo source(from);
    // An existing target ends the copy here, for a folder as well as a file, so folders are not
    // merged.
    if (isTintorasOwn(source.fileName(), partKey, customImages) || QFileInfo::exists(to))
        return;
    // Must come before isDir, which follows links and would have a linked folder copied as a real
    // one.
    if (source.isSymLink()) {
        QFile::link(source.symLinkTarget(), to);
        return;
    }
    if (!source.isDir()) {
        filecopy::copyNewFile(from, to);
        return;
    }
    QDir().mkpath(to);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // partKey stays the same on the way down, so a file in a subfolder is matched by its bare
    // name, without the subfolder.
    for (const QFileInfo &e : entries)
        copyMissing(e.filePath(), to + QLatin1Char('/') + e.fileName(), partKey, customImages);
}

QString join(const QString &a, const QString &b) { return a + QLatin1Char('/') + b; }

} // namespace

// The first run copies a part's whole folder; later ones only fill gaps in its asset list and
// images. Nothing already backed up is replaced, since the host's files may have changed after the
// first copy.
void Utility::CreateBackup()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        // The plugin helper gets no copy here; RestoreLogicState edits its settings instead.
        if (i == core::kPluginHelper || !isFrameworkValidForLPVersion(i, code))
            continue;
        const QString partKey = frameworkNamePrefixes().value(i);
        const QString backupFolder = backupResourceFolderPaths().value(i);
        if (!QFileInfo::exists(backupFolder)) {
            copyMissing(logicProFrameworkPaths().value(i), backupFolder, partKey, m_customImagesCollection);
            continue;
        }
        const QString backupAssets = backupAssetPlistPaths().value(i);
        const QString liveAssets = logicFrameworkAssetPlistPaths().value(i);
        if (!QFileInfo::exists(backupAssets) && QFileInfo::exists(liveAssets))
            filecopy::copyNewFile(liveAssets, backupAssets);
        const QString liveImages = logicProFrameworkImagesPaths().value(i);
        const QString backupImages = backupImagesFolderPaths().value(i);
        QDir().mkpath(backupImages);
        const QFileInfoList entries =
            QDir(liveImages).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Works on the top level: a subfolder missing from the backup is copied whole, one that
        // exists is left as it is.
        for (const QFileInfo &e : entries)
            copyMissing(e.filePath(), join(backupImages, e.fileName()), partKey, m_customImagesCollection);
    }
}

// Goes through the parts from last to first and leaves those without a backup folder alone. The
// lock ends before the track grid preferences are updated.
void Utility::RestoreLogicState()
{
    {
        std::lock_guard lock(m_mutex);
        const int code = getLogicProversion();
        for (int i = core::kFrameworkCount - 1; i >= 0; --i) {
            if (!isFrameworkValidForLPVersion(i, code) || !QFileInfo::exists(backupResourceFolderPaths().value(i)))
                continue;
            const QString live = logicFrameworkAssetPlistPaths().value(i);
            if (i == core::kPluginHelper) {
                if (QFileInfo::exists(live)) {
                    auto settings = plist::readDictionaryFile(live);
                    // Stays empty when the file cannot be read or holds no such array, and the
                    // file is then removed.
                    PlistArray versions;
                    if (settings && settings->value(QStringLiteral("supportedVersions")).isArray()) {
                        versions = settings->value(QStringLiteral("supportedVersions")).toArray();
                        // Loops because the version may be listed more than once: for host 12.0.1,
                        // [12.0.1, 11.0, 12.0.1] becomes [11.0] and is written back, while
                        // [12.0.1] becomes empty and the file goes.
                        while (versions.contains(PlistValue(m_logicProVersionStr)))
                            versions.removeAt(versions.indexOf(PlistValue(m_logicProVersionStr)));
                    }
                    if (versions.isEmpty()) {
                        QFile::remove(live);
                    } else {
                        // settings holds a value here, because versions can be non-empty only if
                        // it was read.
                        settings->insert(QStringLiteral("supportedVersions"), PlistValue(versions));
                        hostfiles::writeAtomically(live, plist::serialize(PlistValue(*settings)));
                    }
                }
            } else {
                const QString backup = backupAssetPlistPaths().value(i);
                QFile source(backup);
                // An asset list the host no longer has is not created, and an unreadable backup
                // leaves the live one untouched.
                if (QFileInfo::exists(live) && source.open(QIODevice::ReadOnly))
                    hostfiles::writeAtomically(live, source.readAll());
            }

            const QString backupImages = backupImagesFolderPaths().value(i);
            const QString liveImages = logicProFrameworkImagesPaths().value(i);
            const QFileInfoList entries = QDir(backupImages).entryInfoList(QDir::Files | QDir::Hidden);
            for (const QFileInfo &e : entries) {
                if (!kRestorableKinds.contains(e.suffix()))
                    continue; // exact and case-sensitive: "PNG" is not restored
                QFile source(e.filePath());
                if (!source.open(QIODevice::ReadOnly))
                    continue;
                // Unlike the asset list, an image is written even if the host lacks it.
                const QString target = join(liveImages, e.fileName());
                if (!hostfiles::writeAtomically(target, source.readAll()))
                    qCWarning(lcPorting).noquote() << "Qorv: failed to restore" << target;
            }
        }
    }
    ColorizeThemeHelper::UpdateTrackGridPreferences({});
}

std::optional<QString> Utility::imagePathForName(const QString &imageName, const QStringList &folders)
{
    const qsizetype colon = imageName.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return join(folders.value(core::kMAResources), imageName);
    const qsizetype part = frameworkNamePrefixes().indexOf(imageName.left(colon));
    if (part < 0 || !isFrameworkValidForLPVersion(int(part), getLogicProversion()))
        return std::nullopt;
    return join(folders.value(part), imageName.mid(colon + 1));
}

std::optional<QString> Utility::GetBackupImagePathForName(const QString &imageName)
{
    std::lock_guard lock(m_mutex);
    return imagePathForName(imageName, backupImagesFolderPaths());
}

std::optional<QString> Utility::GetResourceImagePathForName(const QString &imageName)
{
    std::lock_guard lock(m_mutex);
    return imagePathForName(imageName, logicProFrameworkImagesPaths());
}

// Picks the image set by host version. Plain names try the newest folder first: a host at or above
// k11_0_0 looks in 11.0, then 10.7.8, and falls back to 10.7. Prefixed names go straight to the
// base folder, where X:a.png becomes X/a.png.
std::optional<QString> Utility::GetImageResourcePath(const QString &imageName)
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    const QString images = Bundle::main().resourcePath() + QLatin1String("/Images/");
    const QString base =
        images + (code < hostversion::k10_7_0 ? QLatin1String("10.3") : QLatin1String("10.7"));
    const qsizetype colon = imageName.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!frameworkNamePrefixes().contains(imageName.left(colon)))
            return std::nullopt;
        QString relative = imageName;
        relative.replace(QLatin1Char(':'), QLatin1Char('/'));
        return join(base, relative);
    }
    if (code >= hostversion::k11_0_0 && QFileInfo::exists(images + QLatin1String("11.0/") + imageName))
        return images + QLatin1String("11.0/") + imageName;
    if (code >= hostversion::k10_7_8 && QFileInfo::exists(images + QLatin1String("10.7.8/") + imageName))
        return images + QLatin1String("10.7.8/") + imageName;
    return join(base, imageName);
}

void Utility::removeCustomImages()
{
    QStringList names;
    {
        // GetResourceImagePathForName takes m_mutex itself, so the names are copied under the lock
        // and it is released before the loop.
        std::lock_guard lock(m_mutex);
        names = m_customImagesCollection;
    }
    for (const QString &name : names) {
        if (const auto path = GetResourceImagePathForName(name))
            QFile::remove(*path);
    }
}

bool Utility::isCustomImage(const QString &imageName) const
{
    std::lock_guard lock(m_mutex);
    // Matches the recorded form exactly, prefix included.
    return m_customImagesCollection.contains(imageName);
}
