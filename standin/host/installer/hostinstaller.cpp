#include "hostinstaller.h"

#include "common/hostparts.h"
#include "common/hostversion.h"
#include "common/versioncompare.h"
#include "foundation/filecopy.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostcatalogue.h"
#include "imagepainter/hostimagewriter.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace hostinstaller {

namespace {

// Marks a bundle this program wrote, so a second run may replace it and nothing else.
const QString kStandInKey = QStringLiteral("TintoraStandInHost");

QString resourcesOf(const QString &app, const char *framework)
{
    return app + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources")
                     .arg(QLatin1String(framework));
}

QString resourcesOf(const QString &app, hostparts::Index part)
{
    return resourcesOf(app, hostparts::part(part).name);
}

QString imagesFolder(const QString &app, hostparts::Index part, int code)
{
    const QString resources = resourcesOf(app, part);
    return hostparts::imagesInBase(part, code) ? resources + QStringLiteral("/Base.lproj") : resources;
}

// The host's asset list of a place, in its framework.
QString assetListOf(const QString &app, hostparts::Index part)
{
    return resourcesOf(app, part) + QLatin1Char('/') + QLatin1String(hostparts::part(part).assetList);
}

bool isStandIn(const QString &app)
{
    const std::optional<PlistDict> info =
        plist::readDictionaryFile(app + QStringLiteral("/Contents/Info.plist"));
    return info &&
           info->value(QStringLiteral("CFBundleIdentifier")).toString() ==
               QLatin1String(hostversion::kHostBundleIdentifier) &&
           info->value(kStandInKey).toBool();
}

// The host writes its defaults on first start; values a user or an apply changed stay.
bool writePreferences(const PlistDict &defaults)
{
    const QString path =
        standardpaths::preferencesFile(QString::fromLatin1(hostversion::kHostBundleIdentifier));
    PlistDict prefs = plist::readDictionaryFile(path).value_or(PlistDict());
    bool changed = !QFileInfo::exists(path);
    for (const auto &[key, value] : defaults) {
        if (!prefs.contains(key)) {
            prefs.insert(key, value);
            changed = true;
        }
    }
    return !changed || plist::writeFile(path, PlistValue(prefs)).hasValue();
}

Result failure(const QString &message)
{
    return {QString(), message};
}

// Why the arguments cannot be installed, if they cannot; the version code otherwise.
std::optional<QString> argumentError(const Vocabulary &v, const QString &shortVersion, const QString &name,
                                     int *code)
{
    if (!v.isValid())
        return QStringLiteral("the vocabulary has errors");
    *code =
        hostversion::isWellFormedShortVersion(shortVersion) ? hostversion::codeForVersion(shortVersion) : 0;
    if (*code < hostversion::kOldestSupportedCode)
        return QStringLiteral("\"%1\" is no supported host version (10.5.0 or later)").arg(shortVersion);
    if (name.contains(QLatin1Char('/')) || !name.endsWith(QLatin1String(".app")) ||
        name == QLatin1String(".app"))
        return QStringLiteral("\"%1\" is no bundle name").arg(name);
    return std::nullopt;
}

// Whether whatever lies at the target may be replaced. Nothing is followed: a link is refused as
// a link, whatever it points to.
std::optional<QString> targetError(const QString &app)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(app).constData(), &st) != 0)
        return errno == ENOENT ? std::nullopt
                               : std::optional(QStringLiteral("%1 cannot be examined: %2")
                                                   .arg(app, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a symbolic link; it is left alone").arg(app);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a file, not a host bundle; it is left alone").arg(app);
    if (!isStandIn(app))
        return QStringLiteral("%1 exists and is no stand-in host; it is left alone").arg(app);
    return std::nullopt;
}

