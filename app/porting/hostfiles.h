#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QString>

// Writing files inside the host: the old file may carry the immutable flag, which must be
// cleared first; the write itself is atomic so an interruption never leaves half a file.
namespace hostfiles {

// A failure when the flag could not be cleared (the file is then left alone) or the write failed.
Result<void> writeAtomically(const QString &path, const QByteArray &bytes);

// Whether a file reads whole as the kind its name gives: images decode, catalogues open, property
// lists parse. Kinds without a reader here only need to exist. A file that fails this is never
// copied over a live host file.
bool decodesAsItsKind(const QString &path);

// Copies a backup file over the live one, atomically, only when the backup reads whole as its
// kind. A failure, logged with path and reason, otherwise.
Result<void> putBack(const QString &backup, const QString &live);

// Removes the temporary files a killed writer left directly in a folder.
void removeLeftoverTemporaries(const QString &folder);

// Tintora's own images inside the host, which the backup must never take in.
bool isPluginGroupImageName(const QString &fileName);

} // namespace hostfiles
