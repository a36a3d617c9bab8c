#pragma once

#include <QString>

// The host windows the preview shows, by raw value; 16 and above is no window.
namespace windowtype {

inline constexpr quint8 kArrange = 0;
inline constexpr quint8 kMixer = 1;
inline constexpr quint8 kColorPalette = 2;
inline constexpr quint8 kLibrary = 7;
inline constexpr quint8 kPluginGroups = 15;
inline constexpr quint8 kNone = 16;

quint8 fromIndex(qint64 index);
// Empty for no window.
QString title(quint8 type);
QString pageName(quint8 type);

} // namespace windowtype
