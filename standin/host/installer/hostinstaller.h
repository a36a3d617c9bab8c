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

// The stand-in host program that installations get: standin-host beside the running program (the
// tools' folder), its libraries in lib/ beside it; $TINTORA_STANDIN_HOST when set.
QString programPath();

// "Logic Pro X.app" below 11.0.0, "Logic Pro.app" from 11.0.0.
QString defaultBundleName(const QString &shortVersion);

struct Result
{
    QString bundlePath; // empty on failure
    QString error;
    explicit operator bool() const { return !bundlePath.isEmpty(); }
};

// Installs into applicationsFolder/bundleName (the default name when empty). The installation is
// written beside the target and moved into its place whole, so a failure leaves an existing one
// as it was. An existing stand-in host bundle there is replaced; a symbolic link, a file or any
// other folder is left alone and refused. The error is returned, not logged.
Result install(const QString &shortVersion, const QString &applicationsFolder,
               const QString &bundleName = {});
Result install(const Vocabulary &vocabulary, const QString &shortVersion, const QString &applicationsFolder,
               const QString &bundleName = {});

} // namespace hostinstaller
