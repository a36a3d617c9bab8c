/*
 * Turns a bundle folder into paths, Info.plist values and loaded code. Both fromPath() and main()
 * end in the private constructor, which reads Info.plist once, so later edits to that file go
 * unseen by an existing object. The path getters only join strings and do not check the disk,
 * while pathForResource() and load() do. main() alone shares state, a map of bundles guarded by a
 * mutex.
 */
#include "bundle.h"

#include "logging.h"
#include "plistio.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

Bundle::Bundle(QString path) : m_path(std::move(path))
{
    // A plist that yields no dictionary leaves m_info empty, so lookups give empty values instead
    // of failing.
    if (auto info = plist::readDictionaryFile(contentsPath() + QLatin1String("/Info.plist")))
        m_info = *info;
}

std::optional<Bundle> Bundle::fromPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo fi(path);
    if (!fi.isDir())
        return std::nullopt;
    return Bundle(QDir::cleanPath(fi.absoluteFilePath()));
}

const Bundle &Bundle::main()
{
    // Found once per location: $TINTORA_BUNDLE_DIR as it is now (tests point it at bundles of
    // their own), else the process's own folder. Entries are never dropped, so a reference a
    // caller holds stays valid.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<const Bundle>> bundles;
    const QString overridden = qEnvironmentVariable("TINTORA_BUNDLE_DIR");
    const std::lock_guard lock(mutex);
    // The first call for a location inserts a null entry, filled below under the same lock, so
    // threads arriving together build one bundle.
    std::unique_ptr<const Bundle> &bundle = bundles[overridden];
    if (bundle)
        return *bundle;
    if (!overridden.isEmpty()) {
        bundle.reset(new Bundle(QDir::cleanPath(QFileInfo(overridden).absoluteFilePath())));
        return *bundle;
    }
    // For /opt/A.app/Contents/MacOS/a the two cdUp() calls end at /opt/A.app. They change dir as
    // they go, so the fallback starts again from exe.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    QDir dir = exe.absoluteDir();
    // <bundle>/Contents/MacOS/<exe>
    if (dir.dirName() == QLatin1String("MacOS") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") &&
        dir.cdUp())
        bundle.reset(new Bundle(dir.absolutePath()));
    else
        bundle.reset(new Bundle(exe.absolutePath()));
    return *bundle;
}

QString Bundle::contentsPath() const
{
    return m_path + QLatin1String("/Contents");
}
QString Bundle::resourcePath() const
{
    return contentsPath() + QLatin1String("/Resources");
}
QString Bundle::privateFrameworksPath() const
{
    return contentsPath() + QLatin1String("/Frameworks");
}
QString Bundle::builtInPlugInsPath() const
{
    return contentsPath() + QLatin1String("/PlugIns");
}

QString Bundle::executablePath() const
{
    const QString exe = m_info.value(QStringLiteral("CFBundleExecutable")).toString();
    if (!isEntryName(exe))
        return {};
    return contentsPath() + QLatin1String("/MacOS/") + exe;
}

QString Bundle::identifier() const
{
    return m_info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::shortVersion() const
{
    return m_info.value(QStringLiteral("CFBundleShortVersionString")).toString();
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    // The first match wins: Resources itself, then Base.lproj, then en.lproj.
    for (const char *sub : {"", "/Base.lproj", "/en.lproj"}) {
        const QString candidate = resourcePath() + QLatin1String(sub) + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

bool Bundle::load(QString *error) const
{
    const QString exe = executablePath();
    if (exe.isEmpty() || !QFileInfo::exists(exe)) {
        if (error)
            *error = QStringLiteral("no executable in bundle %1").arg(m_path);
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call. The handle is not kept,
    // so the code stays loaded.
    void *handle = dlopen(QFile::encodeName(exe).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    return true;
}
