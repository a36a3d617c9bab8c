#include "atomicfile.h"

#include "dispatch.h"
#include "folders.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
const char kTempMarker[] = ".tintora-tmp-";

// The umask as the kernel reports it. Asking with umask() would mean changing it for a moment,
// and any other thread creating a file in that moment would get a world-writable one.
mode_t readProcessUmask()
{
    // Read to the end: files under /proc report a size of 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    qCWarning(lcFoundation) << "the kernel does not report the umask; taking 022";
    return 022;
}
} // namespace

namespace atomicfile {

mode_t processUmask()
{
    static const mode_t mask = readProcessUmask();
    return mask;
}

QByteArray temporaryTemplate(const QString &path)
{
    const QFileInfo target(path);
    return QFile::encodeName(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                             QLatin1String(kTempMarker) + QLatin1String("XXXXXX"));
}

bool isTemporaryName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTempMarker));
}

Result<void> write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (Result<void> folder = folders::makePath(target.absolutePath()); !folder)
        return folder;

    QByteArray templ = temporaryTemplate(path);
    const int fd = mkstemp(templ.data());
    if (fd < 0) {
        const int err = errno;
        qCWarning(lcFoundation) << "cannot create a temporary file beside" << path << strerror(err);
        return Failure(QStringLiteral("Cannot write “%1”: %2.").arg(path, systemReason(err)));
    }
    // The first failing step's errno is the reason; later steps only clean up.
    int err = 0;
    const auto check = [&err](bool stepOk) {
        if (!stepOk && err == 0)
            err = errno != 0 ? errno : EIO;
        return err == 0;
    };
    qsizetype done = 0;
    while (err == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (check(n > 0))
            done += n;
    }
    // Keep the mode of the file being replaced; a new file gets the usual mode under the umask.
    struct stat st
    {
    };
    const QByteArray nativeTarget = QFile::encodeName(target.absoluteFilePath());
    if (err == 0) {
        const mode_t mode =
            ::stat(nativeTarget.constData(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~processUmask());
        if (check(::fchmod(fd, mode) == 0))
            check(::fsync(fd) == 0);
    }
    const bool closed = ::close(fd) == 0;
    if (check(closed))
        check(::rename(templ.constData(), nativeTarget.constData()) == 0);
    if (err != 0) {
        qCWarning(lcFoundation) << "cannot write" << path << strerror(err);
        ::unlink(templ.constData());
        return Failure(QStringLiteral("Cannot write “%1”: %2.").arg(path, systemReason(err)));
    }
    return {};
}

namespace {

// One thread kept for the writes alongside: they come at every step of a colour drag, where
// starting and ending a thread each time cost the caller more than the write it waits for. Its
// tasks wait on nothing, so callers on several threads only take turns. None when no thread
// could be started.
dispatch::SerialQueue *alongsideWriter()
{
    try {
        static dispatch::SerialQueue *const writer =
            new dispatch::SerialQueue(QStringLiteral("atomicfile.alongside"));
        return writer;
    } catch (const std::system_error &) {
        return nullptr;
    }
}

} // namespace

Result<void> writeAlongside(const QString &path, const QByteArray &bytes,
                            const std::function<void()> &meanwhile)
{
    const auto job = [path, bytes]() -> Result<void> {
        if (bytes.isEmpty())
            return Failure(QStringLiteral("Cannot write “%1”: its contents could not be encoded.").arg(path));
        return write(path, bytes);
    };
    if (!meanwhile)
        return job();
    dispatch::SerialQueue *const writer = alongsideWriter();
    if (!writer) {
        // No thread to be had: the same two jobs, one after the other.
        meanwhile();
        return job();
    }
    auto written = std::make_shared<std::promise<Result<void>>>();
    std::future<Result<void>> result = written->get_future();
    writer->async([job, written] { written->set_value(job()); });
    try {
        meanwhile();
    } catch (...) {
        result.wait(); // the write has ended when the caller goes on, as on success
        throw;
    }
    return result.get();
}

void removeLeftoverTemporariesOf(const QString &file)
{
    const QFileInfo info(file);
    if (info.fileName().isEmpty())
        return;
    const QString prefix = QLatin1Char('.') + info.fileName();
    const QString folder = info.absolutePath();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !isTemporaryName(name))
            continue;
        if (QFile::remove(folder + QLatin1Char('/') + name))
            qCInfo(lcFoundation) << "removed a temporary file left by an interrupted write:" << folder
                                 << name;
    }
}

} // namespace atomicfile
