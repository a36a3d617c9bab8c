#pragma once

#include <QByteArray>
#include <QString>

// Writing files inside the host: the old file may carry the immutable flag, which must be
// cleared first; the write itself is atomic so an interruption never leaves half a file.
namespace hostfiles {

// False when the flag could not be cleared (the file is then left alone) or the write failed.
bool writeAtomically(const QString &path, const QByteArray &bytes);

// Tintora's own images inside the host, which the backup must never take in.
bool isPluginGroupImageName(const QString &fileName);

} // namespace hostfiles
