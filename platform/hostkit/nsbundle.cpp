// NSBundle: the main bundle (the host), bundles by path and by identifier (those made by path, and
// the frameworks inside the main bundle), their resources, info dictionaries and code loading.
// Application-style bundles keep everything under Contents/; frameworks keep their resources and
// Info.plist in Versions/A/Resources.

#include "accessors.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "hostkitlogging.h"
#include "hostservices.h"
#include "internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace hk {

namespace {

// Turns a folder into a bundle object and answers questions about it from data gathered once.
// Lookups by path, URL and identifier, and the main bundle, get their objects through
// bundleForPath, which keeps one object per cleaned path in a registry behind a mutex. The info
// dictionary and the derived paths are read when that object is made and not again. Loading code
// is a separate step: load, loadAndReturnError: and principalClass share loadBundle, which sets
// the loaded flag on success. registerBundleClasses must run before any lookup.
struct BundleData
{
    QString path;
    QString resourcePath;
    QString executablePath;
    QString plugInsPath;
    PlistDict info;
    bool loaded = false;
};

IvarSlot<BundleData> g_bundle;
rt::Class *g_bundleClass = nullptr;

// The mutex guards both the main path and the map. It is not recursive, so code that holds it must
// not call bundleForPath or mainBundlePath. The map holds each bundle until bundleWithIdentifier
// drops its entry.
struct Registry
{
    std::mutex mutex;
    QString mainPath;
    std::map<QString, Obj> byPath;
};
Registry &registry()
{
    static Registry *r = new Registry; // used until exit
    return *r;
}

QString frameworkVersionFolder(const QString &path)
{
    // The test is for a Resources folder inside the version folder, with A tried before Current. A
    // framework laid out flat matches neither, and its own folder then serves as the version
    // folder.
    for (const char *v : {"/Versions/A", "/Versions/Current"})
        if (QFileInfo(path + QLatin1String(v) + QLatin1String("/Resources")).isDir())
            return path + QLatin1String(v);
    return path;
}

BundleData describeFolder(const QString &path)
{
    BundleData d;
    d.path = path;
    // A folder with Contents, or one not named .framework, is described in the application layout,
    // whether or not the paths exist: /x/Data gets /x/Data/Contents/Resources. The other branch
    // takes a .framework without Contents and leaves plugInsPath empty, so builtInPlugInsPath
    // answers nil there.
    if (QFileInfo(path + QLatin1String("/Contents")).isDir() || !path.endsWith(QLatin1String(".framework"))) {
        const QString contents = path + QLatin1String("/Contents");
        d.resourcePath = contents + QLatin1String("/Resources");
        d.plugInsPath = contents + QLatin1String("/PlugIns");
        if (auto info = plist::readDictionaryFile(contents + QLatin1String("/Info.plist")))
            d.info = *info;
        const QString exe = d.info.value(QStringLiteral("CFBundleExecutable")).toString();
        // Without a name the path stays empty, which executablePath reports as nil and loadBundle
        // as an error.
        if (!exe.isEmpty())
            d.executablePath = contents + QLatin1String("/MacOS/") + exe;
    } else {
        const QString version = frameworkVersionFolder(path);
        d.resourcePath = version + QLatin1String("/Resources");
        if (auto info = plist::readDictionaryFile(d.resourcePath + QLatin1String("/Info.plist")))
            d.info = *info;
        QString exe = d.info.value(QStringLiteral("CFBundleExecutable")).toString();
        // Falls back on the folder's name without its last suffix: Foo.framework gives Foo, and
        // Foo.Bar.framework gives Foo.Bar.
        if (exe.isEmpty())
            exe = QFileInfo(path).completeBaseName();
        d.executablePath = version + QLatin1Char('/') + exe;
    }
    return d;
}

// The one bundle object of a folder; none when the folder does not exist.
Obj bundleForPath(const QString &rawPath)
{
    if (rawPath.isEmpty())
        return {};
    const QFileInfo fi(rawPath);
    if (!fi.isDir())
        return {};
    // The cleaned absolute path is the key, so /a/b/../c/ and /a/c share one object. Symbolic
    // links are not resolved: two links to one folder give two bundles.
    const QString path = QDir::cleanPath(fi.absoluteFilePath());
    // Held while the folder is described as well, so two threads asking for the same path cannot
    // each make an object.
    std::lock_guard lock(registry().mutex);
    Obj &b = registry().byPath[path];
    // The lookup above has inserted an empty entry for a new path; filling it through the
    // reference is what stores the bundle.
    if (!b) {
        b = rt::createInstance(g_bundleClass);
        g_bundle(b) = describeFolder(path);
    }
    return b;
}

QString defaultMainPath()
{
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    QDir dir = exe.absoluteDir();
    // Each test moves dir up one level for the next: for /opt/App.app/Contents/MacOS/app it starts
    // at MacOS, climbs to Contents and ends at /opt/App.app. A program outside this layout takes
    // the path of Bundle::main().
    if (dir.dirName() == u"MacOS" && dir.cdUp() && dir.dirName() == u"Contents" && dir.cdUp())
        return dir.absolutePath();
    return Bundle::main().bundlePath();
}

Obj mainBundle(rt::Class *, rt::Sel)
{
    return bundleForPath(mainBundlePath());
}
rt::Value bundleWithPath(rt::Class *, rt::Sel, rt::Id path)
{
    return bundleForPath(qstr(path));
}
rt::Value bundleWithURL(rt::Class *, rt::Sel, rt::Id url)
{
    return bundleForPath(qstr(rt::send<Obj>(url, "path"_sel)));
}

QString identifierOf(rt::Id b)
{
    // Takes no lock itself, so it can be used both inside and outside the registry's lock.
    return g_bundle(b).info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

rt::Value bundleWithIdentifier(rt::Class *, rt::Sel, rt::Id identifier)
{
    const QString wanted = qstr(identifier);
    // Must stop here: a bundle without an identifier also reads as an empty string and would
    // match.
    if (wanted.isEmpty())
        return {};
    Obj main = bundleForPath(mainBundlePath());
    if (main && identifierOf(main) == wanted)
        return main;
    {
        // The inner scope releases the lock before the framework search below, which calls
        // bundleForPath and would deadlock on the same mutex.
        std::lock_guard lock(registry().mutex);
        auto &byPath = registry().byPath;
        for (auto entry = byPath.begin(); entry != byPath.end();) {
            // A folder removed since it was asked for is no bundle any more; a loaded one keeps its
            // code in the process, so it stays.
            if (!g_bundle(entry->second).loaded && !QFileInfo(entry->first).isDir()) {
                // erase gives the entry after the removed one, so this round skips the increment;
                // advancing the erased iterator would be undefined.
                entry = byPath.erase(entry);
                continue;
            }
            if (identifierOf(entry->second) == wanted)
                return entry->second;
            ++entry;
        }
    }
    // The frameworks the host carries, as the platform knows the frameworks a program links.
    if (main) {
        const QDir frameworks(g_bundle(main).path + QLatin1String("/Contents/Frameworks"));
        for (const QString &name : frameworks.entryList({QStringLiteral("*.framework")}, QDir::Dirs)) {
            // Each framework examined enters the registry on the way, so a later search for it
            // ends in the loop above.
            Obj b = bundleForPath(frameworks.filePath(name));
            if (b && identifierOf(b) == wanted)
                return b;
        }
    }
    return {};
}

Obj bundlePathM(rt::Id self, rt::Sel)
{
    return str(g_bundle(self).path);
}
Obj resourcePath(rt::Id self, rt::Sel)
{
    return str(g_bundle(self).resourcePath);
}
rt::Value executablePath(rt::Id self, rt::Sel)
{
    return g_bundle(self).executablePath.isEmpty() ? rt::Value()
                                                   : rt::Value(str(g_bundle(self).executablePath));
}
rt::Value plugInsPath(rt::Id self, rt::Sel)
{
    return g_bundle(self).plugInsPath.isEmpty() ? rt::Value() : rt::Value(str(g_bundle(self).plugInsPath));
}
Obj bundleURL(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(requireClass("NSURL"), "fileURLWithPath:isDirectory:"_sel,
                         str(g_bundle(self).path).get(), true);
}
rt::Value bundleIdentifier(rt::Id self, rt::Sel)
{
    const QString id = identifierOf(self);
    return id.isEmpty() ? rt::Value() : rt::Value(str(id));
}
Obj infoDictionary(rt::Id self, rt::Sel)
{
    return fromPlist(PlistValue(g_bundle(self).info));
}
rt::Value objectForInfoKey(rt::Id self, rt::Sel, rt::Id key)
{
    const PlistValue &v = g_bundle(self).info.value(qstr(key));
    return v.isNull() ? rt::Value() : rt::Value(fromPlist(v));
}

// Resources/<name>.<type>, also in Base.lproj and en.lproj.
QString resourceFile(rt::Id self, const QString &name, const QString &type)
{
    if (name.isEmpty())
        return {};
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    // The first existing candidate wins. For Main and nib the order is Resources/Main.nib, then
    // the same name in Base.lproj, then in en.lproj; the user's language plays no part.
    for (const char *sub : {"", "/Base.lproj", "/en.lproj"}) {
        const QString candidate = g_bundle(self).resourcePath + QLatin1String(sub) + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

rt::Value pathForResource(rt::Id self, rt::Sel, rt::Id name, rt::Id type)
{
    const QString p = resourceFile(self, qstr(name), qstr(type));
    return p.isEmpty() ? rt::Value() : rt::Value(str(p));
}

rt::Value urlForResource(rt::Id self, rt::Sel, rt::Id name, rt::Id type)
{
    const QString p = resourceFile(self, qstr(name), qstr(type));
    if (p.isEmpty())
        return {};
    return rt::send<Obj>(requireClass("NSURL"), "fileURLWithPath:"_sel, str(p).get());
}

bool loadBundle(rt::Id self, QString *error)
{
    BundleData &d = g_bundle(self);
    if (d.loaded)
        return true;
    // Checked before dlopen so that a missing file gets its own message instead of the loader's
    // text.
    if (d.executablePath.isEmpty() || !QFileInfo::exists(d.executablePath)) {
        *error = QStringLiteral("The bundle \u201c%1\u201d couldn\u2019t be loaded because its executable "
                                "couldn\u2019t be located.")
                     .arg(QFileInfo(d.path).completeBaseName());
        return false;
    }
    // Kept loaded for the life of the process: its categories and methods live in it.
    void *handle = dlopen(QFile::encodeName(d.executablePath).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved functions fail here, where dlerror can explain them, rather than
    // at a first call later. RTLD_LOCAL keeps the bundle's symbols from resolving those of
    // libraries loaded afterwards.
    if (!handle) {
        *error = QStringLiteral("The bundle \u201c%1\u201d couldn\u2019t be loaded: %2")
                     .arg(QFileInfo(d.path).completeBaseName(), QString::fromLocal8Bit(dlerror()));
        return false;
    }
    // Set on success alone, so a failed load can be tried again, while a repeated call after
    // success returns at once.
    d.loaded = true;
    return true;
}

bool load(rt::Id self, rt::Sel)
{
    QString error;
    const bool ok = loadBundle(self, &error);
    if (!ok)
        qCWarning(lcHostKit).noquote() << error;
    return ok;
}

bool loadAndReturnError(rt::Id self, rt::Sel, ObjectOut *out)
{
    QString error;
    if (loadBundle(self, &error))
        return true;
    // A caller may pass null when it does not want the error; the error object is then not made.
    if (out)
        *out = makeError(QStringLiteral("NSCocoaErrorDomain"), 3587, error);
    return false;
}

rt::Class *principalClass(rt::Id self, rt::Sel)
{
    const QString name = g_bundle(self).info.value(QStringLiteral("NSPrincipalClass")).toString();
    // The principal class is looked up by name after its code is in the process, so asking for it
    // loads the bundle. A bundle that names no class is not loaded.
    if (name.isEmpty() || !load(self, {}))
        return nullptr;
    return rt::lookUpClass(name.toStdString());
}

Obj description(rt::Id self, rt::Sel)
{
    return str(QStringLiteral("NSBundle <%1> (%2)")
                   .arg(g_bundle(self).path, g_bundle(self).loaded ? "loaded" : "not yet loaded"));
}

HK_METHODS(kMethods, rt::def<&bundlePathM>("bundlePath"), rt::def<&resourcePath>("resourcePath"),
           rt::def<&executablePath>("executablePath"), rt::def<&plugInsPath>("builtInPlugInsPath"),
           rt::def<&bundleURL>("bundleURL"), rt::def<&bundleIdentifier>("bundleIdentifier"),
           rt::def<&infoDictionary>("infoDictionary"),
           rt::def<&objectForInfoKey>("objectForInfoDictionaryKey:"),
           rt::def<&pathForResource>("pathForResource:ofType:"),
           rt::def<&urlForResource>("URLForResource:withExtension:"), rt::def<&load>("load"),
           rt::def<&loadAndReturnError>("loadAndReturnError:"),
           getter<g_bundle, &BundleData::loaded>("isLoaded"), rt::def<&principalClass>("principalClass"),
           rt::def<&description>("description"))
HK_METHODS(kClassMethods, rt::def<&mainBundle>("mainBundle"), rt::def<&bundleWithPath>("bundleWithPath:"),
           rt::def<&bundleWithURL>("bundleWithURL:"), rt::def<&bundleWithIdentifier>("bundleWithIdentifier:"))

} // namespace

void registerBundleClasses()
{
    g_bundleClass = rt::ClassBuilder("NSBundle", rt::rootClass())
                        .ivar<BundleData>("_hkBundle")
                        .methods(kMethods())
                        .classMethods(kClassMethods())
                        .registerClass();
    g_bundle.bind(g_bundleClass, "_hkBundle");
}

void setMainBundlePath(const QString &path)
{
    // A path set here takes the place of the detected one. Bundles already made for an earlier
    // main path stay in the registry.
    std::lock_guard lock(registry().mutex);
    registry().mainPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString mainBundlePath()
{
    std::lock_guard lock(registry().mutex);
    // The default is worked out on first use and kept. The mutex is held meanwhile, so nothing
    // that defaultMainPath calls may come back to the registry.
    if (registry().mainPath.isEmpty())
        registry().mainPath = defaultMainPath();
    return registry().mainPath;
}

} // namespace hk
