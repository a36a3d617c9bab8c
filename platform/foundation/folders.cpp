/*
 * Makes a folder by climbing to the nearest ancestor that exists, then creating the missing ones
 * on the way back down.
 */
#include "folders.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace folders {

Result<void> makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat st
    {
    };
    // stat follows links, so a link to a folder counts as the folder.
    if (::stat(QFile::encodeName(clean).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        qCWarning(lcFoundation) << "cannot make folder" << clean << "- a file is in the way";
        return Failure(QStringLiteral("Cannot make the folder “%1”: a file is in the way.").arg(clean));
    }
    // With only /a present, /a/b/c first asks for /a/b, which asks for /a and finds it; then b and
    // c are made in that order. A failed parent's reason is passed up as it is.
    const QString parent = QDir::cleanPath(clean + QLatin1String("/.."));
    if (parent != clean) {
        if (Result<void> made = makePath(parent); !made)
            return made;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), kFolderMode) != 0) {
        // Kept at once: the stat below and the logging may change errno.
        const int err = errno;
        if (err == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return {}; // made meanwhile by someone else
        qCWarning(lcFoundation) << "cannot make folder" << clean << strerror(err);
        return Failure(QStringLiteral("Cannot make the folder “%1”: %2.").arg(clean, systemReason(err)));
    }
    // mkdir applied the umask; the folder is ours, so set the mode exactly.
    if (::chmod(native.constData(), kFolderMode) != 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot set the mode of folder" << clean << strerror(err);
        return Failure(QStringLiteral("Cannot set the permissions of the folder “%1”: %2.")
                           .arg(clean, systemReason(err)));
    }
    return {};
}

} // namespace folders
