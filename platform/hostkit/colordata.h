#pragma once

// The state shared by NSColor and CGColor.

#include "colors.h"
#include "internal.h"

namespace hk {

struct ColorData
{
    ColorModel model = ColorModel::SRGB;
    double c[4] = {0, 0, 0, 1}; // red, green, blue, alpha; greys keep their white in all three
    // Catalogue colours (type 2) remember where they came from; their components are the resolved ones.
    bool catalog = false;
    QString catalogName;
    QString colorName;

    bool isGray() const { return model == ColorModel::GenericGray || model == ColorModel::DeviceGray; }
    Color color() const; // with its space tag
    Color srgb() const;  // as drawn
    bool operator==(const ColorData &o) const
    {
        return model == o.model && catalog == o.catalog && catalogName == o.catalogName &&
               colorName == o.colorName && std::equal(std::begin(c), std::end(c), std::begin(o.c));
    }
};

ColorData colorDataFrom(const Color &color);
ColorData *nsColorData(rt::Id object);
ColorData *cgColorData(rt::Id object);
Obj makeNSColor(const ColorData &data);
Obj makeCGColorFrom(const ColorData &data);
// A colour of a bundle's asset catalogue, by rendition name; none when the bundle has none.
std::optional<ColorData> catalogColor(rt::Id bundle, const QString &name);
// Draws with the colour in the current graphics context (NSColor set / setFill / setStroke).
void setCurrentContextColor(const ColorData &color, bool fill, bool stroke);

} // namespace hk
