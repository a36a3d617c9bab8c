// The read side of the colour model: CSS variable values of the previews, option values, the
// arrange grid colours, colour-list keys and plug-in groups.
#include "common/defaultskeys.h"
#include "common/hexstring.h"
#include "common/previewnames.h"
#include "foundation/userdefaults.h"
#include "keypathlist.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QVarLengthArray>

namespace {

const QString kAssetRef = QStringLiteral("AssetRef:");

std::optional<QString> cssHex(const Color &color)
{
    const std::optional<QString> hex = HexString::getRGBAHexadecimalValue(color);
    if (!hex)
        return std::nullopt;
    return QLatin1Char('#') + *hex;
}

// Inserting replaces an earlier value of the same name, so the last writer wins; a colour without
// a hex form leaves the map as it was.
void putColor(CssVariables &map, const QString &name, const Color &color)
{
    if (const std::optional<QString> hex = cssHex(color))
        map.insert(name, *hex);
}

// A percentage option: a number, else 0 (a text or a boolean is no opacity).
qint64 opacityAt(const char *keyPath, const NSTreeNode *root)
{
    const PlistValue value = nodeValueAtKeyPath(QLatin1String(keyPath), root);
    // Stricter than integerValue(), which also accepts a boolean.
    return value.isNumber() ? value.toInteger() : 0;
}

bool booleanOption(const char *keyPath, const NSTreeNode *root)
{
    const PlistValue value = nodeValueAtKeyPath(QLatin1String(keyPath), root);
    return Utility::isNumberTypeBool(value) && value.toBool();
}

struct TrackColorSlot
{
    // Must be below the opacityCount passed along with the slots, as the lookup does not check it.
    int opacity;          // index into the opacity key paths
    const char *fallback; // the key path whose variable stands in when the track colour is not used
};

// Each image name's palette column is its position; the palette colour takes the opacity as alpha
// when the option is on and the opacity above 0, otherwise the fallback's variable is referenced.
void trackColorVariables(CssVariables &map, const NSTreeNode *root, const PaletteRows &palette, bool on,
                         const char *const *opacityKeyPaths, int opacityCount, const char *const *imageNames,
                         const TrackColorSlot *positions, int count)
{
    // Each opacity is looked up in the tree once, since many slots share one: the arrange table
    // has 15 slots for four opacities, the mixer table 19 for six.
    QVarLengthArray<qint64, 8> opacities;
    for (int i = 0; i < opacityCount; ++i)
        opacities.append(opacityAt(opacityKeyPaths[i], root));
    for (int p = 0; p < count; ++p) {
        // The variable is named by the image name's position in the key path list, not by its
        // position p in this table.
        const QString name = keypathlist::variableName(QLatin1String(imageNames[p]));
        const qint64 opacity = opacities[positions[p].opacity];
        // An empty palette, or a row too short, reads as the option being off.
        const bool hasColor = !palette.empty() && size_t(p) < palette.front().size();
        if (on && opacity > 0 && hasColor) {
            Color c = palette.front()[size_t(p)];
            // The option is a percentage, so 35 becomes an alpha of 0.35. Only the local copy
            // changes; the palette keeps its own alpha.
            c.a = double(opacity) / 100.0;
            putColor(map, name, c);
        } else {
            // With the fallback at position 12 this writes "var(--12)". Because it is a reference
            // and not a colour, the fallback's own variable may be filled in later, as
            // cssVariableValuesForTree() does.
            map.insert(name, QStringLiteral("var(--%1)")
                                 .arg(keypathlist::variableName(QLatin1String(positions[p].fallback))));
        }
    }
}

constexpr const char *kArrangeOpacities[] = {
    "AudioPlugin.UseTrackColor_ArrangeOpacity",
    "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity",
    "AudioPlugin.UseTrackColor_ArrangeFolderOpacity",
    "AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity",
};
// Indexes into kArrangeOpacities; the two must keep the same order, which nothing checks at
// compile time.
enum { kArrange, kArrangeHighlighted, kArrangeFolder, kArrangeFolderHighlighted };
constexpr const char *kGradientTop = "Colors.TrackHeader.GradientTop";
// Entry p belongs to image name p and also takes palette column p, so moving an entry changes its
// colour as well as its opacity and fallback.
constexpr TrackColorSlot kArrangeSlots[] = {
    {kArrangeHighlighted, "Colors.TrackHeader.SelectedGradientTop"},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrangeFolderHighlighted, "AudioPlugin.arrangeFolderSelectedStripBackgroundColor"},
    {kArrangeFolder, "AudioPlugin.arrangeFolderStripBackgroundColor"},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
    {kArrange, kGradientTop},
};
// trackColorVariables() walks both tables with one count, so unequal lengths would read past the
// end of the shorter one. The check covers the length, not the order.
static_assert(std::size(kArrangeSlots) == std::size(previewnames::kArrangeTrackHeaderImageNames));

