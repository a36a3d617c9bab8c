#pragma once

#include "hostmethods.h"

// The strip's remaining nodes (surround panner, stereo spread, pan pointer shape, EQ thumbnail,
// level meter with its texture cache, fader with its knob) and the nodes' presentation layers:
// each node's layer is brought up to date through updatePresentationObject:view: and composited
// over the node's own drawing.
namespace standin {

std::span<const rt::MethodDefinition> planarPannerNodeMethods();
std::span<const rt::MethodDefinition> stereoSpreadNodeMethods();
std::span<const rt::MethodDefinition> shapeNodeMethods();
std::span<const rt::MethodDefinition> eqThumbnailNodeMethods();
std::span<const rt::MethodDefinition> levelMeterNodeMethods();
std::span<const rt::MethodDefinition> levelTextureCacheClassMethods();
std::span<const rt::MethodDefinition> faderNodeMethods();
std::span<const rt::MethodDefinition> imageNodeMethods();
std::span<const rt::IvarDefinition> imageNodeIvars();

// Adds the stereo spread and the pan pointer to a strip's stereo panner (before its cap).
void addPannerParts(rt::Id panner);
// Adds the EQ thumbnail, level meter and fader to a strip whose left edge is at x in the node view.
void addStripMeters(rt::Id strip, double x);
// Adds a surround panner in the place of a strip's stereo panner.
Obj addSurroundPanner(rt::Id strip, double x);
// Gives a strip's nodes the strip's highlight, as the host lights a selected strip's labels,
// buttons and controls.
void shareStripHighlight(rt::Id strip);

// The node's presentation layer (made on first use): the node's size, at its own origin.
Obj presentationLayer(rt::Id node);
// Brings a node and its children up to date, drawing each and compositing its layer over it.
void presentNodeTree(rt::Id node, rt::Id view, CGContextRef context);

} // namespace standin
