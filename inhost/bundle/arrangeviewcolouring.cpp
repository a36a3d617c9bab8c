/*
 * Paints coloured strips behind the arrange view's track headers and recolours nearby backgrounds.
 * A header draw fills the empty area, gets rectangle and colour pairs from verifyColor:, paints
 * them, then lets the host draw on top. The pairs come from row heights stacked from the top. When
 * track colours are used, the host's headers are first drawn into a per-view backup bitmap, and
 * each row's colour is read there at the column from getXOffsetinTrack. Methods that send their
 * own selector rely on having been swapped with the host's.
 */
#include "arrangeviewcolouring.h"

#include "bundlelogging.h"
#include "gridoverlay.h"
#include "gridsettingsreader.h"
#include "hostform.h"
#include "hostkit/colors.h"
#include "hostkit/drawing.h"
#include "hostkit/functions.h"
#include "hostkit/geometry.h"
#include "loaderclass.h"
#include "mynsbitmapimagerep.h"
#include "themeutility.h"
#include "utility.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace bundle {

namespace {

using rt::operator""_sel;

// Keys of the per-view associations.
const char kBackupImageRepKey = 0;
// The address of a key identifies its association, so equal values do not matter, but each key
// must stay an object of its own.
const char kGridRegistrationKey = 0;

// The backup bitmap is at least this wide; one pixel per point.
constexpr long kBackupWidth = 32;

// The first lookup is kept, so MAView must be loaded before the first call. The sendSuper calls
// name this class because their methods are added to MAView itself.
rt::Class *maViewClass()
{
    static rt::Class *const cls = rt::lookUpClass("MAView");
    return cls;
}

rt::Class *graphicsContextClass()
{
    return rt::lookUpClass("NSGraphicsContext");
}

void saveGraphicsState()
{
    rt::send(graphicsContextClass(), "saveGraphicsState"_sel);
}

void restoreGraphicsState()
{
    rt::send(graphicsContextClass(), "restoreGraphicsState"_sel);
}

// Restores the graphics state saved with it on every way out, an exception included, so the host
// never goes on drawing into the backup bitmap.
class SavedGraphicsState final
{
public:
    SavedGraphicsState() { saveGraphicsState(); }
    ~SavedGraphicsState() { restoreGraphicsState(); }
    // A copy would restore twice for one save.
    SavedGraphicsState(const SavedGraphicsState &) = delete;
    SavedGraphicsState &operator=(const SavedGraphicsState &) = delete;
};

// Leaves the fill colour set in the current context. NSRectFill copies instead of blending, so the
// colour replaces what was there.
void fill(rt::Id fillColor, const rt::Rect &rect)
{
    rt::send(fillColor, "setFill"_sel);
    NSRectFill(rect);
}

hk::Obj attribute(rt::Id element, const char *name)
{
    return rt::send<hk::Obj>(element, "accessibilityAttributeValue:"_sel, hk::str(name));
}

// Only the height is taken, since a strip is as wide as the view.
double rowHeight(rt::Id element)
{
    return rt::send<rt::Size>(attribute(element, "AXSize"), "sizeValue"_sel).height;
}

// Looks at the row's direct children only and stops at the first triangle.
bool hasDisclosureTriangle(rt::Id row)
{
    for (const hk::Obj &child : hk::items(rt::send<hk::Obj>(row, "accessibilityChildren"_sel)))
        if (hk::qstr(attribute(child, "AXRole")) == QLatin1String("AXDisclosureTriangle"))
            return true;
    return false;
}

// Theme keys for one kind of row: the opacity given to the track's own colour, and the fixed
// colour used when that opacity is 0 or no column is read. Both point to string literals, so they
// stay valid after the return.
struct RowKind
{
    const char *opacityKey;
    const char *colorKey;
};

// The combined case has to be tested first, or a selected folder would pass for a plain selected
// track.
RowKind kindOf(bool selected, bool folder)
{
    if (selected && folder)
        return {"UseTrackColor_ArrangeFolderHighlightedOpacity", "arrangeFolderSelectedStripBackgroundColor"};
    if (selected)
        return {"UseTrackColor_ArrangeHighlightedOpacity", "arrangeStripHighlightBackgroundColor"};
    if (folder)
        return {"UseTrackColor_ArrangeFolderOpacity", "arrangeFolderStripBackgroundColor"};
    return {"UseTrackColor_ArrangeOpacity", "arrangeStripBackgroundColor"};
}

rt::Rect frameOf(rt::Id view)
{
    return rt::send<rt::Rect>(view, "frame"_sel);
}

// The default selector lets one function serve both as a method and for direct calls in this file.
hk::Obj backupImageRep(rt::Id self, rt::Sel = {})
{
    return rt::associatedObject(self, &kBackupImageRepKey);
}

void setBackupImageRep(rt::Id self, rt::Sel, rt::Id bitmap)
{
    rt::setAssociatedObject(self, &kBackupImageRepKey, bitmap, rt::AssociationPolicy::RetainNonatomic);
}

// (Re)creates the backup bitmap when there is none, its height is not the view's or it is
// narrower than the width the header drawing needs.
void ensureBackupBitmap(rt::Id self, long minimumWidth)
{
    const long height = long(frameOf(self).size.height);
    const long width = std::max(kBackupWidth, minimumWidth);
    const hk::Obj current = backupImageRep(self);
    // The height must match, because rows are converted to bitmap lines with the view's height,
    // but extra width is kept: after a column of 41 has asked for 43 pixels, the usual request for
    // 32 leaves that bitmap in place.
    if (current && long(rt::send<qint64>(current, "pixelsHigh"_sel)) == height &&
        long(rt::send<qint64>(current, "pixelsWide"_sel)) >= width)
        return;
    // With null planes and 0 bytes per row AppKit allocates the pixels and works out the row
    // length itself.
    const hk::Obj bitmap = rt::send<hk::Obj>(
        rt::send<hk::Obj>(registerMyNSBitmapImageRep(), "alloc"_sel),
        "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
        rt::Value(), qint64(width), qint64(std::max(height, 0L)), qint64(8), qint64(4), true, false,
        hk::str("NSCalibratedRGBColorSpace"), qint64(0), qint64(0));
    setBackupImageRep(self, {}, bitmap);
}

void updateBackupBitmapRep(rt::Id self, rt::Sel)
{
    ensureBackupBitmap(self, kBackupWidth);
}

// The bitmap's colour at a whole pixel; none outside it.
hk::Obj colorInBitmap(rt::Id bitmap, double column, double row)
{
    const long x = long(column);
    const long y = long(row);
    if (column < 0 || row < 0 || x >= long(rt::send<qint64>(bitmap, "pixelsWide"_sel)) ||
        y >= long(rt::send<qint64>(bitmap, "pixelsHigh"_sel)))
        return {};
    return rt::send<hk::Obj>(bitmap, "colorAtX:y:"_sel, qint64(x), qint64(y));
}

// Rectangle first, colour second: drawStripColor reads the pair by position.
hk::Obj stripEntry(const rt::Rect &rect, const hk::Obj &stripColor)
{
    return hk::array({hk::valueWithRect(rect), stripColor});
}

} // namespace