constexpr const char *kMixerOpacities[] = {
    "AudioPlugin.UseTrackColor_MixerOpacity",       "AudioPlugin.UseTrackColor_MixerHighlightedOpacity",
    "AudioPlugin.UseTrackColor_MixerFolderOpacity", "AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity",
    "AudioPlugin.UseTrackColor_MixerAuxOpacity",    "AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity",
};
// Indexes into kMixerOpacities, in the same order: a normal and a highlighted value for plain,
// folder and aux strips.
enum { kMixer, kMixerHighlighted, kMixerFolder, kMixerFolderHighlighted, kMixerAux, kMixerAuxHighlighted };
constexpr const char *kStrip = "Colors.Mixer.ChannelStrip_BG";
constexpr const char *kStripSelected = "Colors.Mixer.ChannelStrip_SelectedBG";
// Paired by position with the mixer image names, as in the arrange table. Its 19 entries fit into
// the 24 columns of a full palette row, so each can have a colour.
constexpr TrackColorSlot kMixerSlots[] = {
    {kMixer, kStrip},
    {kMixerHighlighted, kStripSelected},
    {kMixer, kStrip},
    {kMixer, kStrip},
    {kMixer, kStrip},
    {kMixer, kStrip},
    {kMixer, kStrip},
    {kMixerFolder, "AudioPlugin.folderStripBackgroundColor"},
    {kMixerFolderHighlighted, "AudioPlugin.folderStripHighlightBackgroundColor"},
    {kMixer, kStrip},
    {kMixerHighlighted, kStripSelected},
    {kMixerAux, "AudioPlugin.auxStripBackgroundColor"},
    {kMixerAuxHighlighted, "AudioPlugin.auxStripHighlightBackgroundColor"},
    {kMixer, kStrip},
    {kMixerHighlighted, kStripSelected},
    {kMixer, kStrip},
    {kMixerHighlighted, kStripSelected},
    {kMixer, kStrip},
    {kMixerHighlighted, kStripSelected},
};
static_assert(std::size(kMixerSlots) == std::size(previewnames::kMixerChannelStripImageNames));

// A grid setting read with its type's default when absent or of another kind.
double numberSetting(const PlistDict &settings, const char *key, double fallback)
{
    const PlistValue &v = settings.value(QLatin1String(key));
    return v.isNumber() || v.isBool() ? v.toDouble() : fallback;
}
bool boolSetting(const PlistDict &settings, const char *key)
{
    const PlistValue &v = settings.value(QLatin1String(key));
    return v.isNumber() || v.isBool() ? v.toBool() : false;
}

} // namespace

// Null means either that no node has the key path or that the node has no value; callers treat the
// two alike.
PlistValue nodeValueAtKeyPath(const QString &keyPath, const NSTreeNode *root)
{
    const std::shared_ptr<VTNodeData> data = treeNodeForKeyPath(keyPath, root);
    return data ? data->colorNameRef() : PlistValue();
}

