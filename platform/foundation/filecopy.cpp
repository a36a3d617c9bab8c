#include "filecopy.h"

#include "atomicfile.h"
#include "logging.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecopy {

bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

long readStart(const QString &path, char *buffer, size_t size)
{
    if (size == 0)
        return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::read(fd, buffer, size - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return -1;
    buffer[n] = '\0';
    return long(n);
}

namespace {

// Copies the bytes and, unless `out` was created with it already, the mode of the open regular
// file `in` (of `st`) into `out`, then closes `out`. False with errno kept when anything failed.
bool copyInto(int in, const struct stat &st, int out, bool modeSet = false)
{
    bool ok = true;
    off_t left = st.st_size;
    while (ok && left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Not supported across these file systems: fall back to plain reads and writes.
            char buf[64 * 1024];
            const ssize_t r = ::read(in, buf, sizeof buf);
            if (r <= 0) {
                ok = r == 0 && left == 0;
                break;
            }
            ok = writeAll(out, QByteArrayView(buf, r));
            left -= r;
            continue;
        }
        left -= n;
    }
    const int copyErrno = errno;
    ok = ok && (modeSet || ::fchmod(out, st.st_mode & 07777) == 0);
    ok = (::close(out) == 0) && ok;
    if (!ok)
        errno = copyErrno;
    return ok;
}

Failure copyFailure(const QString &from, const QString &to, int err)
{
    return Failure(QStringLiteral("Cannot copy “%1” to “%2”: %3.").arg(from, to, systemReason(err)));
}

// Opens a regular file to copy; -1, logged, with the reason in `failure`, when it cannot or it is
// not a regular file.
int openSource(int folder, const QString &from, const QString &to, const QByteArray &src, struct stat &st,
               std::optional<Failure> &failure)
{
    const int in = ::openat(folder, src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot copy" << from << strerror(err);
        failure = copyFailure(from, to, err);
        return -1;
    }
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        qCWarning(lcFoundation) << "cannot copy" << from << "- not a regular file";
        failure = Failure(QStringLiteral("Cannot copy “%1”: it is not a regular file.").arg(from));
        ::close(in);
        return -1;
    }
    return in;
}

// The unpublished copy of `src` (relative to fromFolder) to `dst` (relative to toFolder).
Result<void> copyUnpublished(int fromFolder, int toFolder, const QByteArray &src, const QString &from,
                             const QString &to, const QByteArray &dst)
{
    struct stat st
    {
    };
    std::optional<Failure> failure;
    const int in = openSource(fromFolder, from, to, src, st, failure);
    if (in < 0)
        return *std::move(failure);
    // Nobody reads the folder yet, so the file may be made with its final mode when the umask leaves
    // that whole: a first backup then spares a call per file. Set-id bits go with the first write,
    // and are set after it as before.
    const mode_t mode = st.st_mode & 07777;
    const bool modeSet = (mode & 07000) == 0 && (mode & atomicfile::processUmask()) == 0;
    const int out =
        ::openat(toFolder, dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeSet ? mode : 0600);
    if (out < 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot create" << to << strerror(err);
        ::close(in);
        return copyFailure(from, to, err);
    }
    const bool ok = copyInto(in, st, out, modeSet);
    const int copyErrno = errno;
    ::close(in);
    if (!ok) {
        qCWarning(lcFoundation) << "cannot copy" << from << "to" << to << strerror(copyErrno);
        ::unlinkat(toFolder, dst.constData(), 0);
        return copyFailure(from, to, copyErrno);
    }
    return {};
}

} // namespace

Result<void> copyNewFile(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    struct stat st
    {
    };
    std::optional<Failure> failure;
    const int in = openSource(AT_FDCWD, from, to, src, st, failure);
    if (in < 0)
        return *std::move(failure);
    QByteArray temp = atomicfile::temporaryTemplate(to);
    const int out = ::mkstemp(temp.data());
    if (out < 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot create a temporary file beside" << to << strerror(err);
        ::close(in);
        return copyFailure(from, to, err);
    }
    const bool ok = copyInto(in, st, out);
    const int copyErrno = errno;
    ::close(in);
    if (!ok) {
        qCWarning(lcFoundation) << "cannot copy" << from << "to" << to << strerror(copyErrno);
        ::unlink(temp.constData());
        return copyFailure(from, to, copyErrno);
    }
    // Never over a file that appeared meanwhile; file systems without that rename get a link,
    // which fails alike when the target exists.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if ((errno != EINVAL && errno != ENOSYS) || ::link(temp.constData(), dst.constData()) != 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot put the copy in place at" << to << strerror(err);
        ::unlink(temp.constData());
        return copyFailure(from, to, err);
    }
    ::unlink(temp.constData());
    return {};
}

Result<void> copyIntoUnpublishedFolder(const QString &from, const QString &to)
{
    return copyUnpublished(AT_FDCWD, AT_FDCWD, QFile::encodeName(from), from, to, QFile::encodeName(to));
}

Result<void> copyIntoUnpublishedFolderAt(int fromFolder, int toFolder, const QByteArray &name,
                                         const QString &from, const QString &to)
{
    return copyUnpublished(fromFolder, toFolder, name, from, to, name);
}

namespace {

// Closes a descriptor when it goes.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<std::vector<FolderEntry>> listFolder(int folder, ListOrder order, ListPosition position)
{
    // Read with getdents64, not through a directory stream: the stream's set-up examines the
    // descriptor again and allocates a large buffer, which cost as much as reading a small folder,
    // and a warm start lists dozens.
    const Descriptor own{
        position == ListPosition::Kept ? ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1};
    if (position == ListPosition::Kept && own.fd < 0)
        return std::nullopt;
    const int reader = position == ListPosition::Kept ? own.fd : folder;
    std::vector<FolderEntry> entries;
    alignas(dirent64) char buffer[16384];
    for (;;) {
        const ssize_t got = ::getdents64(reader, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            FolderEntry entry{QByteArray(e->d_name), FolderEntry::Other};
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st
                {
                };
                if (::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISREG(st.st_mode)   ? DT_REG
                           : S_ISDIR(st.st_mode) ? DT_DIR
                           : S_ISLNK(st.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
            }
            entry.kind = type == DT_REG   ? FolderEntry::File
                         : type == DT_DIR ? FolderEntry::Folder
                         : type == DT_LNK ? FolderEntry::Link
                                          : FolderEntry::Other;
            entries.push_back(std::move(entry));
        }
    }
    if (order == ListOrder::ByName)
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

} // namespace filecopy
