// The path tables of the host's five resource places, the application's folders and the default
// colours of theme nodes.
#include "utility.h"

#include "coreconstants.h"
#include "corelogging.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString join(const QString &a, const QString &b) { return a + QLatin1Char('/') + b; }

QString supportFolder() { return standardpaths::applicationSupport(); }

QString frameworkResources(const QString &host, const char *framework)
{
    return host + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources").arg(QLatin1String(framework));
}

} // namespace

bool Utility::isFrameworkValidForLPVersion(int index, int versionCode)
{
    switch (index) {
    case core::kMAResources:
    case core::kMAGUI:
    case core::kPluginHelper:
        return true;
    case core::kMAMixer:
        return versionCode > 16;
    case core::kMAGenerativeInstrumentsUI:
        return versionCode > 28;
    default:
        return false;
    }
}

void Utility::initializeFrameworkInfo()
{
    std::lock_guard lock(m_mutex);
    const QString H = m_logicProApplicationPath;
    const QString AS = supportFolder();
    const QString B = join(AS, QStringLiteral("Tintora/Qorv/") + m_logicProVersionStr);
    const QString P = Bundle::main().resourcePath();
    const int code = getLogicProversion();
    if (!QFileInfo::exists(B))
        QDir().mkpath(B);

    const QString resources = frameworkResources(H, "MAResources");
    const QString gui = frameworkResources(H, "MAGUI");
    const QString mixer = frameworkResources(H, "MAMixer");
    const QString generative = frameworkResources(H, "MAGenerativeInstrumentsUI");
    const QString K = getPluginHelperPath();
    const bool mixerInBase = code < 25;

    struct Row
    {
        QString framework, images, assetPlist, backupFolder, backupImages, backupAssetPlist, prefix;
    };
    const Row rows[core::kFrameworkCount] = {
        {resources, resources, join(resources, QStringLiteral("MAResourcesMapping.plist")), join(B, QStringLiteral("Resources")),
         join(B, QStringLiteral("Resources")), join(B, QStringLiteral("Resources/MAResourcesMapping.plist")), QStringLiteral("")},
        {gui, join(gui, QStringLiteral("Base.lproj")), join(gui, QStringLiteral("MAGUIAssetMapping.plist")),
         join(B, QStringLiteral("MAGUIResources")), join(B, QStringLiteral("MAGUIResources/Base.lproj")),
         join(B, QStringLiteral("MAGUIResources/MAGUIAssetMapping.plist")), QStringLiteral("MAGUI")},
        {join(K, QStringLiteral("Contents/Resources")), join(K, QStringLiteral("Contents/Resources")),
         join(AS, QStringLiteral("Tintora/PluginHelper.plist")), join(P, QStringLiteral("PluginHelper")),
         join(P, QStringLiteral("PluginHelper")), join(P, QStringLiteral("PluginHelper/PluginHelper.plist")),
         QStringLiteral("AudioPlugin")},
        {mixer, mixerInBase ? join(mixer, QStringLiteral("Base.lproj")) : mixer,
         join(mixer, QStringLiteral("MAMixerAssetMapping.plist")), join(B, QStringLiteral("MAMixerResources")),
         mixerInBase ? join(B, QStringLiteral("MAMixerResources/Base.lproj")) : join(B, QStringLiteral("MAMixerResources")),
         join(B, QStringLiteral("MAMixerResources/MAMixerAssetMapping.plist")), QStringLiteral("MAMixer")},
        {generative, generative, join(generative, QStringLiteral("NotAvailable.plist")),
         join(B, QStringLiteral("MAGenerativeInstrumentsUI")), join(B, QStringLiteral("MAGenerativeInstrumentsUI")),
         join(B, QStringLiteral("MAGenerativeInstrumentsUI/NotAvailable.plist")), QStringLiteral("MAGInstrumentsUI")},
    };
    // Built afresh and swapped in whole: initialising again replaces the tables, never extends them.
    Tables next = *m_tables;
    next.logicProFrameworkPaths.clear();
    next.logicProFrameworkImagesPaths.clear();
    next.logicFrameworkAssetPlistPaths.clear();
    next.backupResourceFolderPaths.clear();
    next.backupImagesFolderPaths.clear();
    next.backupAssetPlistPaths.clear();
    next.frameworkNamePrefixes.clear();
    for (const Row &r : rows) {
        next.logicProFrameworkPaths.append(r.framework);
        next.logicProFrameworkImagesPaths.append(r.images);
        next.logicFrameworkAssetPlistPaths.append(r.assetPlist);
        next.backupResourceFolderPaths.append(r.backupFolder);
        next.backupImagesFolderPaths.append(r.backupImages);
        next.backupAssetPlistPaths.append(r.backupAssetPlist);
        next.frameworkNamePrefixes.append(r.prefix);
    }
    m_tables = std::make_shared<const Tables>(std::move(next));
}

void Utility::initDefaultImageNodeColors()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    std::optional<PlistDict> nodeColors;
    if (code > 16) {
        const QString path = Bundle::main().pathForResource(QStringLiteral("DefalutColorsForNode_10_7"),
                                                            QStringLiteral("plist"));
        PlistDict colors;
        if (auto read = plist::readDictionaryFile(path))
            colors = *read;
        else
            qCWarning(lcCore) << "no default node colours resource";
        if (code > 26)
            colors.insert(QStringLiteral("AudioPlugin.InputInstButtonDimTitleColor"),
                          PlistValue(QStringLiteral("sRGBColor:{150,230,150,100}")));
        nodeColors = colors;
    } else if (code >= 10) {
        const PlistValue meter(QStringLiteral("sRGBColor:{0,0,0,35}"));
        nodeColors = PlistDict{
            {QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators - Vu meter:vu "
                            "meter background"),
             meter},
            {QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Volume "
                            "Meter Background"),
             meter},
        };
    }
    Tables next = *m_tables;
    next.defaultImageNodeColors = std::move(nodeColors);
    m_tables = std::make_shared<const Tables>(std::move(next));
}

QString Utility::getThemeFolderPath() const
{
    const QString path = join(supportFolder(), QStringLiteral("Tintora/ThemesV3_0"));
    QDir().mkpath(path);
    return path;
}

QString Utility::getCustomThemeBackupFolderPath() const
{
    const QString path = join(getThemeFolderPath(), QStringLiteral("CustomThemeBackup"));
    QDir().mkpath(path);
    return path;
}

QString Utility::getStoreThemeFolderPath() const
{
    // Not inside the application: an installed application folder is read-only.
    return join(supportFolder(), QStringLiteral("Tintora/StoreThemes"));
}

QString Utility::getPluginHelperPath()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    if (code <= 30)
        return join(m_logicProApplicationPath, QStringLiteral("Contents/PlugIns/TintoraHelper.bundle"));
    if (code <= 32)
        return join(m_logicProApplicationPath,
                    QStringLiteral("Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle"));
    const QString folder = join(supportFolder(), QStringLiteral("Tintora/Helper/V1"));
    QDir().mkpath(folder);
    return join(folder, QStringLiteral("TintoraHelper.bundle"));
}

std::optional<QString> Utility::getMixerHelperDylibPath()
{
    const QString folder = join(supportFolder(), QStringLiteral("Tintora/Helper"));
    QDir().mkpath(folder);
    if (getLogicProversion() > 32)
        return join(folder, QStringLiteral("libbrevamod.so"));
    return std::nullopt;
}

QString Utility::getPreferencePath() const
{
    return join(standardpaths::preferences(), QStringLiteral("com.veltrosa.Tintora"));
}
