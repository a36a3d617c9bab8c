#pragma once

#include "hostkit/objects.h"

#include <cstdint>
#include <vector>

// The region grid overlay: bar, beat and division lines across the arrange area's regions, at the
// host ruler's own tick marks (measured in a rendering of the ruler), in grey or in a colour drawn
// from each region's colour. Everything runs on the main thread.
namespace bundle::grid {

// An 8-bit bitmap's pixels as the ruler reading needs them; row 0 is the top row. A pixel's level
// is the mean of its first three byte samples.
struct PixelRows
{
    const std::uint8_t *pixels = nullptr;
    long width = 0;
    long height = 0;
    long bytesPerRow = 0;
    long bitsPerPixel = 32;
};

struct Ticks
{
    std::vector<double> bars;
    std::vector<double> beats;
    std::vector<double> divisions;
};

// Measures the ruler strip's tick marks and sorts them into bars, beats and divisions by length.
// stripLeft: screen x of the strip's left edge; stripWidth: its width in points; sectionLeft: the
// screen x of the contents view, ticks left of it by more than 2 points are dropped.
Ticks classifyRulerTicks(const PixelRows &strip, double stripLeft, double stripWidth, double sectionLeft);

// 0 for an empty list; else sorts it ascending and answers the element at count / 2.
double median(std::vector<double> &values);

struct Segment
{
    rt::Point from;
    rt::Point to;
};
// The vertical segments of one set of ticks inside one region rectangle.
std::vector<Segment> lineSegments(const std::vector<double> &ticks, const rt::Rect &region,
                                  double sectionLeft, bool skipRegionStartLine);

// The line colour of a region whose median sRGB colour is (r, g, b): mode 1 adapts a grey to it,
// mode 2 tints it (a grey, NSColor colorWithWhite:alpha:, or an sRGB hue, saturation and brightness).
struct LineColor
{
    bool grey = true;
    double white = 0;
    double hue = 0, saturation = 0, brightness = 0;
};
LineColor lineColorForRegion(double r, double g, double b, int colorMode, double adaptiveStrength,
                             double tintVibrance);
hk::Obj makeLineColor(const LineColor &color);

} // namespace bundle::grid

// The overlay's entry points, as the arrange contents view's drawing calls them.
void QorvBundleGridPostDraw(rt::Id view, rt::Rect dirty);
hk::Obj QorvBundleGridUpdateSnapshot(rt::Id view, rt::Id ruler);
void QorvBGReadRulerTicks(rt::Id view, rt::Id ruler, double sectionLeft, std::vector<double> &bars,
                          std::vector<double> &beats, std::vector<double> &divisions);
void QorvBGSampleRegionColors(rt::Id view);
double QorvBGMedian(std::vector<double> &values);
void QorvBGScheduleMouseUpRefresh(rt::Id view);
void QorvBGScheduleRegionSampleIfNeeded(rt::Id view);

// The overlay's process-wide state, for tests.
namespace bundle::grid {
struct StateForTesting
{
    const rt::Object *snapshotOwner = nullptr;
    std::vector<rt::Rect> regions;
    double sectionLeft = 0;
    Ticks ticks;
    // One entry per region; none where the region takes the grey.
    std::vector<hk::Obj> regionColors;
    bool hasRegionColors = false;
    int sampledMode = -1;
    bool samplePending = false;
    bool mouseUpRefreshPending = false;
    int samplingsRun = 0;
};
StateForTesting stateForTesting();
void resetStateForTesting();
} // namespace bundle::grid
