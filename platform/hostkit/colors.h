#pragma once

// Colours of the host process: NSColor (component colours in sRGB, calibrated = generic RGB with
// gamma 1.8, device RGB, generic and device grey, Display P3, and catalogue colours resolved from a
// bundle's asset catalogue) and the graphics layer's CGColor.

#include "common/color.h"
#include "hostkitexport.h"
#include "objects.h"

#include <optional>

namespace hk {

enum class ColorModel { SRGB, GenericRGB, DeviceRGB, GenericGray, DeviceGray, DisplayP3 };

// An NSColor. Color spaces map: SRGB -> sRGB, Calibrated -> generic RGB, Grey -> generic grey,
// DisplayP3 -> Display P3.
HK_EXPORT Obj makeColor(const Color &color);
HK_EXPORT Obj makeColor(ColorModel model, double r, double g, double b, double a);
// The components of an NSColor or CGColor with their space (device RGB reads as sRGB, device grey
// as an sRGB grey); none for anything else.
HK_EXPORT std::optional<Color> colorOf(rt::Id color);
// The colour as drawn on the sRGB screen; opaque black for anything that is no colour.
HK_EXPORT Color srgbOf(rt::Id color);

// A CGColor.
HK_EXPORT Obj makeCGColor(const Color &color);

} // namespace hk