std::shared_ptr<VTNodeData> treeNodeForKeyPath(const QString &keyPath, const NSTreeNode *root)
{
    const NSTreeNode *node = root ? NSTreeNodeUtility::treeNodeForKeyPath(root, keyPath) : nullptr;
    // The tree keeps the node itself; the caller gets a shared pointer, which keeps the record
    // alive on its own.
    return node ? node->representedObject() : nullptr;
}

bool usesTrackColorAsStripBackground(const NSTreeNode *root)
{
    return booleanOption("AudioPlugin.useTrackColorAsStripBackground", root);
}

bool usesTrackColorAsArrangeStripBackground(const NSTreeNode *root)
{
    return booleanOption("AudioPlugin.useTrackColorAsArrangeStripBackground", root);
}

void gridCSSVariables(CssVariables &map, const Color &gridBackground, const Color &horizontal,
                      const Color &vertical)
{
    putColor(map, keypathlist::variableName(QLatin1String(previewnames::kGridBackground)), gridBackground);
    putColor(map, keypathlist::variableName(QLatin1String(previewnames::kGridVertical)), vertical);
    putColor(map, keypathlist::variableName(QLatin1String(previewnames::kGridHorizontal)), horizontal);
}

void arrangeTrackColorVariables(CssVariables &map, const NSTreeNode *root, const PaletteRows &palette)
{
    trackColorVariables(map, root, palette, usesTrackColorAsArrangeStripBackground(root), kArrangeOpacities,
                        int(std::size(kArrangeOpacities)), previewnames::kArrangeTrackHeaderImageNames,
                        kArrangeSlots, int(std::size(kArrangeSlots)));
}

void mixerTrackColorVariables(CssVariables &map, const NSTreeNode *root, const PaletteRows &palette)
{
    trackColorVariables(map, root, palette, usesTrackColorAsStripBackground(root), kMixerOpacities,
                        int(std::size(kMixerOpacities)), previewnames::kMixerChannelStripImageNames,
                        kMixerSlots, int(std::size(kMixerSlots)));
}

// Follows references until a value is not one. With A = "AssetRef:B" and B = "#112233", asking for
// A gives "#112233". With A = "AssetRef:B" and B = "AssetRef:A" the second step comes back to A,
// and the result is the last text reached, "AssetRef:A".
PlistValue resolvedColorValue(const QString &key, const PlistDict &allColors)
{
    PlistValue current = allColors.value(key);
    // The list starts with the key itself, so a value that refers to its own key is caught on the
    // first turn. Each further turn adds a key not seen before, so the loop must end.
    QVarLengthArray<QString, 4> passed{key};
    while (current.isString()) {
        const QString text = current.toString();
        if (!text.startsWith(kAssetRef))
            break;
        const QString referenced = text.mid(kAssetRef.size());
        if (std::find(passed.begin(), passed.end(), referenced) != passed.end())
            break; // a reference back to a key already passed: a loop
        const PlistValue &next = allColors.value(referenced);
        // Stopping before the assignment keeps the reference text, where going on would turn it
        // into a null value.
        if (next.isNull())
            break;
        passed.append(referenced);
        current = next;
    }
    return current;
}

CssVariables cssVariableValuesForTree(const NSTreeNode *root, const PaletteRows &palette,
                                      const Color &gridBackground, const Color &horizontal,
                                      const Color &vertical)
{
    const QStringList &list = keypathlist::keyPathList();
    CssVariables map;
    map.reserve(list.size() + 64);
    PlistDict allColors;
    NSTreeNodeUtility::getAllColorsForTheme(root, allColors);
    // The order matters, since inserting replaces: grid, palette and track colours go in first,
    // and the loop over the list comes last, so a theme value that gives a colour overrides them
    // under the same position.
    gridCSSVariables(map, gridBackground, horizontal, vertical);
    if (!palette.empty()) {
        const PaletteRow &first = palette.front();
        // Only the palette's first row gets variables. The column number in the name counts from
        // 1, so c = 0 builds the name with "1".
        for (size_t c = 0; c < first.size(); ++c) {
            const QString name = QLatin1String(previewnames::kPalettePrefix) + QString::number(c + 1) +
                                 QLatin1String(previewnames::kPaletteFirstRowSuffix);
            putColor(map, keypathlist::variableName(name), first[c]);
        }
    }
    arrangeTrackColorVariables(map, root, palette);
    mixerTrackColorVariables(map, root, palette);

    // Fetched once and passed to every colorForKey call below instead of being asked for per
    // entry.
    const PlistDict backup = NSTreeNodeUtility::sharedInstance().dictFromBackup();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The loop goes by position, so a text listed twice gets a variable at both places, while
        // variableName() refers only to the first.
        const PlistValue v = resolvedColorValue(list.at(i), allColors);
        // An entry without a value adds nothing and leaves whatever the earlier steps put under
        // its number.
        if (v.isNull())
            continue;
        if (const std::optional<Color> color = NSTreeNodeUtility::colorForKey(v, backup, root, true))
            putColor(map, QString::number(i), *color);
    }
    return map;
}

