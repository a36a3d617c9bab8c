// The theme format migration: every leaf takes its value from the file under the key the file's
// format version used, adjusted where older versions stored the value differently.
#include "thememigration.h"

#include "common/hexstring.h"
#include "common/hostversion.h"
#include "nstreenodeutility.h"
#include "utility.h"
#include "vtnodedata.h"

#include <functional>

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
const QStringList kTakesGradients{QStringLiteral("Colors.TrackHeader.TakesTrack_GradientTop"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_GradientBottom"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_SelectedGradientTop"),
                                  QStringLiteral("Colors.TrackHeader.TakesTrack_SelectedGradientBottom")};
const QStringList kStripBackgrounds =
    kHeaderGradients + QStringList{QStringLiteral("Colors.Mixer.ChannelStrip_SelectedBG")};
const QStringList kNumericKeys{QStringLiteral("Colors.Regions.Values.baseBrightness"),
                               QStringLiteral("Colors.Regions.Values.baseSaturation"),
                               QStringLiteral("Colors.Regions.Values.brightnessDiff"),
                               QStringLiteral("Colors.Regions.Values.saturationDiff"),
                               QStringLiteral("Colors.Regions.Values.groups"),
                               QStringLiteral("AudioPlugin.UseTrackColor_MixerHighlightedOpacity"),
                               QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity"),
                               QStringLiteral("AudioPlugin.UseTrackColor_ArrangeOpacity"),
                               QStringLiteral("AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity")};
const QString kMeterBackground =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Level "
                   "Indicators - Vu meter:vu meter background");
const QString kHeaderVolumeMeter =
    QStringLiteral("AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header "
                   "volume:track header volume fader:track header volume meter background");
const QString kGroupEmptySelected =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty selected");
const QString kGroupEmptyUnselected =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Group:Background:empty unselected");
const QString kPeakDisplay =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:");
const QString kCheckboxDeselected =
    QStringLiteral("AssetSets:Global:Global  button:Global  checkboxes:global checkboxes Deselected");

struct Walk
{
    const PlistDict &collection;
    double version;
    bool isBundleTheme;
    const PlistDict *backupCollection;
    const PlistDict &backupDict;
    const NSTreeNode *root;
    int hostCode;

    bool below(double threshold) const { return version < threshold; }

    std::optional<Color> resolve(const PlistValue &value) const
    {
        return NSTreeNodeUtility::colorForKey(value, backupDict, root, true);
    }

    // Resolves the value, changes its alpha and writes it back in the kind of colour string it
    // came as; a value without colour becomes none.
    void changeAlpha(PlistValue &value, const std::function<double(double)> &alpha) const
    {
        std::optional<Color> c = resolve(value);
        if (!c) {
            value = PlistValue();
            return;
        }
        c->a = alpha(c->a);
        const std::optional<QString> text = HexString::toStringValue(*c, value.toString());
        value = text ? PlistValue(*text) : PlistValue();
    }

    void setAlpha(PlistValue &value, double alpha) const
    {
        changeAlpha(value, [alpha](double) { return alpha; });
    }

    bool collectionFlag(const QString &key) const { return collection.value(key).toBool(false); }

    std::optional<QString> keySteps(const QString &N, VTNodeData &record) const;
    void valueSteps(const QString &N, const QString &K, PlistValue &value, PlistValue &backup,
                    const VTNodeData &record) const;
    void leaf(VTNodeData &record) const;
    void node(const NSTreeNode *n) const;
};

std::optional<QString> Walk::keySteps(const QString &N, VTNodeData &record) const
{
    QString K = N;
    for (const thememigration::KeyStep &step : thememigration::keySteps()) {
        const bool applies =
            step.test == thememigration::Test::Equal ? version == step.threshold : version < step.threshold;
        if (!applies || hostCode < step.minHostCode)
            continue;
        if (const auto it = step.renames.constFind(K); it != step.renames.cend()) {
            K = *it;
            continue;
        }
        if (isBundleTheme && step.droppedForBundleTheme.contains(K))
            return std::nullopt;
        if (!isBundleTheme) {
            if (const auto it = step.renamesIfNoBundle.constFind(K); it != step.renamesIfNoBundle.cend()) {
                K = *it;
                continue;
            }
        }
        if (const auto it = step.fixedValues.constFind(K); it != step.fixedValues.cend()) {
            record.setColorNameRef(PlistValue(*it));
            return std::nullopt;
        }
        if (const auto it = step.renamesByValue.constFind(K); it != step.renamesByValue.cend()) {
            const PlistValue &fileValue = collection.value(K);
            if (fileValue.isString() && fileValue.toString().trimmed() == it->first)
                K = it->second;
            continue;
        }
        if (const auto it = step.renamesByHost.constFind(K); it != step.renamesByHost.cend()) {
            K = hostCode < hostversion::k10_8 ? it->first : it->second;
            continue;
        }
        if (step.cutBeforeQuestionMark && K.contains(QLatin1Char('?')))
            K = K.section(QLatin1Char('?'), 0, 0);
    }
    return K;
}

