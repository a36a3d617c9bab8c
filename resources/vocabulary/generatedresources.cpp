/*
 * Turns one Vocabulary into the tables and image lists that describe the host application's
 * resources. Most functions walk the leaves or pictures, pick entries by the home of their key
 * path, and for a given host code drop those whose version gates do not admit it. Source colours
 * come from the nodes' image collections; hostImages and recolourTables both look them up with the
 * same helpers, and referenceImages compares the results of hostImages across several host codes.
 * The functions keep no state between calls, so they can be called in any order.
 */
#include "generatedresources.h"

#include "common/bundleimagenames.h"
#include "common/defaultskeys.h"
#include "common/hexstring.h"
#include "common/hostparts.h"
#include "common/pluginid.h"
#include "common/previewnames.h"
#include "keypath.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

namespace generated {

namespace {

// An image collection entry whose name has this prefix takes precedence over the plain entry on
// hosts from 10.7; see sourceColorString.
const QString kVersion107Prefix = QStringLiteral("LOGIC10_7:");

// Writes a node and, by recursion, its whole subtree. Optional entries appear only when they are
// set, so a reader must take a missing key as false or empty.
PlistDict nodeDictionary(const VocabularyNode &node)
{
    PlistDict d;
    d.insert(QStringLiteral("name"), node.name);
    d.insert(QStringLiteral("displayName"), node.displayName);
    if (!node.imageNodeType.isEmpty())
        d.insert(QStringLiteral("imageNodeType"), node.imageNodeType);
    // An image node gets its collection even when that is empty, unlike the key paths and children
    // below.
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
        // Only the path is written; the version gate of a key path is not part of this form.
        for (const GatedKeyPath &k : node.keyPaths)
            paths.append(k.path);
        d.insert(QStringLiteral("keyPaths"), paths);
    }
    if (!node.value.isNull())
        d.insert(QStringLiteral("colorNameRef"), node.value);
    if (!node.trackGridSettings.isEmpty())
        d.insert(QLatin1String(defaultskeys::kTrackGridSettings), node.trackGridSettings);
    if (!node.children.empty()) {
        PlistArray children;
        for (const VocabularyNode &child : node.children)
            children.append(nodeDictionary(child));
        d.insert(QStringLiteral("children"), children);
    }
    return d;
}

// Gives nothing both for text that is no colour and for a colour that has no sRGB form, so callers
// need a single test.
std::optional<Color> srgbOf(const QString &colorString)
{
    const std::optional<Color> c = HexString::fromString(colorString, true);
    return c ? c->toSRGB() : std::nullopt;
}

// Both the key path's own gate and the gate of the place it points to must let the host code in.
bool admitted(const GatedKeyPath &k, int code)
{
    return k.gate.narrowedBy(keypath::placeGate(k.path)).admits(code);
}

// The value the host file holds for a node's value at a key path.
PlistValue hostForm(const QString &path, const PlistValue &value)
{
    // Base hues are held as whole degrees rather than as colours, so pure blue becomes 240. A
    // string that cannot be read as a colour passes through unchanged.
    if (keypath::isBaseHue(path) && value.isString()) {
        if (const std::optional<Color> c = srgbOf(value.toString()))
            return PlistValue(qint64(hueDegrees(*c)));
    }
    return value;
}

// Files a value under the list of the part its path begins with. A path of a part other than these
// three is dropped without an error.
void place(HostAssetLists &lists, const QString &path, const PlistValue &value)
{
    const int part = keypath::partIndex(path);
    QStringList parts = keypath::components(path);
    if (part == hostparts::kMAResources) {
        // Resources keep the part name as a level below AssetSets, whereas the other two lists
        // start below it. A path P.a.b is stored at AssetSets.P.a.b here, but at a.b in the gui or
        // mixer list.
        parts.prepend(QStringLiteral("AssetSets"));
        keypath::insert(lists.resources, parts, value);
    } else if (part == hostparts::kMAGUI) {
        keypath::insert(lists.gui, parts.mid(1), value);
    } else if (part == hostparts::kMAMixer) {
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
        // These are homes that hostAssetLists does not read, since it takes only AssetList paths.
        // Just the leaf's first key path is looked at, and values that are not colours are left
        // out.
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
    // Created up front so that the resources list has an AssetSets level even if no value is
    // admitted for this host.
    lists.resources.insert(QStringLiteral("AssetSets"), PlistDict());
    for (const VocabularyNode *leaf : v.leaves()) {
        for (const GatedKeyPath &k : leaf->keyPaths) {
            if (keypath::homeOf(k.path) == keypath::Home::AssetList && admitted(k, code))
                place(lists, k.path, hostForm(k.path, leaf->value));
        }
    }
    // Host values go in as they stand, without hostForm, so a base hue among them must already be
    // in degrees.
    for (const HostValue &h : v.hostValues()) {
        if (admitted(h.keyPath, code))
            place(lists, h.keyPath.path, h.value);
    }
    // A host without the mixer part gets an empty list, whatever the gates of the single paths let
    // through above.
    if (!hostparts::existsIn(hostparts::kMAMixer, code))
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
            // Tested per key path, so a leaf with two admitted catalogue paths yields two entries
            // of the same colour, and one with a setting instead of a colour string yields none.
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

namespace {

// The source colour a node's image collection names for an image on hosts before or from 10.7.
QString sourceColorString(const VocabularyNode &node, const QString &imageName, bool from107)
{
    QString plain, newer;
    for (const auto &[name, color] : node.imageCollection) {
        if (name == imageName)
            plain = color;
        else if (name == kVersion107Prefix + imageName)
            newer = color;
    }
    // Falls back to the plain entry when there is no 10.7 one. The result is empty if the node
    // names neither, which callers use as the sign that it does not colour this image.
    return from107 && !newer.isEmpty() ? newer : plain;
}

// Collects the colours in leaf order and keeps repeats; both callers remove them on their side.
QStringList sourceColorStrings(const Vocabulary &v, const QString &imageName, bool from107)
{
    QStringList strings;
    for (const VocabularyNode *leaf : v.leaves()) {
        const QString s = sourceColorString(*leaf, imageName, from107);
        if (!s.isEmpty())
            strings.append(s);
    }
    return strings;
}

} // namespace

std::vector<HostImage> hostImages(const Vocabulary &v, int code)
{
    std::vector<HostImage> images;
    for (const Picture &p : v.pictures()) {
        if (p.custom || !p.gate.narrowedBy(imagePlaceGate(p.name)).admits(code))
            continue;
        HostImage image;
        image.name = p.name;
        // A name without a part prefix gets 0, and referenceImages relies on that value to tell
        // plain images from those of a part.
        image.part = p.name.contains(QLatin1Char(':'))
                         ? keypath::partIndex(p.name.section(QLatin1Char(':'), 0, 0))
                         : 0;
        image.fileName = p.name.section(QLatin1Char(':'), -1);
        image.pages = p.pages;
        image.markers = p.markers;
        image.layers = p.layers;
        // Used only when the picture states no size: 32 pixels a side for an @2x file, otherwise
        // 16.
        const int side = image.fileName.contains(QLatin1String("@2x")) ? 32 : 16;
        image.size = p.size.isEmpty() ? QSize(side, side) : p.size;

        // The order decides the order of the image's colours: the picture's own first, then
        // repaints admitted for this host, then the source colours of the nodes.
        QStringList strings = p.colors;
        for (const auto &[gate, repainted] : p.repaints) {
            if (gate.admits(code))
                strings += repainted;
        }
        strings += sourceColorStrings(v, p.name, code >= hostversion::k10_7_0);
        // Repeats are found by their text, so two spellings of one colour both stay. Strings that
        // are no colour are dropped after this test.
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

std::vector<std::pair<QString, PlistValue>> recolourTables(const Vocabulary &v)
{
    // Host code 17 (10.7.0) splits the version-dependent tables.
    constexpr int k107 = 17;
    PlistDict reference, supplied, gradientOld, gradient, blendOld, blend, alphaOld, alpha, svg;
    PlistArray special, multilayer;
    for (const Picture &p : v.pictures()) {
        const VersionGate gate = p.gate.narrowedBy(imagePlaceGate(p.name));
        // A picture can belong to both halves. A gate from 16 to 20 fills the old and the new
        // tables, one from 17 on only the new, and one ending at 16 only the old.
        const bool old = gate.since < k107;
        const bool newer = gate.until >= k107;
        const auto put = [&](PlistDict &before, PlistDict &after, const PlistValue &value) {
            if (old)
                before.insert(p.name, value);
            if (newer)
                after.insert(p.name, value);
        };
        if (!p.substitute.isEmpty())
            reference.insert(p.name, p.substitute);
        if (!p.gradient.isEmpty())
            put(gradientOld, gradient, PlistValue(p.gradient));
        // Blend and alpha entries are worked out once per half, because the source colours they
        // refer to may differ from 10.7 on.
        for (const bool from107 : {false, true}) {
            if (!(from107 ? newer : old))
                continue;
            if (p.blend) {
                PlistDict parameters = *p.blend;
                PlistDict rects;
                for (const auto &[rect, keyPath] : p.rects) {
                    // A rectangle whose key path has no node is left out. One whose node does not
                    // colour this image stays, with an empty string.
                    if (const VocabularyNode *node = v.nodeForKeyPath(keyPath))
                        rects.insert(rect, sourceColorString(*node, p.name, from107));
                }
                if (!rects.isEmpty())
                    parameters.insert(QStringLiteral("RectToSourceColorCollection"), rects);
                (from107 ? blend : blendOld).insert(p.name, parameters);
            }
            if (p.ignoreAlpha) {
                PlistArray colors;
                for (const QString &c : sourceColorStrings(v, p.name, from107)) {
                    const std::optional<Color> color = srgbOf(c);
                    // Only translucent colours are listed, in their original spelling and once
                    // each. The picture gets an entry even when the list ends up empty, so its
                    // presence alone tells that it was marked.
                    if (color && color->a < 1.0 && !colors.contains(PlistValue(c)))
                        colors.append(c);
                }
                (from107 ? alpha : alphaOld).insert(p.name, colors);
            }
        }
        if (p.markers)
            special.append(p.name);
        if (p.layers > 1 && newer)
            multilayer.append(p.name);
        if (!p.svgKeyPath.isEmpty())
            svg.insert(p.name, p.svgKeyPath);
    }
    for (const SuppliedValue &s : v.suppliedValues())
        supplied.insert(s.keyPath, s.value);
    // The supplied values are nested inside the reference table under a key of its own, next to
    // the entries keyed by picture name.
    reference.insert(QStringLiteral("customImageDataMapping"), supplied);
    return {
        {QStringLiteral("ReferenceImageCollection"), PlistValue(reference)},
        {QStringLiteral("gradientImageCollection"), PlistValue(gradientOld)},
        {QStringLiteral("gradientImageCollection10_7"), PlistValue(gradient)},
        {QStringLiteral("specialBlendImageCollection"), PlistValue(special)},
        {QStringLiteral("newBlendImageCollection"), PlistValue(blendOld)},
        {QStringLiteral("newBlendImageCollection10_7"), PlistValue(blend)},
        {QStringLiteral("ignoreAlphaImagesOld"), PlistValue(alphaOld)},
        {QStringLiteral("ignoreAlphaImages"), PlistValue(alpha)},
        {QStringLiteral("MultilayerImages_10_7"), PlistValue(multilayer)},
        {QStringLiteral("SVGImages"), PlistValue(svg)},
    };
}

std::vector<ReferenceImage> referenceImages(const Vocabulary &v)
{
    // The folders the application looks in by host code: "10.3" below 17, "10.7" from 17; plain
    // names first in "11.0" from 29 and "10.7.8" from 25, where an image of those hosts differs.
    const auto relative = [](const HostImage &image) {
        // Images of a part go into a subfolder named after it, so "P:a.png" becomes "P/a.png" and
        // cannot collide with a plain "a.png".
        return image.part == 0
                   ? image.fileName
                   : image.name.section(QLatin1Char(':'), 0, 0) + QLatin1Char('/') + image.fileName;
    };
    // Compares the properties that shape the picture and leaves out name and part, as callers
    // compare images of the same name.
    const auto same = [](const HostImage &a, const HostImage &b) {
        return a.pages == b.pages && a.size == b.size && a.colors == b.colors && a.markers == b.markers &&
               a.layers == b.layers;
    };
    std::vector<ReferenceImage> out;
    for (const HostImage &image : hostImages(v, 16))
        out.push_back({QStringLiteral("Images/10.3/") + relative(image), image});

    QHash<QString, HostImage> newer; // as the "10.7" folder holds it
    // Ascending order matters: the first of these host codes that has an image decides its "10.7"
    // form, and later codes only add names not met before. INT_MAX brings in images that start
    // after 29.
    for (const int code : {17, 25, 29, INT_MAX}) {
        for (const HostImage &image : hostImages(v, code)) {
            if (newer.contains(image.name))
                continue;
            newer.insert(image.name, image);
            out.push_back({QStringLiteral("Images/10.7/") + relative(image), image});
        }
    }
    // Code 25 has to come before 29, because newer is updated on the way. An image that changes at
    // 25 and then stays the same is written to "10.7.8" only; one that changes again at 29 also
    // goes to "11.0". The loop above has already visited both codes, so newer holds an entry for
    // each name met here.
    for (const auto &[code, folder] : {std::pair{25, "10.7.8"}, std::pair{29, "11.0"}}) {
        for (const HostImage &image : hostImages(v, code)) {
            if (image.part != 0 || same(image, newer.value(image.name)))
                continue;
            newer.insert(image.name, image);
            out.push_back(
                {QStringLiteral("Images/") + QLatin1String(folder) + QLatin1Char('/') + image.fileName,
                 image});
        }
    }
    return out;
}

std::vector<ReferenceImage> bundleImages()
{
    // Two greys shared by the images that do not get colours of their own below.
    const std::vector<Color> face{Color::srgb(0.35, 0.35, 0.37), Color::srgb(0.85, 0.85, 0.87)};
    std::vector<ReferenceImage> out;
    const auto add = [&](const QString &name, QSize size) {
        HostImage image;
        image.name = name;
        image.fileName = name + QLatin1String(".png");
        image.size = size;
        image.colors = face;
        out.push_back({image.fileName, image});
    };
    // Adds the normal image and its selected twin at the same size.
    const auto both = [&](const QString &name, QSize size) {
        add(name, size);
        add(name + QLatin1String(bundleimagenames::kSelectedSuffix), size);
    };
    for (const char *panner : bundleimagenames::kPannerPrefixes) {
        both(QLatin1String(panner), QSize(24, 24));
        // Words marked fadersOnly get no panner image, while the fader loop below uses the full
        // list.
        for (const bundleimagenames::TypeWord &t : bundleimagenames::kTypeWords)
            if (!t.fadersOnly)
                both(QLatin1String(panner) + u'_' + QLatin1String(t.word), QSize(24, 24));
    }
    for (const bundleimagenames::TypeWord &t : bundleimagenames::kTypeWords)
        both(QLatin1String(bundleimagenames::kFaderPrefix) + u'_' + QLatin1String(t.word), QSize(16, 32));
    add(QStringLiteral("FaderScale"), QSize(134, 398));
    add(QStringLiteral("LongFaderScale"), QSize(134, 598));
    // Each in colours of its own, so a picture shows which image was drawn.
    const struct
    {
        const char *name;
        Color plain;
        Color selected;
    } own[] = {
        {bundleimagenames::kSurroundPannerImage, Color::srgb(0.20, 0.45, 0.70),
         Color::srgb(0.25, 0.55, 0.80)},
        {bundleimagenames::kSendVolumeRingImage, Color::srgb(0.60, 0.30, 0.65),
         Color::srgb(0.70, 0.35, 0.75)},
        {bundleimagenames::kSendVolumeKnobImage, Color::srgb(0.75, 0.60, 0.20),
         Color::srgb(0.85, 0.70, 0.25)},
    };
    for (const auto &image : own) {
        for (const bool selected : {false, true}) {
            const QString name =
                QLatin1String(image.name) +
                (selected ? QLatin1String(bundleimagenames::kSelectedSuffix) : QLatin1String(""));
            add(name, QSize(24, 24));
            const Color c = selected ? image.selected : image.plain;
            // Replaces the shared greys of the image that add() has just appended, so nothing may
            // be added in between. The colour is repeated to keep two entries, as in face.
            out.back().image.colors = {c, c};
        }
    }
    return out;
}

PlistDict hostPreferences(const Vocabulary &v)
{
    PlistDict prefs;
    for (const Preference &p : v.preferences())
        prefs.insert(p.key, p.value);
    return prefs;
}

// Rounding can reach a full turn, which is the same hue as 0: a component of 0.999 gives 359.64,
// rounds to 360 and is returned as 0.
int hueDegrees(const Color &c)
{
    const int degrees = int(std::lround(c.hueComponent() * 360.0));
    return degrees >= 360 ? 0 : degrees;
}

namespace {

// Lists a node's own paths before those of its children, and a path met twice keeps its first
// position. The caller owns seen and must pass the same set through one walk.
void appendKeyPaths(const VocabularyNode &node, PlistArray &list, QSet<QString> &seen)
{
    for (const GatedKeyPath &k : node.keyPaths) {
        if (!seen.contains(k.path)) {
            seen.insert(k.path);
            list.append(k.path);
        }
    }
    for (const VocabularyNode &child : node.children)
        appendKeyPaths(child, list, seen);
}

} // namespace

// Builds a list in which position carries meaning: ordinary key paths first, then empty strings as
// padding, then the option variants from index kFirstOptionVariant on. Returns nothing, and fills
// error if one was passed, when the ordinary entries take up too much room.
std::optional<PlistArray> keyPathList(const Vocabulary &v, QString *error)
{
    QStringList all;
    QSet<QString> seen;
    PlistArray tree;
    appendKeyPaths(v.root(), tree, seen);
    for (const PlistValue &k : tree)
        all.append(k.toString());
    QStringList own{QLatin1String(previewnames::kGridVertical), QLatin1String(previewnames::kGridHorizontal),
                    QLatin1String(previewnames::kGridBackground)};
    for (int column = 1; column <= previewnames::kPaletteColumns; ++column)
        own.append(QLatin1String(previewnames::kPalettePrefix) + QString::number(column) +
                   QLatin1String(previewnames::kPaletteFirstRowSuffix));
    for (const char *name : previewnames::kArrangeTrackHeaderImageNames)
        own.append(QLatin1String(name));
    for (const char *name : previewnames::kMixerChannelStripImageNames)
        own.append(QLatin1String(name));
    // Names that the tree already lists are passed over, so they keep the position it gave them.
    for (const QString &name : own) {
        if (!seen.contains(name)) {
            seen.insert(name);
            all.append(name);
        }
    }
    // A variant is a track-type colour of an entry that is itself listed; the pages and the template
    // pairing look for variants only from kFirstOptionVariant on.
    QSet<QString> bases;
    // An empty set turns off the base check, so this pass sets aside whatever merely ends in a
    // known option. The full set must exist before the second pass, as a base may come later in
    // the list than its variant.
    for (const QString &name : all)
        if (!isOptionVariant(name, {}))
            bases.insert(name);
    PlistArray list;
    PlistArray variants;
    // A name with a known option but no listed base is treated as an ordinary entry here.
    for (const QString &name : all)
        (isOptionVariant(name, bases) ? variants : list).append(name);
    // A list of exactly kFirstOptionVariant entries is refused too, so at least one empty entry
    // separates the two groups.
    if (list.size() >= kFirstOptionVariant) {
        if (error)
            *error = QStringLiteral("%1 key paths leave no room below the option variants at %2")
                         .arg(list.size())
                         .arg(kFirstOptionVariant);
        return std::nullopt;
    }
    // With a first variant index of 10 and 7 ordinary entries, three empty strings fill indexes 7
    // to 9.
    while (list.size() < kFirstOptionVariant)
        list.append(QString());
    for (const PlistValue &variant : variants)
        list.append(variant);
    return list;
}

bool isOptionVariant(const QString &entry, const QSet<QString> &bases)
{
    const qsizetype mark = entry.indexOf(QLatin1Char('?'));
    // Covers both a missing '?' and one at the very start, which would leave no base name.
    if (mark <= 0)
        return false;
    const QString option = entry.mid(mark + 1);
    const auto &options = kTrackTypeOptions;
    if (std::find(std::begin(options), std::end(options), option) == std::end(options))
        return false;
    // An empty set means that the base is not checked, not that no base exists. Otherwise the text
    // before the '?' must be in the set.
    return bases.isEmpty() || bases.contains(entry.left(mark));
}

// Keeps the order and the single occurrence of paths that appendKeyPaths provides, and takes its
// paths from the tree only, without the preview names that keyPathList adds.
PlistArray svgKeyPathList(const Vocabulary &v)
{
    PlistArray tree;
    QSet<QString> seen;
    appendKeyPaths(v.root(), tree, seen);
    PlistArray list;
    for (const PlistValue &k : tree)
        if (k.toString().startsWith(QLatin1String("SVGImages")))
            list.append(k);
    return list;
}

PlistArray builtInPluginList(const Vocabulary &v)
{
    PlistArray list;
    for (const BuiltInPlugin &p : v.builtInPlugins()) {
        PlistDict d;
        d.insert(QStringLiteral("name"), p.name);
        d.insert(QStringLiteral("type"), qint64(p.type));
        d.insert(QStringLiteral("subtype"), qint64(p.subtype));
        d.insert(QStringLiteral("manufacturer"), qint64(p.manufacturer));
        // The order installed components are named in, so a stored group matches either way.
        d.insert(QStringLiteral("id"), pluginIDString(p.subtype, p.type, p.manufacturer));
        list.append(d);
    }
    return list;
}

} // namespace generated
