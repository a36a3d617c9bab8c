#pragma once

#include <array>

// How much of the palette's saturation each whole hue degree keeps: the cyan-to-violet hues from
// 183 to 286 degrees are toned down so that the region colours look evenly saturated.
namespace huesaturation {

inline constexpr int kFirstDegree = 183;
inline constexpr double kLoweredFactors[] = {
    0.969, 0.973, 0.973, 0.976,                             // 183-186
    1.0,   1.0,   1.0,   1.0,   1.0,                        // 187-191
    0.965, 0.969, 0.947, 0.937, 0.941, 0.929, 0.918, 0.886, // 192-199
    0.878, 0.878, 0.863, 0.847, 0.847, 0.839, 0.831, 0.835, // 200-207
    0.827, 0.82,  0.812, 0.812, 0.816, 0.804, 0.808, 0.796, // 208-215
    0.8,   0.8,   0.788, 0.788, 0.792, 0.792, 0.78,  0.78,  // 216-223
    0.78,  0.78,  0.765, 0.769, 0.769, 0.769, 0.769, 0.765, // 224-231
    0.757, 0.757, 0.757, 0.757, 0.761, 0.749, 0.749, 0.745, // 232-239
    0.702, 0.702, 0.698, 0.698, 0.71,  0.714, 0.71,  0.71,  // 240-247
    0.71,  0.722, 0.722, 0.718, 0.722, 0.722, 0.722, 0.729, // 248-255
    0.729, 0.733, 0.733, 0.741, 0.741, 0.741, 0.741, 0.749, // 256-263
    0.8,   0.804, 0.812, 0.808, 0.82,  0.824, 0.82,  0.831, // 264-271
    0.831, 0.843, 0.843, 0.855, 0.851, 0.863, 0.871, 0.882, // 272-279
    0.89,  0.902, 0.933, 0.941, 0.949, 0.969, 0.988,        // 280-286
};

// Indexed by whole hue degree 0 to 359; every degree outside the lowered run keeps 1.0.
inline constexpr std::array<double, 360> kHueSaturationFactors = [] {
    std::array<double, 360> factors{};
    for (double &f : factors)
        f = 1.0;
    for (int i = 0; i < int(std::size(kLoweredFactors)); ++i)
        factors[kFirstDegree + i] = kLoweredFactors[i];
    return factors;
}();
static_assert(std::size(kLoweredFactors) == 286 - 183 + 1);

} // namespace huesaturation
