#pragma once

#include "hostkit/objects.h"

// The MAView category: the arrange area's track header strips (in the theme's strip colours or in
// each track's own colour, read back from the host's drawing of the headers), the workspace behind
// the regions with the grid overlay, the global tracks' content bar and the document background.
namespace bundle {

// Adds the category's methods to MAView (waiting for the class when the host has not registered
// it yet). Its addSubview: and dealloc are plain overrides, in place from then on.
void registerArrangeViewThemeSupport();

// The column of the header drawing at which the track colour is read; 0: none is read.
// colorBarShown is set only when the host's configuration says.
qint64 getXOffsetinTrack(rt::Id headerSection, bool *colorBarShown);

} // namespace bundle
