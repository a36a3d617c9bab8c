// The views of the arrange area and their drawing. Each view draws from its own getters, reached
// through message send (ViaSend), so a method replaced in the runtime changes the pixels. The same
// drawing can run with the getters called directly (ViaDirect) as the benchmark's reference.
//
// The header section draws each row's content over a clear background; the rows' gradient, the
// workspace and the global content bar are the arrange view's drawing, behind its sections.

#include "arrangeclasses.h"
#include "arrangelayout.h"
#include "hostkit/drawing.h"
#include "runtime/associations.h"
#include "songclasses.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace standin {

using namespace arrangelayout;

namespace {

// The class and ivar names must match the tables in arrangeViewIvars() and sectionViewIvars(), and
// the slot's type must match the ivarType given there, or a slot would name storage its class does
// not have.
const Slot<Obj> g_arrangeDocument("CLgArrangeView", "_document");
const Slot<Obj> g_arrangeFenster("CLgArrangeView", "_fenster");
const Slot<std::int64_t> g_sectionNumber("CLgSectionView", "_section");

// Asked for anew on each call, so a replaced asset manager method shows at the next drawing. These
// sends happen under ViaDirect too: there the views' own getters are called directly, but their
// colours still come through messages.
Obj assetManager()
{
    return rt::send<Obj>(rt::lookUpClass("MAAssetManager"), "sharedManager"_sel);
}
// Names here are written with dots, as in Colors.Regions.Name; catalogColor takes names with
// slashes, as in Colors/Regions/Muted. A new getter has to use the lookup its name is written for.
Obj assetColor(const char *keyPath)
{
    return rt::send<Obj>(assetManager(), "colorForKeyPath:"_sel, hk::str(keyPath).get());
}
Obj catalogColor(const char *name)
{
    return rt::send<Obj>(assetManager(), "catalogColorNamed:"_sel, hk::str(name).get());
}
Obj font(double size)
{
    return rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, size);
}

// A null colour leaves the pixels as they are. Getters may return one on purpose:
// contentsColorOfRegion does for a region that does not exist.
void fill(CGContextRef c, rt::Id color, const rt::Rect &r)
{
    if (!color)
        return;
    const Obj cg = rt::send<Obj>(color, "CGColor"_sel);
    CGContextSetFillColorWithColor(c, cg.get());
    CGContextFillRect(c, r);
}

// Takes no CGContext because AppKit's string drawing goes to the current graphics context. That
// must be the context the caller draws its rectangles in, as it is for drawings that start from
// hk::currentCGContext().
void drawText(const QString &text, rt::Id color, double size, rt::Point at)
{
    if (!color || text.isEmpty())
        return;
    // The keys are the values of NSFontAttributeName and NSForegroundColorAttributeName; the
    // second one really is spelled NSColor.
    const Obj attributes =
        hk::dictionary({{hk::str("NSFont"), font(size)}, {hk::str("NSColor"), Obj(color)}});
    rt::send(hk::str(text).get(), "drawAtPoint:withAttributes:"_sel, at, attributes.get());
}

// A vertical gradient, one line a point, from the top colour down to the bottom one.
void fillGradient(CGContextRef c, rt::Id top, rt::Id bottom, const rt::Rect &r)
{
    const std::optional<Color> a = hk::colorOf(top), b = hk::colorOf(bottom);
    // Without components for both ends there is nothing to blend, so the rectangle gets the plain
    // top colour, or stays untouched if that is null.
    if (!a || !b)
        return fill(c, top, r);
    // Rounded up so that a partial point at the bottom still gets a line: a height of 2.5 gives 3
    // lines. At least one line keeps the loop and the division below well defined.
    const int lines = std::max(1, int(std::ceil(r.size.height)));
    for (int i = 0; i < lines; ++i) {
        // The first line gets t = 0 and the last t = 1, so both end colours appear exactly. Four
        // lines give 0, 1/3, 2/3 and 1. A single line takes the top colour and avoids dividing by
        // zero.
        const double t = lines > 1 ? double(i) / (lines - 1) : 0;
        CGContextSetRGBFillColor(c, a->r + (b->r - a->r) * t, a->g + (b->g - a->g) * t,
                                 a->b + (b->b - a->b) * t, a->a + (b->a - a->a) * t);
        const double y = r.origin.y + r.size.height - i - 1;
        CGContextFillRect(
            c, {{r.origin.x, std::max(y, r.origin.y)}, {r.size.width, std::min(1.0, y + 1 - r.origin.y)}});
    }
}

// Rectangles that merely touch along an edge do not meet, and neither does one with no width or
// height. A row of height 0 is therefore skipped by the drawing loops.
bool meets(const rt::Rect &a, const rt::Rect &b)
{
    return !NSIsEmptyRect(NSIntersectionRect(a, b));
}

// Reads the document from its ivar, not through songDocument. Replacing songDocument thus changes
// what the docManager and song getters of the header section answer, but not which tracks are
// drawn.
SongRef songOfArrangeView(rt::Id arrangeView)
{
    const Obj *document = g_arrangeDocument.find(arrangeView);
    // An empty SongRef stands for no document, and callers test for it before they read the song.
    return document ? songOf(document->get()) : SongRef();
}

// The arrange view a section belongs to (its superview).
Obj parentOf(rt::Id section)
{
    // This relies on a section being a direct subview of the arrange view. With another view in
    // between, the song and the sibling sections would not be found from here.
    return rt::send<Obj>(section, "superview"_sel);
}

SongRef songOfSection(rt::Id section)
{
    return songOfArrangeView(parentOf(section));
}

// CLgDocwContentView

