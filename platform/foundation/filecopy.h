#pragma once

#include <QString>

namespace filecopy {

// Copies one regular file to a path that must not exist yet, keeping its mode. In-kernel copying
// (no temporary file and rename, unlike QFile::copy), which matters when a backup copies a whole
// framework. False when it cannot; a partly written target is removed.
bool copyNewFile(const QString &from, const QString &to);

} // namespace filecopy
