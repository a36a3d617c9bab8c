#pragma once

#include <QString>

namespace filecopy {

// Copies one regular file to a path that must not exist yet, keeping its mode. The bytes go
// in-kernel into a temporary file beside the target, which is renamed to it only when whole, so a
// process killed meanwhile never leaves a short copy under the target's name (the temporary one is
// recognised by atomicfile::isTemporaryName). False, logged with the reason, when it cannot.
[[nodiscard]] bool copyNewFile(const QString &from, const QString &to);

// The same copy written straight under the target's name (which must not exist), for a folder no
// one reads yet: one put in place whole or removed whole, so a short copy is never seen and the
// temporary file and rename of each file are saved. False, logged, when it cannot.
[[nodiscard]] bool copyIntoUnpublishedFolder(const QString &from, const QString &to);

} // namespace filecopy
