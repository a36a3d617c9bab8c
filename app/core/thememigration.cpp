// The theme format migration: every leaf takes its value from the file under the key the file's
// format version used, adjusted where older versions stored the value differently.
#include "thememigration.h"

#include "common/hexstring.h"
#include "common/hostversion.h"
#include "foundation/dispatch.h"
#include "nstreenodeutility.h"
#include "regionpalettekeys.h"
#include "utility.h"
#include "vtnodedata.h"

#include <functional>
#include <vector>

namespace {

const QString kTrackGrids = QStringLiteral("Asset Sets:Track Grids");
const QString kPluginGroups = QStringLiteral("Asset Sets:PluginGroups");
const QString kStripBackground = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kArrangeStripBackground = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");
const QString kPluginOffButton =
    QStringLiteral("AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off");

const QStringList kHeaderGradients{QStringLiteral("Colors.TrackHeader.GradientTop"),
                                   QStringLiteral("Colors.TrackHeader.GradientBottom"),
                                   QStringLiteral("Colors.TrackHeader.SelectedGradientTop"),
                                   QStringLiteral("Colors.TrackHeader.SelectedGradientBottom")};
// The order counts: takesGradientsSeeThrough gives the first two entries one alpha and the last
// two, the selected ones, another.
const QStringList kTakesGradients{QStringLiteral("Colors.TrackHeader.TakesTrack_GradientTop"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_GradientBottom"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_SelectedGradientTop"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_SelectedGradientBottom")};
// Built from kHeaderGradients, so it has to stay below it: such constants are initialised from top
// to bottom.
const QStringList kStripBackgrounds =
    kHeaderGradients + QStringList{QStringLiteral("Colors.Mixer.ChannelStrip_SelectedBG")};
// The region palette's numbers and the track colour opacities.
const QStringList kNumericKeys =
    [] {
        QStringList keys;
        for (const char *keyPath : regionpalettekeys::kValueKeyPaths)
            keys << QLatin1String(keyPath);
        return keys;
    }() +
    QStringList{QStringLiteral("AudioPlugin.UseTrackColor_MixerHighlightedOpacity"),
                QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity"),
                QStringLiteral("AudioPlugin.UseTrackColor_ArrangeOpacity"),
                QStringLiteral("AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity")};
const QString kMeterBackground =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Level "
                   "Indicators - Vu meter:vu meter background");
// Also the stem of the selected variant, which meterAlpha forms by adding " Selected".
const QString kHeaderVolumeMeter =
    QStringLiteral("AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header "
                   "volume:track header volume fader:track header volume meter background");
const QString kGroupEmptySelected =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty selected");
const QString kGroupEmptyUnselected =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty unselected");
// A stem ending in a colon; peakDisplay adds the name of the range to it.
const QString kPeakDisplay =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:");
const QString kCheckboxDeselected =
    QStringLiteral("AssetSets:Global:Global  button:Global  checkboxes:global checkboxes Deselected");

// One leaf's value and backup as the value steps change them, with the keys that select them.
struct LeafValues
{
    // Both keys refer to strings held by Walk::leaf, so a LeafValues must not outlive that call.
    // They differ once a key step has renamed the key, and each value step tests one or the other
    // on purpose.
    const QString &leafKey;   // the leaf's own first key path
    const QString &lookupKey; // the key the file holds the value under, after the key steps
    // Null at the end of the steps means that nothing is written and the record keeps the value it
    // already has.
    PlistValue value;
    // Working state for the steps; only value reaches the record.
    PlistValue backup;
};

// Carries the inputs of one FixColor call down the recursion. It holds references and raw
// pointers, so it must not outlive the arguments of that call. Its methods are const and it has no
// changing state of its own, which lets several tasks share one Walk.
struct Walk
{
    const PlistDict &collection;
    double version;
    bool isBundleTheme;
    const PlistDict *backupCollection;
    const PlistDict &backupDict;
    const NSTreeNode *root;
    int hostCode;

    // Versions are compared as decimal numbers, not part by part: 5.1 lies after 5.04 and before
    // 5.12. A file at exactly the threshold skips the step.
    bool below(double threshold) const { return version < threshold; }

    std::optional<Color> resolve(const PlistValue &value) const
    {
        // The tree is passed in along with the backup dictionary, so resolving a colour may read
        // other nodes. Steps that resolve colours therefore must not run while another thread
        // changes the tree.
        return NSTreeNodeUtility::colorForKey(value, backupDict, root, true);
    }

    // Resolves the value, changes its alpha and writes it back in the kind of colour string it
    // came as; a value without colour becomes none.
    void changeAlpha(PlistValue &value, const std::function<double(double)> &alpha) const
    {
        std::optional<Color> colour = resolve(value);
        if (!colour) {
            value = PlistValue();
            return;
        }
        colour->a = alpha(colour->a);
        const std::optional<QString> text = HexString::toStringValue(*colour, value.toString());
        value = text ? PlistValue(*text) : PlistValue();
    }

    // Alpha is a fraction, so 0.01 is one percent. The old alpha is dropped; changeAlpha is there
    // for results that depend on it.
    void setAlpha(PlistValue &value, double alpha) const
    {
        changeAlpha(value, [alpha](double) { return alpha; });
    }

    // A key the file does not have counts as off.
    bool collectionFlag(const QString &key) const { return collection.value(key).toBool(false); }

    std::optional<QString> keySteps(const QString &leafKey, VTNodeData &record) const;
    void valueSteps(LeafValues &leaf, const VTNodeData &record) const;
    void leaf(VTNodeData &record) const;
    void node(const NSTreeNode *treeNode) const;

    // The value steps, in the order of the format versions that introduced them.
    void gradientAlphaAtLeastOnePercent(LeafValues &leaf) const;            // below 4.07
    void takesGradientsSeeThrough(LeafValues &leaf) const;                  // below 4.08
    void blueButtonAndSliderAlpha(LeafValues &leaf) const;                  // below 4.13
    void numbersFromText(LeafValues &leaf, const VTNodeData &record) const; // below 4.15
    void stripBackgroundsFromTheBackup(LeafValues &leaf) const;             // below 4.18
    void meterAlpha(LeafValues &leaf) const;                                // below 4.21 and 5.02
    void colourOfAnotherKey(LeafValues &leaf) const;                        // below 5.04
    void pluginButtonAndGroupSlots(LeafValues &leaf) const;                 // below 5.1
    void regionHighlightAlpha(LeafValues &leaf) const;                      // below 5.12
    void arrangeStripsFromTheBackup(LeafValues &leaf) const;                // below 5.13
    void checkboxAlpha(LeafValues &leaf) const;                             // below 5.15
    void peakDisplay(LeafValues &leaf) const;                               // below 5.16
};

// Takes the leaf's current key back to the one the file used by running through the steps in table
// order. Each step sees the key as the steps before it left it, so renames can chain. No result
// means that the leaf is finished and must not be looked up in the file.
std::optional<QString> Walk::keySteps(const QString &leafKey, VTNodeData &record) const
{
    QString key = leafKey;
    for (const thememigration::KeyStep &step : thememigration::keySteps()) {
        const bool applies =
            step.test == thememigration::Test::Equal ? version == step.threshold : version < step.threshold;
        if (!applies || hostCode < step.minHostCode)
            continue;
        // Within one step the first table that knows the key decides and the rest of that step is
        // skipped, so the order of these blocks is part of the rule.
        if (const auto it = step.renames.constFind(key); it != step.renames.cend()) {
            key = *it;
            continue;
        }
        // Ends the leaf without touching the record, so a built-in theme keeps the value already
        // in the tree.
        if (isBundleTheme && step.droppedForBundleTheme.contains(key))
            return std::nullopt;
        if (!isBundleTheme) {
            if (const auto it = step.renamesIfNoBundle.constFind(key); it != step.renamesIfNoBundle.cend()) {
                key = *it;
                continue;
            }
        }
        // The file has no usable value for this key, so the fixed one goes straight into the
        // record and the lookup is skipped.
        if (const auto it = step.fixedValues.constFind(key); it != step.fixedValues.cend()) {
            record.setColorNameRef(PlistValue(*it));
            return std::nullopt;
        }
        // Renames only when the file's own text under the key, trimmed, is the expected one. On
        // any other value the key stays, and the step still ends here.
        if (const auto it = step.renamesByValue.constFind(key); it != step.renamesByValue.cend()) {
            const PlistValue &fileValue = collection.value(key);
            if (fileValue.isString() && fileValue.toString().trimmed() == it->first)
                key = it->second;
            continue;
        }
        // One key has two older names: hosts below 10.8 take the first, later ones the second.
        if (const auto it = step.renamesByHost.constFind(key); it != step.renamesByHost.cend()) {
            key = hostCode < hostversion::k10_8 ? it->first : it->second;
            continue;
        }
        // Drops the track type, so AudioPlugin.useSharedFader?audio is looked up as
        // AudioPlugin.useSharedFader and the typed leaves share one value in the file.
        if (step.cutBeforeQuestionMark && key.contains(QLatin1Char('?')))
            key = key.section(QLatin1Char('?'), 0, 0);
    }
    return key;
}

void Walk::gradientAlphaAtLeastOnePercent(LeafValues &leaf) const
{
    if (!below(4.07) || !kStripBackgrounds.contains(leaf.leafKey))
        return;
    // The backup gets the same treatment because the 4.18 step may put it in place of the value.
    // An alpha of 0.005 is raised to 0.01, one of 0.5 stays, and a value that is no colour becomes
    // null.
    for (PlistValue *value : {&leaf.value, &leaf.backup}) {
        const std::optional<Color> colour = resolve(*value);
        if (!colour)
            *value = PlistValue();
        else if (colour->a < 0.01)
            setAlpha(*value, 0.01);
    }
}

// The file's value is kept as the backup; the 4.18 step below takes it back, so a file this old
// keeps its value (and nothing of the user's is lost).
void Walk::takesGradientsSeeThrough(LeafValues &leaf) const
{
    if (!below(4.08) || !collectionFlag(kStripBackground) || !kTakesGradients.contains(leaf.lookupKey))
        return;
    leaf.backup = leaf.value;
    // Indexes 0 and 1 are the plain top and bottom and become almost clear at 0.01; 2 and 3 are
    // the selected ones and get 0.15.
    setAlpha(leaf.value, kTakesGradients.indexOf(leaf.lookupKey) < 2 ? 0.01 : 0.15);
}

void Walk::blueButtonAndSliderAlpha(LeafValues &leaf) const
{
    if (!below(4.13))
        return;
    static const QHash<QString, double> alphas{
        {QStringLiteral("AssetSets:Global:Global  button:Global blue buttons:global blue buttons off"), 0.21},
        {QStringLiteral(
             "AssetSets:Global:Global  button:Top menu bar buttons:global top menu bar sliders:global "
             "top menubar slider button background"),
         0.21},
        {QStringLiteral("AssetSets:Global:Global  button:Top menu bar buttons:global top menu bar "
                        "sliders:sliders symbols"),
         0.76}};
    const auto it = alphas.constFind(leaf.lookupKey);
    if (it == alphas.cend())
        return;
    // For a built-in theme on 10.7 or later the value is cleared, so the one already in the tree
    // stays. Otherwise the colour is kept and only its alpha replaced.
    if (isBundleTheme && hostCode >= hostversion::k10_7_0)
        leaf.value = PlistValue();
    else
        setAlpha(leaf.value, *it);
}

void Walk::numbersFromText(LeafValues &leaf, const VTNodeData &record) const
{
    if (below(4.15) && kNumericKeys.contains(leaf.lookupKey) && leaf.value.isString())
        leaf.value = PlistValue(record.colorNameRef().toInteger());
}

void Walk::stripBackgroundsFromTheBackup(LeafValues &leaf) const
{
    if (!below(4.18) || !collection.contains(kStripBackground))
        return;
    // With the flag on, the strip and takes gradients come from the backup. For the takes
    // gradients of a file below 4.08 that is the value saved by takesGradientsSeeThrough, so this
    // step has to run after that one.
    if (collectionFlag(kStripBackground) &&
        (kStripBackgrounds.contains(leaf.leafKey) || kTakesGradients.contains(leaf.leafKey))) {
        leaf.value = leaf.backup;
        leaf.backup = PlistValue();
    }
    // The flag's own leaf is switched off whatever the file says. The test above reads the file's
    // collection and not the tree, so it gives the same answer whether this leaf is visited first
    // or last.
    if (leaf.lookupKey == kStripBackground)
        leaf.value = PlistValue(false);
}

void Walk::meterAlpha(LeafValues &leaf) const
{
    if (below(4.21) && hostCode >= hostversion::kOldestSupportedCode && leaf.leafKey == kMeterBackground)
        setAlpha(leaf.value, 0.5);
    // These scale the alpha the file has instead of replacing it: 0.8 becomes 0.28 for the plain
    // meter and 0.36 for the selected one.
    if (below(5.02) && hostCode >= hostversion::k10_7_0) {
        if (leaf.leafKey == kHeaderVolumeMeter)
            changeAlpha(leaf.value, [](double alpha) { return alpha * 0.35; });
        else if (leaf.leafKey == kHeaderVolumeMeter + QLatin1String(" Selected"))
            changeAlpha(leaf.value, [](double alpha) { return alpha * 0.45; });
    }
}

// Mixes two entries: red, green and blue come from the source key and alpha from the leaf's own. A
// source of 10,20,30 at full alpha and an own value at half alpha give 10,20,30 at half alpha. If
// either does not resolve, the value becomes null and the record is left alone.
void Walk::colourOfAnotherKey(LeafValues &leaf) const
{
    if (!below(5.04))
        return;
    const QHash<QString, QString> &sources = thememigration::colorSourceKeys();
    const auto source = sources.constFind(leaf.lookupKey);
    if (source == sources.cend())
        return;
    // When the file lacks the key, the alpha comes from the value in the tree. This reads another
    // part of the tree by key path, so it depends on nothing else writing there meanwhile.
    const PlistValue alphaSource = collection.contains(leaf.lookupKey)
                                       ? leaf.value
                                       : NSTreeNodeUtility::valueForKeyPath(leaf.lookupKey, root);
    const std::optional<Color> colour = resolve(collection.value(*source));
    const std::optional<Color> alpha = resolve(alphaSource);
    std::optional<QString> text;
    if (colour && alpha) {
        Color mixed = *colour;
        mixed.a = alpha->a;
        // The text follows the form of the value that gave the alpha, not of the one that gave the
        // colour.
        text = HexString::toStringValue(mixed, alphaSource.toString());
    }
    leaf.value = text ? PlistValue(*text) : PlistValue();
}

void Walk::pluginButtonAndGroupSlots(LeafValues &leaf) const
{
    if (!below(5.1))
        return;
    // Only opaque white in exactly this spelling is replaced, and only in a built-in theme, so a
    // colour the user chose is not touched.
    if (isBundleTheme && leaf.lookupKey == kPluginOffButton && leaf.value.isString() &&
        leaf.value.toString() == QLatin1String("sRGBColor:{255,255,255,100}"))
        leaf.value = PlistValue(QStringLiteral("sRGBColor:{255,255,255,9}"));
    if (leaf.leafKey == kGroupEmptySelected)
        setAlpha(leaf.value, 0.07);
    if (leaf.leafKey == kGroupEmptyUnselected)
        setAlpha(leaf.value, 0.1);
}

void Walk::regionHighlightAlpha(LeafValues &leaf) const
{
    if (below(5.12) && leaf.leafKey == QLatin1String("Colors.PianoRoll.RegionBackgroundHighlight"))
        setAlpha(leaf.value, 0.16);
}

void Walk::arrangeStripsFromTheBackup(LeafValues &leaf) const
{
    // The same exchange as in the 4.18 step, but under the arrange flag and without the mixer
    // strip's background, which is not in either list.
    if (below(5.13) && collectionFlag(kArrangeStripBackground) &&
        (kHeaderGradients.contains(leaf.lookupKey) || kTakesGradients.contains(leaf.lookupKey))) {
        leaf.value = leaf.backup;
        leaf.backup = PlistValue();
    }
}

void Walk::checkboxAlpha(LeafValues &leaf) const
{
    if (below(5.15) && leaf.leafKey == kCheckboxDeselected)
        setAlpha(leaf.value, 0.19);
}

void Walk::peakDisplay(LeafValues &leaf) const
{
    if (!below(5.16))
        return;
    // A built-in theme gives up its value for the normal range too; a user's theme keeps its
    // colour at an alpha of 0.35.
    if (leaf.leafKey == kPeakDisplay + QLatin1String("normal range")) {
        if (isBundleTheme)
            leaf.value = PlistValue();
        else
            setAlpha(leaf.value, 0.35);
    } else if (isBundleTheme && (leaf.leafKey == kPeakDisplay + QLatin1String("Warning range") ||
                                 leaf.leafKey == kPeakDisplay + QLatin1String("Peaking range"))) {
        leaf.value = PlistValue(); // the built-in theme's value stays
    }
}

// Each step works on what the steps before it left, so the calls have to stay in version order. A
// file at 4.05 goes through the whole chain, one at 5.13 only through the last two steps.
void Walk::valueSteps(LeafValues &leaf, const VTNodeData &record) const
{
    gradientAlphaAtLeastOnePercent(leaf);
    takesGradientsSeeThrough(leaf);
    blueButtonAndSliderAlpha(leaf);
    numbersFromText(leaf, record);
    stripBackgroundsFromTheBackup(leaf);
    meterAlpha(leaf);
    colourOfAnotherKey(leaf);
    pluginButtonAndGroupSlots(leaf);
    regionHighlightAlpha(leaf);
    arrangeStripsFromTheBackup(leaf);
    checkboxAlpha(leaf);
    peakDisplay(leaf);
}

void Walk::leaf(VTNodeData &record) const
{
    const std::optional<QString> leafKey = record.firstKeyPath();
    // A leaf without a key path has nothing to look up and keeps what it has.
    if (!leafKey)
        return;
    const std::optional<QString> lookupKey = keySteps(*leafKey, record);
    if (!lookupKey)
        return;
    if (*lookupKey == kPluginGroups) {
        const PlistValue &entry = collection.value(*lookupKey);
        // An empty array replaces the groups with an empty list, while anything other than an
        // array leaves them as they are. Entries that are not dictionaries are passed over.
        if (entry.isArray()) {
            PluginGroupList groups;
            for (const PlistValue &g : entry.toArray()) {
                if (g.isDict())
                    groups.push_back(PluginGroup::fromPlistDictionary(g.toDict()));
            }
            record.setPluginGroups(groups);
        }
        return;
    }
    if (*lookupKey == kTrackGrids) {
        const PlistValue &entry = collection.value(*lookupKey);
        if (entry.isDict())
            record.setTrackGridSettings(entry.toDict());
        return;
    }
    LeafValues values{*leafKey, *lookupKey, collection.value(*lookupKey),
                      backupCollection ? backupCollection->value(*lookupKey) : PlistValue()};
    // A plain copy in the current format: nothing to translate.
    if (version < NSTreeNodeUtility::kCurrentVersionNumber)
        valueSteps(values, record);
    // A key missing from the file ends up here as null. Writing it would wipe the colour the tree
    // already has.
    if (!values.value.isNull())
        record.setColorNameRef(values.value);
}

void Walk::node(const NSTreeNode *treeNode) const
{
    const std::shared_ptr<VTNodeData> record = treeNode ? treeNode->representedObject() : nullptr;
    if (!record)
        return;
    // Containers only lead further down; their own values are not looked up. A node without a
    // record ends the walk for everything below it.
    if (record->isContainer()) {
        for (const NSTreeNode::Ptr &child : treeNode->childNodes())
            node(child.get());
        return;
    }
    leaf(*record);
}

// The subtrees two levels down, which a file in the current format goes over on several threads:
// the top level alone is too uneven to share. Then no leaf reads another node, whose value may be
// changing on another thread.
std::vector<const NSTreeNode *> subtreesToShare(const NSTreeNode &root)
{
    std::vector<const NSTreeNode *> subtrees;
    for (const NSTreeNode::Ptr &child : root.childNodes()) {
        const std::shared_ptr<VTNodeData> &record = child ? child->representedObject() : nullptr;
        if (!record)
            continue; // the walk skips it and all below
        // A top-level leaf is listed itself, a container through its children: leaf A and
        // container B with B1 and B2 give A, B1 and B2. No subtree contains another, so no two
        // tasks visit the same node.
        if (!record->isContainer()) {
            subtrees.push_back(child.get());
            continue;
        }
        for (const NSTreeNode::Ptr &grandchild : child->childNodes())
            subtrees.push_back(grandchild.get());
    }
    return subtrees;
}

// A few: each pool thread woken costs about as much as a small subtree.
constexpr size_t kWalkTasks = 3;

} // namespace

void NSTreeNodeUtility::FixColor(NSTreeNode *node, const PlistDict &collection, double version,
                                 bool isBundleTheme, const PlistDict *backupColorCollection,
                                 const PlistDict &dictionaryFromBackup, const NSTreeNode *rootTreeNode)
{
    // The host version is read once here, so the whole walk decides by the same one.
    const Walk walk{collection,
                    version,
                    isBundleTheme,
                    backupColorCollection,
                    dictionaryFromBackup,
                    rootTreeNode,
                    Utility::sharedInstance().getLogicProversion()};
    const std::shared_ptr<VTNodeData> &record = node ? node->representedObject() : nullptr;
    // Older versions stay on this thread because their value steps may read other nodes through
    // the tree. A missing record or a single leaf leaves nothing to share out.
    if (version < kCurrentVersionNumber || !record || !record->isContainer()) {
        walk.node(node);
        return;
    }
    const std::vector<const NSTreeNode *> subtrees = subtreesToShare(*node);
    // The tasks use walk and subtrees by reference, so this call has to finish them all before it
    // returns. The tree must not be restructured meanwhile, since the list holds plain pointers.
    dispatch::concurrentPerform(
        subtrees.size(), [&](size_t at) { walk.node(subtrees[at]); }, kWalkTasks);
}
