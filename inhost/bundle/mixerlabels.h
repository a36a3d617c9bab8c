#pragma once

// The mixer legend, the mixer's contents background, button glyphs, the gain-reduction meter, the
// level meters' background texture, the fader knob image, the note pad and the notes list.
namespace bundle {

// Adds the ThemeSupport methods to MATextField, MANodeView, MASymbolButtonNode,
// MAGainReductionMeterNode, MALevelNodeBackgroundTextureCache, MixerLegendView, NSView (for the
// note pad and the notes list) and MAFaderNode (each waits for its class when the host has not
// registered it yet).
void registerMixerLabelThemeSupport();

} // namespace bundle