bool isFolderTrack(rt::Id row)
{
    return hasDisclosureTriangle(row);
}

// Gives the pixel column where a header's track colour can be read, or 0 when the theme's fixed
// colours are to serve: the preference is off or the bars are hidden. A positive value sends
// stripColorList through the backup bitmap. The out values are written only once the configuration
// has been read, so callers must initialise them; either pointer may be null.
qint64 getXOffsetinTrack(rt::Id self, bool *colorBarShown, bool *trackNumbersShown)
{
    if (!store().useTrackColorAsArrangeStripBackground())
        return 0;
    try {
        // Without the class, its method or a dictionary the column is taken to be 1.
        rt::Class *config = rt::lookUpClass("TrackHeaderConfigController");
        if (!config || !rt::respondsToSelector(config, "createSaveConfigDict:"_sel))
            return 1;
        const hk::Obj fenster = rt::send<hk::Obj>(rt::send<hk::Obj>(self, "parentView"_sel), "fenster"_sel);
        const hk::Obj dict = rt::send<hk::Obj>(config, "createSaveConfigDict:"_sel, fenster);
        if (!dict)
            return 1;
        const bool numbers =
            rt::send<bool>(hk::objectForKey(dict, QStringLiteral("isshowtrnums")), "boolValue"_sel);
        const hk::Obj shown = hk::objectForKey(dict, QStringLiteral("trackelemShow"));
        // Elements 12 and 14 decide together: without 12 the result is 0, with 12 alone it is 2,
        // and with both the bars are counted below.
        const bool bars =
            rt::send<bool>(rt::send<hk::Obj>(shown, "objectAtIndex:"_sel, qint64(12)), "boolValue"_sel);
        const bool element14 =
            rt::send<bool>(rt::send<hk::Obj>(shown, "objectAtIndex:"_sel, qint64(14)), "boolValue"_sel);
        if (colorBarShown)
            *colorBarShown = bars;
        if (trackNumbersShown)
            *trackNumbersShown = numbers;
        if (!bars)
            return 0;
        if (!element14)
            return 2;
        if (rt::Class *adapterClass = rt::lookUpClass("MAMixerModelAdapter")) {
            const hk::Obj allocated = rt::send<hk::Obj>(adapterClass, "alloc"_sel);
            hk::Obj adapter;
            // The oldest build knows only the adapter's song initialiser.
            if (!oldestHostForm() && adapterClass->instancesRespondToSelector("initWithSongID:"_sel)) {
                const hk::Obj document =
                    rt::send<hk::Obj>(rt::send<hk::Obj>(self, "docManager"_sel), "songDocument"_sel);
                adapter = rt::send<hk::Obj>(allocated, "initWithSongID:"_sel,
                                            rt::send<qint64>(document, "songID"_sel));
            } else {
                adapter =
                    rt::send<hk::Obj>(allocated, "initWithSong:"_sel, rt::send<hk::Obj>(self, "song"_sel));
            }
            if (adapter && rt::respondsToSelector(adapter, "numberOfControlSurfaceBars"_sel)) {
                const qint64 count = rt::send<qint64>(adapter, "numberOfControlSurfaceBars"_sel);
                // Five pixels per bar plus one: 2 bars give 11, 8 give 41 and none gives 1.
                return count < 1 ? 1 : 5 * count + 1;
            }
        }
        // Reached when the adapter class is missing, no adapter could be made or it cannot count
        // bars.
        return numbers ? 9 : 6;
    } catch (const std::exception &e) {
        bundle::logCaught("counting the track header's bars", e);
        return 1;
    }
}

