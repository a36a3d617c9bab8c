#pragma once

#include "result.h"

#include <QString>

namespace folders {

// The mode of every folder Tintora makes: written by its owner only, whatever the umask, since
// the loader refuses anything below a folder others may write.
constexpr unsigned kFolderMode = 0755;

// Makes a folder and its missing parents, each new one with kFolderMode; folders that exist keep
// their mode. False, logged with the reason, when one cannot be made or is not a folder.
// Makes the folder and its missing parents; the reason names the folder that could not be made.
Result<void> makePath(const QString &path);

} // namespace folders
