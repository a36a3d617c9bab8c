#pragma once

#include <QString>

// The mixer's panners, knobs, caps, EQ thumbnail titles, display fields and the pan knob image of
// shape nodes.
namespace bundle {

// Adds the ThemeSupport methods to MAPlanarPannerNode, MADisplayNode, _MAStereoPannerSpreadNode,
// MAEQThumbnailNode, MAKnobNode, MAStereoPannerNode, _MAStereoPannerCapNode, _MACapNode and
// MAShapeNode (each waits for its class when the host has not registered it yet).
void registerMixerPannerThemeSupport();

// A pan control: "pan", or a name beginning with "midiAssignKnob".
bool isPanLike(const QString &name);

} // namespace bundle