void Walk::valueSteps(const QString &N, const QString &K, PlistValue &value, PlistValue &backup,
                      const VTNodeData &record) const
{
    if (below(4.07) && kStripBackgrounds.contains(N)) {
        const auto atLeastOnePercent = [this](PlistValue &v) {
            const std::optional<Color> c = resolve(v);
            if (!c)
                v = PlistValue();
            else if (c->a < 0.01)
                setAlpha(v, 0.01);
        };
        atLeastOnePercent(value);
        atLeastOnePercent(backup);
    }
    if (below(4.08) && collectionFlag(kStripBackground) && kTakesGradients.contains(K)) {
        backup = value;
        setAlpha(value, kTakesGradients.indexOf(K) < 2 ? 0.01 : 0.15);
    }
    if (below(4.13)) {
        static const QHash<QString, double> alphas{
            {QStringLiteral("AssetSets:Global:Global  button:Global blue buttons:global blue buttons off"),
             0.21},
            {QStringLiteral(
                 "AssetSets:Global:Global  button:Top menu bar buttons:global top menu bar sliders:global "
                 "top menubar slider button background"),
             0.21},
            {QStringLiteral("AssetSets:Global:Global  button:Top menu bar buttons:global top menu bar "
                            "sliders:sliders symbols"),
             0.76}};
        if (const auto it = alphas.constFind(K); it != alphas.cend()) {
            if (isBundleTheme && hostCode >= hostversion::k10_7_0)
                value = PlistValue();
            else
                setAlpha(value, *it);
        }
    }
    if (below(4.15) && kNumericKeys.contains(K) && value.isString())
        value = PlistValue(record.colorNameRef().toInteger());
    if (below(4.18) && collection.contains(kStripBackground)) {
        if (collectionFlag(kStripBackground) &&
            (kStripBackgrounds.contains(N) || kTakesGradients.contains(N))) {
            value = backup;
            backup = PlistValue();
        }
        if (K == kStripBackground)
            value = PlistValue(false);
    }
    if (below(4.21) && hostCode >= hostversion::kOldestSupportedCode && N == kMeterBackground)
        setAlpha(value, 0.5);
    if (below(5.02) && hostCode >= hostversion::k10_7_0) {
        if (N == kHeaderVolumeMeter)
            changeAlpha(value, [](double a) { return a * 0.35; });
        else if (N == kHeaderVolumeMeter + QLatin1String(" Selected"))
            changeAlpha(value, [](double a) { return a * 0.45; });
    }
    if (below(5.04)) {
        const QHash<QString, QString> &sources = thememigration::colorSourceKeys();
        if (const auto it = sources.constFind(K); it != sources.cend()) {
            const PlistValue alphaSource =
                collection.contains(K) ? value : NSTreeNodeUtility::valueForKeyPath(K, root);
            const std::optional<Color> color = resolve(collection.value(*it));
            const std::optional<Color> alpha = resolve(alphaSource);
            std::optional<QString> text;
            if (color && alpha) {
                Color c = *color;
                c.a = alpha->a;
                text = HexString::toStringValue(c, alphaSource.toString());
            }
            value = text ? PlistValue(*text) : PlistValue();
        }
    }
    if (below(5.1)) {
        if (isBundleTheme && K == kPluginOffButton && value.isString() &&
            value.toString() == QLatin1String("sRGBColor:{255,255,255,100}"))
            value = PlistValue(QStringLiteral("sRGBColor:{255,255,255,9}"));
        if (N == kGroupEmptySelected)
            setAlpha(value, 0.07);
        if (N == kGroupEmptyUnselected)
            setAlpha(value, 0.1);
    }
    if (below(5.12) && N == QLatin1String("Colors.PianoRoll.RegionBackgroundHighlight"))
        setAlpha(value, 0.16);
    if (below(5.13) && collectionFlag(kArrangeStripBackground) &&
        (kHeaderGradients.contains(K) || kTakesGradients.contains(K))) {
        value = backup;
        backup = PlistValue();
    }
    if (below(5.15) && N == kCheckboxDeselected)
        setAlpha(value, 0.19);
    if (below(5.16)) {
        if (N == kPeakDisplay + QLatin1String("normal range")) {
            if (isBundleTheme)
                value = PlistValue();
            else
                setAlpha(value, 0.35);
        } else if (isBundleTheme && (N == kPeakDisplay + QLatin1String("Warning range") ||
                                     N == kPeakDisplay + QLatin1String("Peaking range"))) {
            value = PlistValue(); // the built-in theme's value stays
        }
    }
}

void Walk::leaf(VTNodeData &record) const
{
    const std::optional<QString> N = record.firstKeyPath();
    if (!N)
        return;
    const std::optional<QString> K = keySteps(*N, record);
    if (!K)
        return;
    if (*K == kPluginGroups) {
        const PlistValue &entry = collection.value(*K);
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
    if (*K == kTrackGrids) {
        const PlistValue &entry = collection.value(*K);
        if (entry.isDict())
            record.setTrackGridSettings(entry.toDict());
        return;
    }
    PlistValue value = collection.value(*K);
    PlistValue backup = backupCollection ? backupCollection->value(*K) : PlistValue();
    // A plain copy in the current format: nothing to translate.
    if (version < NSTreeNodeUtility::kCurrentVersionNumber)
        valueSteps(*N, *K, value, backup, record);
    if (!value.isNull())
        record.setColorNameRef(value);
}

void Walk::node(const NSTreeNode *n) const
{
    const std::shared_ptr<VTNodeData> record = n ? n->representedObject() : nullptr;
    if (!record)
        return;
    if (record->isContainer()) {
        for (const NSTreeNode::Ptr &child : n->childNodes())
            node(child.get());
        return;
    }
    leaf(*record);
}

} // namespace

void NSTreeNodeUtility::FixColor(NSTreeNode *node, const PlistDict &collection, double version,
                                 bool isBundleTheme, const PlistDict *backupColorCollection,
                                 const PlistDict &dictionaryFromBackup, const NSTreeNode *rootTreeNode)
{
    const Walk walk{collection,
                    version,
                    isBundleTheme,
                    backupColorCollection,
                    dictionaryFromBackup,
                    rootTreeNode,
                    Utility::sharedInstance().getLogicProversion()};
    walk.node(node);
}
