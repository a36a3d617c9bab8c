#pragma once

#include "foundation/plistvalue.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace testsupport {

// A minimal host installation: Contents/Info.plist and the framework resource folders present in
// that release. For tests that need a host folder, not a working host.
struct HostFixtureOptions
{
    QString bundleName; // default: by version, as the installer names it
    QString identifier = QStringLiteral("com.apple.logic10");
    bool executable = true; // a Contents/MacOS executable exists
};

QString makeHostBundle(const QString &parentFolder, const QString &shortVersion,
                       const HostFixtureOptions &options = {});

// Copies a folder with everything in it, keeping file modes; false when anything fails.
bool copyFolder(const QString &from, const QString &to);

// Where a host finds the helper bundle: in its own plug-in folder, or where the loader takes it from.
QString plugInHelperBundle(const QString &hostBundle);
QString loaderHelperBundle();

// Selects the theme `name` as the application does, in its preferences; false when they cannot be
// written.
[[nodiscard]] bool selectTheme(const QString &name);

// Writes the host's preference file in the user's Preferences folder.
void writeHostPreferences(const PlistDict &values,
                          const QString &identifier = QStringLiteral("com.apple.logic10"));

// The picture a stand-in host's `render` reply carries (its `png`), as 32-bit ARGB; null without a
// reply or a picture.
QImage renderedImage(const std::optional<QJsonObject> &reply);

} // namespace testsupport
