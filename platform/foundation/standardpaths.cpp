/*
 * Works out where the user's data, settings, caches and plug-ins live, from environment variables
 * with fixed fallbacks. The environment is read again on each call, and paths are returned whether
 * or not they exist. The exception is the runtime folder's fallback, which privateFolder() creates
 * and checks; it can come back empty, and callers must be ready for that.
 */
#include "standardpaths.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unset, empty or relative variable gives an empty string, which callers take as "use the
// fallback". Cleaning turns "/data/" into "/data", so joining with a slash does not double it.
QString envPath(const char *name)
{
    const QString v = qEnvironmentVariable(name);
    // XDG: relative values are invalid and must be ignored.
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QString();
}

QString xdg(const char *name, const char *fallbackUnderHome)
{
    const QString v = envPath(name);
    if (!v.isEmpty())
        return v;
    return standardpaths::home() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}

} // namespace

namespace standardpaths {

QString home()
{
    const QString h = envPath("HOME");
    return h.isEmpty() ? QDir::homePath() : h;
}

QString applicationSupport()
{
    return xdg("XDG_DATA_HOME", ".local/share");
}

QString preferences()
{
    return xdg("XDG_CONFIG_HOME", ".config");
}

QString preferencesFile(const QString &domain)
{
    return preferences() + QLatin1Char('/') + domain + QLatin1String(".plist");
}

QString caches()
{
    return xdg("XDG_CACHE_HOME", ".cache");
}

QString applications()
{
    const QString v = envPath("TINTORA_APPLICATIONS_DIR");
    if (!v.isEmpty())
        return v;
    // Without an override, the system-wide folder is used if it exists, else the one in the home
    // folder.
    if (QFileInfo(QStringLiteral("/Applications")).isDir())
        return QStringLiteral("/Applications");
    return home() + QLatin1String("/Applications");
}

QString runtime()
{
    const QString v = envPath("XDG_RUNTIME_DIR");
    if (!v.isEmpty())
        return v;
    // The effective user id in the name gives each user a folder of their own under the shared
    // /tmp.
    return privateFolder(QStringLiteral("/tmp/tintora-runtime-%1").arg(::geteuid()));
}

QString privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is examined below; mkdir never follows a link at the last step.
    if (::mkdir(native.constData(), 0700) == 0)
        ::chmod(native.constData(), 0700);
    struct stat st
    {
    };
    // lstat looks at a link itself, so a link to a folder fails the directory test. The mask
    // includes the setuid, setgid and sticky bits: 0750 and 01700 are both refused.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700) {
        qCWarning(lcFoundation).noquote() << path << "is not a folder of this user's alone; it is not used";
        return {};
    }
    return path;
}

QString audioComponents()
{
    return applicationSupport() + QLatin1String("/Audio/Plug-Ins/Components");
}

QString colorLists()
{
    return applicationSupport() + QLatin1String("/Colors");
}

QString systemAudioComponents()
{
    const QString v = envPath("TINTORA_SYSTEM_COMPONENTS_DIR");
    return v.isEmpty() ? QStringLiteral("/usr/share/Audio/Plug-Ins/Components") : v;
}

} // namespace standardpaths
