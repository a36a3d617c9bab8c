#pragma once

#include "foundation/result.h"

#include <QString>

namespace themefilecopy {

// Replaces `target` by a copy of `source` through a temporary file beside it, so a source that
// cannot be read (or a copy that fails) leaves the target as it was. A failure, with the reason, when nothing
// was copied.
Result<void> replaceWithCopy(const QString &source, const QString &target);

} // namespace themefilecopy
