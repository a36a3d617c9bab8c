#pragma once

#include <QString>

// The helper's reader of the applied-theme state file the application publishes. Read whole at
// each use, never cached.
namespace ThemeState {

// Fixed for the process once first asked.
QString url();
bool isDefaultThemeApplied();

} // namespace ThemeState
