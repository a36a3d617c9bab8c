#pragma once

#include <QString>
#include <optional>

class Vocabulary;

// Writes a complete stand-in host installation for one short version: the bundle's Info.plist, the
// framework resource folders with their asset lists, catalogues and images as that release has
// them, the plug-in folders, the stand-in host program in Contents/MacOS, and the host's
// preference file in the user's Preferences folder. All content comes from the vocabulary.
namespace hostinstaller {

inline constexpr char kExecutableName[] = "Logic Pro X";

// The built stand-in host program that installations get.
QString programPath();

// "Logic Pro X.app" below 11.0.0, "Logic Pro.app" from 11.0.0.
QString defaultBundleName(const QString &shortVersion);

struct Result
{
    QString bundlePath; // empty on failure
    QString error;
    explicit operator bool() const { return !bundlePath.isEmpty(); }
};

// Installs into applicationsFolder/bundleName (the default name when empty). An existing host
// bundle there is replaced; any other existing folder is left alone and refused.
Result install(const QString &shortVersion, const QString &applicationsFolder,
               const QString &bundleName = {});
Result install(const Vocabulary &vocabulary, const QString &shortVersion, const QString &applicationsFolder,
               const QString &bundleName = {});

} // namespace hostinstaller
