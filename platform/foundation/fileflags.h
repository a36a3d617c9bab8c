#pragma once

#include <QString>
#include <optional>

// The file system's immutable attribute (what the platform calls a locked file). Only a
// privileged process may change it.
namespace fileflags {

// None when the flag cannot be read (no such file, or a file system without flags).
std::optional<bool> isImmutable(const QString &path);
// True when the flag now has the asked value.
bool setImmutable(const QString &path, bool immutable);

} // namespace fileflags
