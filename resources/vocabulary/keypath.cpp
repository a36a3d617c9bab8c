#include "keypath.h"

namespace keypath {

namespace {

const QString kParts[] = {QString(), QStringLiteral("MAGUI"), QStringLiteral("AudioPlugin"),
                          QStringLiteral("MAMixer"), QStringLiteral("MAGInstrumentsUI")};

QString firstComponent(const QString &path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

} // namespace

int partIndex(const QString &path)
{
    const QString first = firstComponent(path);
    for (int i = 1; i < 5; ++i) {
        if (first == kParts[i])
            return i;
    }
    return 0;
}

QString partKey(int index)
{
    return index >= 0 && index < 5 ? kParts[index] : QString();
}

Home homeOf(const QString &path)
{
    if (path.startsWith(QLatin1String("Asset_Car_GI.")))
        return Home::GenerativeCatalogue;
    if (path.startsWith(QLatin1String("Asset_Car.")))
        return Home::Catalogue;
    if (path.startsWith(QLatin1String("SVGImages")))
        return Home::SvgTemplate;
    if (path == QLatin1String(kTrackGridsKeyPath) || path == QLatin1String(kPluginGroupsKeyPath))
        return Home::Sentinel;
    const int part = partIndex(path);
    if (part == 2)
        return Home::PluginHelper;
    if (part != 0)
        return Home::AssetList;
    // A root path walks "AssetSets" from its first component; names with no dot (the image
    // nodes' "AssetSets:Windows:..." identities) are no entry of it.
    return path.contains(QLatin1Char('.')) ? Home::AssetList : Home::NodeOnly;
}

VersionGate placeGate(const QString &path)
{
    switch (homeOf(path)) {
    case Home::Catalogue:
        return {17, INT_MAX};
    case Home::GenerativeCatalogue:
        return {29, INT_MAX};
    case Home::AssetList:
        if (partIndex(path) == 3)
            return {17, INT_MAX};
        if (partIndex(path) == 4)
            return {29, INT_MAX};
        return {};
    default:
        return {};
    }
}

QString renditionName(const QString &path)
{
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
    return last == QLatin1String("BaseHue") || path.endsWith(QLatin1String("emptySlotBGCornerRadius")) ||
           last.startsWith(QLatin1String("UseTrackColor")) ||
           last.startsWith(QLatin1String("useSharedPanner")) ||
           last.startsWith(QLatin1String("useSharedFader"));
}

} // namespace keypath
