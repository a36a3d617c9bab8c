/*
 * Draws bar, beat and division lines over the regions of a host view once the host has painted it.
 * QorvBundleGridPostDraw drives the work: it takes a snapshot of region rectangles from the
 * accessibility tree and of tick positions from the ruler's rendered pixels, queues a colour
 * sampling when one is due, and strokes the lines region by region. Sampling renders the view
 * again, so a flag keeps the overlay out of that pass. Snapshot, colours and pending flags share
 * one static state without a lock, so calls belong on the main thread, where the deferred work
 * also runs.
 */
#include "gridoverlay.h"

#include "bitmaphelpers.h"
#include "common/numbers.h"
#include "gridsettingsreader.h"
#include "hostkit/colors.h"
#include "hostkit/drawing.h"
#include "hostkit/geometry.h"
#include "hostkit/hostservices.h"

#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using rt::operator""_sel;

// Levels further than this from the ruler's background are tick marks.
constexpr int kTickContrast = 55;
// The histogram's bins: lengths and levels of 0 to 255.
constexpr int kBins = 256;
// When a further cluster would exceed this number, the walk over the lengths stops and shorter
// ticks form no cluster of their own.
constexpr int kMaxClusters = 16;
// Accepted clusters beyond this number are still counted but get no centre.
constexpr int kMaxCentres = 8;
// Upper limit for the part of the ruler that is rendered, in the ruler's own coordinates; a lower
// ruler is taken whole.
constexpr double kRulerStripHeight = 38;
// Age at which colours are sampled again although no setting has changed, on the clock of
// hk::absoluteTime().
constexpr double kSampleInterval = 2.0;
constexpr double kMouseUpDelay = 0.15;

// Regions, section edge and ticks form one snapshot that belongs to snapshotOwner. The colours
// come from a later sampling and match the regions by index, so for a while their number can
// differ from that of the regions.
struct OverlayState
{
    // Only compared, never used to reach the view.
    const rt::Object *snapshotOwner = nullptr;
    // In the view's own coordinates, ready for drawing, whereas the ticks are kept as screen
    // positions.
    std::vector<rt::Rect> regions;
    // Screen x of the view's left edge; subtracting it turns a tick's screen position into one
    // within the view.
    double sectionLeft = 0;
    bundle::grid::Ticks ticks;
    std::vector<hk::Obj> regionColors;
    // Tells a finished sampling from none at all, which an empty colour list alone could not.
    bool hasRegionColors = false;
    // The value -1 stands for no sampling yet, so that a comparison with the colour mode in the
    // settings asks for one.
    int sampledMode = -1;
    double sampledStrength = -1.0;
    double sampledVibrance = -1.0;
    // Set when a queued sampling starts, even if that sampling then returns without doing
    // anything.
    double lastSampleTime = 0;
    // True while the view is being rendered into bitmaps for its colours.
    bool sampling = false;
    bool samplePending = false;
    bool mouseUpRefreshPending = false;
    int samplingsRun = 0;
};

OverlayState &state()
{
    static OverlayState s;
    return s;
}

bool leftButtonDown()
{
    // Bit 0 of the mask is the left button; other buttons held at the same time do not matter.
    return (hk::pressedMouseButtons() & 1) != 0;
}

hk::Obj windowOf(rt::Id view)
{
    return rt::send<hk::Obj>(view, "window"_sel);
}

// A rectangle of the view in screen coordinates.
rt::Rect toScreen(rt::Id view, const rt::Rect &rect)
{
    // A null view in convertRect:toView: means window coordinates, the step needed between view
    // and screen.
    const rt::Rect inWindow = rt::send<rt::Rect>(view, "convertRect:toView:"_sel, rect, rt::Id(nullptr));
    return rt::send<rt::Rect>(windowOf(view), "convertRectToScreen:"_sel, inWindow);
}

// The reverse of toScreen, going through the window in the opposite order. Both need a view that
// sits in a window.
rt::Rect fromScreen(rt::Id view, const rt::Rect &rect)
{
    const rt::Rect inWindow = rt::send<rt::Rect>(windowOf(view), "convertRectFromScreen:"_sel, rect);
    return rt::send<rt::Rect>(view, "convertRect:fromView:"_sel, inWindow, rt::Id(nullptr));
}

hk::Obj attribute(rt::Id element, const char *name)
{
    return rt::send<hk::Obj>(element, "accessibilityAttributeValue:"_sel, hk::str(name));
}

