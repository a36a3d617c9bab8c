#include "atomicfile.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kTempMarker[] = ".tintora-tmp-";
}

namespace atomicfile {

bool isTemporaryName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTempMarker));
}

bool write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    QDir().mkpath(target.absolutePath());

    QByteArray templ = QFile::encodeName(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                                         QLatin1String(kTempMarker) + QLatin1String("XXXXXX"));
    const int fd = mkstemp(templ.data());
    if (fd < 0) {
        qCWarning(lcFoundation) << "cannot create a temporary file beside" << path << strerror(errno);
        return false;
    }
    bool ok = true;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // Keep the mode of the file being replaced; a new file gets the usual mode under the umask.
    struct stat st{};
    const QByteArray nativeTarget = QFile::encodeName(target.absoluteFilePath());
    if (::stat(nativeTarget.constData(), &st) == 0) {
        ok = ok && ::fchmod(fd, st.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ok && ::fchmod(fd, 0666 & ~mask) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(templ.constData(), nativeTarget.constData()) != 0)
        ok = false;
    if (!ok) {
        qCWarning(lcFoundation) << "cannot write" << path << strerror(errno);
        ::unlink(templ.constData());
    }
    return ok;
}

} // namespace atomicfile