namespace {

qint64 getXOffsetinTrackMethod(rt::Id self, rt::Sel, bool *colorBarShown)
{
    return getXOffsetinTrack(self, colorBarShown);
}

bool isFolderTrackMethod(rt::Id, rt::Sel, rt::Id row)
{
    return isFolderTrack(row);
}

} // namespace

// Gives one row per accessibility child, in the order the view lists them. stripColorList stacks
// the heights in that order from the top, so it must match the order on screen. The cached route
// calls this outside drawing, verifyColorFromAccessibility within a draw.
std::vector<TrackRow> accessibilityTrackRows(rt::Id self)
{
    const DrawingModeGuard guard;
    std::vector<TrackRow> rows;
    for (const hk::Obj &child : hk::items(rt::send<hk::Obj>(self, "accessibilityChildren"_sel))) {
        TrackRow row;
        row.height = rowHeight(child);
        row.selected = rt::send<bool>(child, "isSelected"_sel);
        row.folder = isFolderTrack(child);
        rows.push_back(row);
    }
    return rows;
}

// Only writes to the log; stripColorList computes positions for either orientation.
void logIfContextFlipped()
{
    if (!oldestHostForm() && rt::send<bool>(hk::currentGraphicsContext(), "isFlipped"_sel))
        hk::nsLog(QStringLiteral("Tintora Context is flipped. We need to handle this"));
}