// The accessibility children through accessibilityChildren, else the "AXChildren" attribute; none
// unless they form an array.
bool childrenOf(rt::Id element, std::vector<hk::Obj> &children)
{
    hk::Obj list;
    if (rt::respondsToSelector(element, "accessibilityChildren"_sel))
        list = rt::send<hk::Obj>(element, "accessibilityChildren"_sel);
    else if (rt::respondsToSelector(element, "accessibilityAttributeValue:"_sel))
        list = attribute(element, "AXChildren");
    // On failure the caller's vector is left untouched; an empty array counts as success with no
    // children.
    if (!list || !rt::isKindOfClass(list, rt::lookUpClass("NSArray")))
        return false;
    children = hk::items(list);
    return true;
}

bool isValue(rt::Id object)
{
    return object && rt::isKindOfClass(object, rt::lookUpClass("NSValue"));
}

QString labelOf(rt::Id element)
{
    const hk::Obj description = attribute(element, "AXDescription");
    // A description that is a string wins even when it is empty. The title is asked for only when
    // there is no such string.
    if (hk::isString(description))
        return hk::qstr(description);
    const hk::Obj title = attribute(element, "AXTitle");
    return hk::isString(title) ? hk::qstr(title) : QString();
}

// Averages the first three bytes of a pixel. At 32 bits per pixel, x = 5 starts 20 bytes into the
// row. There is no range check, so callers keep x and y inside the bitmap.
int levelAt(const bundle::grid::PixelRows &rows, long x, long y)
{
    const std::uint8_t *p = rows.pixels + y * rows.bytesPerRow + (x * rows.bitsPerPixel) / 8;
    return (int(p[0]) + int(p[1]) + int(p[2])) / 3;
}

// The level most of the strip has: the first bin at which the running count of every second
// pixel in both directions reaches half of them.
int backgroundLevel(const bundle::grid::PixelRows &rows)
{
    // The average of three bytes is at most 255, so the index stays inside the bins.
    std::array<long, kBins> histogram{};
    long total = 0;
    for (long y = 0; y < rows.height; y += 2)
        for (long x = 0; x < rows.width; x += 2) {
            ++histogram[std::size_t(levelAt(rows, x, y))];
            ++total;
        }
    // Without samples a middle level is returned, which also avoids reading meaning into an empty
    // histogram.
    if (total == 0)
        return 128;
    // With 100 samples, 60 at level 40 and 40 at level 200, half is 50 and the count passes it at
    // 40. Tick marks that cover a minor part of the strip thus do not shift the result.
    const long half = total / 2;
    long running = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        running += histogram[std::size_t(bin)];
        if (running >= half)
            return bin;
    }
    return 128;
}

// The lengths arrive in falling order, so highest is fixed when the cluster opens and lowest moves
// down as lengths join it.
struct Cluster
{
    int highest = 0;
    int lowest = 0;
    long population = 0;
};

// tickClass 0 means bars, 1 beats and 2 divisions; with -1 the ticks near this centre are dropped.
struct Centre
{
    double length = 0;
    int tickClass = -1;
};

rt::Class *colorClass()
{
    return rt::lookUpClass("NSColor");
}

} // namespace

