#pragma once

#include "common/keypath.h"
#include "foundation/plistvalue.h"
#include "vocabulary.h"

#include <QString>
#include <QStringList>

// Where the host keeps the value of a key path, by the key-path grammar: the first "."-separated
// component names a framework part ("MAGUI", "MAMixer", "MAGInstrumentsUI", "AudioPlugin"), or else
// the path lies below the root asset list's "AssetSets"; "Asset_Car." and "Asset_Car_GI." paths are
// catalogue colours, "SVGImages" paths template images. The grammar itself (components, "[n]"
// indexes, reading and storing along a path) is the shared one of common/keypath.h.
namespace keypath {

enum class Home {
    AssetList,           // a framework part's asset list (part 0, 1, 3 or 4)
    PluginHelper,        // the bundle's settings, "AudioPlugin."
    Catalogue,           // "Asset_Car.": MAResources' catalogue
    GenerativeCatalogue, // "Asset_Car_GI.": MAGenerativeInstrumentsUI's catalogue
    SvgTemplate,         // "SVGImages..."
    Sentinel,            // "Asset Sets:Track Grids", "Asset Sets:PluginGroups"
    NodeOnly,            // no host file holds it (image node identities such as "AssetSets:Windows:...")
};

inline constexpr char kTrackGridsKeyPath[] = "Asset Sets:Track Grids";
inline constexpr char kPluginGroupsKeyPath[] = "Asset Sets:PluginGroups";

// The part index 0-4 of the framework part named by the first component; 0 for every other path.
int partIndex(const QString &path);
// The part key of an index: "", "MAGUI", "AudioPlugin", "MAMixer", "MAGInstrumentsUI".
QString partKey(int index);
Home homeOf(const QString &path);
// The codes in which the host has the place at all.
VersionGate placeGate(const QString &path);

// The catalogue's rendition name: the path without its prefix, "." turned into "/".
QString renditionName(const QString &path);
bool isBaseHue(const QString &path);
bool isNumericKey(const QString &path); // BaseHue, emptySlotBGCornerRadius, UseTrackColor*, useShared*

} // namespace keypath
