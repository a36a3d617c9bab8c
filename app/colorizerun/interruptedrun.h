#pragma once

#include <QString>
#include <optional>

// The next start's repair of a Colorize run that was ended before it recorded its outcome (the
// application was killed, or the machine stopped): the host may hold part of a theme while the
// records name another, so its files are put back from the backup and Default is recorded.
namespace interruptedrun {

// Runs before the start-up backup, off the main thread. What to tell the user, when a run was
// found; none otherwise.
std::optional<QString> repair();

} // namespace interruptedrun
