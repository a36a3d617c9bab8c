#pragma once

#include "common/hostparts.h"
#include "foundation/plistvalue.h"

#include <QString>
#include <QStringList>
#include <array>

namespace core {

// The host's resource places, by index, as the common table numbers them.
using hostparts::kMAGenerativeInstrumentsUI;
using hostparts::kMAGUI;
using hostparts::kMAMixer;
using hostparts::kMAResources;
using hostparts::kPluginHelper;
inline constexpr int kFrameworkCount = hostparts::kCount;

// The kinds of the host's colour strings, by their prefixes.
inline constexpr std::array<const char *, 10> kColorStringKinds{"sRGBColor:",
                                                                "GrayColor:",
                                                                "sRGBByteColor:",
                                                                "CGColorRefsRGBColor:",
                                                                "CharacterWhiteImage:",
                                                                "CharacterRGBImage:",
                                                                "SystemSymbolWhiteImage:",
                                                                "SystemSymbolRGBImage:",
                                                                "CustomSymbolWhiteImage:",
                                                                "CustomSymbolRGBImage:"};

// The images Tintora writes into the host although the host ships none of them.
QStringList customImageNames();

// The seven track grid settings with the values they take when the host's preference file has
// none, in the order they are stored. Seeding the user's settings and writing them back into the
// host read this one table.
const PlistDict &trackGridSettingFallbacks();

} // namespace core
