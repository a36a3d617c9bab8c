#pragma once

#include "hostkit/objects.h"

#include <vector>

// Replacing exact source colours inside rectangles of a bitmap.
namespace bundle {

// One recolouring rule.
struct RectToSourceColorData
{
    rt::Rect mRect;              // pixel coordinates of the bitmap
    hk::Obj sourceColor;         // the colour to look for
    hk::Obj suggestedColor;      // its replacement; none leaves matching pixels alone
    double ignoreAlphaValue = 0; // above 0: the replacement's alpha is lowered by it less the pixel's
    bool compareAlphaValue = false;
};

// A colour of the calibrated RGB space.
hk::Obj pixelColorWithRed(double red, double green, double blue, double alpha);

// Recolours the bitmap (an NSBitmapImageRep) in place: each pixel takes the first rule whose
// rectangle holds it and whose source colour it has exactly.
void applyTransformationToBitMap(rt::Id bitmap, const std::vector<RectToSourceColorData> &rules);
// A recoloured copy of the image, as a new image.
hk::Obj applyTransformation(rt::Id image, const std::vector<RectToSourceColorData> &rules);

} // namespace bundle
