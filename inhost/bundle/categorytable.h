#pragma once

#include "runtime/runtime.h"

#include <span>

// The bundle's categories as one table: the order in which the entry installs them, each
// category's target classes and the (replaced, replacing) selector pairs it swaps on each.
namespace bundle {

struct SwapPair
{
    const char *replaced;
    const char *replacing;
    bool classMethod = false;
    // Installed only when the theme draws with the bundle's images.
    bool imagesOnly = false;
};

struct SwapTarget
{
    // A host class looked up by name, or null for the category's own class. A named class
    // missing from the running host is skipped with its pairs.
    const char *hostClassName;
    std::span<const SwapPair> pairs;
    // Without a once token a second addSwizzleMethod would swap back; only the entry's single
    // run keeps such targets single.
    bool onceToken = true;
    // The named class is looked up at the first send only: one missing then is never installed.
    bool lookUpOnce = false;
};

struct CategoryRow
{
    enum class Condition { Always, TrackColorAsArrangeStripBackground };

    const char *categoryClass;
    std::span<const SwapTarget> targets;
    Condition condition = Condition::Always;
    // What a build's row installs besides its swaps, run before them; null: nothing.
    void (*installFirst)() = nullptr;
    // Asks the selected-theme gate again at each send and installs nothing when it says no.
    bool asksGate = false;
};

// The product's table, in installation order.
std::span<const CategoryRow> categoryTable();

// Options read from the colour store that decide which rows and pairs install.
struct InstallOptions
{
    bool useTrackColorAsArrangeStripBackground = false;
    bool useImagesToDraw = false;
};

// Sends addSwizzleMethod to each row's category class in order (rows whose condition fails are
// left out). Each category class answers it from the rows registered with registerRows.
void installRows(std::span<const CategoryRow> rows, const InstallOptions &options);

// Gives each row's category class the class method addSwizzleMethod, which installs that row's
// targets. Rows of a table must stay alive for the process (static tables).
void registerRows(std::span<const CategoryRow> rows);

// What addSwizzleMethod does for one row; exposed so tests can call it twice.
void installRow(const CategoryRow &row, const InstallOptions &options);

} // namespace bundle