Obj contentBackgroundColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Divider.Line3");
}

template<class Via> void drawContentView(rt::Id self, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    // Only the dirty part is painted. The subviews draw over this colour, so it stays visible in
    // the gaps that the layout leaves between them.
    fill(c, Via::template call<&contentBackgroundColor>(self, "backgroundColor"_sel), dirty);
}
void contentViewDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawContentView<ViaSend>(self, dirty);
}

// ArrangeTrackHeaderSectionView

std::int64_t headerNumberOfRows(rt::Id self, rt::Sel)
{
    const SongRef song = songOfSection(self);
    // A row index is a track's index in the song, and the same index is used for the lanes of the
    // contents section. Without a song there are no rows, so the drawing loops do nothing.
    return song ? std::int64_t(song->tracks.size()) : 0;
}
// Gives null for a missing song and for a row out of range, which the row getters turn into a
// neutral answer (height 0, not selected, empty name). The pointer leads into the song's track
// list, so use it at once and do not keep it across a change of that list.
const hostmodel::Track *trackOf(rt::Id section, std::int64_t row)
{
    const SongRef song = songOfSection(section);
    return song && row >= 0 && row < std::int64_t(song->tracks.size()) ? &song->tracks[std::size_t(row)]
                                                                       : nullptr;
}
double headerHeightOfRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const hostmodel::Track *t = trackOf(self, row);
    return t ? t->height : 0;
}
bool headerIsRowSelected(rt::Id self, rt::Sel, std::int64_t row)
{
    const hostmodel::Track *t = trackOf(self, row);
    return t && t->selected;
}
bool headerIsRowFolder(rt::Id self, rt::Sel, std::int64_t row)
{
    const hostmodel::Track *t = trackOf(self, row);
    return t && t->isFolder();
}
Obj headerNameOfRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const hostmodel::Track *t = trackOf(self, row);
    return hk::str(t ? t->name : QString());
}
Obj headerTrackColorOfRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const hostmodel::Track *t = trackOf(self, row);
    // A row without a track gets palette entry 0, so the getter still asks for a colour instead of
    // returning null.
    return rt::send<Obj>(assetManager(), "paletteColorAtIndex:"_sel, std::int64_t(t ? t->colorIndex : 0));
}
Obj headerEmptyAreaColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.TrackHeader.EmptyAreaBelow");
}
Obj headerSeparatorColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.TrackHeader.Separator");
}
Obj headerTrackNameColor(rt::Id, rt::Sel, bool selected)
{
    return assetColor(selected ? "Colors.TrackHeader.TrackNameSelected" : "Colors.TrackHeader.TrackName");
}
Obj headerTrackNumberColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.TrackHeader.TrackNumber");
}
bool headerShowsColorBars(rt::Id self, rt::Sel)
{
    const SongRef song = songOfSection(self);
    return song && song->headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kColorBars];
}
bool headerShowsTrackNumbers(rt::Id self, rt::Sel)
{
    const SongRef song = songOfSection(self);
    return song && song->headerConfig.showTrackNumbers;
}
// Control surface bars, when shown, come first at a row's left edge; the colour bar follows them.
double headerColorBarOffset(rt::Id self, rt::Sel)
{
    const SongRef song = songOfSection(self);
    if (!song || !song->headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kControlSurfaceBars])
        return 0;
    // For two control surface bars the offset is 10, so the colour bar covers x 10 to 15. With the
    // element hidden, the number of bars does not matter and the colour bar starts at 0.
    return kControlSurfaceBarWidth * song->controlSurfaceBars;
}
Obj headerParentView(rt::Id self, rt::Sel)
{
    return parentOf(self);
}
Obj headerDocManager(rt::Id self, rt::Sel)
{
    // Goes through the arrange view's songDocument message, unlike songOfSection, so in-host code
    // that replaces that method is followed here.
    return rt::send<Obj>(rt::send<Obj>(parentOf(self), "songDocument"_sel), "unilibDocManager"_sel);
}
Obj headerSong(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(rt::send<Obj>(parentOf(self), "songDocument"_sel), "song"_sel);
}

// Magenta: no palette colour and no theme strip colour.
Obj headerProbeColor()
{
    // Made at the first call and kept for the life of the process, since it is needed for each row
    // drawn.
    static const Obj color = hk::makeColor(Color::srgb(1, 0, 1));
    return color;
}

// The view passed in must be the header section, whichever view is drawing: the contents and the
// arrange view call this with their sibling or child. Sharing the heights keeps lanes, header rows
// and gradients at the same positions.
template<class Via> std::vector<double> rowHeights(rt::Id self)
{
    std::vector<double> heights;
    const std::int64_t rows = Via::template call<&headerNumberOfRows>(self, "numberOfRows"_sel);
    for (std::int64_t i = 0; i < rows; ++i)
        heights.push_back(Via::template call<&headerHeightOfRow>(self, "heightOfRow:"_sel, i));
    return heights;
}

// The area below the last track, where the header section draws no row.
rt::Rect emptyHeaderArea(const std::vector<double> &heights)
{
    double used = 0;
    for (double h : heights)
        used += h;
    // Rows are stacked from the top, so what is left lies at the bottom. Tracks of 60, 60 and 100
    // points leave 504 - 220 = 284. Tracks taller than the section leave height 0, which meets()
    // rejects.
    return {{0, 0}, {kHeaderWidth, std::max(0.0, kTracksHeight - used)}};
}

