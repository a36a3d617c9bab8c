#pragma once

#include "runtime/runtime.h"

// The categories that colour the loop browser, library, file browser, toolbar buttons and a few
// pop-up menus, and the route of the host's named asset colours: each replacement lets the host
// do its own work, then applies the theme's colour when the store has one.
namespace bundle {

// The identifier of the host's shared resources framework, whose catalogue answers the named
// colours that neither the theme nor the main bundle has.
inline constexpr char kMAResourcesIdentifier[] = "com.apple.music.apps.MAResources";

// Adds the replacing methods to their classes (each waits for a host class not registered yet).
void registerBrowserThemeSupport();

} // namespace bundle
