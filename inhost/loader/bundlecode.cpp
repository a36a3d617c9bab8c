#include "bundlecode.h"

#include "foundation/bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundlecode {

namespace {

// A descriptor closed when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void makeFolders(const QString &baseFolder, const QString &relativePath)
{
    QDir().mkpath(baseFolder);
    QString path = QDir::cleanPath(baseFolder);
    for (const QString &part : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        // mkdir's mode passes through the umask; chmod sets it exactly.
        if (::mkdir(native.constData(), 0755) == 0)
            ::chmod(native.constData(), 0755);
    }
}

std::optional<QString> load(const QString &bundlePath, const QString &executableName)
{
    if (!Bundle::isEntryName(executableName))
        return QStringLiteral(
                   "the bundle \u201c%1\u201d names an executable outside its Contents/MacOS folder")
            .arg(QFileInfo(bundlePath).completeBaseName());
    return loadFromContents(bundlePath, "MacOS", executableName);
}

std::optional<QString> loadFromContents(const QString &bundlePath, const char *contentsFolder,
                                        const QString &executableName, void **handle)
{
    const QString bundleName = QFileInfo(bundlePath).completeBaseName();
    if (!Bundle::isEntryName(executableName) || !Bundle::isEntryName(QLatin1String(contentsFolder)))
        return QStringLiteral("the bundle \u201c%1\u201d names code outside its Contents folder")
            .arg(bundleName);

    // Folder by folder without following links, so the file opened is the one inside the bundle.
    const int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const Fd bundle(::open(QFile::encodeName(bundlePath).constData(), folderFlags));
    const Fd contents(bundle.get() < 0 ? -1 : ::openat(bundle.get(), "Contents", folderFlags));
    const Fd folder(contents.get() < 0 ? -1 : ::openat(contents.get(), contentsFolder, folderFlags));
    const Fd file(folder.get() < 0 ? -1
                                   : ::openat(folder.get(), QFile::encodeName(executableName).constData(),
                                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        return QStringLiteral("the executable of the bundle \u201c%1\u201d couldn\u2019t be opened")
            .arg(bundleName);

    struct stat st
    {
    };
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("the executable of the bundle \u201c%1\u201d is no regular file")
            .arg(bundleName);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("the executable of the bundle \u201c%1\u201d belongs to another user")
            .arg(bundleName);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("the executable of the bundle \u201c%1\u201d may be written by others")
            .arg(bundleName);

    // Kept loaded for the life of the process: its classes and methods live in it.
    const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(file.get());
    void *loaded = ::dlopen(byDescriptor.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded)
        return QStringLiteral("the bundle \u201c%1\u201d couldn\u2019t be loaded: %2")
            .arg(bundleName, QString::fromLocal8Bit(::dlerror()));
    if (handle)
        *handle = loaded;
    return std::nullopt;
}

} // namespace bundlecode