// While a track's name is edited, its header holds the name field: a line editor over the row,
// half clear, as the host shows it. Added when the headers are first drawn, once.
const char kNameFieldKey = 0;
void addNameFieldIfEdited(rt::Id self, const std::vector<double> &heights)
{
    // The address of the key identifies the association, not its value. The associated field
    // doubles as the mark that the work is done, so a later change of the edited track neither
    // moves the field nor adds a second one.
    if (rt::associatedObject(self, &kNameFieldKey))
        return;
    const SongRef song = songOfSection(self);
    rt::Class *fieldClass = rt::lookUpClass("GCMALineEditorTextField");
    // A negative editedTrack means that no name is being edited. Nothing is marked as done on this
    // path, so a later drawing tries again, for instance once the field's class or the song is
    // there.
    if (!song || !fieldClass || song->editedTrack < 0 || std::size_t(song->editedTrack) >= heights.size())
        return;
    const rt::Rect row = rowRect(heights, std::size_t(song->editedTrack), kTracksHeight, kHeaderWidth);
    // The field lies 4 points below the row's top edge. A first row of 60 points spans y 444 to
    // 504, so the field covers 484 to 500.
    const Obj field = rt::send<Obj>(rt::send<Obj>(fieldClass, "alloc"_sel), "initWithFrame:"_sel,
                                    rt::Rect{{60, row.origin.y + row.size.height - 20}, {120, 16}});
    rt::send(field, "setStringValue:"_sel, hk::str(song->tracks[std::size_t(song->editedTrack)].name).get());
    rt::send(field, "setDrawsBackground:"_sel, true);
    rt::send(field, "setBackgroundColor:"_sel,
             rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.2, 0.5).get());
    // Stored before the field becomes a subview, so a drawing started by addSubview: would already
    // find the association and not add another field.
    rt::setAssociatedObject(self, &kNameFieldKey, field, rt::AssociationPolicy::Retain);
    rt::send(self, "addSubview:"_sel, field.get());
}

// Draws the rows from top to bottom, each in layers: probe colour, colour bar, number, triangle,
// name and separator. Later layers cover earlier ones, so their order matters. The row's gradient
// is not painted here and shows through wherever nothing is drawn.
template<class Via> void drawTrackHeaders(rt::Id self, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    const std::vector<double> heights = rowHeights<Via>(self);
    // The direct drawing is a reference for timing and must not change the view tree, so the name
    // field is left to the message send variant.
    if constexpr (std::is_same_v<Via, ViaSend>)
        addNameFieldIfEdited(self, heights);

    // These settings hold for the whole section, so they are asked once before the loop; only what
    // depends on a row is asked again for each one.
    const bool bars = Via::template call<&headerShowsColorBars>(self, "showsColorBars"_sel);
    const bool numbers = Via::template call<&headerShowsTrackNumbers>(self, "showsTrackNumbers"_sel);
    const double offset = Via::template call<&headerColorBarOffset>(self, "colorBarOffset"_sel);
    const Obj separator = Via::template call<&headerSeparatorColor>(self, "separatorColor"_sel);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const rt::Rect row = rowRect(heights, i, kTracksHeight, kHeaderWidth);
        // The row is skipped before any of its own getters is called, which keeps the messages of
        // a small redraw down to the rows it touches.
        if (!meets(row, dirty))
            continue;
        const std::int64_t r = std::int64_t(i);
        const bool selected = Via::template call<&headerIsRowSelected>(self, "isRowSelected:"_sel, r);
        // The columns where in-host code may look for the track colour show a colour no theme or
        // track has, but for the colour bar itself, so a column read in the wrong place shows.
        fill(c, headerProbeColor(), {{0, row.origin.y + 1}, {kHeaderProbeWidth, row.size.height - 1}});
        // The bar has to come after the probe colour, or the probe would hide it. Like the probe,
        // it starts one point up, leaving the row's bottom point to the separator.
        if (bars) {
            fill(c, Via::template call<&headerTrackColorOfRow>(self, "trackColorOfRow:"_sel, r),
                 {{offset, row.origin.y + 1}, {kColorBarWidth, row.size.height - 1}});
        }
        // x moves right as parts are added. With offset 10 the content starts at 19; a track
        // number takes it to 39 and a folder triangle to 51, where the name begins. The space for
        // the colour bar is kept even when the bars are hidden, so names do not shift.
        double x = offset + kColorBarWidth + 4;
        const double baseline = row.origin.y + row.size.height - 16;
        if (numbers) {
            drawText(QString::number(i + 1),
                     Via::template call<&headerTrackNumberColor>(self, "trackNumberColor"_sel), 10,
                     {x, baseline});
            x += 20;
        }
        const Obj nameColor =
            Via::template call<&headerTrackNameColor>(self, "trackNameColor:"_sel, selected);
        // The triangle points down, 8 points wide and 6 high, and takes the colour of the name, so
        // it follows the row's selection. The fill colour is set directly because a path is filled
        // here and not a rectangle.
        if (Via::template call<&headerIsRowFolder>(self, "isRowFolder:"_sel, r)) {
            // The disclosure triangle of a folder track.
            CGContextSetFillColorWithColor(c, rt::send<Obj>(nameColor, "CGColor"_sel).get());
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, x, baseline + 8);
            CGContextAddLineToPoint(c, x + 8, baseline + 8);
            CGContextAddLineToPoint(c, x + 4, baseline + 2);
            CGContextClosePath(c);
            CGContextFillPath(c);
            x += 12;
        }
        drawText(hk::qstr(Via::template call<&headerNameOfRow>(self, "nameOfRow:"_sel, r)), nameColor, 11,
                 {x, baseline});
        // The separator takes the lowest point of the row across the full width, so the edge
        // between two rows belongs to the upper one.
        fill(c, separator, {{0, row.origin.y}, {kHeaderWidth, 1}});
    }
}
void headerDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawTrackHeaders<ViaSend>(self, dirty);
}
Obj headerAccessibilityChildren(rt::Id self, rt::Sel)
{
    return trackHeaderAccessibilityChildren(self);
}