// Works in three steps: choose the settings (the node's own, else the user default), read them
// over fixed starting values, then derive background and line colours from them.
TrackGridColors readTrackGridSettings(const VTNodeData *gridNode)
{
    std::optional<PlistDict> settings = gridNode ? gridNode->trackGridSettings() : std::nullopt;
    std::optional<Color> bright, dark;
    if (settings) {
        const auto workspace = [&](const char *key) -> std::optional<Color> {
            const PlistValue &v = settings->value(QLatin1String(key));
            // A value that is not text, or text that is no colour, gives none, and the fixed grey
            // of the chosen mode is used below.
            return v.isString() ? HexString::fromString(v.toString(), true) : std::nullopt;
        };
        bright = workspace("arrangeWorkspaceBrightColor");
        dark = workspace("arrangeWorkspaceDarkColor");
    } else {
        // The two workspace colours are read from the node alone, so on this path bright and dark
        // stay none.
        const PlistValue stored =
            UserDefaults::standard().object(QLatin1String(defaultskeys::kTrackGridSettings));
        if (stored.isDict())
            settings = stored.toDict();
    }

    // These hold only when there are no settings at all: the dark background with automatic lines.
    // An empty dictionary is a different case, as the reads below have their own defaults: mode 1,
    // automatic off, and white lines at full opacity.
    qint64 mode = 0;
    double custom = 1.0;
    bool automatic = true, horizontalBlack = false, verticalBlack = false;
    double horizontalOpacity = 0, verticalOpacity = 0;
    if (settings) {
        // The conversion cuts off a fraction, so 1.9 counts as mode 1.
        mode = qint64(numberSetting(*settings, "TracksBackgroundMode", 1));
        custom = numberSetting(*settings, "TracksBackgroundCustomBrightness", 1.0);
        horizontalBlack = boolSetting(*settings, "TracksGridHorizontalBlack");
        verticalBlack = boolSetting(*settings, "TracksGridVerticalBlack");
        // An absent flag reads as false, so settings without this key use the explicit line
        // colours and opacities.
        automatic = boolSetting(*settings, "TracksGridAutomatic");
        horizontalOpacity = numberSetting(*settings, "TracksGridHorizontalOpacity", 1.0);
        verticalOpacity = numberSetting(*settings, "TracksGridVerticalOpacity", 1.0);
    }

    TrackGridColors out;
    if (mode == 1)
        out.background = bright.value_or(Color::srgb(0.7, 0.7, 0.7, 1.0));
    else if (mode == 0)
        out.background = dark.value_or(Color::srgb(0.18, 0.18, 0.18, 1.0));
    else
        out.background = Color::grey(custom, 1.0);

    if (automatic) {
        // Horizontal lines black, vertical lines white; fainter on brighter backgrounds.
        double h = 0.17, v = 0.1;
        // Mode 0 enters neither branch and keeps 0.17 and 0.1.
        if (mode == 1) {
            h = 0.08, v = 0.26;
        } else if (mode != 0) {
            if (custom >= 75)
                h = 0.04, v = 0.26;
            else if (custom >= 60)
                h = 0.08, v = 0.26;
            else if (custom >= 42)
                h = 0.12, v = 0.19;
            else if (custom >= 26)
                h = 0.173, v = 0.15;
            else if (custom >= 16)
                h = 0.17, v = 0.1;
            else
                h = 0.23, v = 0.08;
        }
        // In automatic mode the black flags and opacities of the settings have no effect.
        out.horizontal = Color::grey(0.0, h);
        out.vertical = Color::grey(1.0, v);
    } else {
        // The flag picks black or white, and the opacity is used as alpha directly: 0.25 means
        // 0.25, not a percentage as in the track colour options.
        out.horizontal = Color::grey(horizontalBlack ? 0.0 : 1.0, horizontalOpacity);
        out.vertical = Color::grey(verticalBlack ? 0.0 : 1.0, verticalOpacity);
    }
    return out;
}

