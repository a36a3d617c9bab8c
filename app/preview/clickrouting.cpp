/*
 * Turns a click body into a route by resolving one value to a key path and then trying the
 * outcomes in a fixed order: opacity slider, grid, colour entries. The first two return at once;
 * otherwise the body's values are walked and each becomes an entry, is swapped for another key
 * path, or is dropped. Positions in the key path list serve as variable ids, so the caller has to
 * pass the list the page's numbers refer to.
 */
#include "clickrouting.h"

#include "common/previewnames.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "symbollists.h"
#include "vtnodedata.h"

#include <algorithm>

namespace clickrouting {

namespace {

const QString kUseTrackColor = QStringLiteral("Use Track Color");
const QString kUseSharedStyle = QStringLiteral("Use Shared Style");
const QString kSelectImage = QStringLiteral("Select Image");

bool inList(const QString &name, const char *const *list, size_t count)
{
    return std::any_of(list, list + count, [&](const char *entry) { return name == QLatin1String(entry); });
}

bool isArrangeElement(const QString &name)
{
    return inList(name, previewnames::kArrangeTrackHeaderImageNames,
                  std::size(previewnames::kArrangeTrackHeaderImageNames));
}

bool isMixerElement(const QString &name)
{
    return inList(name, previewnames::kMixerChannelStripImageNames,
                  std::size(previewnames::kMixerChannelStripImageNames));
}

// Endings tested in order; the first that matches gives the key, an empty ending matches anything.
struct Ending
{
    const char *ending;
    const char *opacityKey;
    const char *colorKey;
};

// The longer endings stand first because a name ending in Selected_Folder also ends in Folder:
// with those rows swapped, a selected folder would get the keys of an unselected one.
constexpr Ending kArrangeEndings[] = {
    {"Selected_Folder", "AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity",
     "AudioPlugin.arrangeFolderSelectedStripBackgroundColor"},
    {"Folder", "AudioPlugin.UseTrackColor_ArrangeFolderOpacity",
     "AudioPlugin.arrangeFolderStripBackgroundColor"},
    {"Selected", "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity",
     "Colors.TrackHeader.SelectedGradientTop"},
    {"", "AudioPlugin.UseTrackColor_ArrangeOpacity", "Colors.TrackHeader.GradientTop"},
};

// Selected matches only at the very end of a name, so Selected_Master, Selected_Stereo_Out and
// Selected_Bus need rows of their own, though they share its keys. A name ending in plain Master
// or Bus passes them all and takes the last row.
constexpr Ending kMixerEndings[] = {
    {"Selected_Aux", "AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity",
     "AudioPlugin.auxStripHighlightBackgroundColor"},
    {"Aux", "AudioPlugin.UseTrackColor_MixerAuxOpacity", "AudioPlugin.auxStripBackgroundColor"},
    {"Selected_Folder", "AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity",
     "AudioPlugin.folderStripHighlightBackgroundColor"},
    {"Folder", "AudioPlugin.UseTrackColor_MixerFolderOpacity", "AudioPlugin.folderStripBackgroundColor"},
    {"Selected", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity", "Colors.Mixer.ChannelStrip_SelectedBG"},
    {"Selected_Master", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity",
     "Colors.Mixer.ChannelStrip_SelectedBG"},
    {"Selected_Stereo_Out", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity",
     "Colors.Mixer.ChannelStrip_SelectedBG"},
    {"Selected_Bus", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity",
     "Colors.Mixer.ChannelStrip_SelectedBG"},
    {"", "AudioPlugin.UseTrackColor_MixerOpacity", "Colors.Mixer.ChannelStrip_BG"},
};

const Ending &endingFor(const QString &name, bool arrange)
{
    const Ending *begin = arrange ? std::begin(kArrangeEndings) : std::begin(kMixerEndings);
    const Ending *end = arrange ? std::end(kArrangeEndings) : std::end(kMixerEndings);
    const Ending *found =
        std::find_if(begin, end, [&](const Ending &e) { return name.endsWith(QLatin1String(e.ending)); });
    return found != end ? *found : *(end - 1);
}

// The entry of the list at a position read from a page, or none outside the list (and for an entry
// that is no text, which the list holds as empty text).
std::optional<QString> keyPathAt(const QStringList &keyPaths, qint64 index)
{
    if (index < 0 || index >= keyPaths.size() || keyPaths[index].isEmpty())
        return std::nullopt;
    return keyPaths[index];
}

std::optional<qint64> indexFrom(const QString &text)
{
    return integerFromValue(PlistValue(text));
}

QString indexText(const QStringList &keyPaths, const QString &keyPath)
{
    // A path that occurs twice gives its first position; one that is not in the list gives empty
    // text, not -1.
    const qsizetype index = keyPaths.indexOf(keyPath);
    return index < 0 ? QString() : QString::number(index);
}

// Base and option of a text split at every "?": the option only when there is a non-empty second part.
std::pair<QString, QString> baseAndOption(const QString &text)
{
    // The text a?b?c gives a and b and drops c; both a and a? give an empty option.
    const QStringList parts = text.split(QLatin1Char('?'));
    return {parts.value(0), parts.size() >= 2 ? parts[1] : QString()};
}

const Color kRed = Color::srgb(1, 0, 0);
const Color kWhite = Color::srgb(1, 1, 1);

// The colour of a node's value under the theme's root: red when the node has none.
Color nodeColor(const QString &keyPath, const NSTreeNode *root)
{
    const PlistValue value = nodeValueAtKeyPath(keyPath, root);
    if (value.isNull())
        return kRed;
    return NSTreeNodeUtility::colorForKey(value, root).value_or(kRed);
}

// As nodeColor, but white for a node without a value.
Color sharedNodeColor(const QString &keyPath, const NSTreeNode *root)
{
    const PlistValue value = nodeValueAtKeyPath(keyPath, root);
    if (value.isNull())
        return kWhite;
    return NSTreeNodeUtility::colorForKey(value, root).value_or(kRed);
}

QString symbolAt(const QString &keyPath, const NSTreeNode *root)
{
    const PlistValue value = nodeValueAtKeyPath(keyPath, root);
    return value.isString() ? value.toString() : QStringLiteral("default");
}

} // namespace

const QStringList &readOnlyColors()
{
    // Built on the first call and shared by later ones. It holds 23 paths: Palette.x1.y1 to
    // Palette.x20.y1, then the three grid paths.
    static const QStringList list = [] {
        QStringList l;
        for (int x = 1; x <= 20; ++x)
            l << QStringLiteral("Palette.x%1.y1").arg(x);
        l << QLatin1String(previewnames::kGridVertical) << QLatin1String(previewnames::kGridHorizontal)
          << QLatin1String(previewnames::kGridBackground);
        return l;
    }();
    return list;
}

QString opacityKeyFor(const QString &elementName, bool arrange)
{
    return QLatin1String(endingFor(elementName, arrange).opacityKey);
}

QString colorKeyFor(const QString &elementName, bool arrange)
{
    return QLatin1String(endingFor(elementName, arrange).colorKey);
}

void sortEntries(std::vector<VarColorInfo> &entries)
{
    // The keys are code points because QString itself orders by UTF-16 units: U+1F600 is stored as
    // D83D DE00 and would sort before U+FF21, though its code point is higher.
    std::vector<std::pair<QList<uint>, VarColorInfo>> keyed;
    keyed.reserve(entries.size());
    for (VarColorInfo &e : entries)
        keyed.emplace_back(e.title.normalized(QString::NormalizationForm_C).toUcs4(), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    entries.clear();
    for (auto &[key, e] : keyed)
        entries.push_back(std::move(e));
    const auto select = std::find_if(entries.begin(), entries.end(),
                                     [](const VarColorInfo &e) { return e.title == kSelectImage; });
    // The rotation keeps the order of the rest: A, B, Select Image, Z becomes Select Image, A, B,
    // Z. Without a match, select + 1 would run past the end.
    if (select != entries.end())
        std::rotate(entries.begin(), select, select + 1);
}

Route routeClick(const PlistDict &body, const NSTreeNode *root, const QStringList &keyPaths)
{
    Route route;
    // The routing value: the first value the page wrote.
    const QString first = body.isEmpty() ? QStringLiteral("0") : body.begin()->second.toString();
    // An empty body and a value that gives no integer both route by position 0; a number outside
    // the list ends in the empty route.
    const std::optional<QString> element = keyPathAt(keyPaths, indexFrom(first).value_or(0));
    if (!element)
        return route;

    const bool arrange = isArrangeElement(*element);
    const bool mixer = isMixerElement(*element);
    // Being a strip is not enough: the matching track colour setting must be on as well. With it
    // off, the strip goes on to the colour entries below, which offer its background colour.
    if ((arrange && usesTrackColorAsArrangeStripBackground(root)) ||
        (mixer && usesTrackColorAsStripBackground(root))) {
        route.kind = Route::Kind::Slider;
        route.title = element->contains(QLatin1String("Selected")) ? QStringLiteral("Selected track opacity:")
                                                                   : QStringLiteral("Track opacity:");
        route.opacityKey = opacityKeyFor(*element, arrange);
        // A value that is neither a number nor a boolean counts as 0.
        const PlistValue value = nodeValueAtKeyPath(route.opacityKey, root);
        route.value = value.isNumber() || value.isBool() ? value.toInteger() : 0;
        return route;
    }
    if (*element == QLatin1String(previewnames::kGridBackground) ||
        *element == QLatin1String(previewnames::kGridVertical) ||
        *element == QLatin1String(previewnames::kGridHorizontal)) {
        route.kind = Route::Kind::Grid;
        return route;
    }

    route.selectedVarID = body.value(kSelectedVarKey).toString();
    QString useTrackColorKey;
    // The routing value is met again here as an ordinary entry, unless it sits under the selected
    // variable's key.
    for (const auto &[title, rawValue] : body) {
        if (title == kSelectedVarKey)
            continue;
        const QString value = rawValue.toString();
        // Image values are key paths themselves, not positions, so they skip the list lookup and
        // the read-only check.
        if (value.startsWith(QLatin1String("SVGImages"))) {
            const auto [base, option] = baseAndOption(value);
            VarColorInfo image;
            image.title = title;
            image.keyPath = value;
            image.symbol = symbolAt(value, root);
            // For SVGImages/a?b the shared path is SVGImages/a and the option is b. A second entry
            // for the shared style then joins the image's own, and both carry the same flag.
            if (!option.isEmpty()) {
                const auto [shared, optionKey] = symbollists::sharedStyleOption(root, value, option);
                image.useSharedStyle = shared;
                image.sharedKeyPath = base;
                VarColorInfo style;
                style.title = kUseSharedStyle;
                style.keyPath = optionKey.value_or(QString());
                style.useSharedStyle = shared;
                route.entries.push_back(style);
            }
            image.sharedSymbol = symbolAt(image.sharedKeyPath, root);
            route.entries.push_back(image);
            continue;
        }
        const std::optional<qint64> index = value.isEmpty() ? std::nullopt : indexFrom(value);
        if (!index)
            continue;
        std::optional<QString> keyPath = keyPathAt(keyPaths, *index);
        if (!keyPath)
            continue;
        QString varID = value;
        const bool arrangeStrip = isArrangeElement(*keyPath);
        // A strip is replaced by the path of its background colour, and the id has to follow: it
        // becomes that colour's position, or empty text when the list lacks it. If both kinds of
        // strip occur, the later one decides the track colour key.
        if (arrangeStrip || isMixerElement(*keyPath)) {
            const QString colorKey = colorKeyFor(*keyPath, arrangeStrip);
            useTrackColorKey = arrangeStrip ? kArrangeUseTrackColorKey : kMixerUseTrackColorKey;
            keyPath = colorKey;
            varID = indexText(keyPaths, colorKey);
        }
        // Tested after the swap above, so that it judges the path the entry would really edit.
        if (readOnlyColors().contains(*keyPath))
            continue;
        VarColorInfo entry;
        entry.title = title;
        entry.varID = varID;
        entry.keyPath = *keyPath;
        entry.color = nodeColor(*keyPath, root);
        const auto [base, option] = baseAndOption(*keyPath);
        if (!option.isEmpty()) {
            entry.useSharedStyle = symbollists::sharedStyleOption(root, *keyPath, option).first;
            entry.sharedKeyPath = base;
            entry.sharedVarID = indexText(keyPaths, base);
            entry.sharedColor = sharedNodeColor(base, root);
        }
        // A marked title gives way to the node's display name; without a node or a name it stays
        // as the page wrote it.
        if (title.contains(QLatin1String("#usedefault"))) {
            if (const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(*keyPath, root)) {
                if (const std::optional<QString> name = node->displayName())
                    entry.title = *name;
            }
        }
        route.entries.push_back(entry);
    }
    // However many strips were met, one Use Track Color entry is added. It also keeps the route
    // open when every colour entry was dropped.
    if (!useTrackColorKey.isEmpty()) {
        VarColorInfo useTrackColor;
        useTrackColor.title = kUseTrackColor;
        useTrackColor.keyPath = useTrackColorKey;
        route.entries.push_back(useTrackColor);
    } else if (route.entries.empty()) {
        return route;
    }
    // Sorting waits until the last entry is in, so the track colour and shared style entries take
    // their places by title too.
    sortEntries(route.entries);
    route.kind = Route::Kind::Color;
    return route;
}

} // namespace clickrouting
