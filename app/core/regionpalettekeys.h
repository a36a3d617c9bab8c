#pragma once

#include <QString>
#include <array>

// Where the region palette's values live in a theme: its five numbers and its 24 base hues, by the
// key paths of the host's resources. The model, the migration of old themes and the palette tab
// read this one table.
namespace regionpalettekeys {

enum class Value { Groups, BaseBrightness, BrightnessDiff, BaseSaturation, SaturationDiff };

inline constexpr std::array<const char *, 5> kValueKeyPaths{
    "Colors.Regions.Values.groups",         "Colors.Regions.Values.baseBrightness",
    "Colors.Regions.Values.brightnessDiff", "Colors.Regions.Values.baseSaturation",
    "Colors.Regions.Values.saturationDiff",
};

inline QString keyPath(Value value)
{
    return QLatin1String(kValueKeyPaths[size_t(value)]);
}

// "Colors.Regions.01.BaseHue" for column 0 up to "Colors.Regions.24.BaseHue".
inline QString baseHueKeyPath(int column)
{
    return QStringLiteral("Colors.Regions.%1.BaseHue").arg(column + 1, 2, 10, QLatin1Char('0'));
}

} // namespace regionpalettekeys
