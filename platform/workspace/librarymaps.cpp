#include "librarymaps.h"

#include <QFile>
#include <QThread>
#include <optional>

namespace workspace {

namespace {

std::optional<QByteArray> readProcFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // /proc files report no size; an empty read of a live process's map means no access.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool mapsListLibc(const QByteArray &maps)
{
    return maps.contains("/libc.so") || maps.contains("/libc-");
}

} // namespace

bool processCarriesLibrary(pid_t pid, const QString &libraryName, int settleMilliseconds)
{
    const QByteArray name = QFile::encodeName(libraryName);
    constexpr int kStepMilliseconds = 10;
    for (int waited = 0;; waited += kStepMilliseconds) {
        const std::optional<QByteArray> maps = readProcFile(pid, "maps");
        if (!maps)
            break;
        if (maps->contains(name))
            return true;
        if (mapsListLibc(*maps) || waited >= settleMilliseconds)
            return false;
        QThread::msleep(kStepMilliseconds);
    }
    const std::optional<QByteArray> environ = readProcFile(pid, "environ");
    if (!environ)
        return false;
    for (const QByteArray &entry : environ->split('\0')) {
        if (entry.startsWith("LD_PRELOAD="))
            return entry.mid(11).contains(name);
    }
    return false;
}

} // namespace workspace
