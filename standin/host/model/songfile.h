#pragma once

#include "song.h"

#include <QString>
#include <optional>

// The stand-in host's project documents: one property-list file with the extension "logicx".
// Missing entries take the defaults of Song; entries of the wrong kind make the file unreadable,
// so a broken document is refused rather than half opened.
namespace songfile {

inline constexpr char kExtension[] = "logicx";

std::optional<hostmodel::Song> read(const QString &path, QString *error = nullptr);
bool write(const hostmodel::Song &song, const QString &path);

} // namespace songfile