// With a positive column, colours are read from the host's own header drawing and only rows
// touching the dirty area get an entry. With column 0 the theme's fixed colours are used and rows
// outside that area are listed too, as drawStripColor skips them. The source is called once; when
// it has no rows to give, the list is empty.
hk::Obj stripColorList(rt::Id self, rt::Rect dirty, qint64 column, const TrackRowSource &source)
{
    const hk::Obj list = hk::mutableArray();
    const rt::Rect frame = frameOf(self);
    const double frameHeight = frame.size.height;

    if (column > 0) {
        const std::optional<std::vector<TrackRow>> rows = source();
        if (!rows)
            return list;
        // A row touching the dirty area can start up to its own height outside it, and its sampled
        // pixel with it. With dirty at y = 100, 50 high, and a tallest row of 60, the host is
        // asked to draw from 40 to 150.
        double tallest = 0;
        for (const TrackRow &row : *rows)
            tallest = std::max(tallest, row.height);
        // Reaches past the column that is read: 17 gives 18, 18 gives 20 and 41 gives 43.
        const double width = column < 18 ? 18 : double(column) + 2;
        // Wide enough for the column read, however many control surface bars come first.
        ensureBackupBitmap(self, long(std::ceil(width)));
        // Fetched after the call above, which may have put a new bitmap in place.
        const hk::Obj bitmap = backupImageRep(self);
        // Saved before the context is switched, so that leaving this branch gives the host its own
        // context back.
        const SavedGraphicsState saved;
        const hk::Obj context =
            rt::send<hk::Obj>(graphicsContextClass(), "graphicsContextWithBitmapImageRep:"_sel, bitmap);
        rt::send(graphicsContextClass(), "setCurrentContext:"_sel, context);
        if (const hk::Obj below = color("EmptyAreaBelow"))
            rt::send(below, "setFill"_sel);
        NSRectFill({{0, dirty.origin.y}, {width, dirty.size.height + tallest}});
        // Once swapped, this selector runs the host's header drawing, here into the bitmap. The
        // origin is held at 0 or above.
        rt::send(
            self, "customDrawRect:"_sel,
            rt::Rect{{0, std::max(dirty.origin.y - tallest, 0.0)}, {width, dirty.size.height + tallest}});

        const bool flipped = rt::send<bool>(context, "isFlipped"_sel);
        // Rows are stacked from the top either way: y grows from 0 when flipped and falls from the
        // frame's height otherwise.
        double y = flipped ? 0 : frameHeight;
        for (const TrackRow &row : *rows) {
            const double h = row.height;
            rt::Rect rect{{0, 0}, {frame.size.width, h}};
            hk::Obj read;
            if (flipped) {
                rect.origin.y = y;
                if (NSIntersectsRect(rect, dirty))
                    read = colorInBitmap(bitmap, double(column), y + 2);
                y += h;
            } else {
                y -= h;
                rect.origin.y = y;
                if (NSIntersectsRect(rect, dirty)) {
                    if (NSPointInRect({double(column), y + h - 2}, dirty))
                        read = colorInBitmap(bitmap, double(column), frameHeight - (y + h - 2));
                    else
                        read = colorInBitmap(bitmap, double(column), frameHeight - (y + 2));
                }
            }
            // Nothing was read for a row off the dirty area or outside the bitmap. y has already
            // moved on, so the rows after it keep their places.
            if (!read)
                continue;
            const RowKind kind = kindOf(row.selected, row.folder);
            // A percentage: 35 gives the colour read an alpha of 0.35. With 0 the theme's fixed
            // colour is used instead, and a theme without that colour leaves the row with no
            // strip.
            const std::uint64_t opacity = store().opacity(QLatin1String(kind.opacityKey));
            const hk::Obj stripColor = opacity == 0 ? color(kind.colorKey)
                                                    : rt::send<hk::Obj>(read, "colorWithAlphaComponent:"_sel,
                                                                        double(opacity) / 100.0);
            if (stripColor)
                rt::send(list, "addObject:"_sel, stripEntry(rect, stripColor));
        }
        return list;
    }

    // No pixel is read in this case, so the bitmap is not needed and the orientation is that of
    // the context current in the caller.
    const SavedGraphicsState saved;
    const bool flipped = rt::send<bool>(hk::currentGraphicsContext(), "isFlipped"_sel);
    double y = flipped ? 0 : frameHeight;
    const std::optional<std::vector<TrackRow>> rows = source();
    if (!rows)
        return list;
    for (const TrackRow &row : *rows) {
        const double h = row.height;
        rt::Rect rect{{0, 0}, {frame.size.width, h}};
        if (flipped) {
            rect.origin.y = y;
            y += h;
        } else {
            y -= h;
            rect.origin.y = y;
        }
        if (const hk::Obj stripColor = color(kindOf(row.selected, row.folder).colorKey))
            rt::send(list, "addObject:"_sel, stripEntry(rect, stripColor));
    }
    return list;
}

