#pragma once

#include "hostkit/objects.h"

#include <functional>
#include <optional>
#include <vector>

// The MAView category: the arrange area's track header strips (in the theme's strip colours or in
// each track's own colour, read back from the host's drawing of the headers), the workspace behind
// the regions with the grid overlay, the global tracks' content bar and the document background.
namespace bundle {

// Adds the category's methods to MAView (waiting for the class when the host has not registered
// it yet). Its addSubview: and dealloc are plain overrides, in place from then on.
void registerArrangeViewThemeSupport();

// The column of the header drawing at which the track colour is read; 0: none is read.
// colorBarShown (and trackNumbersShown) are set only when the host's configuration says.
qint64 getXOffsetinTrack(rt::Id headerSection, bool *colorBarShown, bool *trackNumbersShown = nullptr);

// One track row of a header view, as the strips need it.
struct TrackRow
{
    double height = 0;
    bool selected = false;
    bool folder = false;
};
// Where a strip list's rows come from; none: the list is empty and nothing is drawn for it.
using TrackRowSource = std::function<std::optional<std::vector<TrackRow>>()>;

// Whether the row element holds a disclosure triangle.
bool isFolderTrack(rt::Id row);
// The header view's rows read from its accessibility elements, with localized formats blanked.
std::vector<TrackRow> accessibilityTrackRows(rt::Id headerSection);
// The line logged when the current context is flipped.
void logIfContextFlipped();
// The strips for the dirty rectangle from the column getXOffsetinTrack answered and the rows the
// source gives: above 0 each row's track colour read back from the host's header drawing, else
// the theme's strip colour of each row's kind.
hk::Obj stripColorList(rt::Id headerSection, rt::Rect dirty, qint64 column, const TrackRowSource &rows);
// The base form of verifyColor:, reading the rows from the accessibility elements in the draw.
hk::Obj verifyColorFromAccessibility(rt::Id headerSection, rt::Rect dirty);

// Registers the arrange contents views that are already in a window for the grid settings. The
// entry runs after the host has put the launch document's views in their windows, so their
// viewDidMoveToWindow came before the swap and never registered them.
void registerShownArrangeContentsForGridSettings();

} // namespace bundle
