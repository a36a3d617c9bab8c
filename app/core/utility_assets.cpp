// The combined asset dictionary: the host's asset lists and the bundle's settings in one value,
// addressed by key paths, and written back after a theme was put in.
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "common/keypath.h"
#include "coreconstants.h"
#include "foundation/keptfile.h"
#include "foundation/plistio.h"
#include "hostfiles.h"
#include "portinglogging.h"
#include "utility.h"

#include <QFileInfo>

namespace {

const QString kAssetSets = QStringLiteral("AssetSets");
const QString kSupportedVersions = QStringLiteral("supportedVersions");

} // namespace

std::optional<PlistDict> Utility::readAssetDictionary(const Tables &t, const QStringList &files)
{
    // files: one asset list per framework part; index 2 is always the application's default copy.
    auto root = plist::readDictionaryFile(files.value(core::kMAResources));
    if (!root)
        return std::nullopt;
    // The settings always come from their backup, the largest list, which changes only with a new
    // backup: its parse is kept for the next apply. Never destroyed: the pool reads the lists.
    static keptfile::Kept<PlistDict> *const keptSettings = new keptfile::Kept<PlistDict>;
    const int code = getLogicProversion();
    for (int i = 1; i < core::kFrameworkCount; ++i) {
        if (!isFrameworkValidForLPVersion(i, code))
            continue;
        const std::optional<PlistDict> part =
            i == core::kPluginHelper
                ? keptSettings->value(t.backupAssetPlistPaths.value(i), plist::readDictionaryFile)
                : plist::readDictionaryFile(files.value(i));
        if (part)
            root->insert(t.frameworkNamePrefixes.value(i), PlistValue(*part));
    }
    fixColorNamedEnteriesInDict(*root);
    return root;
}

std::optional<PlistDict> Utility::GetAssetDictionary()
{
    // Read from one snapshot of the tables without holding the shared lock: the apply reads the
    // lists on the pool while its own thread builds the theme's tree, which asks for the tables.
    const std::shared_ptr<const Tables> t = tables();
    return readAssetDictionary(*t, t->logicFrameworkAssetPlistPaths);
}

std::optional<PlistDict> Utility::GetBackupAssetDictionary()
{
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<const Tables> t = tables();
    return readAssetDictionary(*t, t->backupAssetPlistPaths);
}

void Utility::fixColorNamedEnteriesInDict(PlistDict &dict)
{
    if (getLogicProversion() < hostversion::k10_7_0)
        return;
    struct Fixed
    {
        const char *keyPath;
        const char *value;
    };
    static const Fixed fixedValues[] = {{"Colors.GlobalTracks.Inspector_BG", "sRGBColor:{97,97,97,100}"}};
    const keypath::Rules rules{frameworkNamePrefixes(), getLogicProversion()};
    for (const Fixed &f : fixedValues) {
        const QStringList parts = QString::fromLatin1(f.keyPath).split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        PlistValue *parent =
            keypath::findMutable(parts.mid(0, parts.size() - 1).join(QLatin1Char('.')), dict, rules);
        if (!parent) {
            PlistValue *grand =
                keypath::findMutable(parts.mid(0, parts.size() - 2).join(QLatin1Char('.')), dict, rules);
            if (!grand || !grand->isDict())
                continue;
            grand->dict().insert(parts[parts.size() - 2], PlistValue(PlistDict()));
            parent = grand->dict().find(parts[parts.size() - 2]);
        }
        if (parent && parent->isDict())
            parent->dict().insert(parts.last(), PlistValue(QLatin1String(f.value)));
    }
}

std::optional<PlistValue> Utility::objectAtKeyPath(const QString &keyPath, const PlistDict &dict)
{
    QStringList partKeys;
    int code = 0;
    {
        std::lock_guard lock(m_mutex);
        partKeys = frameworkNamePrefixes();
        code = getLogicProversion();
    }
    return objectAtKeyPath(keyPath, dict, {partKeys, code});
}

