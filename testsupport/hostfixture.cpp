/*
 * Creates the folders, property lists and preferences that tests present as a host, and decodes
 * the picture in a host's reply. The bundle builder derives a version code from the version string
 * and uses it to choose which framework folders exist. Failures are handled in two ways: an
 * Info.plist or host preference file that can't be written ends the process, while copying a
 * folder and selecting a theme return false for the caller to check.
 */
#include "hostfixture.h"

#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "common/versioncompare.h"
#include "foundation/filecopy.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString makeHostBundle(const QString &parentFolder, const QString &shortVersion,
                       const HostFixtureOptions &options)
{
    QString name = options.bundleName;
    // A name given in the options wins; otherwise the version decides, with 11.0.0 as the first
    // version to get the second name.
    if (name.isEmpty()) {
        name = CompareToVersion::isOlderThanVersion(shortVersion, QStringLiteral("11.0.0"))
                   ? QStringLiteral("Logic Pro X.app")
                   : QStringLiteral("Logic Pro.app");
    }
    const QString app = parentFolder + QLatin1Char('/') + name;
    // Stays the same whichever bundle name was chosen. CFBundleExecutable and the file created
    // below both use it, so they can't drift apart.
    const QString exeName = QStringLiteral("Logic Pro X");
    QDir().mkpath(app + QLatin1String("/Contents/MacOS"));
    PlistDict info{{QStringLiteral("CFBundleIdentifier"), options.identifier},
                   {QStringLiteral("CFBundleShortVersionString"), shortVersion},
                   {QStringLiteral("CFBundleExecutable"), exeName},
                   {QStringLiteral("CFBundleName"), QStringLiteral("Logic Pro")}};
    if (!plist::writeFile(app + QLatin1String("/Contents/Info.plist"), PlistValue(info)))
        qFatal("the test host's Info.plist cannot be written");
    if (options.executable) {
        QFile exe(app + QLatin1String("/Contents/MacOS/") + exeName);
        exe.open(QIODevice::WriteOnly);
        // A script that exits with success at once, so launching it does nothing. It needs the
        // execute bits set below, since a newly created file has none; together they make mode
        // 0755.
        exe.write("#!/bin/sh\nexit 0\n");
        exe.close();
        exe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::ExeOther);
    }
    const int code = hostversion::codeForVersion(shortVersion);
    const QString fw = app + QLatin1String("/Contents/Frameworks/");
    // Creates the folder as well as returning its path, which is why some calls below ignore the
    // result.
    auto res = [&](const char *framework) {
        const QString p = fw + QLatin1String(framework) + QLatin1String(".framework/Versions/A/Resources");
        QDir().mkpath(p);
        return p;
    };
    res("MAResources");
    QDir().mkpath(res("MAGUI") + QLatin1String("/Base.lproj"));
    // Codes 17 to 24 get the mixer folder with a Base.lproj, codes from 25 on get it without one,
    // and codes from 29 on also get the generative instruments folder.
    if (code > 16) {
        const QString mixer = res("MAMixer");
        if (code < 25)
            QDir().mkpath(mixer + QLatin1String("/Base.lproj"));
    }
    if (code > 28)
        res("MAGenerativeInstrumentsUI");
    QDir().mkpath(app + QLatin1String("/Contents/PlugIns/MIDI Device Plug-ins"));
    return app;
}

bool copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    // The target folder is made even when the source is empty, so empty folders are copied too.
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        // A link to a folder counts as a folder here, so its contents are copied rather than the
        // link.
        const bool ok = entry.isDir() ? copyFolder(entry.filePath(), target)
                                      : filecopy::copyNewFile(entry.filePath(), target).hasValue();
        // Stops at the first failure and leaves what was already copied in place.
        if (!ok)
            return false;
    }
    return true;
}

QString plugInHelperBundle(const QString &hostBundle)
{
    // Only forms the path, as loaderHelperBundle does; neither checks that the bundle exists or
    // creates it.
    return hostBundle + QStringLiteral("/Contents/PlugIns/TintoraHelper.bundle");
}

QString loaderHelperBundle()
{
    return standardpaths::applicationSupport() + QStringLiteral("/Tintora/Helper/V1/TintoraHelper.bundle");
}

bool selectTheme(const QString &name)
{
    return writePlistEntries(exchange::applicationPreferencesFile(),
                             QStringLiteral("<key>kLastSelectedTheme</key><string>%1</string>").arg(name));
}

void writeHostPreferences(const PlistDict &values, const QString &identifier)
{
    // The values are written as the complete content, without reading or merging any preferences
    // already there.
    if (!plist::writeFile(standardpaths::preferencesFile(identifier), PlistValue(values)))
        qFatal("the test host's preferences cannot be written");
}

QImage renderedImage(const std::optional<QJsonObject> &reply)
{
    if (!reply)
        return {};
    // Missing or undecodable data gives a null image, which stays null through the conversion. The
    // fixed format lets tests compare pixels however the PNG stored them.
    return QImage::fromData(QByteArray::fromBase64(reply->value(QStringLiteral("png")).toString().toLatin1()))
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace testsupport
