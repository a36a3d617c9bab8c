#pragma once

// Where the 11.1 build's categories differ from the base build's: the legend's text fields colour
// only the volume label's background (their text colours come from the legend items and the late
// refresh), and only asset sets named "Buttons.AudioPlugIn_…" count as plug-in slot buttons.
namespace helperbuilds {

// Attaches the 11.1 forms over the base build's replacing methods (idempotent; after the base
// build's categories are registered, before the entry installs them).
void registerCategories11_1();

} // namespace helperbuilds