bool writeInfo(const QString &contents, const QString &shortVersion)
{
    const PlistDict info{
        {QStringLiteral("CFBundleIdentifier"), QString::fromLatin1(hostversion::kHostBundleIdentifier)},
        {QStringLiteral("CFBundleShortVersionString"), shortVersion},
        {QStringLiteral("CFBundleVersion"), shortVersion},
        {QStringLiteral("CFBundleExecutable"), QString::fromLatin1(kExecutableName)},
        {QStringLiteral("CFBundleName"), QStringLiteral("Logic Pro")},
        {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
        {kStandInKey, true},
    };
    return plist::writeFile(contents + QStringLiteral("/Info.plist"), PlistValue(info)).hasValue();
}

// The host program goes into MacOS as a file of its own, not a link: the host is recognised by
// the executable its processes run, which must lie inside the installation. Its own libraries go
// beside it (the program looks for them in lib/ next to itself), so the installation runs
// whatever becomes of the build it came from.
std::optional<QString> writeProgram(const QString &contents)
{
    const QString program = programPath();
    const QString macos = contents + QStringLiteral("/MacOS");
    if (!QDir().mkpath(macos + QStringLiteral("/lib")) ||
        !filecopy::copyNewFile(program, macos + QLatin1Char('/') + QLatin1String(kExecutableName)))
        return QStringLiteral("cannot copy the host program %1").arg(program);
    const QDir libraries(QFileInfo(program).absolutePath() + QStringLiteral("/lib"));
    for (const QString &library : libraries.entryList({QStringLiteral("*.so*")}, QDir::Files)) {
        if (!filecopy::copyNewFile(libraries.filePath(library), macos + QStringLiteral("/lib/") + library))
            return QStringLiteral("cannot copy the host program's library %1")
                .arg(libraries.filePath(library));
    }
    return std::nullopt;
}

// The framework folders of that release, each saying who it is, so the host finds its asset
// catalogues by bundle identifier. The plug-in folders are where hosts up to 12.0.0 load the
// in-host bundle from.
bool writeFrameworks(const QString &app, const QString &shortVersion, int code)
{
    bool ok = QDir().mkpath(app + QStringLiteral("/Contents/PlugIns/MIDI Device Plug-ins"));
    for (const hostparts::Part &part : hostparts::kParts) {
        if (hostparts::isHostFramework(part.index) && hostparts::existsIn(part.index, code))
            ok = ok && QDir().mkpath(imagesFolder(app, part.index, code));
    }
    for (const hostparts::Part &part : hostparts::kParts) {
        const QString resources = resourcesOf(app, part.index);
        if (!ok || !hostparts::isHostFramework(part.index) || !QFileInfo(resources).isDir())
            continue;
        const QString name = QLatin1String(part.name);
        // The shared resources framework is known to the host by the longer identifier.
        const QString identifier = part.index == hostparts::kMAResources
                                       ? QStringLiteral("com.apple.music.apps.MAResources")
                                       : QStringLiteral("com.apple.") + name;
        ok = plist::writeFile(
                 resources + QStringLiteral("/Info.plist"),
                 PlistValue(PlistDict{{QStringLiteral("CFBundleIdentifier"), identifier},
                                      {QStringLiteral("CFBundleName"), name},
                                      {QStringLiteral("CFBundlePackageType"), QStringLiteral("FMWK")},
                                      {QStringLiteral("CFBundleShortVersionString"), shortVersion}}))
                 .hasValue();
    }
    return ok;
}

bool writeAssets(const Vocabulary &v, const QString &app, int code)
{
    const generated::HostAssetLists lists = generated::hostAssetLists(v, code);
    bool ok =
        plist::writeFile(assetListOf(app, hostparts::kMAResources), PlistValue(lists.resources)).hasValue();
    ok = ok && plist::writeFile(assetListOf(app, hostparts::kMAGUI), PlistValue(lists.gui));
    if (hostparts::existsIn(hostparts::kMAMixer, code)) {
        ok = ok && plist::writeFile(assetListOf(app, hostparts::kMAMixer), PlistValue(lists.mixer));
        ok = ok &&
             hostcatalogue::write(resourcesOf(app, hostparts::kMAResources) + QStringLiteral("/Assets.car"),
                                  generated::catalogueColors(v, code, generated::Catalogue::Resources));
    }
    if (hostparts::existsIn(hostparts::kMAGenerativeInstrumentsUI, code)) {
        ok =
            ok && hostcatalogue::write(
                      resourcesOf(app, hostparts::kMAGenerativeInstrumentsUI) + QStringLiteral("/Assets.car"),
                      generated::catalogueColors(v, code, generated::Catalogue::GenerativeInstruments));
    }
    for (const generated::HostImage &image : generated::hostImages(v, code)) {
        if (!ok)
            break;
        const QString folder = imagesFolder(app, hostparts::Index(image.part), code);
        ok = hostimagewriter::write(folder + QLatin1Char('/') + image.fileName, image);
    }
    return ok;
}

// Puts the finished replacement in the target's place in one step: with an old installation
// there the two are exchanged, so the target always holds one whole installation.
std::optional<QString> moveIntoPlace(const QString &replacement, const QString &app)
{
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(app);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno == EEXIST &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    return QStringLiteral("cannot move the new installation to %1: %2")
        .arg(app, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString programPath()
{
    // Tests run far from the tools' folder and name the program themselves.
    const QString named = qEnvironmentVariable("TINTORA_STANDIN_HOST");
    if (!named.isEmpty())
        return named;
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return self.absolutePath() + QStringLiteral("/standin-host");
}

QString defaultBundleName(const QString &shortVersion)
{
    return CompareToVersion::isOlderThanVersion(shortVersion, QStringLiteral("11.0.0"))
               ? QStringLiteral("Logic Pro X.app")
               : QStringLiteral("Logic Pro.app");
}

Result install(const QString &shortVersion, const QString &applicationsFolder, const QString &bundleName)
{
    return install(Vocabulary::builtIn(), shortVersion, applicationsFolder, bundleName);
}

Result install(const Vocabulary &v, const QString &shortVersion, const QString &applicationsFolder,
               const QString &bundleName)
{
    const QString name = bundleName.isEmpty() ? defaultBundleName(shortVersion) : bundleName;
    int code = 0;
    if (const std::optional<QString> error = argumentError(v, shortVersion, name, &code))
        return failure(*error);
    const QString app = QDir(applicationsFolder).absoluteFilePath(name);
    if (const std::optional<QString> error = targetError(app))
        return failure(*error);

    // Written beside the target and moved in whole; whatever is left here is removed on leaving.
    if (!QDir().mkpath(applicationsFolder))
        return failure(QStringLiteral("cannot make the folder %1").arg(applicationsFolder));
    QTemporaryDir replacement(
        QDir(applicationsFolder).absoluteFilePath(QStringLiteral(".%1.new-XXXXXX").arg(name)));
    if (!replacement.isValid())
        return failure(QStringLiteral("cannot write beside %1: %2").arg(app, replacement.errorString()));
    QFile::setPermissions(replacement.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther);
    const QString contents = replacement.path() + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents) || !writeInfo(contents, shortVersion))
        return failure(QStringLiteral("cannot write the host installation at %1").arg(app));
    if (const std::optional<QString> error = writeProgram(contents))
        return failure(QStringLiteral("%1 into %2").arg(*error, app));
    if (!writeFrameworks(replacement.path(), shortVersion, code) || !writeAssets(v, replacement.path(), code))
        return failure(QStringLiteral("cannot write the host installation at %1").arg(app));
    if (const std::optional<QString> error = moveIntoPlace(replacement.path(), app))
        return failure(*error);
    // The old installation now lies at the temporary path; should a link have been swapped in
    // meanwhile, only the link goes, never what it points to.
    replacement.setAutoRemove(false);
    if (QFileInfo(replacement.path()).isSymLink())
        QFile::remove(replacement.path());
    else
        QDir(replacement.path()).removeRecursively();
    if (!writePreferences(generated::hostPreferences(v)))
        return failure(QStringLiteral("cannot write the host preferences for %1").arg(app));
    return {app, QString()};
}

} // namespace hostinstaller
