#pragma once

// What the image classes share: bitmap representations' pixels and their drawing.

#include "contextdata.h"
#include "tiffcodec.h"

namespace hk {

std::shared_ptr<PixelBuffer> bitmapPixels(rt::Id rep);
double bitmapScale(rt::Id rep);
NSSize repSize(rt::Id rep);
bool isBitmapRep(rt::Id object);
Obj makeBitmapRep(std::shared_ptr<PixelBuffer> pixels, NSSize size = {});
Obj makeBitmapRep(const ImageFrame &frame);
// Draws a representation into a user-space rectangle of the current context. source is in the
// representation's pixels (top-left origin); an empty source means all of it.
void drawRep(rt::Id rep, const NSRect &destination, const QRectF &source, int operation, double fraction,
             bool respectFlipped);
// An NSImage holding the representations, sized like the first.
Obj makeImage(const std::vector<Obj> &reps, NSSize size = {});

} // namespace hk
