#pragma once

#include "common/color.h"

#include <QHash>
#include <QString>

// Rewrites colour renditions of a host asset catalogue in place.
class AssetCarHelper final
{
public:
    // collection: rendition name ("Colors/TrackHeader/Background") -> colour. Only the renditions
    // it names change; every other entry keeps its bytes.
    static void updateColors(const QString &path, const QHash<QString, Color> &collection);
};