// The route without a cache: each call walks the accessibility elements.
hk::Obj verifyColorFromAccessibility(rt::Id self, rt::Rect dirty)
{
    bool colorBarShown = false;
    const qint64 column = getXOffsetinTrack(self, &colorBarShown);
    logIfContextFlipped();
    return stripColorList(self, dirty, column, [self] { return accessibilityTrackRows(self); });
}

namespace {

// The base form. registerTrackLayoutMethods() adds another verifyColor: to MAView, so
// customDrawRect has to send the message; a direct call to this function would bypass that one.
hk::Obj verifyColor(rt::Id self, rt::Sel, rt::Rect dirty)
{
    return verifyColorFromAccessibility(self, dirty);
}

// Despite the selector's wording, the list comes first and the dirty rectangle second.
void drawStripColor(rt::Id, rt::Sel, rt::Id list, rt::Rect dirty)
{
    const std::vector<hk::Obj> entries = hk::items(list);
    if (entries.empty())
        return;
    // Brings the context's alpha back at the end; otherwise the headers the host draws next would
    // be as translucent as the last strip.
    const SavedGraphicsState saved;
    for (const hk::Obj &entry : entries) {
        const std::vector<hk::Obj> parts = hk::items(entry);
        if (parts.size() < 2)
            continue;
        // A null rectangle becomes an empty one, which intersects nothing and is skipped.
        const rt::Rect rect = parts[0] ? rt::send<rt::Rect>(parts[0], "rectValue"_sel) : rt::Rect{};
        if (!NSIntersectsRect(rect, dirty))
            continue;
        // The alpha moves from the colour to the context. If the colour kept it as well it would
        // count twice, and 0.5 would come out as 0.25.
        const double alpha = rt::send<double>(parts[1], "alphaComponent"_sel);
        rt::send(rt::send<hk::Obj>(parts[1], "colorWithAlphaComponent:"_sel, 1.0), "setFill"_sel);
        CGContextSetAlpha(hk::currentCGContext().get(), alpha);
        NSRectFill(rect);
    }
}

// Stands in for the header view's drawRect: once swapped, after which customDrawRect: names the
// host's own drawing. The order matters: background, then strips, then the host's headers over
// both.
void customDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    // The oldest build keeps the bitmap current from setWantsLayer: and frame changes instead.
    if (!oldestHostForm())
        updateBackupBitmapRep(self, {});
    hk::Obj below = color("EmptyAreaBelow");
    // A theme without EmptyAreaBelow gets an opaque grey of 97/255, about 0.38.
    if (!below)
        below = rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithRed:green:blue:alpha:"_sel,
                                  97 / 255.0, 97 / 255.0, 97 / 255.0, 1.0);
    fill(below, dirty);
    const bool anyStripKey =
        color("arrangeStripBackgroundColor") || color("arrangeStripHighlightBackgroundColor") ||
        color("arrangeFolderStripBackgroundColor") || color("arrangeFolderSelectedStripBackgroundColor");
    // With track colours off and no strip colour in the theme no strip could result, so the rows
    // are not read at all.
    if (!store().useTrackColorAsArrangeStripBackground() && !anyStripKey) {
        rt::send(self, "customDrawRect:"_sel, dirty);
        return;
    }
    try {
        const hk::Obj list = rt::send<hk::Obj>(self, "verifyColor:"_sel, dirty);
        rt::send(self, "drawStripColor:colorCollection:"_sel, list, dirty);
    } catch (const std::exception &e) {
        // The strips are lost for this draw; the host still draws its headers.
        bundle::logCaught("drawing the track strips", e);
    }
    rt::send(self, "customDrawRect:"_sel, dirty);
}