CssVariables PreviewModel::cssVariableValues() const
{
    // Holding the shared pointer for the whole call keeps the controller alive, and with it the
    // tree behind the raw pointer from rootTreeNode().
    const std::shared_ptr<PreviewController> c = controller();
    if (!c)
        return {};
    // Palette and grid come from the model's properties as they are now, not from the tree, so a
    // colour being dragged shows in the next map before anything is written.
    return cssVariableValuesForTree(c->rootTreeNode(), colorPaletteColorCollection, gridBackgroundColor,
                                    horizontalGridColor, verticalGridColor);
}

qint64 PreviewModel::integerValue(const QString &keyPath) const
{
    const std::shared_ptr<PreviewController> c = controller();
    const PlistValue value = c ? nodeValueAtKeyPath(keyPath, c->rootTreeNode()) : PlistValue();
    return value.isNumber() || value.isBool() ? value.toInteger() : 0;
}

void PreviewModel::loadGridSettings()
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c)
        return;
    const std::shared_ptr<VTNodeData> node =
        treeNodeForKeyPath(QStringLiteral("Asset Sets:Track Grids"), c->rootTreeNode());
    // Without such a node the pointer is null and the user default decides. The local shared
    // pointer keeps the record alive during the call.
    const TrackGridColors colors = readTrackGridSettings(node.get());
    // The three colours are replaced together; when the controller is gone the function has
    // already returned and they keep their values.
    gridBackgroundColor = colors.background;
    horizontalGridColor = colors.horizontal;
    verticalGridColor = colors.vertical;
}

std::optional<QString> PreviewModel::hexColorForKey(const PlistValue &value) const
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c || !value.isString())
        return std::nullopt;
    const std::optional<Color> color = NSTreeNodeUtility::colorForKey(value, c->rootTreeNode());
    // The result has no alpha digits, so two colours that differ only in alpha give the same text.
    return color ? HexString::hexadecimalValueOfAnNSColor(*color) : std::nullopt;
}

PluginGroupList PreviewModel::pluginGroups(const QString &keyPath) const
{
    const std::shared_ptr<PreviewController> c = controller();
    const std::shared_ptr<VTNodeData> node = c ? treeNodeForKeyPath(keyPath, c->rootTreeNode()) : nullptr;
    const PluginGroupList groups =
        node ? node->pluginGroups().value_or(PluginGroupList()) : PluginGroupList();
    // A single null group discards the whole list, so callers may use every element of a result
    // without testing it.
    for (const std::shared_ptr<PluginGroup> &group : groups) {
        if (!group)
            return {};
    }
    // The list is a copy but its groups are shared with the node, so changing a group through it
    // changes the open theme too.
    return groups;
}

void PreviewModel::setPluginGroups(const QString &keyPath, const PluginGroupList &groups)
{
    const std::shared_ptr<PreviewController> c = controller();
    // Writes straight into the record and does nothing when the key path has no node. No undo step
    // is registered and no file is saved here; that is left to the caller.
    if (const std::shared_ptr<VTNodeData> node = c ? treeNodeForKeyPath(keyPath, c->rootTreeNode()) : nullptr)
        node->setPluginGroups(groups);
}
