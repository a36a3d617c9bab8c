/*
 * Converts colours between sRGB, Display P3, the calibrated space and its grey form. A conversion
 * with a matrix decodes the components to linear light, multiplies them and encodes the result
 * with the target's curve. The matrices are built from chromaticities on first use and then kept;
 * the reverse directions are inverses of the forward ones. sRGB is the hub, so Display P3 reaches
 * the calibrated space through it. The three RGB spaces share one white point, so no white
 * adaptation is needed.
 */
#include "color.h"

#include "numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 multiply(const Mat3 &a, const Mat3 &b)
{
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

// Cofactors divided by the determinant. The determinant must not be 0, which holds for primaries
// that do not lie on one line.
Mat3 inverse(const Mat3 &m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// RGB -> XYZ from the primaries' chromaticities and the white point.
Mat3 rgbToXyz(double rx, double ry, double gx, double gy, double bx, double by, double wx, double wy)
{
    // Scales a chromaticity to Y = 1, so y must not be 0. D65 (0.3127, 0.3290) gives about
    // (0.9505, 1, 1.0891).
    auto xyz = [](double x, double y) {
        return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y};
    };
    const auto R = xyz(rx, ry), G = xyz(gx, gy), B = xyz(bx, by), W = xyz(wx, wy);
    const Mat3 p{{{R[0], G[0], B[0]}, {R[1], G[1], B[1]}, {R[2], G[2], B[2]}}};
    const Mat3 pi = inverse(p);
    std::array<double, 3> s{};
    // Finds how much of each primary adds up to the white point, so that RGB (1, 1, 1) maps
    // exactly to white; the columns of p are then scaled by these amounts.
    for (int i = 0; i < 3; ++i)
        s[i] = pi[i][0] * W[0] + pi[i][1] * W[1] + pi[i][2] * W[2];
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = p[i][j] * s[j];
    return m;
}

constexpr double kD65x = 0.3127, kD65y = 0.3290;
constexpr double kCalibratedGamma = 1.8;

const Mat3 &srgbToXyz()
{
    static const Mat3 m = rgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y);
    return m;
}

const Mat3 &calibratedToSrgb()
{
    static const Mat3 m = [] {
        const Mat3 generic = rgbToXyz(0.625, 0.340, 0.280, 0.595, 0.155, 0.070, kD65x, kD65y);
        // The right-hand matrix acts first: calibrated to XYZ, then XYZ to sRGB. Swapping the
        // arguments would give a different matrix.
        return multiply(inverse(srgbToXyz()), generic);
    }();
    return m;
}

const Mat3 &displayP3ToSrgb()
{
    static const Mat3 m =
        multiply(inverse(srgbToXyz()), rgbToXyz(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y));
    return m;
}

const Mat3 &srgbToDisplayP3()
{
    static const Mat3 m = inverse(displayP3ToSrgb());
    return m;
}

const Mat3 &srgbToCalibrated()
{
    static const Mat3 m = inverse(calibratedToSrgb());
    return m;
}

// Rounding in the matrices must not turn white into 0.9999999999: snap the ends.
double snap(double v)
{
    if (v < 1e-12)
        return 0.0;
    if (v > 1.0 - 1e-12)
        return 1.0;
    return v;
}

double srgbEncode(double v)
{
    // The straight part ends where srgbDecode's begins its curve: 12.92 * 0.0031308 is about
    // 0.04045, the threshold there.
    const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return snap(std::clamp(s, 0.0, 1.0));
}

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double gammaDecode(double v)
{
    // Clamping comes first because pow of a negative number with a fractional exponent is NaN.
    return std::pow(std::clamp(v, 0.0, 1.0), kCalibratedGamma);
}
double gammaEncode(double v)
{
    return snap(std::pow(std::clamp(v, 0.0, 1.0), 1.0 / kCalibratedGamma));
}

} // namespace

Color Color::clamped() const
{
    const auto unit = [](double v) {
        // std::clamp passes NaN through, since its comparisons are false, so NaN needs its own
        // test.
        return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    };
    return {unit(r), unit(g), unit(b), unit(a), space};
}

std::optional<Color> Color::toSRGB() const
{
    switch (space) {
    case Space::SRGB:
        return *this;
    case Space::Grey: {
        // Equal components stay equal between spaces with the same white, so the curves are
        // enough: 0.5 decodes to about 0.287 and encodes to about 0.572.
        const double w = srgbEncode(gammaDecode(r));
        return Color::srgb(w, w, w, a);
    }
    case Space::Calibrated: {
        const double lin[3] = {gammaDecode(r), gammaDecode(g), gammaDecode(b)};
        const Mat3 &m = calibratedToSrgb();
        double out[3];
        // A saturated calibrated colour can lie outside sRGB and give values below 0 or above 1;
        // they are cut to the ends, so converting back does not restore it.
        for (int i = 0; i < 3; ++i)
            out[i] = srgbEncode(std::max(0.0, m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]));
        return Color::srgb(out[0], out[1], out[2], a);
    }
    case Space::DisplayP3: {
        const double lin[3] = {srgbDecode(r), srgbDecode(g), srgbDecode(b)};
        const Mat3 &m = displayP3ToSrgb();
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = srgbEncode(std::max(0.0, m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]));
        return Color::srgb(out[0], out[1], out[2], a);
    }
    }
    return std::nullopt;
}

Color Color::toDisplayP3() const
{
    if (space == Space::DisplayP3)
        return *this;
    // toSRGB has a value for all four spaces, so the fallback is not used for them.
    const Color s = toSRGB().value_or(*this);
    const double lin[3] = {srgbDecode(s.r), srgbDecode(s.g), srgbDecode(s.b)};
    const Mat3 &m = srgbToDisplayP3();
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = srgbEncode(std::max(0.0, m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]));
    return {out[0], out[1], out[2], s.a, Space::DisplayP3};
}

Color Color::toCalibrated() const
{
    switch (space) {
    case Space::Calibrated:
        return *this;
    case Space::Grey:
        // Grey and calibrated share the same gamma, so the component is carried over unchanged.
        return Color::calibrated(r, r, r, a);
    case Space::DisplayP3:
        // Dereferencing is fine here because toSRGB returns a value for Display P3.
        return toSRGB()->toCalibrated();
    case Space::SRGB: {
        const double lin[3] = {srgbDecode(r), srgbDecode(g), srgbDecode(b)};
        const Mat3 &m = srgbToCalibrated();
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = gammaEncode(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]);
        return Color::calibrated(out[0], out[1], out[2], a);
    }
    }
    return *this;
}

Color Color::hsb(double hue, double saturation, double brightness, double a)
{
    const auto unit = [](double v) {
        return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    };
    // An infinite or NaN hue has no place on the circle and is read as 0, which is red.
    const double h = std::isfinite(hue) ? hue : 0.0;
    const std::array<double, 3> rgb = numbers::rgbFromHsb(h, unit(saturation), unit(brightness));
    return Color::srgb(rgb[0], rgb[1], rgb[2], unit(a));
}

double Color::hueComponent() const
{
    // Uses the components as stored, without converting to sRGB first, so a calibrated colour and
    // its sRGB form can give different hues.
    return numbers::hsbFromRgb(r, g, b)[0];
}
