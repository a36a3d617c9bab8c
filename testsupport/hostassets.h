#pragma once

#include "foundation/plistvalue.h"

#include <QString>

// An independent reading of a host installation's asset lists, written from the key-path rules
// themselves, so tests can check what the stand-in host and the generated resources hold without
// the porting code.
namespace testsupport {

// The combined asset dictionary: the root asset list's entries, and each other present part's list
// under its part key ("MAGUI", "MAMixer", "MAGInstrumentsUI"; "AudioPlugin" from pluginHelperFile
// when given).
PlistDict combinedAssetDictionary(const QString &hostPath, int versionCode,
                                  const QString &pluginHelperFile = {});

// The value at a key path: a part key as the first component enters that part, anything else
// starts below "AssetSets"; "DOT" is a literal dot, "[n]" an array index; a "BaseHue" number
// reads as the "sRGBColor:" string of that fully saturated, fully bright hue. Null when absent.
PlistValue objectAtKeyPath(const QString &keyPath, const PlistDict &combined);

} // namespace testsupport
