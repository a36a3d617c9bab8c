#include "hostinstaller.h"

#include "common/hostparts.h"
#include "common/hostversion.h"
#include "common/versioncompare.h"
#include "foundation/filecopy.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostcatalogue.h"
#include "hostinstallerlogging.h"
#include "imagepainter/hostimagewriter.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/vocabulary.h"

#include <QDir>
#include <QFileInfo>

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
    return !changed || plist::writeFile(path, PlistValue(prefs));
}

Result failure(const QString &message)
{
    qCWarning(lcHostInstaller).noquote() << message;
    return {QString(), message};
}

} // namespace

QString programPath()
{
    return QStringLiteral(TINTORA_STANDIN_HOST_PROGRAM);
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
    if (!v.isValid())
        return failure(QStringLiteral("the vocabulary has errors"));
    const int code =
        hostversion::isWellFormedShortVersion(shortVersion) ? hostversion::codeForVersion(shortVersion) : 0;
    if (code < hostversion::kOldestSupportedCode)
        return failure(
            QStringLiteral("\"%1\" is no supported host version (10.5.0 or later)").arg(shortVersion));
    const QString name = bundleName.isEmpty() ? defaultBundleName(shortVersion) : bundleName;
    if (name.contains(QLatin1Char('/')) || !name.endsWith(QLatin1String(".app")) ||
        name == QLatin1String(".app"))
        return failure(QStringLiteral("\"%1\" is no bundle name").arg(name));
    const QString app = QDir(applicationsFolder).absoluteFilePath(name);

    if (QFileInfo::exists(app)) {
        if (!isStandIn(app))
            return failure(QStringLiteral("%1 exists and is no stand-in host; it is left alone").arg(app));
        if (!QDir(app).removeRecursively())
            return failure(QStringLiteral("cannot replace %1").arg(app));
    }

    const QString contents = app + QStringLiteral("/Contents");
    const PlistDict info{
        {QStringLiteral("CFBundleIdentifier"), QString::fromLatin1(hostversion::kHostBundleIdentifier)},
        {QStringLiteral("CFBundleShortVersionString"), shortVersion},
        {QStringLiteral("CFBundleVersion"), shortVersion},
        {QStringLiteral("CFBundleExecutable"), QString::fromLatin1(kExecutableName)},
        {QStringLiteral("CFBundleName"), QStringLiteral("Logic Pro")},
        {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
        {kStandInKey, true},
    };
    bool ok = plist::writeFile(contents + QStringLiteral("/Info.plist"), PlistValue(info));
    // The host program goes into MacOS as a file of its own, not a link: the host is recognised by
    // the executable its processes run, which must lie inside the installation. The plug-in
    // folders are where hosts up to 12.0.0 load the in-host bundle from.
    ok = ok && QDir().mkpath(contents + QStringLiteral("/MacOS"));
    if (ok && !filecopy::copyNewFile(programPath(),
                                     contents + QStringLiteral("/MacOS/") + QLatin1String(kExecutableName)))
        return failure(QStringLiteral("cannot copy the host program %1 into %2").arg(programPath(), app));
    ok = ok && QDir().mkpath(contents + QStringLiteral("/PlugIns/MIDI Device Plug-ins"));

    for (const hostparts::Part &part : hostparts::kParts) {
        if (hostparts::isHostFramework(part.index) && hostparts::existsIn(part.index, code))
            ok = ok && QDir().mkpath(imagesFolder(app, part.index, code));
    }
    // Each framework says who it is, so the host finds its asset catalogues by bundle identifier.
    for (const hostparts::Part &part : hostparts::kParts) {
        const QString resources = resourcesOf(app, part.index);
        if (!ok || !hostparts::isHostFramework(part.index) || !QFileInfo(resources).isDir())
            continue;
        const QString name = QLatin1String(part.name);
        ok = plist::writeFile(resources + QStringLiteral("/Info.plist"),
                              PlistValue(PlistDict{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.") + name},
                                                   {QStringLiteral("CFBundleName"), name},
                                                   {QStringLiteral("CFBundlePackageType"), QStringLiteral("FMWK")},
                                                   {QStringLiteral("CFBundleShortVersionString"), shortVersion}}));
    }

    const generated::HostAssetLists lists = generated::hostAssetLists(v, code);
    ok = ok && plist::writeFile(assetListOf(app, hostparts::kMAResources), PlistValue(lists.resources));
    ok = ok && plist::writeFile(assetListOf(app, hostparts::kMAGUI), PlistValue(lists.gui));
    if (hostparts::existsIn(hostparts::kMAMixer, code)) {
        ok = ok && plist::writeFile(assetListOf(app, hostparts::kMAMixer), PlistValue(lists.mixer));
        ok = ok && hostcatalogue::write(resourcesOf(app, hostparts::kMAResources) +
                                            QStringLiteral("/Assets.car"),
                                        generated::catalogueColors(v, code, generated::Catalogue::Resources));
    }
    if (hostparts::existsIn(hostparts::kMAGenerativeInstrumentsUI, code)) {
        ok = ok && hostcatalogue::write(
                       resourcesOf(app, hostparts::kMAGenerativeInstrumentsUI) + QStringLiteral("/Assets.car"),
                       generated::catalogueColors(v, code, generated::Catalogue::GenerativeInstruments));
    }
    for (const generated::HostImage &image : generated::hostImages(v, code)) {
        if (!ok)
            break;
        const QString folder = imagesFolder(app, hostparts::Index(image.part), code);
        ok = hostimagewriter::write(folder + QLatin1Char('/') + image.fileName, image);
    }
    ok = ok && writePreferences(generated::hostPreferences(v));
    if (!ok)
        return failure(QStringLiteral("cannot write the host installation at %1").arg(app));
    return {app, QString()};
}

} // namespace hostinstaller
