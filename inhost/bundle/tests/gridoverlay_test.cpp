// The region grid overlay's measuring and drawing rules on synthetic ruler bitmaps and region
// rectangles: tick classes by length, peaks, the median, line positions and the region colours.

#include "gridoverlay.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace bundle::grid;

// An opaque light-grey ruler strip, 8-bit RGBA, with dark tick marks rising from its bottom row.
struct Ruler
{
    long width;
    long height;
    std::vector<std::uint8_t> bytes;

    Ruler(long w, long h) : width(w), height(h), bytes(std::size_t(w * h * 4), 0)
    {
        for (long i = 0; i < w * h; ++i) {
            bytes[std::size_t(i * 4 + 0)] = 200;
            bytes[std::size_t(i * 4 + 1)] = 200;
            bytes[std::size_t(i * 4 + 2)] = 200;
            bytes[std::size_t(i * 4 + 3)] = 255;
        }
    }
    void tick(long column, long length)
    {
        for (long y = height - 1; y > height - 1 - length && y >= 0; --y)
            for (int k = 0; k < 3; ++k)
                bytes[std::size_t((y * width + column) * 4 + k)] = 40;
    }
    PixelRows rows() const { return {bytes.data(), width, height, width * 4, 32}; }
};

std::vector<double> xs(std::initializer_list<double> values)
{
    return values;
}

TEST(GridOverlayTicksTest, lengthsSortIntoBarsBeatsDivisions_whenEachLengthIsPopulated)
{
    // Lengths 20, 14, 9 and 4, three of each: the gap is 2, four clusters, the fourth has no class.
    Ruler ruler(200, 48);
    const long lengths[] = {20, 14, 9, 4};
    std::vector<double> expected[4];
    long column = 5;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 4; ++k) {
            ruler.tick(column, lengths[k]);
            expected[k].push_back(100 + double(column));
            column += 10;
        }
    const Ticks ticks = classifyRulerTicks(ruler.rows(), 100, 200, 100);
    EXPECT_EQ(ticks.bars, expected[0]);
    EXPECT_EQ(ticks.beats, expected[1]);
    EXPECT_EQ(ticks.divisions, expected[2]);
}

TEST(GridOverlayTicksTest, shortTickJoinsNearestCentre_whenItsClusterIsUnderpopulated)
{
    // 12, 12, 7, 7, 4: the minimum population is 2, the lone 4 gives no centre and joins the 7s.
    Ruler ruler(100, 40);
    const long lengths[] = {12, 7, 12, 4, 7};
    for (int i = 0; i < 5; ++i)
        ruler.tick(10 + 15 * i, lengths[i]);
    const Ticks ticks = classifyRulerTicks(ruler.rows(), 0, 100, 0);
    EXPECT_EQ(ticks.bars, xs({10, 40}));
    EXPECT_EQ(ticks.beats, xs({25, 55, 70}));
    EXPECT_TRUE(ticks.divisions.empty());
}

TEST(GridOverlayTicksTest, peaksAndEdges)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<long, long>> ticks; // column, length
        double stripLeft;
        double sectionLeft;
        std::vector<double> bars;
    };
    const Case cases[] = {
        // Two adjacent columns of equal length are one tick, at the left one.
        {"equal neighbours", {{20, 14}, {21, 14}, {60, 14}}, 0, 0, {20, 60}},
        // A shorter neighbour within the radius is no tick of its own.
        {"shorter neighbour", {{20, 14}, {22, 10}, {60, 14}}, 0, 0, {20, 60}},
        // Ticks more than 2 points left of the contents view are dropped.
        {"left of section", {{45, 14}, {48, 14}, {80, 14}}, 100, 150, {148, 180}},
        // Marks of 2 pixels or less are no ticks.
        {"too short", {{20, 2}, {60, 2}}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ruler ruler(100, 40);
        for (const auto &[column, length] : c.ticks)
            ruler.tick(column, length);
        const Ticks ticks = classifyRulerTicks(ruler.rows(), c.stripLeft, 100, c.sectionLeft);
        EXPECT_EQ(ticks.bars, c.bars);
        EXPECT_TRUE(ticks.beats.empty());
    }
}

TEST(GridOverlayTicksTest, pixelPositionsScaleToPoints_whenBitmapHasTwoPixelsPerPoint)
{
    Ruler ruler(200, 60);
    for (long c : {20L, 60L, 100L})
        ruler.tick(c, 28);
    for (long c : {40L, 80L, 120L})
        ruler.tick(c, 18);
    const Ticks ticks = classifyRulerTicks(ruler.rows(), 10, 100, 10);
    EXPECT_EQ(ticks.bars, xs({20, 40, 60}));
    EXPECT_EQ(ticks.beats, xs({30, 50, 70}));
}

