// The path tables of the host's five resource places, the application's folders and the default
// colours of theme nodes.
#include "common/hostparts.h"
#include "coreconstants.h"
#include "corelogging.h"
#include "foundation/bundle.h"
#include "foundation/folders.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "utility.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace {

// Plain concatenation with one slash: nothing is normalised, and name may itself hold several
// components. An empty folder would give a path at the file system root.
QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The folder of each place inside a host release's backup, by place index.
constexpr std::array<const char *, hostparts::kCount> kBackupFolders{
    "Resources", "MAGUIResources", "PluginHelper", "MAMixerResources", "MAGenerativeInstrumentsUI"};

QString supportFolder()
{
    return standardpaths::applicationSupport();
}

QString frameworkResources(const QString &host, const char *framework)
{
    return host + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources")
                      .arg(QLatin1String(framework));
}

} // namespace

bool Utility::isFrameworkValidForLPVersion(int index, int versionCode)
{
    return hostparts::existsIn(index, versionCode);
}

// Fills the path lists in one pass over the parts, one entry per list and part. Position i
// therefore means the same part in each list, and since other methods look entries up by
// part.index, the parts must be listed in index order. A new list needs both a clear and an append
// here.
void Utility::initializeFrameworkInfo()
{
    // Held until the new tables are published, so another update cannot slip in between copy and
    // swap. getPluginHelperPath() locks the same mutex again below, so it has to be one that its
    // owning thread can lock repeatedly.
    std::lock_guard lock(m_mutex);
    const QString host = m_logicProApplicationPath;
    const QString support = supportFolder();
    // Backups are kept per host version: each version string gets its own folder, so releases do
    // not overwrite one another's files.
    const QString backupRoot = join(support, QStringLiteral("Tintora/Qorv/") + m_logicProVersionStr);
    const QString bundleResources = Bundle::main().resourcePath();
    const int code = getLogicProversion();
    if (!QFileInfo::exists(backupRoot))
        (void)folders::makePath(backupRoot); // logged there; the backup reports it again
    const QString helper = getPluginHelperPath();

    // Built afresh and swapped in whole: initialising again replaces the tables, never extends them.
    Tables next = *tables();
    // Only the path and prefix lists are emptied. The default node colours came along with the
    // copy and survive a new initialisation.
    next.logicProFrameworkPaths.clear();
    next.logicProFrameworkImagesPaths.clear();
    next.logicFrameworkAssetPlistPaths.clear();
    next.backupResourceFolderPaths.clear();
    next.backupImagesFolderPaths.clear();
    next.backupAssetPlistPaths.clear();
    next.frameworkNamePrefixes.clear();
    for (const hostparts::Part &part : hostparts::kParts) {
        const QString assetList = QLatin1String(part.assetList);
        // The helper's backup is the copy shipped in the application's own bundle; the other parts
        // are backed up under the versioned folder.
        const QString backupFolder = part.index == hostparts::kPluginHelper
                                         ? join(bundleResources, QLatin1String(kBackupFolders[part.index]))
                                         : join(backupRoot, QLatin1String(kBackupFolders[part.index]));
        // For versions that keep a part's images in Base.lproj, the suffix goes on both the host
        // and the backup image path, so the two stay comparable. The asset list stays directly in
        // the resources folder.
        const QString imagesSuffix =
            hostparts::imagesInBase(part.index, code) ? QStringLiteral("/Base.lproj") : QString();
        if (part.index == hostparts::kPluginHelper) {
            // The helper's resources lie in the helper bundle; its settings in the support folder.
            const QString resources = join(helper, QStringLiteral("Contents/Resources"));
            next.logicProFrameworkPaths.append(resources);
            next.logicProFrameworkImagesPaths.append(resources);
            next.logicFrameworkAssetPlistPaths.append(join(support, QStringLiteral("Tintora/") + assetList));
        } else {
            const QString resources = frameworkResources(host, part.name);
            next.logicProFrameworkPaths.append(resources);
            next.logicProFrameworkImagesPaths.append(resources + imagesSuffix);
            next.logicFrameworkAssetPlistPaths.append(join(resources, assetList));
        }
        next.backupResourceFolderPaths.append(backupFolder);
        next.backupImagesFolderPaths.append(backupFolder + imagesSuffix);
        next.backupAssetPlistPaths.append(join(backupFolder, assetList));
        next.frameworkNamePrefixes.append(QLatin1String(part.keyPrefix));
    }
    // Readers that already took a shared pointer from tables() go on with the tables they hold;
    // later calls see the new ones.
    setTables(std::move(next));
}

// The colours are read before setDefaultImageNodeColors() takes the lock, so other threads do not
// wait on this file access.
void Utility::initDefaultImageNodeColors()
{
    setDefaultImageNodeColors(readDefaultImageNodeColors(getLogicProversion()));
}