// The theme's fill goes under the host's drawing and the grid over it. TracksBackgroundMode reads
// as 0 when it has not been set, which selects ArrangeWorkspaceColor; values other than 0 and 1
// keep the host's background.
void customArrangeContentsDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    const hk::Obj defaults = rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
    const qint64 mode = rt::send<qint64>(defaults, "integerForKey:"_sel, hk::str("TracksBackgroundMode"));
    hk::Obj workspace;
    if (mode == 0)
        workspace = color("ArrangeWorkspaceColor");
    else if (mode == 1)
        workspace = color("ArrangeWorkspaceBrightColor");
    // The oldest hosts' workspace keeps the host's own fill.
    if (workspace && !oldestHostForm())
        fill(workspace, dirty);
    rt::send(self, "customArrangeContentsDrawRect:"_sel, dirty);
    QorvBundleGridPostDraw(self, dirty);
}

// Marks the whole view, so the next draw runs the grid drawing again over all of it.
void gridSettingsDidChange(rt::Id self, rt::Sel, rt::Id)
{
    rt::send(self, "setNeedsDisplay:"_sel, true);
}

hk::Obj defaultCenter()
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
}

// A view with no association yet counts as not registered, the same as one holding false.
bool isRegisteredForGrid(rt::Id self)
{
    return rt::send<bool>(rt::associatedObject(self, &kGridRegistrationKey), "boolValue"_sel);
}

// The flag keeps the view from being added twice, which would make the notification centre deliver
// each change twice.
void registerForGridSettingsIfNeeded(rt::Id self, rt::Sel)
{
    if (isRegisteredForGrid(self))
        return;
    rt::setAssociatedObject(self, &kGridRegistrationKey, hk::number(true),
                            rt::AssociationPolicy::RetainNonatomic);
    rt::send(defaultCenter(), "addObserver:selector:name:object:"_sel, self,
             "qorv_gridSettingsDidChange:"_sel, hk::str(kQorvGridSettingsDidChangeNotification),
             QorvGridSettingsReader::sharedReader().object());
}

// Name and object have to match those of the registration, or the observer would stay in place.
void unregisterForGridSettingsIfNeeded(rt::Id self, rt::Sel)
{
    if (!isRegisteredForGrid(self))
        return;
    rt::setAssociatedObject(self, &kGridRegistrationKey, hk::number(false),
                            rt::AssociationPolicy::RetainNonatomic);
    rt::send(defaultCenter(), "removeObserver:name:object:"_sel, self,
             hk::str(kQorvGridSettingsDidChangeNotification),
             QorvGridSettingsReader::sharedReader().object());
}