// ArrangeContentsSectionView

Obj contentsGridLineColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Arrange.Grid.Lines");
}
Obj contentsLaneSeparatorColor(rt::Id, rt::Sel)
{
    // The same colour as the header section's separator, so the line under a track looks
    // continuous from its header into its lane.
    return assetColor("Colors.TrackHeader.Separator");
}
Obj contentsRegionNameColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Regions.Name");
}
Obj contentsSelectedBorderColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Regions.SelectedBorder");
}
Obj contentsMutedRegionColor(rt::Id, rt::Sel)
{
    return catalogColor("Colors/Regions/Muted");
}
Obj contentsPlayheadColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Arrange.Playhead");
}
Obj contentsMarqueeColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Arrange.Marquee");
}
std::int64_t contentsNumberOfBars(rt::Id self, rt::Sel)
{
    const SongRef song = songOfSection(self);
    return song ? song->bars : 0;
}
// The row is checked before its regions are touched, then the region index within that row. As
// with trackOf, the pointer leads into the song's own lists and is for immediate use.
const hostmodel::Region *regionOf(rt::Id self, std::int64_t region, std::int64_t row)
{
    const SongRef song = songOfSection(self);
    if (!song || row < 0 || row >= std::int64_t(song->tracks.size()))
        return nullptr;
    const auto &regions = song->tracks[std::size_t(row)].regions;
    return region >= 0 && region < std::int64_t(regions.size()) ? &regions[std::size_t(region)] : nullptr;
}
std::int64_t contentsNumberOfRegionsInRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const SongRef song = songOfSection(self);
    return song && row >= 0 && row < std::int64_t(song->tracks.size())
               ? std::int64_t(song->tracks[std::size_t(row)].regions.size())
               : 0;
}
Obj contentsNameOfRegion(rt::Id self, rt::Sel, std::int64_t region, std::int64_t row)
{
    const hostmodel::Region *g = regionOf(self, region, row);
    return hk::str(g ? g->name : QString());
}
Obj contentsColorOfRegion(rt::Id self, rt::Sel, std::int64_t region, std::int64_t row)
{
    const hostmodel::Region *g = regionOf(self, region, row);
    if (!g)
        return {};
    // A negative colour index means that the region has none of its own and takes its track's. A
    // region with -1 on a track with index 7 asks for palette entry 7. The song and row need no
    // second check, since regionOf has just found a region through them.
    const int index =
        g->colorIndex >= 0 ? g->colorIndex : songOfSection(self)->tracks[std::size_t(row)].colorIndex;
    return rt::send<Obj>(assetManager(), "paletteColorAtIndex:"_sel, std::int64_t(index));
}
bool contentsIsRegionSelected(rt::Id self, rt::Sel, std::int64_t region, std::int64_t row)
{
    const hostmodel::Region *g = regionOf(self, region, row);
    return g && g->selected;
}
bool contentsIsRegionMuted(rt::Id self, rt::Sel, std::int64_t region, std::int64_t row)
{
    const hostmodel::Region *g = regionOf(self, region, row);
    return g && g->muted;
}
// A region's rectangle inside its row (the row's own coordinates are the section's).
rt::Rect contentsFrameOfRegion(rt::Id self, rt::Sel, std::int64_t region, std::int64_t row, rt::Rect rowFrame)
{
    const hostmodel::Region *g = regionOf(self, region, row);
    if (!g)
        return {};
    // Both edges are rounded and the width taken from them, so regions that follow each other
    // share an edge without gap or overlap. A region at bar 2 lasting 4 bars runs from x 52 to
    // 244.
    const double x0 = std::round(xForBar(g->startBar)), x1 = std::round(xForBar(g->startBar + g->lengthBars));
    // Two points stay free at the bottom, the lower one for the lane separator, and one at the
    // top. In a row 60 points high the region is 57 high.
    return {{x0, rowFrame.origin.y + 2}, {x1 - x0, rowFrame.size.height - 3}};
}
// The header section beside the contents gives the rows' heights.
Obj contentsHeaderSection(rt::Id self, rt::Sel)
{
    // The number is the one arrangeSectionView uses for the track headers, not the section value
    // of a CLgSectionView.
    return rt::send<Obj>(parentOf(self), "sectionView:"_sel, std::int64_t(1));
}

