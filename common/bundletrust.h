#pragma once

#include <QString>
#include <optional>

// Whether code may be loaded from a bundle (or a library file) in the user's data folder. It is refused when
// it, anything inside it or a folder between the data folder and it is a symbolic link, belongs to another
// user, or may be written by the group or others: any of these would let someone else choose the code that
// runs inside the host.
namespace bundletrust {

// None when the bundle may be loaded; else why not. bundlePath must lie inside baseFolder, which
// itself (the user's data folder) is not examined.
std::optional<QString> refusal(const QString &baseFolder, const QString &bundlePath);

} // namespace bundletrust
