#pragma once

#include "foundation/result.h"

#include <QString>

class NSTreeNode;

// Whole theme files written, copied or replaced, each with the reason a user can be shown when it
// fails.
namespace themefilecopy {

// Replaces `target` by a copy of `source` through a temporary file beside it, so a source that
// cannot be read (or a copy that fails) leaves the target as it was.
Result<void> replaceWithCopy(const QString &source, const QString &target);
// A copy of `source` at `target`, which must not exist yet.
Result<void> copyToNew(const QString &source, const QString &target);
// The tree written to the theme file at `path`, with every node's names and display data when
// saveAllNodes.
Result<void> saveTree(const NSTreeNode *root, const QString &path, bool saveAllNodes);

} // namespace themefilecopy
