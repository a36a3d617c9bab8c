/*
 * Builds paths by appending fixed names to the standard folders; nothing here creates a folder, so
 * a writer makes the parent first, as ThemeState::publish() does.
 */
#include "exchangepaths.h"

#include "foundation/standardpaths.h"

namespace exchange {

QString supportFolder()
{
    return standardpaths::applicationSupport() + QLatin1String("/Tintora");
}

QString applicationPreferencesFile()
{
    return standardpaths::preferencesFile(QLatin1String(kApplicationDomain));
}

QString themeStateFile()
{
    return supportFolder() + QLatin1String("/theme-state.plist");
}
QString gridSettingsFile()
{
    return supportFolder() + QLatin1String("/grid-settings.plist");
}
QString pluginHelperFile()
{
    return supportFolder() + QLatin1String("/PluginHelper.plist");
}

QString helperLoaderFile()
{
    return supportFolder() + QLatin1String("/Helper/libbrevamod.so");
}

QString recentDocumentsFolder()
{
    return standardpaths::applicationSupport() +
           QLatin1String("/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments");
}

QString hostRecentListFile(const QString &extension)
{
    // The name already ends in a dot, so the extension comes without one: "logicx" gives
    // com.apple.logic10.logicx.
    return recentDocumentsFolder() + QLatin1String("/com.apple.logic10.") + extension;
}

} // namespace exchange