// The resource is read only from 10.7.0 on; older versions get their colours from constants in
// nodeColorsFor().
std::optional<PlistDict> Utility::readDefaultImageNodeColors(int code)
{
    return nodeColorsFor(code, code >= hostversion::k10_7_0 ? readShippedNodeColors() : std::nullopt);
}

std::optional<PlistDict> Utility::readShippedNodeColors()
{
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("DefalutColorsForNode_10_7"), QStringLiteral("plist"));
    // An unreadable resource is logged and passed on as an absent value, which nodeColorsFor()
    // turns into an empty table.
    std::optional<PlistDict> colors = plist::readDictionaryFile(path);
    if (!colors)
        qCWarning(lcCore) << "no default node colours resource";
    return colors;
}

// Picks the colours by version without touching files or shared state. From 10.7.0 on the result
// is the shipped table, or an empty one if that is absent; from the oldest supported version up to
// 10.7.0 it is two fixed meter entries; below that it is no value. Callers can thus tell an empty
// table from an unsupported version.
std::optional<PlistDict> Utility::nodeColorsFor(int code, std::optional<PlistDict> shipped)
{
    std::optional<PlistDict> nodeColors;
    if (code >= hostversion::k10_7_0) {
        // Moved, not copied: the entry forced below would otherwise copy the whole table.
        const bool present = shipped.has_value();
        PlistDict colors = present ? std::move(*shipped) : PlistDict();
        // The forced entry belongs to the shipped table: without the table there are no defaults.
        if (present && code >= hostversion::k10_8)
            colors.insert(QStringLiteral("AudioPlugin.InputInstButtonDimTitleColor"),
                          PlistValue(QStringLiteral("sRGBColor:{150,230,150,100}")));
        nodeColors = std::move(colors);
    } else if (code >= hostversion::kOldestSupportedCode) {
        const PlistValue meter(QStringLiteral("sRGBColor:{0,0,0,35}"));
        nodeColors = PlistDict{
            {QStringLiteral(
                 "AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators - Vu meter:vu "
                 "meter background"),
             meter},
            {QStringLiteral(
                 "AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & background:Volume "
                 "Meter Background"),
             meter},
        };
    }
    return nodeColors;
}

// Copy, change and swap happen under one lock. Without it, a concurrent initializeFrameworkInfo()
// could publish new paths that this older copy would then overwrite.
void Utility::setDefaultImageNodeColors(std::optional<PlistDict> nodeColors)
{
    std::lock_guard lock(m_mutex);
    Tables next = *tables();
    next.defaultImageNodeColors = std::move(nodeColors);
    setTables(std::move(next));
}

// Creates the folder on each call, so it is made again if it was removed while the application
// runs. The path is returned even when creation fails.
QString Utility::getThemeFolderPath() const
{
    const QString path = join(supportFolder(), QStringLiteral("Tintora/ThemesV3_0"));
    (void)folders::makePath(path); // logged there; writers below report it
    return path;
}

QString Utility::getCustomThemeBackupFolderPath() const
{
    const QString path = join(getThemeFolderPath(), QStringLiteral("CustomThemeBackup"));
    (void)folders::makePath(path); // logged there; writers below report it
    return path;
}

// Only builds the path; unlike the theme folder getters above, it creates nothing.
QString Utility::getStoreThemeFolderPath() const
{
    // Not inside the application: an installed application folder is read-only.
    return join(supportFolder(), QStringLiteral("Tintora/StoreThemes"));
}

QString Utility::getPluginHelperPath()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    if (code < hostversion::k11_1_0)
        return join(m_logicProApplicationPath, QStringLiteral("Contents/PlugIns/TintoraHelper.bundle"));
    if (code < hostversion::k12_0_1)
        return join(m_logicProApplicationPath,
                    QStringLiteral("Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle"));
    const QString folder = join(supportFolder(), QStringLiteral("Tintora/Helper/V1"));
    (void)folders::makePath(folder); // logged there; writers below report it
    return join(folder, QStringLiteral("TintoraHelper.bundle"));
}

// The library path exists only from 12.0.1 on, the same bound at which the helper bundle moves to
// the support folder. The folder is created for older versions as well, although they get no
// value.
std::optional<QString> Utility::getMixerHelperDylibPath()
{
    const QString folder = join(supportFolder(), QStringLiteral("Tintora/Helper"));
    (void)folders::makePath(folder); // logged there; writers below report it
    if (getLogicProversion() >= hostversion::k12_0_1)
        return join(folder, QStringLiteral("libbrevamod.so"));
    return std::nullopt;
}

QString Utility::getPreferencePath() const
{
    return join(standardpaths::preferences(), QStringLiteral("com.veltrosa.Tintora"));
}
