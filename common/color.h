#pragma once

#include <optional>

// A colour as the model keeps it: double components and the colour space they are in.
// "Calibrated" is the device-independent generic RGB space (D65 white, gamma 1.8); "Grey" is its
// white-only form (component in r, g and b alike). sRGB values and alpha are never transformed.
struct Color
{
    enum class Space { SRGB, Calibrated, Grey, DisplayP3 };

    double r = 0, g = 0, b = 0, a = 1;
    Space space = Space::SRGB;

    static Color srgb(double r, double g, double b, double a = 1.0) { return {r, g, b, a, Space::SRGB}; }
    static Color calibrated(double r, double g, double b, double a = 1.0)
    {
        return {r, g, b, a, Space::Calibrated};
    }
    static Color grey(double white, double a = 1.0) { return {white, white, white, a, Space::Grey}; }
    // An sRGB colour from hue, saturation and brightness (colorWithHue:saturation:brightness:alpha:).
    // The hue is a fraction of a turn, wrapped into [0, 1); the others are brought into 0..1, NaN
    // read as 0, so a computed value out of range never yields a colour out of range.
    static Color hsb(double hue, double saturation, double brightness, double a = 1.0);

    double white() const { return r; } // for grey colours
    // The hue of the components as a fraction of a turn in [0, 1); 0 for greys.
    double hueComponent() const;

    // Components and alpha brought into 0..1, NaN read as 0: how values from outside are taken.
    Color clamped() const;

    // The same colour in sRGB, computed in double precision (components clamped to 0..1).
    // Optional because not every colour has an sRGB form on every platform; all of ours do.
    std::optional<Color> toSRGB() const;
    // The same colour in the calibrated space (the inverse of toSRGB).
    Color toCalibrated() const;
    // The same colour in Display P3 (P3 primaries, D65, the sRGB transfer curve). sRGB lies inside
    // P3, so nothing is clipped.
    Color toDisplayP3() const;

    bool operator==(const Color &) const = default;
};