namespace bundle::grid {

// Finds ticks by their length alone: measure each column, keep the local peaks, group similar
// lengths, and call the longest group bars, the next beats and the third divisions. Positions
// returned are screen x values, in rising order within each list. Unusable input gives empty
// lists.
Ticks classifyRulerTicks(const PixelRows &strip, double stripLeft, double stripWidth, double sectionLeft)
{
    Ticks ticks;
    if (!strip.pixels || strip.width <= 0 || strip.height <= 0 || stripWidth <= 0)
        return ticks;
    const long w = strip.width;
    const long h = strip.height;
    // Pixels per unit of the strip's width: 800 pixels for a width of 400 give 2.
    const double scale = double(w) / stripWidth;
    const int background = backgroundLevel(strip);

    // Tick length per column: from the bottom row up to the middle, ending after a gap of 4.
    std::vector<int> lengths(std::size_t(w), 0);
    // For a height of 76 the scan covers rows 75 down to 38, so marks in the upper half do not
    // lengthen a tick.
    const long stopRow = long(std::lround(double(h) * 0.5));
    for (long c = 0; c < w; ++c) {
        int length = 0;
        int gap = 0;
        for (long y = h - 1; y >= stopRow; --y) {
            // The absolute difference accepts marks both lighter and darker than the background.
            if (std::abs(levelAt(strip, c, y) - background) > kTickContrast) {
                ++length;
                // Only consecutive background rows count as a gap. Up to three are bridged,
                // without adding to the length, so a slightly broken tick is still measured as
                // one.
                gap = 0;
            } else if (++gap > 3) {
                break;
            }
        }
        lengths[std::size_t(c)] = length;
    }

    // Peaks: no longer column nearby, and no equal one to the left.
    const long radius = std::max(1L, long(std::ceil(1.5 * scale)));
    struct Kept
    {
        double x;
        int length;
    };
    std::vector<Kept> kept;
    int longest = 0;
    for (long c = 0; c < w; ++c) {
        const int length = lengths[std::size_t(c)];
        // Columns with two rows or fewer are taken as noise; the cluster walk below relies on this
        // by stopping at length 3.
        if (length <= 2)
            continue;
        bool peak = true;
        for (long o = std::max(0L, c - radius); o <= std::min(w - 1, c + radius) && peak; ++o) {
            if (o == c)
                continue;
            const int other = lengths[std::size_t(o)];
            // Reduces a tick several columns wide to its leftmost column: with length 12 in
            // columns 40 and 41, column 41 sees an equal one to its left and is dropped.
            if (other > length || (other == length && o < c))
                peak = false;
        }
        if (!peak)
            continue;
        // Back from pixels to screen x: with stripLeft 100 and a scale of 2, column 50 becomes
        // 125.
        const double x = stripLeft + double(c) / scale;
        // Allows two units left of the section. The longest length is taken from the kept peaks
        // only, so marks further left cannot set the measure for the clusters.
        if (x >= sectionLeft - 2) {
            kept.push_back({x, length});
            longest = std::max(longest, length);
        }
    }
    if (longest <= 2)
        return ticks;

    // Length clusters, walked from the longest down. Lengths beyond the histogram are not
    // counted, and the walk starts inside it.
    std::vector<long> histogram(kBins, 0);
    for (const Kept &k : kept)
        if (k.length >= 0 && k.length < kBins)
            ++histogram.at(std::size_t(k.length));
    // The step in length that separates two clusters grows with the longest tick: 38 gives 3.04,
    // rounded up to 4, while 20 falls back to the minimum of 2.
    const int gap = int(std::ceil(std::max(0.08 * longest, 2.0)));
    std::vector<Cluster> clusters;
    int previous = -1;
    bool dropping = false;
    for (int length = std::min(longest, kBins - 1); length >= 3 && !dropping; --length) {
        const long count = histogram.at(std::size_t(length));
        if (count == 0)
            continue;
        // Compared with the last length met, not with the cluster's top. With a gap of 2 the
        // lengths 20, 18 and 16 chain into one cluster, and 13 opens the next.
        if (clusters.empty() || previous - length > gap) {
            if (int(clusters.size()) == kMaxClusters) {
                dropping = true;
                continue;
            }
            clusters.push_back({length, length, count});
        } else {
            clusters.back().lowest = length;
            clusters.back().population += count;
        }
        // Reached only for lengths that occur, so empty bins widen the distance to the next one.
        previous = length;
    }

    // A cluster needs two percent of the kept ticks, and at least two: with 300 ticks that is 6.
    const long minimumPopulation = std::max(2L, long(2 * kept.size()) / 100);
    std::vector<Centre> centres;
    int accepted = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        // The longest cluster is exempt, because a strip may show just one bar line. A rejected
        // cluster does not use up a class, so the next accepted one moves into its place.
        if (i > 0 && clusters[i].population < minimumPopulation)
            continue;
        // The centre lies midway between the extremes, 18 for lengths 16 to 20. From the fourth
        // accepted cluster on the class is -1: such a centre draws its ticks to itself, so they
        // are not mistaken for divisions.
        if (accepted < kMaxCentres)
            centres.push_back(
                {(clusters[i].lowest + clusters[i].highest) / 2.0, accepted <= 2 ? accepted : -1});
        ++accepted;
    }

