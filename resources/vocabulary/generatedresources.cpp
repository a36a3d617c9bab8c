#include "generatedresources.h"

#include "common/hexstring.h"
#include "keypath.h"

#include <QSet>
#include <cmath>

namespace generated {

namespace {

const QString kVersion107Prefix = QStringLiteral("LOGIC10_7:");

PlistDict nodeDictionary(const VocabularyNode &node)
{
    PlistDict d;
    d.insert(QStringLiteral("name"), node.name);
    d.insert(QStringLiteral("displayName"), node.displayName);
    if (!node.imageNodeType.isEmpty())
        d.insert(QStringLiteral("imageNodeType"), node.imageNodeType);
    if (node.isImageNode()) {
        PlistDict collection;
        for (const auto &[image, color] : node.imageCollection)
            collection.insert(image, color);
        d.insert(QStringLiteral("imageCollection"), collection);
    }
    if (node.hidden)
        d.insert(QStringLiteral("isHidden"), true);
    if (node.imageNodeContainsPlistPath)
        d.insert(QStringLiteral("isImageNodeContainPlistPath"), true);
    if (!node.keyPaths.empty()) {
        PlistArray paths;
        for (const GatedKeyPath &k : node.keyPaths)
            paths.append(k.path);
        d.insert(QStringLiteral("keyPaths"), paths);
    }
    if (!node.value.isNull())
        d.insert(QStringLiteral("colorNameRef"), node.value);
    if (!node.trackGridSettings.isEmpty())
        d.insert(QStringLiteral("trackGridSettings"), node.trackGridSettings);
    if (!node.children.empty()) {
        PlistArray children;
        for (const VocabularyNode &child : node.children)
            children.append(nodeDictionary(child));
        d.insert(QStringLiteral("children"), children);
    }
    return d;
}

std::optional<Color> srgbOf(const QString &colorString)
{
    const std::optional<Color> c = HexString::fromString(colorString, true);
    return c ? c->toSRGB() : std::nullopt;
}

bool admitted(const GatedKeyPath &k, int code)
{
    return k.gate.narrowedBy(keypath::placeGate(k.path)).admits(code);
}

// The value the host file holds for a node's value at a key path.
PlistValue hostForm(const QString &path, const PlistValue &value)
{
    if (keypath::isBaseHue(path) && value.isString()) {
        if (const std::optional<Color> c = srgbOf(value.toString()))
            return PlistValue(qint64(hueDegrees(*c)));
    }
    return value;
}

void place(HostAssetLists &lists, const QString &path, const PlistValue &value)
{
    const int part = keypath::partIndex(path);
    QStringList parts = keypath::components(path);
    if (part == 0) {
        parts.prepend(QStringLiteral("AssetSets"));
        keypath::insert(lists.resources, parts, value);
    } else if (part == 1) {
        keypath::insert(lists.gui, parts.mid(1), value);
    } else if (part == 3) {
        keypath::insert(lists.mixer, parts.mid(1), value);
    }
}

} // namespace

PlistDict defaultTree(const Vocabulary &v)
{
    return nodeDictionary(v.root());
}

PlistDict defaultNodeColors(const Vocabulary &v)
{
    PlistDict colors;
    for (const VocabularyNode *leaf : v.leaves()) {
        const keypath::Home home = keypath::homeOf(leaf->firstKeyPath());
        const bool noAssetList = home == keypath::Home::NodeOnly || home == keypath::Home::Catalogue ||
                                 home == keypath::Home::GenerativeCatalogue;
        if (noAssetList && leaf->value.isString() && HexString::fromString(leaf->value.toString(), true))
            colors.insert(leaf->firstKeyPath(), leaf->value);
    }
    return colors;
}

PlistDict pluginHelperDefaults(const Vocabulary &v)
{
    PlistDict settings;
    for (const VocabularyNode *leaf : v.leaves()) {
        for (const GatedKeyPath &k : leaf->keyPaths) {
            if (keypath::homeOf(k.path) == keypath::Home::PluginHelper)
                settings.insert(k.path.section(QLatin1Char('.'), 1), leaf->value);
        }
    }
    settings.insert(QStringLiteral("supportedVersions"), PlistArray());
    return settings;
}

HostAssetLists hostAssetLists(const Vocabulary &v, int code)
{
    HostAssetLists lists;
    lists.resources.insert(QStringLiteral("AssetSets"), PlistDict());
    for (const VocabularyNode *leaf : v.leaves()) {
        for (const GatedKeyPath &k : leaf->keyPaths) {
            if (keypath::homeOf(k.path) == keypath::Home::AssetList && admitted(k, code))
                place(lists, k.path, hostForm(k.path, leaf->value));
        }
    }
    for (const HostValue &h : v.hostValues()) {
        if (admitted(h.keyPath, code))
            place(lists, h.keyPath.path, h.value);
    }
    if (code <= 16)
        lists.mixer = PlistDict();
    return lists;
}

std::vector<CatalogueColor> catalogueColors(const Vocabulary &v, int code, Catalogue which)
{
    const keypath::Home wanted =
        which == Catalogue::Resources ? keypath::Home::Catalogue : keypath::Home::GenerativeCatalogue;
    std::vector<CatalogueColor> colors;
    for (const VocabularyNode *leaf : v.leaves()) {
        for (const GatedKeyPath &k : leaf->keyPaths) {
            if (keypath::homeOf(k.path) != wanted || !admitted(k, code) || !leaf->value.isString())
                continue;
            if (const std::optional<Color> c = srgbOf(leaf->value.toString()))
                colors.push_back({k.path, keypath::renditionName(k.path), *c});
        }
    }
    return colors;
}

VersionGate imagePlaceGate(const QString &imageName)
{
    if (!imageName.contains(QLatin1Char(':')))
        return {};
    return keypath::placeGate(imageName.section(QLatin1Char(':'), 0, 0) + QStringLiteral(".x"));
}

std::vector<HostImage> hostImages(const Vocabulary &v, int code)
{
    std::vector<HostImage> images;
    const std::vector<const VocabularyNode *> leaves = v.leaves();
    for (const Picture &p : v.pictures()) {
        if (p.custom || !p.gate.narrowedBy(imagePlaceGate(p.name)).admits(code))
            continue;
        HostImage image;
        image.name = p.name;
        image.part = p.name.contains(QLatin1Char(':'))
                         ? keypath::partIndex(p.name.section(QLatin1Char(':'), 0, 0))
                         : 0;
        image.fileName = p.name.section(QLatin1Char(':'), -1);
        image.pages = p.pages;
        const int side = image.fileName.contains(QLatin1String("@2x")) ? 32 : 16;
        image.size = p.size.isEmpty() ? QSize(side, side) : p.size;

        QStringList strings = p.colors;
        for (const VocabularyNode *leaf : leaves) {
            QString plain, newer;
            for (const auto &[name, color] : leaf->imageCollection) {
                if (name == p.name)
                    plain = color;
                else if (name == kVersion107Prefix + p.name)
                    newer = color;
            }
            const QString source = code >= 17 && !newer.isEmpty() ? newer : plain;
            if (!source.isEmpty())
                strings.append(source);
        }
        QSet<QString> seen;
        for (const QString &s : strings) {
            if (seen.contains(s))
                continue;
            seen.insert(s);
            if (const std::optional<Color> c = srgbOf(s))
                image.colors.push_back(*c);
        }
        images.push_back(image);
    }
    return images;
}

PlistDict hostPreferences(const Vocabulary &v)
{
    PlistDict prefs;
    for (const Preference &p : v.preferences())
        prefs.insert(p.key, p.value);
    return prefs;
}

int hueDegrees(const Color &c)
{
    const double mx = std::max({c.r, c.g, c.b});
    const double mn = std::min({c.r, c.g, c.b});
    const double d = mx - mn;
    if (d <= 0)
        return 0;
    double h;
    if (mx == c.r)
        h = std::fmod((c.g - c.b) / d, 6.0);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    h *= 60.0;
    if (h < 0)
        h += 360.0;
    const int degrees = int(std::lround(h));
    return degrees >= 360 ? 0 : degrees;
}

} // namespace generated
