#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"
#include "vocabulary.h"

#include <QSet>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// Everything that is made from the vocabulary: the application's resources and the content of a
// stand-in host installation for one host version code. Pure functions of the vocabulary.
namespace generated {

// ---- the application's resources ----

// "data.bin": the root node dictionary in its long form (every field of every node).
PlistDict defaultTree(const Vocabulary &v);
// "DefalutColorsForNode_10_7": first key path -> colour string, for nodes whose colour no asset
// list holds (image nodes, catalogue colours).
PlistDict defaultNodeColors(const Vocabulary &v);
// "PluginHelper/PluginHelper": the bundle's default settings, with an empty "supportedVersions".
PlistDict pluginHelperDefaults(const Vocabulary &v);

// The recolouring tables: resource file name (without ".plist") -> content. Tables named twice
// ("gradientImageCollection" / "gradientImageCollection10_7") hold the pictures of host codes below
// 17 and of 17 and later.
std::vector<std::pair<QString, PlistValue>> recolourTables(const Vocabulary &v);

// The options of the track types whose colours and templates have variants of their own.
inline constexpr QLatin1StringView kTrackTypeOptions[] = {
    QLatin1StringView("audio"),      QLatin1StringView("aux"),        QLatin1StringView("master"),
    QLatin1StringView("stereo_out"), QLatin1StringView("instrument"), QLatin1StringView("bus"),
    QLatin1StringView("folder")};
// The first index of the key path list that holds option variants; the slots between the base
// entries and it are empty texts.
inline constexpr qsizetype kFirstOptionVariant = 2400;

// "keyPathList": the names whose positions name the preview pages' CSS variables: every key path
// of the tree in tree order, then the editor's own names (grid, first palette row, track-colour
// backgrounds); none twice. Option variants (see isOptionVariant) follow from kFirstOptionVariant,
// the slots before them are empty texts. None, with the reason, when the base entries reach
// kFirstOptionVariant.
std::optional<PlistArray> keyPathList(const Vocabulary &v, QString *error = nullptr);
// Whether the entry is base + "?" + a track-type option; with `bases` given, also whether its base
// is one of them.
bool isOptionVariant(const QString &entry, const QSet<QString> &bases);
// "svgKeyPathList": every SVGImages key path of the tree, option variants included, in tree order.
PlistArray svgKeyPathList(const Vocabulary &v);
// LogicProPluginList.plist: one dictionary per built-in plug-in ("name", "type", "subtype",
// "manufacturer", "id").
PlistArray builtInPluginList(const Vocabulary &v);

// ---- a host installation ----

struct HostAssetLists
{
    PlistDict resources; // MAResourcesMapping.plist: {"AssetSets": ...}
    PlistDict gui;       // MAGUIAssetMapping.plist
    PlistDict mixer;     // MAMixerAssetMapping.plist; empty below code 17
};
HostAssetLists hostAssetLists(const Vocabulary &v, int code);

struct CatalogueColor
{
    QString keyPath;
    QString renditionName; // "Colors/TrackHeader/Background"
    Color color;           // sRGB
};
enum class Catalogue { Resources, GenerativeInstruments };
// The colours of one catalogue, in vocabulary order; empty where the host has no such catalogue.
std::vector<CatalogueColor> catalogueColors(const Vocabulary &v, int code, Catalogue which);

struct HostImage
{
    QString name;     // as nodes name it: "MAMixer:mixer_insert_audio_dot.tif"
    int part = 0;     // framework part 0, 1, 3 or 4
    QString fileName; // "mixer_insert_audio_dot.tif"
    int pages = 1;
    QSize size;
    std::vector<Color> colors; // sRGB; the source colours this host version's nodes look for
    bool markers = false;      // carries the marker pixels of the recolouring's mix and shade rules
    int layers = 1;            // a multi-layer TIFF: each layer holds a share of the colour bands
};

// The pristine host images Tintora recolours from, by path below the resources folder
// ("Images/10.7/MAMixer/mixer_pan_knob.tif"): the host's own images of each version folder.
struct ReferenceImage
{
    QString path;
    HostImage image;
};
std::vector<ReferenceImage> referenceImages(const Vocabulary &v);

// The images the host ships in this version (custom images excluded).
std::vector<HostImage> hostImages(const Vocabulary &v, int code);

// The helper bundle's own images, as "<name>.png" below its resources folder: the panner, knob and
// fader families (one per track type, the panners' shared ones, each also selected) and the two
// prepared fader scales "FaderScale" and "LongFaderScale".
std::vector<ReferenceImage> bundleImages();

// The host's preference file on first start.
PlistDict hostPreferences(const Vocabulary &v);

// The gate of a key path or image name: the version codes in which its place exists.
VersionGate imagePlaceGate(const QString &imageName);
// The hue in whole degrees the host stores for a "BaseHue" colour (0-359).
int hueDegrees(const Color &srgb);

} // namespace generated