    // Each tick goes to the nearest centre, including ticks whose own cluster was rejected.
    for (const Kept &k : kept) {
        int tickClass = -1;
        double best = 0;
        bool any = false;
        for (const Centre &centre : centres) {
            const double distance = std::abs(double(k.length) - centre.length);
            // The strict comparison keeps the first centre on a tie, and centres run from long to
            // short: length 15 between centres 18 and 12 goes to 18.
            if (!any || distance < best) {
                best = distance;
                tickClass = centre.tickClass;
                any = true;
            }
        }
        if (tickClass == 0)
            ticks.bars.push_back(k.x);
        else if (tickClass == 1)
            ticks.beats.push_back(k.x);
        else if (tickClass == 2)
            ticks.divisions.push_back(k.x);
    }
    return ticks;
}

// Sorts the caller's vector in place. For an even number of values it takes the upper of the two
// middle ones, so four values give the third; an empty vector gives 0.
double median(std::vector<double> &values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns tick positions from screen x into vertical lines in the region's coordinates, leaving out
// ticks that fall beside the region.
std::vector<Segment> lineSegments(const std::vector<double> &ticks, const rt::Rect &region,
                                  double sectionLeft, bool skipRegionStartLine)
{
    std::vector<Segment> segments;
    const double left = region.origin.x;
    const double right = region.origin.x + region.size.width;
    const double bottom = region.origin.y + 2;
    const double top = region.origin.y + region.size.height;
    for (const double t : ticks) {
        // Placed on half a unit so that a line one unit wide fills one unit exactly: a tick at
        // 140.3 with the section at 100 gives 40.5.
        const double x = std::floor(t - sectionLeft) + 0.5;
        // Lines up to one unit outside still pass; drawLines clips to the region, so only the part
        // inside shows.
        if (x < left - 1 || x > right + 1)
            continue;
        if (skipRegionStartLine && std::abs(x - left) < 2)
            continue;
        // The line starts 2 above the region's y origin, so a region no higher than 2 gets no
        // line.
        if (bottom < top)
            segments.push_back({{x, bottom}, {x, top}});
    }
    return segments;
}

// Picks a colour that stands out from the region's own. Mode 1 gives a grey moved away from the
// region's luminance; other modes keep its hue unless the colour is nearly grey.
LineColor lineColorForRegion(double r, double g, double b, int colorMode, double adaptiveStrength,
                             double tintVibrance)
{
    const double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    LineColor color;
    if (colorMode == 1) {
        // Strengths from 0 to 1 give shifts from 0.45 to 1. With luminance 0.3 and strength 0.2
        // the shift is 0.56 and the white 0.86.
        const double shift = adaptiveStrength * 0.55 + 0.45;
        color.white = lum < 0.5 ? std::min(lum + shift, 1.0) : std::max(lum - shift, 0.0);
        return color;
    }
    const auto [hue, saturation, brightness] = numbers::hsbFromRgb(r, g, b);
    // So little saturation makes the hue meaningless, so a grey is used with a fixed shift of 0.5,
    // independent of the strength.
    if (saturation < 0.04) {
        color.white = lum < 0.5 ? std::min(lum + 0.5, 1.0) : std::max(lum - 0.5, 0.0);
        return color;
    }
    // Vibrance from 0 to 1 scales the saturation by 0.4 to 1.6, hence the upper limits below.
    const double gain = tintVibrance * 1.2 + 0.4;
    color.grey = false;
    color.hue = hue;
    if (lum < 0.5) {
        // The floor of 0.35 is applied before the gain: saturation 0.2 at vibrance 0.5 gives
        // max(0.17, 0.35) times 1, which is 0.35.
        color.saturation = std::min(std::max(0.85 * saturation, 0.35) * gain, 1.0);
        color.brightness = std::min(brightness + 0.45, 1.0);
    } else {
        color.saturation = std::min(std::min(1.15 * saturation, 1.0) * gain, 1.0);
        // Light regions get a darker line, but not below 0.12, so the hue does not vanish into
        // black.
        color.brightness = std::max(brightness - 0.45, 0.12);
    }
    return color;
}

// The colour is made opaque; drawLines applies the opacity of each line type later.
hk::Obj makeLineColor(const LineColor &color)
{
    if (color.grey)
        return rt::send<hk::Obj>(colorClass(), "colorWithWhite:alpha:"_sel, color.white, 1.0);
    return rt::send<hk::Obj>(colorClass(), "colorWithHue:saturation:brightness:alpha:"_sel, color.hue,
                             color.saturation, color.brightness, 1.0);
}

StateForTesting stateForTesting()
{
    const OverlayState &s = state();
    StateForTesting t;
    t.snapshotOwner = s.snapshotOwner;
    t.regions = s.regions;
    t.sectionLeft = s.sectionLeft;
    t.ticks = s.ticks;
    t.regionColors = s.regionColors;
    t.hasRegionColors = s.hasRegionColors;
    t.sampledMode = s.sampledMode;
    t.samplePending = s.samplePending;
    t.mouseUpRefreshPending = s.mouseUpRefreshPending;
    t.samplingsRun = s.samplingsRun;
    return t;
}

// Also clears the pending flags, but cannot recall calls already queued, which still run against
// the new state.
void resetStateForTesting()
{
    state() = OverlayState();
}

} // namespace bundle::grid