// Paints from back to front: grid lines, lane separators, regions with names and borders, the
// marquee, then the playhead. The workspace colour is already there from the arrange view, so no
// background is filled here.
template<class Via> void drawContents(rt::Id self, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    const Obj headers = Via::template call<&contentsHeaderSection>(self, "headerSection"_sel);
    // This runs the header section's getters, so a replaced heightOfRow: moves the lanes together
    // with the header rows.
    const std::vector<double> heights = rowHeights<Via>(headers);
    const Obj grid = Via::template call<&contentsGridLineColor>(self, "gridLineColor"_sel);
    const Obj separator = Via::template call<&contentsLaneSeparatorColor>(self, "laneSeparatorColor"_sel);
    const std::int64_t bars = Via::template call<&contentsNumberOfBars>(self, "numberOfBars"_sel);
    // One line more than there are bars, to close the last one: 16 bars give 17 lines, from x 4 to
    // x 772. With no bars, the line at the song's start is still drawn.
    for (std::int64_t b = 1; b <= bars + 1; ++b)
        fill(c, grid, {{std::round(xForBar(double(b))), 0}, {1, kTracksHeight}});
    const Obj nameColor = Via::template call<&contentsRegionNameColor>(self, "regionNameColor"_sel);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const rt::Rect row = rowRect(heights, i, kTracksHeight, kContentsWidth);
        if (!meets(row, dirty))
            continue;
        fill(c, separator, {{0, row.origin.y}, {kContentsWidth, 1}});
        const std::int64_t r = std::int64_t(i);
        const std::int64_t count =
            Via::template call<&contentsNumberOfRegionsInRow>(self, "numberOfRegionsInRow:"_sel, r);
        for (std::int64_t g = 0; g < count; ++g) {
            // The frame comes from the same message that the accessibility children use, so what
            // is drawn and what is reported to clients keep agreeing if the method is replaced.
            const rt::Rect frame = Via::template call<&contentsFrameOfRegion>(
                self, "frameOfRegion:inRow:rowFrame:"_sel, g, r, row);
            if (!meets(frame, dirty))
                continue;
            const bool muted =
                Via::template call<&contentsIsRegionMuted>(self, "isRegionMuted:inRow:"_sel, g, r);
            // A muted region loses its own or its track's colour, and colorOfRegion:inRow: is not
            // even asked for it.
            fill(c,
                 muted ? Via::template call<&contentsMutedRegionColor>(self, "mutedRegionColor"_sel)
                       : Via::template call<&contentsColorOfRegion>(self, "colorOfRegion:inRow:"_sel, g, r),
                 frame);
            drawText(
                hk::qstr(Via::template call<&contentsNameOfRegion>(self, "nameOfRegion:inRow:"_sel, g, r)),
                nameColor, 10, {frame.origin.x + 3, frame.origin.y + frame.size.height - 13});
            if (Via::template call<&contentsIsRegionSelected>(self, "isRegionSelected:inRow:"_sel, g, r)) {
                const Obj border =
                    Via::template call<&contentsSelectedBorderColor>(self, "selectedRegionBorderColor"_sel);
                CGContextSetStrokeColorWithColor(c, rt::send<Obj>(border, "CGColor"_sel).get());
                // A stroke is centred on its path, so the frame is inset by half the line width to
                // keep the whole border inside the region.
                CGContextStrokeRectWithWidth(c, NSInsetRect(frame, 0.5, 0.5), 1);
            }
        }
    }
    // The marquee selection over the first track, and the playhead over everything.
    const SongRef song = songOfSection(self);
    // The end has to lie after the start, so equal bars mean no marquee. Without rows there is no
    // first lane: rowRect would give height 0, and taking 8 points off would make it negative.
    if (song && song->marqueeEndBar > song->marqueeStartBar && !heights.empty()) {
        const rt::Rect row = rowRect(heights, 0, kTracksHeight, kContentsWidth);
        const double x0 = std::round(xForBar(song->marqueeStartBar)),
                     x1 = std::round(xForBar(song->marqueeEndBar));
        // Cut to the dirty rectangle; where the two do not overlap, the intersection is empty and
        // nothing is filled.
        fill(c, Via::template call<&contentsMarqueeColor>(self, "marqueeColor"_sel),
             NSIntersectionRect({{x0, row.origin.y + 4}, {x1 - x0, row.size.height - 8}}, dirty));
    }
    // Bar 1 is the song's start, so a smaller value means that no playhead is shown. At bar 2.5
    // the line stands at x 76, over the full height and over the regions.
    if (song && song->playheadBar >= 1)
        fill(c, Via::template call<&contentsPlayheadColor>(self, "playheadColor"_sel),
             NSIntersectionRect({{std::round(xForBar(song->playheadBar)), 0}, {1, kTracksHeight}}, dirty));
}
void contentsDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawContents<ViaSend>(self, dirty);
}
Obj contentsAccessibilityChildrenM(rt::Id self, rt::Sel)
{
    return contentsAccessibilityChildren(self);
}

// CLgRulerView

Obj rulerTopColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Ruler.GradientTop");
}
Obj rulerBottomColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Ruler.GradientBottom");
}
Obj rulerTickColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Ruler.Ticks");
}
Obj rulerNumberColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Ruler.Numbers");
}
Obj rulerCycleColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.Ruler.CycleArea");
}