// The host's part runs first, once swapped. A null window means the view has left its window, so
// it stops observing; a move straight to another window keeps the one registration.
void viewDidMoveToWindow(rt::Id self, rt::Sel)
{
    rt::send(self, "qorv_viewDidMoveToWindow"_sel);
    if (rt::send<hk::Obj>(self, "window"_sel))
        rt::send(self, "qorv_registerForGridSettingsIfNeeded"_sel);
    else
        rt::send(self, "qorv_unregisterForGridSettingsIfNeeded"_sel);
}

// Unregisters before the host's dealloc, because the flag is an association of the view and cannot
// be read once the view is gone.
void contentsDealloc(rt::Id self, rt::Sel)
{
    unregisterForGridSettingsIfNeeded(self, {});
    rt::send(self, "qorv_dealloc"_sel);
}

// Only section 2 gets the theme's bar colour, laid under the host's drawing.
void customGlobalTracksContentsDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    if (rt::send<qint64>(self, "section"_sel) == 2)
        if (const hk::Obj bar = color("GlobalTracks_ContentBar_BG"))
            fill(bar, dirty);
    rt::send(self, "customGlobalTracksContentsDrawRect:"_sel, dirty);
}

// The host's own colour, reached through the swapped selector, is asked for only when the theme
// has no MainSeparators.
hk::Obj docwContentBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj separators = color("MainSeparators"))
        return separators;
    return rt::send<hk::Obj>(self, "clgDocwContentViewBackgroundColor"_sel);
}

// Names the object's exact class, so a subclass gives its own name and does not match the
// comparisons made here.
QString classNameOf(rt::Id object)
{
    const rt::Class *cls = rt::classOf(object);
    return cls ? QString::fromUtf8(cls->name()) : QString();
}

// The selected-theme gate of the loaded build.
bool themeGate()
{
    return oldestHostForm() ? useCustomThemeFromPreferenceFile() : useCustomTheme();
}

// The host's name field in a track header sits on the strips: a translucent background would let
// them show through, so it takes the empty area's colour, opaque.
void addSubview(rt::Id self, rt::Sel, rt::Id view)
{
    // The field is changed before it is added, and only if all of these hold; any other view goes
    // straight on to the superclass.
    if (view && classNameOf(self) == QLatin1String("ArrangeTrackHeaderSectionView") && themeGate() &&
        classNameOf(view) == QLatin1String("GCMALineEditorTextField") &&
        rt::respondsToSelector(view, "setBackgroundColor:"_sel) &&
        rt::send<double>(rt::send<hk::Obj>(view, "backgroundColor"_sel), "alphaComponent"_sel) < 1.0) {
        if (const hk::Obj below = color("EmptyAreaBelow"))
            rt::send(view, "setBackgroundColor:"_sel,
                     rt::send<hk::Obj>(below, "colorWithAlphaComponent:"_sel, 1.0));
    }
    // The search starts above MAView. Starting from the object's own class would lead a view of a
    // subclass back into this method without end.
    rt::sendSuper(maViewClass(), self, "addSubview:"_sel, view);
}

// Drops the bitmap and the frame observation before the superclass frees the view; self must not
// be used after that call. Removing an observer that was not added does nothing, so header views
// on newer hosts need no separate case.
void maViewDealloc(rt::Id self, rt::Sel)
{
    rt::setAssociatedObject(self, &kBackupImageRepKey, nullptr, rt::AssociationPolicy::RetainNonatomic);
    if (classNameOf(self) == QLatin1String("ArrangeTrackHeaderSectionView"))
        rt::send(defaultCenter(), "removeObserver:name:object:"_sel, self,
                 hk::str("NSViewFrameDidChangeNotification"), self);
    rt::sendSuper(maViewClass(), self, "dealloc"_sel);
}

