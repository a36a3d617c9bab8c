#pragma once

#include <QString>

namespace filecopy {

// Copies one regular file to a path that must not exist yet, keeping its mode. The bytes go
// in-kernel into a temporary file beside the target, which is renamed to it only when whole, so a
// process killed meanwhile never leaves a short copy under the target's name (the temporary one is
// recognised by atomicfile::isTemporaryName). False, logged with the reason, when it cannot.
[[nodiscard]] bool copyNewFile(const QString &from, const QString &to);

} // namespace filecopy
