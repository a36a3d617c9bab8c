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
    // Writes the track background and grid settings into the host's preference file. With no
    // settings, the user's saved "trackGridSettings" go back in (the restore).
    static void UpdateTrackGridPreferences(std::optional<PlistDict> settings, AssetCarColorCollection *collection,
                                           const QString &contentBarBGColor, PlistDict *dictionary,
                                           const PlistDict *backupDict, NSTreeNode *rootTreeNode);
};
