#pragma once

#include "hostfiles.h"
#include "hostinstaller.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>

// A host compared with a fresh installation of its version, file by file and byte by byte, as a
// restore must leave it.
namespace freshhost {

// Every file of a bundle by its path inside it.
inline std::map<QString, QByteArray> filesOf(const QString &bundle)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(bundle, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files[QDir(bundle).relativeFilePath(f.fileName())] =
            f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    return files;
}

// A fresh installation of `version` (made once per test in the temporary folder); its bundle path.
inline QString install(const QString &version)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/fresh/") + version;
    const QString bundle = folder + QLatin1Char('/') + hostinstaller::defaultBundleName(version);
    if (!QFileInfo::exists(bundle) && !hostinstaller::install(version, folder))
        return {};
    return bundle;
}

// The paths inside `bundle` that differ from a fresh installation of `version`, are missing, or
// are left over. The last apply's plug-in group images, which no asset set names once the host is
// restored, are not counted.
inline QStringList differences(const QString &bundle, const QString &version)
{
    const QString fresh = install(version);
    if (fresh.isEmpty())
        return {QStringLiteral("no fresh installation of ") + version};
    const std::map<QString, QByteArray> shipped = filesOf(fresh), now = filesOf(bundle);
    QStringList out;
    for (const auto &[path, bytes] : shipped) {
        if (!now.count(path))
            out << QStringLiteral("missing: ") + path;
        else if (now.at(path) != bytes)
            out << QStringLiteral("differs: ") + path;
    }
    for (const auto &[path, bytes] : now) {
        if (!shipped.count(path) && !hostfiles::isPluginGroupImageName(QFileInfo(path).fileName()))
            out << QStringLiteral("left over: ") + path;
    }
    return out;
}

// Puts the shipped files of a folder inside the bundle back as a fresh installation has them, as
// the restore of the host's downloaded resources installs a backup.
inline bool copyFromFresh(const QString &version, const QString &relativeFolder, const QString &to)
{
    const QString from = install(version) + QLatin1Char('/') + relativeFolder;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace freshhost