namespace {

// Forgets snapshot and colours but leaves the pending flags, since the queued calls clear those
// themselves when they run.
void resetSnapshot()
{
    OverlayState &s = state();
    s.ticks = {};
    s.sectionLeft = 0;
    s.regions.clear();
    s.snapshotOwner = nullptr;
    s.regionColors.clear();
    s.hasRegionColors = false;
    s.sampledMode = -1;
}

void drawLines(const std::vector<double> &ticks, double alpha, double width, const rt::Rect &region,
               rt::Id color, double sectionLeft, bool skipStart)
{
    // Skips the graphics work when nothing would be visible.
    if (ticks.empty() || alpha <= 0.001 || width <= 0.001)
        return;
    rt::Class *graphicsContext = rt::lookUpClass("NSGraphicsContext");
    // The saved state is restored at the end, so the clip and the colour set here do not reach the
    // host's later drawing.
    rt::send(graphicsContext, "saveGraphicsState"_sel);
    rt::send(rt::send<hk::Obj>(color, "colorWithAlphaComponent:"_sel, alpha), "set"_sel);
    NSRectClip(region);
    const hk::Obj path = rt::send<hk::Obj>(rt::lookUpClass("NSBezierPath"), "bezierPath"_sel);
    rt::send(path, "setLineWidth:"_sel, width);
    // All segments go into one path that is stroked once, so overlapping lines do not add up their
    // opacity.
    for (const bundle::grid::Segment &segment :
         bundle::grid::lineSegments(ticks, region, sectionLeft, skipStart)) {
        rt::send(path, "moveToPoint:"_sel, segment.from);
        rt::send(path, "lineToPoint:"_sel, segment.to);
    }
    rt::send(path, "stroke"_sel);
    rt::send(graphicsContext, "restoreGraphicsState"_sel);
}

// Reads the colour of the bitmap's pixel as sRGB components; false when it has none.
bool sampleAt(rt::Id bitmap, long x, long y, double rgb[3])
{
    const hk::Obj color = rt::send<hk::Obj>(bitmap, "colorAtX:y:"_sel, qint64(x), qint64(y));
    if (!color || !hk::colorOf(color))
        return false;
    const Color c = hk::srgbOf(color);
    rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
    return true;
}

} // namespace

double QorvBGMedian(std::vector<double> &values)
{
    return bundle::grid::median(values);
}

// Appends to the three lists and leaves them as they are when the ruler cannot be read. Positions
// are in screen x, the same space as sectionLeft.
void QorvBGReadRulerTicks(rt::Id view, rt::Id ruler, double sectionLeft, std::vector<double> &bars,
                          std::vector<double> &beats, std::vector<double> &divisions)
{
    (void)view;
    if (!ruler || !windowOf(ruler))
        return;
    // An empty visible rectangle falls back to the full bounds.
    rt::Rect area = rt::send<rt::Rect>(ruler, "visibleRect"_sel);
    if (NSIsEmptyRect(area))
        area = rt::send<rt::Rect>(ruler, "bounds"_sel);
    const double stripHeight = std::min(area.size.height, kRulerStripHeight);
    rt::Rect strip = area;
    strip.size.height = stripHeight;
    // In an unflipped view y grows upwards, so the top strip starts higher: with height 60 and a
    // strip of 38 the origin moves up by 22.
    if (!rt::send<bool>(ruler, "isFlipped"_sel))
        strip.origin.y = area.origin.y + area.size.height - stripHeight;
    const hk::Obj bitmap = rt::send<hk::Obj>(ruler, "bitmapImageRepForCachingDisplayInRect:"_sel, strip);
    if (!bitmap)
        return;
    // Has to precede the reads below, which take the pixels it renders. The pointer from
    // bitmapData belongs to the bitmap, which therefore stays alive until the ticks are
    // classified.
    rt::send(ruler, "cacheDisplayInRect:toBitmapImageRep:"_sel, strip, bitmap);
    bundle::grid::PixelRows rows;
    rows.pixels = rt::send<unsigned char *>(bitmap, "bitmapData"_sel);
    rows.width = long(rt::send<qint64>(bitmap, "pixelsWide"_sel));
    rows.height = long(rt::send<qint64>(bitmap, "pixelsHigh"_sel));
    rows.bytesPerRow = long(rt::send<qint64>(bitmap, "bytesPerRow"_sel));
    rows.bitsPerPixel = long(rt::send<qint64>(bitmap, "bitsPerPixel"_sel));
    // levelAt reads three bytes per pixel, so fewer than 24 bits would make it run into the
    // neighbouring pixel.
    if (!rows.pixels || rows.width <= 0 || rows.height <= 0 || rows.bitsPerPixel < 24)
        return;
    const double stripLeft = toScreen(ruler, strip).origin.x;
    const bundle::grid::Ticks ticks =
        bundle::grid::classifyRulerTicks(rows, stripLeft, strip.size.width, sectionLeft);
    bars.insert(bars.end(), ticks.bars.begin(), ticks.bars.end());
    beats.insert(beats.end(), ticks.beats.begin(), ticks.beats.end());
    divisions.insert(divisions.end(), ticks.divisions.begin(), ticks.divisions.end());
}

