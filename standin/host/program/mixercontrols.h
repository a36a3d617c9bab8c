#pragma once

#include "hostmethods.h"
#include "model/song.h"

// The strip's controls drawn in vector form: the pan knob with its cap, a send knob with its cap,
// the peak and empty group displays, the gain-reduction meter and the mute, solo,
// input-monitoring and record buttons.
namespace standin {

// The state of the display and symbol nodes.
std::span<const rt::IvarDefinition> controlNodeIvars();
std::span<const rt::MethodDefinition> knobNodeMethods();
// A knob's value, drawn in the knob's fill colour between its ring and its cap.
std::span<const rt::MethodDefinition> knobValueNodeMethods();
// What a send knob represents: its send's type and state.
std::span<const rt::MethodDefinition> sendDescriptionMethods();
std::span<const rt::IvarDefinition> sendDescriptionIvars();
std::span<const rt::MethodDefinition> stereoPannerNodeMethods();
std::span<const rt::MethodDefinition> capNodeMethods();
std::span<const rt::MethodDefinition> displayNodeMethods();
std::span<const rt::MethodDefinition> gainReductionNodeMethods();
std::span<const rt::MethodDefinition> symbolButtonNodeMethods();

// Adds the controls to strip number index, whose left edge is at x in the node view: the first
// strip's pan control is a surround panner unless the strip's pan is a knob, and the strips' peak
// displays show the normal, maximum and warning levels in turn.
void addStripControls(rt::Id strip, double x, std::int64_t index, const hostmodel::MixerStrip &model);

} // namespace standin
