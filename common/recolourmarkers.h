#pragma once

#include <cstdint>

// The marker colours of the host's images: pixels of these exact colours are recoloured by rule
// instead of by hue. One table, read by the recolouring and by the stand-in host's image writer.
namespace recolourmarkers {

// Mixed between the node's on and off colours by t.
struct Mix
{
    uint8_t r, g, b;
    double t;
};
inline constexpr Mix kMix[] = {{51, 0, 51, 0.4}, {30, 0, 30, 0.2}, {173, 0, 173, 0.68}, {255, 0, 255, 0.8}};

enum class Role { On, Off };

// A shade of the node's on or off colour.
struct Shade
{
    uint8_t r, g, b;
    Role role;
    double factor;
    int alphaPercent; // 0: the role's alpha times the pixel's alpha
    bool becomesPrevious;
};
inline constexpr Shade kShade[] = {
    {0, 100, 0, Role::Off, 0.62, 0, false},    {100, 100, 0, Role::On, 0.9, 0, false},
    {100, 50, 0, Role::On, 0.5, 0, true},      {100, 0, 0, Role::On, 0.62, 0, false},
    {255, 146, 0, Role::Off, 0.85, 0, true},   {255, 255, 0, Role::On, 0.75, 0, true},
    {255, 0, 0, Role::Off, 0.62, 30, false},   {0, 0, 255, Role::Off, 0.62, 45, false},
    {255, 211, 0, Role::Off, 0.62, 75, false}, {0, 255, 255, Role::On, 0.62, 30, false},
    {0, 0, 140, Role::On, 0.62, 75, false},    {0, 255, 0, Role::On, 0.62, 45, false},
    {60, 0, 150, Role::On, 0.62, 80, false},   {255, 80, 100, Role::Off, 0.62, 65, false},
};

} // namespace recolourmarkers
