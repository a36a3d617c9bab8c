#pragma once

#include "hostversion.h"

#include <array>
#include <climits>

// The five places of the host's resources. Every deliverable iterates this one table: the index is
// the place's number in path tables and key paths, the key prefix the first component of its key
// paths.
namespace hostparts {

enum Index { kMAResources = 0, kMAGUI = 1, kPluginHelper = 2, kMAMixer = 3, kMAGenerativeInstrumentsUI = 4 };

struct Part
{
    Index index;
    // The framework (or, for the helper, the resource folder) holding the place's files.
    const char *name;
    // Empty for the main place, whose key paths carry no prefix.
    const char *keyPrefix;
    // The asset list file in the place's resources.
    const char *assetList;
    // The first host version code that has the place; 0: every host.
    int firstCode;
    // Hosts below this code keep the place's images in Base.lproj; 0: never.
    int imagesInBaseBefore;
};

inline constexpr std::array<Part, 5> kParts{{
    {kMAResources, "MAResources", "", "MAResourcesMapping.plist", 0, 0},
    {kMAGUI, "MAGUI", "MAGUI", "MAGUIAssetMapping.plist", 0, INT_MAX},
    {kPluginHelper, "PluginHelper", "AudioPlugin", "PluginHelper.plist", 0, 0},
    {kMAMixer, "MAMixer", "MAMixer", "MAMixerAssetMapping.plist", hostversion::k10_7_0, hostversion::k10_7_8},
    {kMAGenerativeInstrumentsUI, "MAGenerativeInstrumentsUI", "MAGInstrumentsUI", "NotAvailable.plist",
     hostversion::k11_0_0, 0},
}};
inline constexpr int kCount = int(kParts.size());

constexpr const Part &part(Index index)
{
    return kParts[std::size_t(index)];
}

constexpr bool isValidIndex(int index)
{
    return index >= 0 && index < kCount;
}

// Whether a host of this version code has the place.
constexpr bool existsIn(int index, int versionCode)
{
    return isValidIndex(index) && versionCode >= kParts[std::size_t(index)].firstCode;
}

constexpr bool imagesInBase(int index, int versionCode)
{
    return isValidIndex(index) && versionCode < kParts[std::size_t(index)].imagesInBaseBefore;
}

// The host's own frameworks; the helper place lies outside the host.
constexpr bool isHostFramework(int index)
{
    return isValidIndex(index) && index != kPluginHelper;
}

// The place whose lists hold the mixer's sets: the mixer framework once the host has one.
constexpr Index mixerSetsPart(int versionCode)
{
    return existsIn(kMAMixer, versionCode) ? kMAMixer : kMAGUI;
}

static_assert(kParts[kMAResources].index == kMAResources && kParts[kMAGUI].index == kMAGUI &&
              kParts[kPluginHelper].index == kPluginHelper && kParts[kMAMixer].index == kMAMixer &&
              kParts[kMAGenerativeInstrumentsUI].index == kMAGenerativeInstrumentsUI);

} // namespace hostparts
