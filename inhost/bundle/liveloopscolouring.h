#pragma once

// The Live Loops grid's six colour classes: each host getter answers the theme's colour for one
// fixed key, or the host's own colour when the theme has none.
namespace bundle {

// Adds the replacing getters to the six classes (each waits for a class not registered yet).
void registerLiveLoopsThemeSupport();

} // namespace bundle
