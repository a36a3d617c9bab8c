#pragma once

#include <QString>

// The 11.1 build's additions that depend on the running host's version: from host 11.2 on the
// dynamic mixer scale images (MAImageNode) and the mixer legend items the contents controller hands
// out are recoloured.
namespace helperbuilds {

// Whether the running host (its main bundle's short version) is that version or newer.
bool hostIsAtLeast(const QString &version);

// Gives MAImageNode its replacing method customUpdatePresentationObject:view:, NSViewController
// customLegendItemForIdentifier:, MAScaleNode customSetType: and MAView the track-layout cache's
// methods (idempotent).
void registerVersionSwitchedMethods();

} // namespace helperbuilds
