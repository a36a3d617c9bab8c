#pragma once

#include <QString>
#include <sys/types.h>

// Whether a process carries a library: its memory map names it. Right after exec the preloads may
// not be mapped yet, so the map is read again until it lists the C library (at most a short
// wait); when the map cannot be read, the process's start environment (LD_PRELOAD) answers.
namespace workspace {

inline constexpr int kMapsSettleMilliseconds = 500;

bool processCarriesLibrary(pid_t pid, const QString &libraryName,
                           int settleMilliseconds = kMapsSettleMilliseconds);

} // namespace workspace
