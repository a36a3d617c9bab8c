#include "filecopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecopy {

bool copyNewFile(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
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
            for (ssize_t done = 0; ok && done < r;) {
                const ssize_t w = ::write(out, buf + done, size_t(r - done));
                if (w < 0 && errno == EINTR)
                    continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
            left -= r;
            continue;
        }
        left -= n;
    }
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok)
        ::unlink(dst.constData());
    return ok;
}

} // namespace filecopy
