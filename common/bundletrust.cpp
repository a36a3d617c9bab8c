/*
 * Looks for a reason to refuse a bundle, first along the path from the base folder down to it,
 * then through its contents, and returns the first one found.
 */
#include "bundletrust.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace bundletrust {

namespace {

std::optional<QString> examine(const QString &path)
{
    struct stat st
    {
    };
    // lstat describes a link itself; stat would describe its target, and the link test below could
    // not succeed.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1 cannot be examined").arg(path);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (st.st_uid != geteuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    // Mode 0755 passes, while 0775 and 0757 are refused.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 may be written by others").arg(path);
    return std::nullopt;
}

} // namespace

std::optional<QString> refusal(const QString &baseFolder, const QString &bundlePath)
{
    const QString base = QDir::cleanPath(baseFolder);
    const QString bundle = QDir::cleanPath(bundlePath);
    // The added slash keeps siblings out: with base /data, /database/x does not match. The base
    // itself is refused too.
    if (!bundle.startsWith(base + QLatin1Char('/')))
        return QStringLiteral("%1 is not inside %2").arg(bundle, base);

    // Every folder from the first below the base down to the bundle itself.
    const QStringList parts = bundle.mid(base.size() + 1).split(QLatin1Char('/'));
    QString path = base;
    for (const QString &part : parts) {
        // cleanPath keeps leading ".." parts of relative paths, so base ".." and bundle "../../x"
        // pass the prefix test and are caught here.
        if (part == QLatin1String(".."))
            return QStringLiteral("%1 is not inside %2").arg(bundle, base);
        path += QLatin1Char('/') + part;
        if (auto why = examine(path))
            return why;
    }

    // Everything inside the bundle; links are not followed, so each is seen as what it is.
    QDirIterator it(bundle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (auto why = examine(it.next()))
            return why;
    }
    return std::nullopt;
}

} // namespace bundletrust
