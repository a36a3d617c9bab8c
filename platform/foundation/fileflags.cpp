/*
 * Reads and changes a file's immutable attribute through the inode flag ioctls, on a descriptor
 * opened for the one call.
 */
#include "fileflags.h"

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW makes a symbolic link as the last part of the path fail to open.
int openForFlags(const QString &path)
{
    // O_NONBLOCK: opening a FIFO must not hang.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

} // namespace

namespace fileflags {

std::optional<bool> isImmutable(const QString &path)
{
    const int fd = openForFlags(path);
    if (fd < 0)
        return std::nullopt;
    int flags = 0;
    const int rc = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    ::close(fd);
    if (rc != 0)
        return std::nullopt;
    return (flags & FS_IMMUTABLE_FL) != 0;
}

bool setImmutable(const QString &path, bool immutable)
{
    const int fd = openForFlags(path);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The other flags read above are written back unchanged. When the bit already has the asked
    // value nothing is written, so that case needs no privilege.
    if (ok && ((flags & FS_IMMUTABLE_FL) != 0) != immutable) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace fileflags
