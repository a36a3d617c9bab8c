#pragma once

// Drawing with the current graphics context (NSGraphicsContext currentContext), as views,
// images and text do. Each thread has its own current context and its own stack of saved ones.

#include "coregraphics.h"

// Fills with the current fill colour (NSColor set / setFill) in the current context.
HK_EXPORT void NSRectFill(NSRect rect);
// operation: the platform's compositing operation (1 copy, 2 source over, ...).
HK_EXPORT void NSRectFillUsingOperation(NSRect rect, int operation);
HK_EXPORT void NSFrameRect(NSRect rect);
HK_EXPORT void NSFrameRectWithWidth(NSRect rect, double width);
HK_EXPORT void NSRectClip(NSRect rect);
HK_EXPORT void NSEraseRect(NSRect rect);

namespace hk {
// The current NSGraphicsContext and its CGContext (null when none).
HK_EXPORT rt::Ref<rt::Object> currentGraphicsContext();
HK_EXPORT rt::Ref<rt::Object> currentCGContext();
// An NSGraphicsContext over a CGContext (what graphicsContextWithCGContext:flipped: answers).
HK_EXPORT rt::Ref<rt::Object> graphicsContextFor(CGContextRef context, bool flipped);
} // namespace hk
