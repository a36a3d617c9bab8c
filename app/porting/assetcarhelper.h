#pragma once

#include "common/color.h"
#include "foundation/result.h"

#include <QByteArray>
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
    // The catalogue at `source` with those colours changed, as the bytes of its whole file, for a
    // caller that writes it elsewhere; `source` itself is never written. A failure, naming it, when
    // it cannot be opened or has no renditions.
    static Result<QByteArray> updatedColors(const QString &source, const QHash<QString, Color> &collection);
};