std::optional<PlistValue> Utility::objectAtKeyPath(const QString &keyPath, const PlistDict &dict,
                                                   const keypath::Rules &rules)
{
    const PlistValue *found = keypath::find(keyPath, dict, rules);
    if (!found)
        return std::nullopt;
    if (QStringView(keyPath).mid(keyPath.lastIndexOf(QLatin1Char('.')) + 1) == QLatin1String("BaseHue"))
        return PlistValue(keypath::colorStringForHue(found->toInteger()));
    return *found;
}

int Utility::logicProFrameworkType(const QString &keyPath) const
{
    std::lock_guard lock(m_mutex);
    return keypath::frameworkType(keyPath, frameworkNamePrefixes());
}

std::optional<QString> Utility::defaultColorForNode(const QString &nodeName) const
{
    const std::shared_ptr<const Tables> snapshot = tables();
    if (!snapshot->defaultImageNodeColors)
        return std::nullopt;
    const PlistValue &v = snapshot->defaultImageNodeColors->value(nodeName);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

namespace {

PlistArray versionsListedIn(const QString &settings)
{
    const auto existing = plist::readDictionaryFile(settings);
    return existing && existing->value(kSupportedVersions).isArray()
               ? existing->value(kSupportedVersions).toArray()
               : PlistArray();
}

} // namespace

PlistArray Utility::settingsVersions() const
{
    return versionsListedIn(tables()->logicFrameworkAssetPlistPaths.value(core::kPluginHelper));
}

Result<void> Utility::UpdateAssetDictionary(const PlistDict &dict,
                                            const std::function<void()> &settingsWritten)
{
    return UpdateAssetDictionary(dict, settingsWritten, ListsBeforehand());
}

Result<void> Utility::UpdateAssetDictionary(const PlistDict &dict,
                                            const std::function<void()> &settingsWritten,
                                            const ListsBeforehand &beforehand)
{
    if (!beforehand.swept)
        removeInterruptedWrites();
    // The bundle's settings go first: the host version they list marks the host as carrying a theme
    // before any backed-up file changes, so no backup is ever taken from a themed file.
    struct ListFile
    {
        QString file;
        PlistDict content;
        bool settings = false;
    };
    std::vector<ListFile> lists;
    {
        std::lock_guard lock(m_mutex);
        const QString pluginKey = frameworkNamePrefixes().value(core::kPluginHelper);
        std::vector<const PlistDict::Entry *> entries;
        for (const PlistDict::Entry &entry : dict)
            entries.insert(entry.first == pluginKey ? entries.begin() : entries.end(), &entry);
        for (const PlistDict::Entry *entry : entries) {
            const QString &key = entry->first;
            const PlistValue &value = entry->second;
            const qsizetype index = frameworkNamePrefixes().indexOf(key);
            QString file;
            PlistDict content;
            if (index < 0) {
                if (key != kAssetSets)
                    continue; // the root file keeps "AssetSets" only
                file = logicFrameworkAssetPlistPaths().value(core::kMAResources);
                content.insert(kAssetSets, value);
            } else {
                file = logicFrameworkAssetPlistPaths().value(index);
                content = value.toDict();
                if (index == core::kPluginHelper) {
                    // The bundle's settings remember every host version they were written for.
                    PlistArray versions;
                    if (content.value(kSupportedVersions).isArray())
                        versions = beforehand.settingsVersions ? *beforehand.settingsVersions
                                                               : versionsListedIn(file);
                    if (!versions.contains(PlistValue(m_logicProVersionStr)))
                        versions.append(PlistValue(m_logicProVersionStr));
                    content.insert(kSupportedVersions, PlistValue(versions));
                }
            }
            lists.push_back({file, std::move(content), index == core::kPluginHelper});
        }
    }
    // Written without the lock, so the caller's work on other threads can ask this object for paths.
    ResultCollector writes;
    bool told = !settingsWritten;
    for (const ListFile &list : lists) {
        if (!told && !list.settings) {
            settingsWritten();
            told = true;
        }
        // Whole and atomic: an interrupted apply never leaves a half-written host file.
        if (!writes.add(hostfiles::writeAtomically(
                list.file, plist::serialize(PlistValue(list.content), plist::Format::Xml))))
            qCWarning(lcPorting) << "cannot write the asset list" << list.file;
    }
    if (!told)
        settingsWritten();
    return writes.result();
}
