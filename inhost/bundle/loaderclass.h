#pragma once

#include "categorytable.h"

#include <QString>

// The bundle's principal class LoaderClass and its entry.
namespace bundle {

// The main application's selected theme: "Default" when its preferences cannot be read or hold
// no name.
QString getSelectedThemeName();
// NO only for the built-in theme named exactly "Default".
bool useCustomTheme();
// The oldest build's form of that gate: the theme named by kLastSelectedTheme in the application's
// preference file, read directly ("Default" when absent or not a text); NO for "Default".
bool useCustomThemeFromPreferenceFile();

// The entry's work over a table: the gate, the table's rows in order, the grid watcher. Runs
// once per process; later calls do nothing, so replacements are never swapped back.
void enter(std::span<const CategoryRow> table);

// Registers LoaderClass and the rows of the product table (idempotent).
void registerLoaderClass();
// The same for a build whose entry installs the rows of its own table (static, alive for the
// process). The first registration of the process decides the table.
void registerLoaderClass(std::span<const CategoryRow> table);

} // namespace bundle