// Draws gradient, cycle area, ticks and numbers in that order, so the ticks and numbers stay
// readable on top of the cycle area. Bar positions come from xForBar with the same rounding as in
// the contents, which lines the bar ticks up with the grid lines below.
template<class Via> void drawRuler(rt::Id self, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    const SongRef song = songOfArrangeView(parentOf(self));
    // Without a song not even the gradient is drawn, as the number of bars and their division are
    // unknown.
    if (!song)
        return;
    fillGradient(c, Via::template call<&rulerTopColor>(self, "backgroundTopColor"_sel),
                 Via::template call<&rulerBottomColor>(self, "backgroundBottomColor"_sel),
                 {{0, 0}, {kContentsWidth, kRulerHeight}});
    if (song->hasCycle()) {
        const double x0 = std::round(xForBar(song->cycleStartBar)),
                     x1 = std::round(xForBar(song->cycleEndBar));
        // The cycle takes the upper half of the ruler, y 15 to 30. From bar 3 to bar 5 it runs
        // from x 100 to 196.
        fill(c, Via::template call<&rulerCycleColor>(self, "cycleColor"_sel),
             {{x0, kRulerHeight / 2}, {x1 - x0, kRulerHeight / 2}});
    }
    const Obj tick = Via::template call<&rulerTickColor>(self, "tickColor"_sel);
    const Obj number = Via::template call<&rulerNumberColor>(self, "numberColor"_sel);
    // Ticks in one bar: 4 beats of 4 divisions make 16 steps. If either count is 0, the tick loop
    // does not run, so the division by steps is not reached, and only the numbers appear.
    const int steps = song->beatsPerBar * song->divisionsPerBeat;
    for (int b = 1; b <= song->bars + 1; ++b) {
        // The extra bar after the last one closes the ruler with its bar tick alone, since no
        // beats follow it.
        for (int s = 0; s < steps && (b <= song->bars || s == 0); ++s) {
            // Step 4 of 16 in bar 2 is position 2.25, which gives 4 + 1.25 * 48 = 64.
            const double x = std::round(xForBar(b + double(s) / steps));
            // A tick covers x to x + 1, so it is dropped when that strip lies outside the dirty
            // columns. This skips the tick alone; the bar's number is still drawn.
            if (x > dirty.origin.x + dirty.size.width || x + 1 < dirty.origin.x)
                continue;
            // The first step is tested before the beats because 0 is a multiple of
            // divisionsPerBeat too. With 4 divisions, step 0 is 14 points long, steps 4, 8 and 12
            // are 9, and the others 5.
            const double length = s == 0                            ? kBarTickLength
                                  : s % song->divisionsPerBeat == 0 ? kBeatTickLength
                                                                    : kDivisionTickLength;
            fill(c, tick, {{x, 0}, {1, length}});
        }
        drawText(QString::number(b), number, 9, {std::round(xForBar(b)) + 3, kRulerHeight - 12});
    }
}
void rulerDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawRuler<ViaSend>(self, dirty);
}

// CLgSectionView: global track headers (section 1) and their contents (section 2)

std::int64_t sectionSection(rt::Id self, rt::Sel)
{
    // This is the view's own number, 1 for headers and 2 for contents, set by setSectionNumber. It
    // is not the number that sectionView: takes, where the global contents are 4.
    return g_sectionNumber(self);
}
Obj sectionArrangementColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.GlobalTracks.Arrangement");
}
Obj sectionLabelColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.TrackHeader.TrackName");
}
Obj sectionMarkerColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.GlobalTracks.Marker");
}
Obj sectionSignatureColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.GlobalTracks.Signature");
}
Obj sectionTempoColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.GlobalTracks.Tempo");
}

// One class serves both halves of the global tracks, and the section number decides which is
// drawn. The dirty rectangle is not used: the strip is short and is drawn whole.
template<class Via> void drawSection(rt::Id self, rt::Rect)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    const std::int64_t section = Via::template call<&sectionSection>(self, "section"_sel);
    // The label needs no song, so it is drawn even when the view has no document. A number other
    // than 1 is treated as the contents.
    if (section == 1) {
        drawText(QStringLiteral("Arrangement"),
                 Via::template call<&sectionLabelColor>(self, "labelColor"_sel), 10, {10, 7});
        return;
    }
    const SongRef song = songOfArrangeView(parentOf(self));
    if (!song)
        return;
    // One arrangement marker every eight bars.
    const Obj marker = Via::template call<&sectionArrangementColor>(self, "arrangementColor"_sel);
    for (int b = 1; b <= song->bars; b += 8) {
        // The last block ends with the song: for 20 bars the blocks start at 1, 9 and 17, and the
        // last one ends at bar 21, not 25. A point is taken off each side below, which leaves a
        // gap of two points between neighbours.
        const double x0 = std::round(xForBar(b)), x1 = std::round(xForBar(std::min(b + 8, song->bars + 1)));
        fill(c, marker, {{x0 + 1, 3}, {x1 - x0 - 2, kGlobalTrackHeight - 6}});
    }
    // A marker at bar 3, a signature change at bar 5 and a tempo change from bar 9 to 12.
    if (song->globalEvents) {
        fill(c, Via::template call<&sectionMarkerColor>(self, "markerColor"_sel),
             {{std::round(xForBar(3)), 6}, {8, 8}});
        fill(c, Via::template call<&sectionSignatureColor>(self, "signatureColor"_sel),
             {{std::round(xForBar(5)), 6}, {8, 8}});
        // The tempo line runs from x 388 for 144 points, which is three bars of 48.
        fill(c, Via::template call<&sectionTempoColor>(self, "tempoColor"_sel),
             {{std::round(xForBar(9)), 11}, {std::round(xForBar(12) - xForBar(9)), 2}});
    }
}
void sectionDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawSection<ViaSend>(self, dirty);
}

// CLgArrangeView

