#pragma once

#include "categorytable.h"

// The 11.1 build's late loading: from host 12.0.1 the loader brings the bundle in after the host's
// windows are open and have fetched their colours, so the entry walks them once after installing
// the replacements and makes each affected view fetch, set or draw its colours again.
namespace helperbuilds {

// Gives LoaderClass refreshWindows, findSubviewOfClass:inView: and the four reset… methods, and
// an entry that installs this table's rows and then refreshes the open windows (idempotent; after
// LoaderClass is registered).
void registerLateLoading(std::span<const bundle::CategoryRow> table);

} // namespace helperbuilds
