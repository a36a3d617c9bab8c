#pragma once

#include "hostmethods.h"

#include <cstddef>
#include <limits>

namespace standin {

// A mixer's legend and the node view of its strips, side by side from x 0 of their superview.
struct MixerViews
{
    Obj legend;
    Obj strips; // CLgRupertContentsView; its delegate's contentsController holds the root node
    double width = 0;
};
// The first maxStrips strips of the document's mixer (all of them by default).
MixerViews makeMixerViews(rt::Id songDocument, rt::Id fenster,
                          std::size_t maxStrips = std::numeric_limits<std::size_t>::max());

// The mixer window ("<song> - Mixer") of a document: a legend and the node view of its strips.
Obj makeMixerWindow(rt::Id songDocument, rt::Id fenster);

// Fills a mixer legend with its rows' labels, in the legend's label colour.
void addMixerLegendFields(rt::Id legend);

} // namespace standin
