#pragma once

#include "categorytable.h"

#include <span>

// What the builds for hosts older than 10.8 add to the base build: the class initialisation hook
// of NSView, which installs the clock, grid and notes-area swaps lazily as each view class is
// first used, and the oldest build's own gate and entry.
namespace helperbuilds {

enum class ViewHookForm {
    // 10.7 and 10.7.5: both clock views (sharing one once token), the notes area, and the grid
    // background only when the host sets an almost transparent one.
    Older,
    // The oldest build: the ruler clock and the grid view only, the grid background whenever the
    // theme has one.
    Oldest,
};

// Gives NSView the class method initialize of that form and the replacing methods it swaps in.
// The first registration of the process decides the form.
void registerViewInitializeHook(ViewHookForm form);

// Registers the oldest build: its form of the bundle's code, LoaderClass with the table and the
// entry that asks the preference file's gate, its own replacing methods and the hook. Binding does
// this once the host has every bound class.
void registerOldestBuild(std::span<const bundle::CategoryRow> table);
// Binds the oldest build: null once the host has every bound class and the build is registered,
// else the first missing class.
const char *bindOldestBuild(std::span<const char *const> boundClasses,
                            std::span<const bundle::CategoryRow> table);
// Binds the 10.7 or 10.7.5 build: as every build, then the hook of the older form.
const char *bindOlderBuild(std::span<const char *const> boundClasses,
                           std::span<const bundle::CategoryRow> table);

} // namespace helperbuilds
