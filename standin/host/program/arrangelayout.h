#pragma once

#include "model/song.h"
#include "runtime/value.h"

#include <vector>

// Where the arrange window puts things, in points. Views are unflipped (origin bottom left);
// track rows run from the top of their section down.
namespace arrangelayout {

inline constexpr double kWindowWidth = 1000;
inline constexpr double kWindowHeight = 560;
inline constexpr double kHeaderWidth = 220;
inline constexpr double kSeparator = 1;
inline constexpr double kRulerHeight = 30;
inline constexpr double kGlobalTrackHeight = 24;
inline constexpr double kPointsPerBar = 48;
inline constexpr double kFirstBarX = 4;     // where bar 1 starts in the ruler and the contents
inline constexpr double kColorBarWidth = 5; // the track colour bar at a header row's left edge
inline constexpr double kControlSurfaceBarWidth = 5;
// The header columns the track colour may be read from lie in the first 32.
inline constexpr double kHeaderProbeWidth = 32;

// The tick marks of the ruler, from its bottom edge.
inline constexpr double kBarTickLength = 14;
inline constexpr double kBeatTickLength = 9;
inline constexpr double kDivisionTickLength = 5;

inline constexpr double kContentsX = kHeaderWidth + kSeparator;
inline constexpr double kContentsWidth = kWindowWidth - kContentsX;
inline constexpr double kTracksHeight = kWindowHeight - kRulerHeight - kGlobalTrackHeight - 2 * kSeparator;

inline rt::Rect rulerFrame()
{
    return {{kContentsX, kWindowHeight - kRulerHeight}, {kContentsWidth, kRulerHeight}};
}
inline rt::Rect globalHeaderFrame()
{
    return {{0, kTracksHeight + kSeparator}, {kHeaderWidth, kGlobalTrackHeight}};
}
inline rt::Rect globalContentsFrame()
{
    return {{kContentsX, kTracksHeight + kSeparator}, {kContentsWidth, kGlobalTrackHeight}};
}
inline rt::Rect trackHeadersFrame()
{
    return {{0, 0}, {kHeaderWidth, kTracksHeight}};
}
inline rt::Rect contentsFrame()
{
    return {{kContentsX, 0}, {kContentsWidth, kTracksHeight}};
}

// The x of a position in bars (1 is the song's start) inside the ruler or the contents.
inline double xForBar(double bar)
{
    return kFirstBarX + (bar - 1) * kPointsPerBar;
}

// Row i of a section of that height, in the section's coordinates.
inline rt::Rect rowRect(const std::vector<double> &heights, std::size_t i, double sectionHeight, double width)
{
    double top = sectionHeight;
    for (std::size_t k = 0; k < i && k < heights.size(); ++k)
        top -= heights[k];
    const double h = i < heights.size() ? heights[i] : 0;
    return {{0, top - h}, {width, h}};
}

} // namespace arrangelayout
