#pragma once

#include "plistvalue.h"

#include <QString>
#include <optional>

// A bundle folder laid out as "<name>.app/Contents/{Info.plist, MacOS/, Resources/}".
class Bundle final
{
public:
    // None when the folder does not exist. A folder without Info.plist is a bundle without identifier.
    static std::optional<Bundle> fromPath(const QString &path);
    // The bundle this process runs from: $TINTORA_BUNDLE_DIR when set, else found from /proc/self/exe.
    static const Bundle &main();

    QString bundlePath() const { return m_path; }
    QString contentsPath() const;
    QString resourcePath() const;
    // Contents/MacOS/<CFBundleExecutable>, or empty when the name is missing or is no single name.
    QString executablePath() const;
    QString privateFrameworksPath() const;
    QString builtInPlugInsPath() const;

    const PlistDict &infoDictionary() const { return m_info; }
    PlistValue objectForInfoDictionaryKey(const QString &key) const { return m_info.value(key); }
    QString identifier() const;
    QString shortVersion() const;

    // Resources/<name>.<type>, also looked up in Base.lproj and en.lproj. Empty when absent.
    // name may hold sub-folders ("PluginHelper/PluginHelper").
    QString pathForResource(const QString &name, const QString &type) const;

    // Loads the bundle's code (a shared object) into the process. True when it is loaded.
    bool load(QString *error = nullptr) const;

    // Whether a name read from a bundle's Info.plist (its executable's) names one entry of the folder
    // it is looked up in: not empty, "." or "..", holding no "/" or NUL. The launcher and the loader
    // both keep to it, so a crafted Info.plist cannot send either to a program outside the bundle.
    // Inline, so the loader checks with it without taking in the rest of this library.
    static bool isEntryName(const QString &name)
    {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
               !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
    }

private:
    explicit Bundle(QString path);
    QString m_path;
    PlistDict m_info;
};
