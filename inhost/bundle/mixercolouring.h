#pragma once

#include "hostkit/objects.h"

#include <QString>
#include <cstdint>

// The mixer's strips and their text: labels, fader scales, strip backgrounds and borders, empty
// slots and their titles, and the buttons' image sets, titles and images (plug-in groups included).
namespace bundle {

// Adds the ThemeSupport methods to MATextNode, MAScaleNode, MAStripNode, MAScaleTick and
// MAButtonNode (each waits for its class when the host has not registered it yet).
void registerMixerStripThemeSupport();

// The plug-in group map's key for a plug-in: its three codes as "0x%08X:0x%08X:0x%08X".
QString makePluginID(std::uint32_t type, std::uint32_t subType, std::uint32_t manufacturer);

// Tests only: forgets the slot title images, as a new host run would.
void clearTitleImageCacheForTesting();

} // namespace bundle