Obj arrangeSongDocument(rt::Id self, rt::Sel)
{
    return g_arrangeDocument(self);
}
Obj arrangeFenster(rt::Id self, rt::Sel)
{
    return g_arrangeFenster(self);
}
Obj arrangeDocManager(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(g_arrangeDocument(self), "unilibDocManager"_sel);
}
Obj arrangeSong(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(g_arrangeDocument(self), "song"_sel);
}
// Sections by number: 1 track headers, 2 the ruler, 3 contents, 4 global track contents.
Obj arrangeSectionView(rt::Id self, rt::Sel, std::int64_t number)
{
    static const char *const classes[] = {"ArrangeTrackHeaderSectionView", "CLgRulerView",
                                          "ArrangeContentsSectionView", "CLgSectionView"};
    // Checked before the table is indexed. An unknown number gives a null object, as does a
    // section that is not among the subviews.
    if (number < 1 || number > 4)
        return {};
    const rt::Class *wanted = rt::lookUpClass(classes[number - 1]);
    for (const Obj &sub : hk::items(rt::send<Obj>(self, "subviews"_sel))) {
        // The class must be exactly the wanted one; a view of a subclass is not found. Both global
        // views share CLgSectionView, so for number 4 the view's own section number has to pick
        // the contents half.
        if (rt::classOf(sub) == wanted && (number != 4 || rt::send<std::int64_t>(sub, "section"_sel) == 2))
            return sub;
    }
    return {};
}
Obj arrangeGradientTop(rt::Id, rt::Sel, bool selected)
{
    return assetColor(selected ? "Colors.TrackHeader.SelectedGradientTop" : "Colors.TrackHeader.GradientTop");
}
Obj arrangeGradientBottom(rt::Id, rt::Sel, bool selected)
{
    return assetColor(selected ? "Colors.TrackHeader.SelectedGradientBottom"
                               : "Colors.TrackHeader.GradientBottom");
}
// The workspace behind the regions follows the host's track background preference.
Obj arrangeWorkspaceColor(rt::Id, rt::Sel)
{
    const Obj defaults = rt::send<Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
    // Read anew for each drawing, so a changed preference shows at the next redraw; nothing here
    // asks for that redraw. A key that was never set reads as 0 and so gives the normal workspace
    // colour at the end.
    const std::int64_t mode =
        rt::send<std::int64_t>(defaults, "integerForKey:"_sel, hk::str("TracksBackgroundMode").get());
    if (mode == 1)
        return catalogColor("Colors/ArrangeWorkspaceBrightColor");
    if (mode == 2) {
        // The stored brightness is used as the white level with full opacity. If it was never set
        // it reads as 0, which is black.
        const double white = rt::send<double>(defaults, "doubleForKey:"_sel,
                                              hk::str("TracksBackgroundCustomBrightness").get());
        return rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, white, 1.0);
    }
    return catalogColor("Colors/ArrangeWorkspaceColor");
}
Obj arrangeContentBarColor(rt::Id, rt::Sel)
{
    return assetColor("Colors.GlobalTracks.ContentBar_BG");
}

// Paints the backgrounds behind the sections, which draw later, as subviews, over the result. The
// areas follow the frames in arrangelayout, so moving a section there moves its background too.
template<class Via> void drawArrange(rt::Id self, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextRef c = context.get();
    const Obj headers = Via::template call<&arrangeSectionView>(self, "sectionView:"_sel, std::int64_t(1));
    const std::vector<double> heights = rowHeights<Via>(headers);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const rt::Rect row = rowRect(heights, i, kTracksHeight, kHeaderWidth);
        if (!meets(row, dirty))
            continue;
        // The getter belongs to the header section, so that view is passed as self, not the
        // arrange view. The same answer picks the name's colour in drawTrackHeaders, which keeps a
        // selected row's gradient and text in step.
        const bool selected =
            Via::template call<&headerIsRowSelected>(headers.get(), "isRowSelected:"_sel, std::int64_t(i));
        // The whole row is given even when just part of it is dirty, since the blend is computed
        // over the rectangle's height. Cutting it to the dirty part would squeeze the full
        // gradient into that part.
        fillGradient(
            c, Via::template call<&arrangeGradientTop>(self, "headerGradientTopColor:"_sel, selected),
            Via::template call<&arrangeGradientBottom>(self, "headerGradientBottomColor:"_sel, selected),
            row);
    }
    // The empty area below the last track, behind the header section.
    const rt::Rect empty = emptyHeaderArea(heights);
    if (meets(empty, dirty))
        fill(c, Via::template call<&headerEmptyAreaColor>(headers.get(), "emptyAreaColor"_sel),
             NSIntersectionRect(empty, dirty));
    // The strip behind the global track header has no gradient; it takes the bottom colour of an
    // unselected row.
    fill(c, Via::template call<&arrangeGradientBottom>(self, "headerGradientBottomColor:"_sel, false),
         NSIntersectionRect(globalHeaderFrame(), dirty));
    fill(c, Via::template call<&arrangeWorkspaceColor>(self, "workspaceColor"_sel),
         NSIntersectionRect(contentsFrame(), dirty));
    fill(c, Via::template call<&arrangeContentBarColor>(self, "contentBarColor"_sel),
         NSIntersectionRect(globalContentsFrame(), dirty));
}
void arrangeDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    drawArrange<ViaSend>(self, dirty);
}

} // namespace

void setArrangeViewDocument(rt::Id arrangeView, rt::Id songDocument, rt::Id fenster)
{
    // The sections keep no document of their own and find it through their superview, so setting
    // it here reaches them as well. Nothing is marked for redraw.
    g_arrangeDocument(arrangeView) = Obj(songDocument);
    g_arrangeFenster(arrangeView) = Obj(fenster);
}

void setSectionNumber(rt::Id sectionView, std::int64_t section)
{
    // A host started without the section class has no such view.
    if (!sectionView)
        return;
    // Until this is called, section 4 cannot be found through sectionView:, because that looks for
    // the value 2.
    g_sectionNumber(sectionView) = section;
}

void drawArrangeViewDirectly(rt::Id view, const rt::Rect &dirty)
{
    // The names are compared as a whole, so a view of any other class, subclasses included, draws
    // nothing. A new view class needs a branch here as well as its method table, or the reference
    // drawing leaves it out.
    const std::string_view name = rt::className(view);
    if (name == "CLgDocwContentView")
        drawContentView<ViaDirect>(view, dirty);
    else if (name == "CLgArrangeView")
        drawArrange<ViaDirect>(view, dirty);
    else if (name == "CLgRulerView")
        drawRuler<ViaDirect>(view, dirty);
    else if (name == "CLgSectionView")
        drawSection<ViaDirect>(view, dirty);
    else if (name == "ArrangeTrackHeaderSectionView")
        drawTrackHeaders<ViaDirect>(view, dirty);
    else if (name == "ArrangeContentsSectionView")
        drawContents<ViaDirect>(view, dirty);
}

