/*
 * Classifies key paths by their text alone: which framework part a path names, which host store
 * keeps its value, and from which version code that place exists. homeOf settles the fixed
 * prefixes and the two sentinel names first and leaves the rest to partIndex; placeGate builds on
 * both, so a change in the grammar here moves the version gates too. No state is kept.
 */
#include "keypath.h"

#include "common/hostparts.h"

namespace keypath {

namespace {

QString firstComponent(const QString &path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

} // namespace

// Index 0 is also the answer for a name that matches no part, so a misspelt prefix reads as a root
// path and raises no error.
int partIndex(const QString &path)
{
    const QString first = firstComponent(path);
    for (const hostparts::Part &part : hostparts::kParts) {
        if (part.index != hostparts::kMAResources && first == QLatin1String(part.keyPrefix))
            return part.index;
    }
    return hostparts::kMAResources;
}

QString partKey(int index)
{
    // The index goes straight into kParts, so the table has to stay sorted by part index;
    // placeGate relies on the same order.
    if (!hostparts::isValidIndex(index))
        return QString();
    return QString::fromLatin1(hostparts::kParts[index].keyPrefix);
}

Home homeOf(const QString &path)
{
    // The prefix tests come before partIndex, which would give part 0 for these paths and make any
    // with a dot an AssetList entry.
    if (path.startsWith(QLatin1String("Asset_Car_GI.")))
        return Home::GenerativeCatalogue;
    if (path.startsWith(QLatin1String("Asset_Car.")))
        return Home::Catalogue;
    if (path.startsWith(QLatin1String("SVGImages")))
        return Home::SvgTemplate;
    if (path == QLatin1String(kTrackGridsKeyPath) || path == QLatin1String(kPluginGroupsKeyPath))
        return Home::Sentinel;
    const int part = partIndex(path);
    if (part == hostparts::kPluginHelper)
        return Home::PluginHelper;
    if (part != hostparts::kMAResources)
        return Home::AssetList;
    // A root path walks "AssetSets" from its first component; names with no dot (the image
    // nodes' "AssetSets:Windows:..." identities) are no entry of it.
    return path.contains(QLatin1Char('.')) ? Home::AssetList : Home::NodeOnly;
}

VersionGate placeGate(const QString &path)
{
    switch (homeOf(path)) {
    case Home::Catalogue:
        return {hostversion::k10_7_0, INT_MAX};
    case Home::GenerativeCatalogue:
        return {hostparts::part(hostparts::kMAGenerativeInstrumentsUI).firstCode, INT_MAX};
    case Home::AssetList:
        return {hostparts::kParts[partIndex(path)].firstCode, INT_MAX};
    default:
        return {};
    }
}

QString renditionName(const QString &path)
{
    // "Asset_Car_GI." is 13 characters long and "Asset_Car." is 10, hence the two cuts; a path
    // with neither prefix just has its dots replaced.
    QString rest = path;
    if (rest.startsWith(QLatin1String("Asset_Car_GI.")))
        rest = rest.mid(13);
    else if (rest.startsWith(QLatin1String("Asset_Car.")))
        rest = rest.mid(10);
    return rest.replace(QLatin1Char('.'), QLatin1Char('/'));
}

bool isBaseHue(const QString &path)
{
    return path.section(QLatin1Char('.'), -1) == QLatin1String("BaseHue");
}

bool isNumericKey(const QString &path)
{
    const QString last = path.section(QLatin1Char('.'), -1);
    // Prefix tests on the last component let an option suffix through: "useSharedPanner?audio"
    // still counts as numeric.
    return last == QLatin1String("BaseHue") || path.endsWith(QLatin1String("emptySlotBGCornerRadius")) ||
           last.startsWith(QLatin1String("UseTrackColor")) ||
           last.startsWith(QLatin1String("useSharedPanner")) ||
           last.startsWith(QLatin1String("useSharedFader"));
}

} // namespace keypath
