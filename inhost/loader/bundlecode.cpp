#include "bundlecode.h"

#include "foundation/bundle.h"
#include "foundation/bundlecodefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundlecode {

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
    // Found as the launcher finds a bundle's program: only a file that really lies inside the bundle.
    const Result<BundleCodeFile> code =
        BundleCodeFile::open(bundlePath, QLatin1String(contentsFolder), executableName);
    if (!code)
        return code.error();

    const QString bundleName = QFileInfo(bundlePath).completeBaseName();
    struct stat st
    {
    };
    if (::fstat(code->descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("the executable of the bundle \u201c%1\u201d is no regular file")
            .arg(bundleName);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("the executable of the bundle \u201c%1\u201d belongs to another user")
            .arg(bundleName);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("the executable of the bundle \u201c%1\u201d may be written by others")
            .arg(bundleName);

    // Loaded through the descriptor, so nothing can be swapped in between the check and the load;
    // kept loaded for the life of the process: its classes and methods live in it.
    const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(code->descriptor());
    void *loaded = ::dlopen(byDescriptor.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded)
        return QStringLiteral("the bundle \u201c%1\u201d couldn\u2019t be loaded: %2")
            .arg(bundleName, QString::fromLocal8Bit(::dlerror()));
    if (handle)
        *handle = loaded;
    return std::nullopt;
}

} // namespace bundlecode