// The names in these tables must be spelled like the selectors in the Via calls above, with a
// colon for each argument. A mismatch would show under ViaSend alone, since ViaDirect calls the
// function and does not go through its name.
STANDIN_METHODS(docwContentViewMethods, rt::def<&contentBackgroundColor>("backgroundColor"),
                rt::def<&contentViewDrawRect>("drawRect:"))
STANDIN_METHODS(arrangeViewMethods, rt::def<&arrangeSongDocument>("songDocument"),
                rt::def<&arrangeFenster>("fenster"), rt::def<&arrangeDocManager>("docManager"),
                rt::def<&arrangeSong>("song"), rt::def<&arrangeSectionView>("sectionView:"),
                rt::def<&arrangeGradientTop>("headerGradientTopColor:"),
                rt::def<&arrangeGradientBottom>("headerGradientBottomColor:"),
                rt::def<&arrangeWorkspaceColor>("workspaceColor"),
                rt::def<&arrangeContentBarColor>("contentBarColor"), rt::def<&arrangeDrawRect>("drawRect:"))
std::span<const rt::IvarDefinition> arrangeViewIvars()
{
    // The table is static because the returned span refers to it and does not copy it.
    static const rt::IvarDefinition table[] = {{"_document", &rt::ivarType<Obj>()},
                                               {"_fenster", &rt::ivarType<Obj>()}};
    return table;
}
STANDIN_METHODS(rulerViewMethods, rt::def<&rulerTopColor>("backgroundTopColor"),
                rt::def<&rulerBottomColor>("backgroundBottomColor"), rt::def<&rulerTickColor>("tickColor"),
                rt::def<&rulerNumberColor>("numberColor"), rt::def<&rulerCycleColor>("cycleColor"),
                rt::def<&rulerDrawRect>("drawRect:"))
STANDIN_METHODS(sectionViewMethods, rt::def<&sectionSection>("section"),
                rt::def<&sectionArrangementColor>("arrangementColor"),
                rt::def<&sectionLabelColor>("labelColor"), rt::def<&sectionMarkerColor>("markerColor"),
                rt::def<&sectionSignatureColor>("signatureColor"), rt::def<&sectionTempoColor>("tempoColor"),
                rt::def<&sectionDrawRect>("drawRect:"))
std::span<const rt::IvarDefinition> sectionViewIvars()
{
    // The type here is the one g_sectionNumber reads and writes; change both together.
    static const rt::IvarDefinition table[] = {{"_section", &rt::ivarType<std::int64_t>()}};
    return table;
}
// Besides the getters for drawing, this registers those that the accessibility code sends to the
// section, such as numberOfRows, heightOfRow: and nameOfRow:. Renaming one means changing its
// senders there too.
STANDIN_METHODS(trackHeaderSectionMethods, rt::def<&headerParentView>("parentView"),
                rt::def<&headerDocManager>("docManager"), rt::def<&headerSong>("song"),
                rt::def<&headerNumberOfRows>("numberOfRows"), rt::def<&headerHeightOfRow>("heightOfRow:"),
                rt::def<&headerIsRowSelected>("isRowSelected:"), rt::def<&headerIsRowFolder>("isRowFolder:"),
                rt::def<&headerNameOfRow>("nameOfRow:"), rt::def<&headerTrackColorOfRow>("trackColorOfRow:"),
                rt::def<&headerEmptyAreaColor>("emptyAreaColor"),
                rt::def<&headerSeparatorColor>("separatorColor"),
                rt::def<&headerTrackNameColor>("trackNameColor:"),
                rt::def<&headerTrackNumberColor>("trackNumberColor"),
                rt::def<&headerShowsColorBars>("showsColorBars"),
                rt::def<&headerShowsTrackNumbers>("showsTrackNumbers"),
                rt::def<&headerColorBarOffset>("colorBarOffset"), rt::def<&headerDrawRect>("drawRect:"),
                rt::def<&headerAccessibilityChildren>("accessibilityChildren"))
STANDIN_METHODS(
    contentsSectionMethods, rt::def<&headerParentView>("parentView"),
    rt::def<&contentsHeaderSection>("headerSection"), rt::def<&contentsGridLineColor>("gridLineColor"),
    rt::def<&contentsLaneSeparatorColor>("laneSeparatorColor"),
    rt::def<&contentsRegionNameColor>("regionNameColor"),
    rt::def<&contentsSelectedBorderColor>("selectedRegionBorderColor"),
    rt::def<&contentsMutedRegionColor>("mutedRegionColor"), rt::def<&contentsPlayheadColor>("playheadColor"),
    rt::def<&contentsMarqueeColor>("marqueeColor"), rt::def<&contentsNumberOfBars>("numberOfBars"),
    rt::def<&contentsNumberOfRegionsInRow>("numberOfRegionsInRow:"),
    rt::def<&contentsNameOfRegion>("nameOfRegion:inRow:"),
    rt::def<&contentsColorOfRegion>("colorOfRegion:inRow:"),
    rt::def<&contentsIsRegionSelected>("isRegionSelected:inRow:"),
    rt::def<&contentsIsRegionMuted>("isRegionMuted:inRow:"),
    rt::def<&contentsFrameOfRegion>("frameOfRegion:inRow:rowFrame:"), rt::def<&contentsDrawRect>("drawRect:"),
    rt::def<&contentsAccessibilityChildrenM>("accessibilityChildren"))

} // namespace standin
