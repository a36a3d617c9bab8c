#include "folders.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace folders {

bool makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(clean).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        qCWarning(lcFoundation) << "cannot make folder" << clean << "- a file is in the way";
        return false;
    }
    const QString parent = QDir::cleanPath(clean + QLatin1String("/.."));
    if (parent != clean && !makePath(parent))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), kFolderMode) != 0) {
        if (errno == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return true; // made meanwhile by someone else
        qCWarning(lcFoundation) << "cannot make folder" << clean << strerror(errno);
        return false;
    }
    // mkdir applied the umask; the folder is ours, so set the mode exactly.
    if (::chmod(native.constData(), kFolderMode) != 0) {
        qCWarning(lcFoundation) << "cannot set the mode of folder" << clean << strerror(errno);
        return false;
    }
    return true;
}

} // namespace folders