// Replaces the stored snapshot and also returns the region rectangles as an array of values. When
// the overlay is off or the view has no window, the stored one is cleared and the array is empty.
hk::Obj QorvBundleGridUpdateSnapshot(rt::Id view, rt::Id ruler)
{
    const QorvGridSettings settings = QorvGridSettingsReader::sharedReader().settings();
    if (!settings.enabled || !view || !windowOf(view)) {
        resetSnapshot();
        return hk::array();
    }
    OverlayState &s = state();
    const double sectionLeft = toScreen(view, rt::send<rt::Rect>(view, "bounds"_sel)).origin.x;
    s.sectionLeft = sectionLeft;

    // Collected locally and stored at the end, so the previous regions stay in the state while the
    // host answers the accessibility calls.
    std::vector<rt::Rect> regions;
    std::vector<hk::Obj> lanes;
    // Walks two levels, the view's children and then theirs; a child without a usable list of its
    // own is passed over.
    if (childrenOf(view, lanes)) {
        for (const hk::Obj &lane : lanes) {
            std::vector<hk::Obj> elements;
            if (!childrenOf(lane, elements))
                continue;
            for (const hk::Obj &element : elements) {
                if (!rt::respondsToSelector(element, "accessibilityAttributeValue:"_sel))
                    continue;
                const hk::Obj position = attribute(element, "AXPosition");
                const hk::Obj size = attribute(element, "AXSize");
                if (!isValue(position) || !isValue(size))
                    continue;
                const rt::Size sz = rt::send<rt::Size>(size, "sizeValue"_sel);
                // Written as a negated comparison so that a NaN size is refused along with zero
                // and negative ones.
                if (!(sz.width > 0) || !(sz.height > 0))
                    continue;
                // The cycle region also appears among these elements but gets no grid lines.
                if (labelOf(element) == QLatin1String("cycle region"))
                    continue;
                const rt::Point origin = rt::send<rt::Point>(position, "pointValue"_sel);
                regions.push_back(fromScreen(view, {origin, sz}));
            }
        }
    }

    bundle::grid::Ticks ticks;
    // Rendering the ruler is skipped when no line type is on; the ticks are then stored empty.
    if ((settings.barEnabled || settings.beatEnabled || settings.divEnabled) && ruler)
        QorvBGReadRulerTicks(view, ruler, sectionLeft, ticks.bars, ticks.beats, ticks.divisions);
    s.ticks = ticks;
    // The colours are not touched here. If the number of regions has changed, the scheduler
    // notices the mismatch and asks for new ones.
    s.regions = regions;
    s.snapshotOwner = view;
    std::vector<hk::Obj> values;
    values.reserve(regions.size());
    for (const rt::Rect &r : regions)
        values.push_back(hk::valueWithRect(r));
    return hk::array(values);
}