// The oldest build: a track header view's class takes the header drawing when one of its views
// first receives setWantsLayer:, and from then on each such view keeps its backup bitmap current
// as its frame changes. Until then the host draws the headers alone.
void frameDidChangeNotification(rt::Id self, rt::Sel, rt::Id)
{
    // The bitmap's height has to follow the frame here, since customDrawRect does not refresh it
    // on the oldest form.
    updateBackupBitmapRep(self, {});
}

void oldestSetWantsLayer(rt::Id self, rt::Sel, bool flag)
{
    if (classNameOf(self) == QLatin1String("ArrangeTrackHeaderSectionView") && themeGate()) {
        static rt::OnceToken token;
        // A second swap would put the host's drawRect: back, so it is done once, on the header
        // view's class and not on MAView.
        rt::once(token, [self] {
            swizzleInstanceMethod(rt::classOf(self), "drawRect:"_sel, "customDrawRect:"_sel);
        });
        rt::send(defaultCenter(), "addObserver:selector:name:object:"_sel, self,
                 "frameDidChangeNotification:"_sel, hk::str("NSViewFrameDidChangeNotification"), self);
        // Made at once, because the first draw may come before any frame change.
        updateBackupBitmapRep(self, {});
    }
    rt::sendSuper(maViewClass(), self, "setWantsLayer:"_sel, flag);
}

} // namespace

// Adds the methods to MAView. addSubview:, dealloc and, on the oldest form, setWantsLayer: do
// their work and pass on to the superclass without a swap; those that send their own selector must
// be swapped with the host's first.
void registerArrangeViewThemeSupport()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        // A local table: this runs from the library's constructor, before other files' initialisers.
        const rt::MethodDefinition methods[] = {
            rt::def<&customDrawRect>("customDrawRect:"),
            rt::def<&verifyColor>("verifyColor:"),
            rt::def<&getXOffsetinTrackMethod>("getXOffsetinTrack:"),
            rt::def<&isFolderTrackMethod>("isFolderTrack:"),
            rt::def<&drawStripColor>("drawStripColor:colorCollection:"),
            rt::def<&updateBackupBitmapRep>("updateBackupBitmapRep"),
            rt::def<&backupImageRep>("backupImageRep"),
            rt::def<&setBackupImageRep>("setBackupImageRep:"),
            rt::def<&customArrangeContentsDrawRect>("customArrangeContentsDrawRect:"),
            rt::def<&viewDidMoveToWindow>("qorv_viewDidMoveToWindow"),
            rt::def<&contentsDealloc>("qorv_dealloc"),
            rt::def<&registerForGridSettingsIfNeeded>("qorv_registerForGridSettingsIfNeeded"),
            rt::def<&unregisterForGridSettingsIfNeeded>("qorv_unregisterForGridSettingsIfNeeded"),
            rt::def<&gridSettingsDidChange>("qorv_gridSettingsDidChange:"),
            rt::def<&customGlobalTracksContentsDrawRect>("customGlobalTracksContentsDrawRect:"),
            rt::def<&docwContentBackgroundColor>("clgDocwContentViewBackgroundColor"),
            rt::def<&addSubview>("addSubview:"),
            rt::def<&maViewDealloc>("dealloc"),
        };
        rt::addCategory({"MAView", "ThemeSupport", methods, {}});
        // Newer hosts do not get these two, as their customDrawRect brings the bitmap up to date
        // in each draw.
        if (oldestHostForm()) {
            const rt::MethodDefinition oldest[] = {
                rt::def<&oldestSetWantsLayer>("setWantsLayer:"),
                rt::def<&frameDidChangeNotification>("frameDidChangeNotification:"),
            };
            rt::addCategory({"MAView", "OldestThemeSupport", oldest, {}});
        }
    });
}

} // namespace bundle
