/*
 * Opens a code file of a bundle and proves, from the open descriptor, that it lies inside the
 * bundle. open() checks the names, opens the path, asks the kernel where the descriptor leads, and
 * compares that with the bundle's real path. Opening comes first so that the checks and later use
 * concern the same file. The object owns the descriptor and closes it when it goes.
 */
#include "bundlecodefile.h"

#include "bundle.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The path the kernel keeps for an open descriptor; empty when it cannot be read.
QString pathOfDescriptor(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    // readlink() cuts a long path without an error and adds no terminator, so a result that fills
    // the buffer counts as unreadable.
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    return QFile::decodeName(QByteArray(buffer, qsizetype(length)));
}

QString realPathOf(const QString &path)
{
    char buffer[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), buffer) ? QFile::decodeName(buffer) : QString();
}

} // namespace

BundleCodeFile::BundleCodeFile(int fd, QString realPath) : m_fd(fd), m_realPath(std::move(realPath))
{}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
BundleCodeFile::BundleCodeFile(BundleCodeFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_realPath(std::move(other.m_realPath))
{}

BundleCodeFile &BundleCodeFile::operator=(BundleCodeFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_realPath = std::move(other.m_realPath);
    }
    return *this;
}

BundleCodeFile::~BundleCodeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<BundleCodeFile> BundleCodeFile::open(const QString &bundlePath, const QString &folder,
                                            const QString &name)
{
    const QString bundleName = QFileInfo(bundlePath).completeBaseName();
    // Checked before any path is built: a folder such as "../.." or "a/b" is refused here.
    if (!Bundle::isEntryName(folder) || !Bundle::isEntryName(name))
        return Failure(QStringLiteral("the bundle \u201c%1\u201d names code outside its Contents folder")
                           .arg(bundleName));
    const QString what =
        QStringLiteral("\u201c%1/%2\u201d of the bundle \u201c%3\u201d").arg(folder, name, bundleName);

    const QString bundleReal = realPathOf(bundlePath);
    const QString path = bundlePath + QLatin1String("/Contents/") + folder + QLatin1Char('/') + name;
    // O_PATH opens without reading: a FIFO or a device put there neither blocks nor acts.
    BundleCodeFile file(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC), QString());
    // The descriptor already belongs to file, so this and every later failure return closes it.
    if (bundleReal.isEmpty() || file.m_fd < 0)
        return Failure(what + QStringLiteral(" couldn\u2019t be opened"));

    // Where the file opened really lies is what the kernel holds for the descriptor; the path must
    // still name that file (not one removed, or moved away, since).
    const QString real = pathOfDescriptor(file.m_fd);
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // Device and inode together identify a file, so another file now at that path does not pass.
    if (real.isEmpty() || ::fstat(file.m_fd, &opened) != 0 ||
        ::stat(QFile::encodeName(real).constData(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return Failure(what + QStringLiteral(" couldn\u2019t be opened"));
    // The added slash keeps /opt/A.app from matching /opt/A.app2/x.
    if (!real.startsWith(bundleReal + QLatin1Char('/')))
        return Failure(what + QStringLiteral(" leads outside the bundle, to %1").arg(real));
    // O_PATH opens folders and devices as well, so the type is tested here.
    if (!S_ISREG(opened.st_mode))
        return Failure(what + QStringLiteral(" is no regular file"));
    file.m_realPath = real;
    return file;
}