// Renders the visible part of each region, takes the median of a grid of pixels and stores a line
// colour for it. A region that cannot be sampled gets a null entry, which keeps the indexes in
// step with the regions.
void QorvBGSampleRegionColors(rt::Id view)
{
    OverlayState &s = state();
    const QorvGridSettings settings = QorvGridSettingsReader::sharedReader().settings();
    // Checked here again because the call comes from a queue, and the button, window, settings or
    // snapshot may have changed since it was scheduled.
    if (leftButtonDown() || !view || !windowOf(view) || settings.colorMode == 0 || view != s.snapshotOwner ||
        s.regions.empty())
        return;
    ++s.samplingsRun;
    // Raised before the first rendering, which can lead back into QorvBundleGridPostDraw. That
    // function then returns at once, so it neither draws lines into the samples nor replaces the
    // regions this loop walks.
    s.sampling = true;
    const rt::Rect visible = rt::send<rt::Rect>(view, "visibleRect"_sel);
    std::vector<hk::Obj> colors;
    colors.reserve(s.regions.size());
    try {
        for (const rt::Rect &region : s.regions) {
            const rt::Rect part = NSIntersectionRect(region, visible);
            // A visible part under 8 units in either direction is too small to sample.
            if (part.size.width < 8 || part.size.height < 8) {
                colors.emplace_back();
                continue;
            }
            const hk::Obj bitmap =
                rt::send<hk::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, part);
            if (!bitmap) {
                colors.emplace_back();
                continue;
            }
            rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, part, bitmap);
            const long width = long(rt::send<qint64>(bitmap, "pixelsWide"_sel));
            const long height = long(rt::send<qint64>(bitmap, "pixelsHigh"_sel));
            std::vector<double> reds, greens, blues;
            // Ten columns and seven rows, away from the region's edges and its name bar.
            for (int i = 0; i < 10; ++i) {
                // Columns run from 0.12 to 0.84 of the width and rows from 0.35 to 0.83 of the
                // height.
                const double fx = 0.12 + 0.08 * i;
                for (int j = 0; j < 7; ++j) {
                    const double fy = 0.35 + 0.08 * j;
                    double rgb[3];
                    const long x = long(fx * double(width));
                    const long y = long(fy * double(height));
                    // Pixels without a usable colour are left out of all three lists alike, so the
                    // lists stay equally long.
                    if (x < 0 || y < 0 || x >= width || y >= height || !sampleAt(bitmap, x, y, rgb))
                        continue;
                    reds.push_back(rgb[0]);
                    greens.push_back(rgb[1]);
                    blues.push_back(rgb[2]);
                }
            }
            if (reds.empty()) {
                colors.emplace_back();
                continue;
            }
            // The median of each channel ignores a minority of pixels that belong to content drawn
            // inside the region, which an average would mix in.
            const double r = QorvBGMedian(reds);
            const double g = QorvBGMedian(greens);
            const double b = QorvBGMedian(blues);
            colors.push_back(bundle::grid::makeLineColor(bundle::grid::lineColorForRegion(
                r, g, b, settings.colorMode, settings.adaptiveStrength, settings.tintVibrance)));
        }
    } catch (...) {
        // Without this an exception would leave the flag raised and the overlay would stop
        // drawing.
        s.sampling = false;
        throw;
    }
    s.sampling = false;

    bool changed = !s.hasRegionColors || colors.size() != s.regionColors.size();
    for (std::size_t i = 0; !changed && i < colors.size(); ++i) {
        const hk::Obj &a = colors[i];
        const hk::Obj &b = s.regionColors[i];
        // Two null entries count as equal, and isEqual: is sent only when both colours exist.
        changed = bool(a) != bool(b) || (a && !rt::send<bool>(a, "isEqual:"_sel, b));
    }
    s.regionColors = std::move(colors);
    s.hasRegionColors = true;
    s.sampledMode = settings.colorMode;
    s.sampledStrength = settings.adaptiveStrength;
    s.sampledVibrance = settings.tintVibrance;
    // Redraws only for a real change. Otherwise each sampling would cause a draw, and that draw
    // could schedule the next sampling once the interval had passed.
    if (changed)
        rt::send(view, "setNeedsDisplay:"_sel, true);
}

