#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"

#include <QHash>
#include <QString>

#include <optional>

class NSTreeNode;

// Colours collected for the host's asset catalogues: key path ("Asset_Car..." ) -> sRGB colour.
using AssetCarColorCollection = QHash<QString, Color>;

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
