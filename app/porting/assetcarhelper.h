#pragma once

#include "common/color.h"
#include "foundation/result.h"

#include <QHash>
#include <QString>

// Rewrites colour renditions of a host asset catalogue in place.
class AssetCarHelper final
{
public:
    // collection: rendition name ("Colors/TrackHeader/Background") -> colour. Only the renditions
    // it names change; every other entry keeps its bytes. A failure, naming the file, when the
    // catalogue cannot be opened or written; the file then stays as it was.
    static Result<void> updateColors(const QString &path, const QHash<QString, Color> &collection);
};