TEST(GridOverlayTicksTest, clusterWalkStaysInsideHistogram_whenTicksAreLongerThan255Pixels)
{
    // A very tall rendering: the longest ticks do not fit the length histogram, the walk starts
    // at its last bin and those ticks join the nearest centre found inside it.
    Ruler ruler(120, 700);
    for (long c : {10L, 40L, 70L})
        ruler.tick(c, 300);
    for (long c : {20L, 50L, 80L})
        ruler.tick(c, 100);
    for (long c : {30L, 60L, 90L})
        ruler.tick(c, 60);
    const Ticks ticks = classifyRulerTicks(ruler.rows(), 0, 120, 0);
    EXPECT_EQ(ticks.bars, xs({10, 20, 40, 50, 70, 80}));
    EXPECT_EQ(ticks.beats, xs({30, 60, 90}));
}

TEST(GridOverlayTicksTest, nothingClassified_whenBitmapIsEmpty)
{
    const Ticks none = classifyRulerTicks(PixelRows{}, 0, 100, 0);
    EXPECT_TRUE(none.bars.empty() && none.beats.empty() && none.divisions.empty());
}

TEST(GridOverlayMedianTest, emptyOddEven)
{
    std::vector<double> empty;
    EXPECT_EQ(QorvBGMedian(empty), 0.0);
    std::vector<double> odd{0.3, 0.1, 0.2};
    EXPECT_EQ(QorvBGMedian(odd), 0.2);
    EXPECT_EQ(odd, xs({0.1, 0.2, 0.3})); // sorted in place
    std::vector<double> even{0.4, 0.1, 0.3, 0.2};
    EXPECT_EQ(QorvBGMedian(even), 0.3); // the upper middle
}

TEST(GridOverlayLinesTest, positionsInsideRegion)
{
    const rt::Rect region{{100, 10}, {50, 30}};
    struct Case
    {
        double tick;
        bool drawn;
        double x;
    };
    const Case cases[] = {
        {210.2, false, 0}, // 100.5: on the region's start
        {211.7, false, 0}, // 101.5: within 2 points of the start
        {212.0, true, 102.5},
        {260.6, true, 150.5}, // past the right edge by half a point: kept, clipped when drawn
        {261.0, false, 0},    // 151.5
        {261.2, false, 0},    // 151.5: more than 1 point past the right edge
        {208.5, false, 0},    // left of the region
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tick);
        const std::vector<Segment> segments = lineSegments({c.tick}, region, 110, true);
        ASSERT_EQ(segments.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(segments[0].from.x, c.x);
            EXPECT_EQ(segments[0].from.y, 12);
            EXPECT_EQ(segments[0].to.y, 40);
        }
    }
    // Without the start rule a line on the start is drawn.
    EXPECT_EQ(lineSegments({210.2}, region, 110, false).size(), 1u);
    // A region no more than 2 points high has no room for a line.
    EXPECT_TRUE(lineSegments({220}, {{100, 10}, {50, 2}}, 110, true).empty());
}

TEST(GridOverlayColorTest, modesOnDarkLightAndGreyRegions)
{
    struct Case
    {
        const char *name;
        double r, g, b;
        int mode;
        double vibrance;
        LineColor expected;
    };
    const Case cases[] = {
        // Mode 1, strength 0.5: shift 0.725.
        {"adaptive dark", 0.1, 0.1, 0.1, 1, 0.5, {true, 0.825}},
        {"adaptive light", 0.9, 0.9, 0.9, 1, 0.5, {true, 0.9 - 0.725}},
        {"adaptive black", 0, 0, 0, 1, 0.5, {true, 0.725}},
        // Mode 2: a dark saturated red gets a brighter red; vibrance 0.5 is gain 1.
        {"tint dark", 0.5, 0, 0, 2, 0.5, {false, 0, 0, 0.85, 0.95}},
        {"tint dark vivid", 0.5, 0, 0, 2, 1.0, {false, 0, 0, 1.0, 0.95}},
        // A light orange gets a darker orange.
        {"tint light", 1.0, 0.8, 0.6, 2, 0.5, {false, 0, 30.0 / 360, 0.46, 0.55}},
        // A near-grey region gets a grey half the range away.
        {"tint grey", 0.3, 0.3, 0.31, 2, 0.5, {true, 0.2126 * 0.3 + 0.7152 * 0.3 + 0.0722 * 0.31 + 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LineColor color = lineColorForRegion(c.r, c.g, c.b, c.mode, 0.5, c.vibrance);
        EXPECT_EQ(color.grey, c.expected.grey);
        if (c.expected.grey) {
            EXPECT_NEAR(color.white, c.expected.white, 1e-9);
        } else {
            EXPECT_NEAR(color.hue, c.expected.hue, 1e-9);
            EXPECT_NEAR(color.saturation, c.expected.saturation, 1e-9);
            EXPECT_NEAR(color.brightness, c.expected.brightness, 1e-9);
        }
    }
}

} // namespace
