#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"
#include "foundation/result.h"
#include "plugingroup.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NSTreeNode;
class PreviewController;
namespace porting {
struct IntegrityResult;
}
class VTNodeData;

using PaletteRow = std::vector<Color>; // 24 colours, columns in order
using PaletteRows = std::vector<PaletteRow>;
// CSS variable name (a position in the key path list) -> "#RRGGBBAA" or "var(--<name>)".
using CssVariables = QHash<QString, QString>;

// The colour model of the theme open in the editor window: the region palette derived from the
// theme's palette values, the CSS variable values of the previews, option and grid values, and the
// guarded, undoable writes into the theme tree. Main thread only; lives as long as its controller.
class PreviewModel final
{
public:
    static constexpr int kPaletteColumns = 24;
    // Theme files are outside input: a palette never has more rows than this.
    static constexpr qint64 kMaxPaletteGroups = 64;

    explicit PreviewModel(std::weak_ptr<PreviewController> controller);
    PreviewModel(const PreviewModel &) = delete;
    PreviewModel &operator=(const PreviewModel &) = delete;

    // ---- the model's values; the palette tab sets them directly while the user drags ----
    std::weak_ptr<PreviewController> previewVC;
    Color horizontalGridColor = Color::grey(0.5);
    Color verticalGridColor = Color::grey(0.5);
    Color gridBackgroundColor = Color::grey(2.0 / 3.0);
    PaletteRows colorPaletteColorCollection;
    qint64 currentNumberOfGroups = 0;
    std::array<int, kPaletteColumns> currentHueValues{};
    qint64 currentBrightness = 0;
    qint64 currentSaturation = 0;
    qint64 currentBrightnessDiff = 0;
    qint64 currentSaturationDiff = 0;

    // ---- region palette ----
    // Reads the palette values of the controller's tree (a value that cannot be read keeps the
    // property), then rebuilds the palette.
    void loadRegionPaletteValues();
    // The palette from the properties alone.
    void rebuildPaletteColors();

    // ---- CSS values, options and grid ----
    CssVariables cssVariableValues() const;
    // The node's value when it is a number (a boolean reads 0 or 1); else 0.
    qint64 integerValue(const QString &keyPath) const;
    void loadGridSettings();
    // RRGGBB of the colour a text value denotes in the tree (references followed); none otherwise.
    std::optional<QString> hexColorForKey(const PlistValue &value) const;
    PluginGroupList pluginGroups(const QString &keyPath) const;
    void setPluginGroups(const QString &keyPath, const PluginGroupList &groups);

    // ---- writes ----
    // False, after telling the user, while the Default theme or a theme whose file could not be
    // read is open.
    bool isThemeEditable() const;
    // Writes one node with undo, keeping the colour list counts in step. useNewAlpha false keeps
    // the node's alpha.
    void setNodeValue(const std::shared_ptr<VTNodeData> &node, const PlistValue &value, bool useNewAlpha);
    // Writes the open theme's file (colours only). Never the Default theme unforced, never a store
    // theme (both succeed with nothing written), never over a file that could not be read.
    Result<void> saveThemeFile(bool force);
    // saveThemeFile, with its outcome handed to the controller, which tells the user of a failure.
    void saveTheme(bool force);
    // After a colour edit: saveTheme(false) and the colour list rebuilt, the two files written to
    // disk at the same time; returns when both are there.
    void saveThemeAndColorList();
    // Registers a step that saves the theme and its colour list after the other steps of its undo
    // group, on undo and on redo alike: for an edit whose own steps only write nodes.
    void registerSaveStep();

    // ---- the host's resources after "Default" was applied ----
    // The check of the host's files against the signed manifest; handler gets the result on the
    // main thread, unless the controller is gone by then.
    void verifyDefaultIntegrity(std::function<void(const porting::IntegrityResult &)> handler) const;

private:
    std::shared_ptr<PreviewController> controller() const { return previewVC.lock(); }
};

// A whole decimal integer: an integer value as it is; a text of an optional sign and digits only,
// within 64 bits. Anything else (a boolean, a real, other text, none) gives none.
std::optional<qint64> integerFromValue(const PlistValue &value);

// The palette a tree's values give: values that cannot be read count as 0, so a tree without
// palette values gives no rows.
PaletteRows paletteColorsForTree(const NSTreeNode *root);
// The rows for the given values: none for `groups` of 0 or less, at most kMaxPaletteGroups. A hue
// outside 0..359 is wrapped.
PaletteRows paletteRows(qint64 groups, qint64 brightness, qint64 brightnessDiff, qint64 saturation,
                        qint64 saturationDiff, const std::array<int, PreviewModel::kPaletteColumns> &hues);

// ---- the read side, for any tree ----
PlistValue nodeValueAtKeyPath(const QString &keyPath, const NSTreeNode *root);
std::shared_ptr<VTNodeData> treeNodeForKeyPath(const QString &keyPath, const NSTreeNode *root);
bool usesTrackColorAsStripBackground(const NSTreeNode *root);
bool usesTrackColorAsArrangeStripBackground(const NSTreeNode *root);
CssVariables cssVariableValuesForTree(const NSTreeNode *root, const PaletteRows &palette,
                                      const Color &gridBackground, const Color &horizontal,
                                      const Color &vertical);
void gridCSSVariables(CssVariables &map, const Color &gridBackground, const Color &horizontal,
                      const Color &vertical);
void arrangeTrackColorVariables(CssVariables &map, const NSTreeNode *root, const PaletteRows &palette);
void mixerTrackColorVariables(CssVariables &map, const NSTreeNode *root, const PaletteRows &palette);
// A key's value with "AssetRef:" references followed through the dictionary. A reference to a key
// without a value, or one that comes back to a key already passed, stays the reference text.
PlistValue resolvedColorValue(const QString &key, const PlistDict &allColors);

struct TrackGridColors
{
    Color background;
    Color horizontal;
    Color vertical;
};
// The grid node's settings (else the user default "trackGridSettings") as arrange colours.
TrackGridColors readTrackGridSettings(const VTNodeData *gridNode);
