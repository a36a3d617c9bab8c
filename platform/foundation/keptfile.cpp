/*
 * Builds a file's identity from one stat: its device, inode, size and the times of its last
 * content and status changes.
 */
#include "keptfile.h"

#include <QFile>
#include <sys/stat.h>

namespace keptfile {

std::optional<Identity> identityOf(const QString &path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

Identity identityOf(const struct stat &status)
{
    // Seconds and remainder in one integer: 2 s and 5 ns give 2000000005.
    const auto nanoseconds = [](const timespec &t) {
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return Identity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                    nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

} // namespace keptfile
