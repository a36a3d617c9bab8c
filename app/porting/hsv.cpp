/*
 * Converts single colours between RGB and HSV in plain float arithmetic, with hue 0 to 1 covering
 * the six colour sectors.
 */
#include "hsv.h"

#include <algorithm>
#include <cmath>

void RGBtoHSV(float r, float g, float b, float *h, float *s, float *v)
{
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    *v = max;
    *s = max > 0 ? d / max : 0.0f;
    // Infinite for a grey, where d is 0; the hue it spoils is replaced by 0 further down.
    const float k = 1.0f / (6.0f * d);
    float hue;
    if (r == max)
        hue = (g - b) * k;
    else if (g == max)
        hue = float(double((b - r) * k) + 1.0 / 3.0);
    else
        hue = float(double((r - g) * k) + 2.0 / 3.0);
    if (!(d > 0))
        hue = 0;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, stored as 0.917.
    if (hue < 0)
        hue = hue + 1;
    *h = hue;
}

void HSVtoRGB(float h, float s, float v, float *r, float *g, float *b)
{
    const float H = 6.0f * std::max(0.0f, h);
    // The sector: a hue of 0.25 gives H 1.5 and sector 1, between yellow and green.
    const int i = int(H);
    const float f = std::fmod(H, 2.0f);
    s = std::max(0.0f, s);
    v = std::max(0.0f, v);
    const float C = s * v;
    const float X = (1.0f - std::fabs(f - 1.0f)) * C;
    const float m = v - C;
    float R = 0, G = 0, B = 0;
    switch (i) {
    case 0:
        R = C, G = X, B = 0;
        break;
    case 1:
        R = X, G = C, B = 0;
        break;
    case 2:
        R = 0, G = C, B = X;
        break;
    case 3:
        R = 0, G = X, B = C;
        break;
    case 4:
        R = X, G = 0, B = C;
        break;
    case 5:
        R = C, G = 0, B = X;
        break;
    default:
        // R, G and B stay 0, so each output is m, that is v * (1 - s).
        break; // a hue of 1 or more: grey
    }
    *r = R + m;
    *g = G + m;
    *b = B + m;
}
