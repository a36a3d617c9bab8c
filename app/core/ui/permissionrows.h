#pragma once

#include <array>

// The permission window's rows, in table order (the row is also its buttons' tag).
namespace permissionrows {

struct Row
{
    const char *title;
    const char *openButtonTitle;
    const char *description;
    const char *infoImage;
};

inline constexpr std::array<Row, 3> kRows{{
    {"Full Disk Access", "Open Full Disk preferences",
     "Tintora requires Full Disk Access to files and folders on your Mac for theme changes.",
     "FullDiskAccess"},
    {"Accessibilty", "Open Accessibilty preferences",
     "Tintora requires Accessibility to save project in Logic Pro.", "Accessibilty"},
    {"App Management", "Open App Management preferences",
     "Tintora requires App Management to change files and folders inside Logic Pro to apply theme.",
     "AppManagement"},
}};

inline constexpr int kFullDiskAccess = 0;
inline constexpr int kAccessibility = 1;
inline constexpr int kAppManagement = 2;

enum class State { Granted, Pending, Denied };

struct StateLook
{
    const char *title;
    const char *image;
};

inline constexpr StateLook lookOf(State state)
{
    switch (state) {
    case State::Granted:
        return {"Granted", "greenCircle"};
    case State::Pending:
        return {"Pending", "orangeCircle"};
    case State::Denied:
        break;
    }
    return {"Denied", "redCircle"};
}

inline constexpr const char *kSelectedTextColor = "#E7E7E7";
inline constexpr const char *kUnselectedTextColor = "#525252";

} // namespace permissionrows