// Called during a draw, so it only queues the sampling, which renders the view itself.
void QorvBGScheduleRegionSampleIfNeeded(rt::Id view)
{
    OverlayState &s = state();
    const QorvGridSettings settings = QorvGridSettingsReader::sharedReader().settings();
    // Mode 0 uses the plain grey, so the colours are dropped; the reset mode makes a later switch
    // back sample at once.
    if (settings.colorMode == 0) {
        s.regionColors.clear();
        s.hasRegionColors = false;
        s.sampledMode = -1;
        return;
    }
    if (s.samplePending)
        return;
    // Due when a setting differs from the sampled one, the number of regions has changed, or the
    // interval has passed.
    const bool due = settings.colorMode != s.sampledMode || settings.adaptiveStrength != s.sampledStrength ||
                     settings.tintVibrance != s.sampledVibrance ||
                     s.regionColors.size() != s.regions.size() ||
                     hk::absoluteTime() - s.lastSampleTime >= kSampleInterval;
    if (!due)
        return;
    s.samplePending = true;
    // The queued call holds the view, as the platform's blocks do.
    hk::mainQueue()->async([target = hk::Obj(view)] {
        OverlayState &st = state();
        // Cleared before the sampling runs, so the redraw it may ask for can schedule again.
        st.samplePending = false;
        st.lastSampleTime = hk::absoluteTime();
        QorvBGSampleRegionColors(target);
    });
}

void QorvBGScheduleMouseUpRefresh(rt::Id view)
{
    OverlayState &s = state();
    // Many draws happen during one drag; this keeps a single timer for them.
    if (s.mouseUpRefreshPending)
        return;
    s.mouseUpRefreshPending = true;
    hk::dispatchAfter(kMouseUpDelay, hk::mainQueue(), [target = hk::Obj(view)] {
        // Cleared first, because the call below would otherwise see it set and return, ending the
        // wait while the button is still held.
        state().mouseUpRefreshPending = false;
        if (leftButtonDown())
            QorvBGScheduleMouseUpRefresh(target);
        else if (windowOf(target))
            rt::send(target, "setNeedsDisplay:"_sel, true);
    });
}

void QorvBundleGridPostDraw(rt::Id view, rt::Rect dirty)
{
    OverlayState &s = state();
    // The view is being rendered for sampling: the samples must not hold grid lines.
    if (s.sampling)
        return;
    const QorvGridSettings settings = QorvGridSettingsReader::sharedReader().settings();
    if (!settings.enabled || !view || !windowOf(view))
        return;
    if (leftButtonDown()) {
        // Regions are being dragged: keep the snapshot, redraw once the button is released.
        if (view != s.snapshotOwner)
            return;
        // No new snapshot is taken during the drag, so the lines stay where they were until this
        // refresh.
        QorvBGScheduleMouseUpRefresh(view);
    } else {
        const hk::Obj parent = rt::send<hk::Obj>(view, "parentView"_sel);
        const hk::Obj ruler = rt::send<hk::Obj>(parent, "sectionView:"_sel, qint64(2));
        QorvBundleGridUpdateSnapshot(view, ruler);
    }
    if (s.regions.empty())
        return;
    // Only queues work, so the colours used below are those of an earlier sampling.
    QorvBGScheduleRegionSampleIfNeeded(view);

    const hk::Obj grey = rt::send<hk::Obj>(colorClass(), "colorWithWhite:alpha:"_sel, settings.lineGray, 1.0);
    // Copies: drawing may run the host's code, which may draw the overlay again.
    const std::vector<rt::Rect> regions = s.regions;
    const bundle::grid::Ticks ticks = s.ticks;
    // May be shorter than the regions or hold null entries; the loop covers both with the grey.
    const std::vector<hk::Obj> colors = s.regionColors;
    const double left = s.sectionLeft;
    const bool skip = settings.skipRegionStartLine;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const rt::Rect &region = regions[i];
        // Regions outside the area being redrawn are skipped.
        if (!NSIntersectsRect(region, dirty))
            continue;
        const hk::Obj color = i < colors.size() && colors[i] ? colors[i] : grey;
        // Divisions come first, then beats, then bars, so the more important line lies on top
        // where they coincide. Each opacity is multiplied by the master value: 0.5 with 0.8 gives
        // 0.4.
        if (settings.divEnabled)
            drawLines(ticks.divisions, settings.divOpacity * settings.masterOpacity, settings.divWidth,
                      region, color, left, skip);
        if (settings.beatEnabled)
            drawLines(ticks.beats, settings.beatOpacity * settings.masterOpacity, settings.beatWidth, region,
                      color, left, skip);
        if (settings.barEnabled)
            drawLines(ticks.bars, settings.barOpacity * settings.masterOpacity, settings.barWidth, region,
                      color, left, skip);
    }
}
