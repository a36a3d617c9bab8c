#pragma once

#include "foundation/plistvalue.h"
#include "utility.h"

#include <QString>

#include <optional>

class NSTreeNode;

// Writes a theme into the host. This part holds the host's track grid preferences.
class ColorizeThemeHelper final
{
public:
    // A deep copy whose containers can be changed without touching the original (values share
    // storage until changed, so this is a plain copy).
    static PlistValue CreateMutableCopy(const PlistValue &value) { return value; }

    // Whether a value may be written at a key path: numeric keys always, else the colour test.
    static bool isValidColor(const PlistValue &value, const QString &keyPath, const PlistDict &dictionary);

    // Writes one value at one key path of `dictionary`, in the kind of colour string the host file
    // has there. Without `forceUpdate`, only over an existing value of the same kind.
    static void SetValueForKeyPath(const QString &keyPath, PlistValue value, PlistDict &dictionary,
                                   const PlistDict &backupDict, const NSTreeNode *rootTreeNode,
                                   bool forceUpdate = false);

    // Writes the track background and grid settings into the host's preference file. With no
    // settings, the user's saved "trackGridSettings" go back in (the restore). With a collection
    // (the apply), the arrange workspace colours go into it and into the bundle's settings.
    static void UpdateTrackGridPreferences(std::optional<PlistDict> settings, AssetCarColorCollection *collection,
                                           const QString &contentBarBGColor, PlistDict *dictionary,
                                           const PlistDict *backupDict, NSTreeNode *rootTreeNode);
};
