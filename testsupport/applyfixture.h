#pragma once

#include "foundation/plistvalue.h"

#include <QString>

// The theme the apply's end-to-end tests port into generated hosts. It changes at least one node
// of every kind the apply treats on its own, so one run reaches each branch:
//
// - colours in the asset lists ("Colors.TrackHeader.GradientTop", the mixer strip in MAGUI below
//   version code 17 and MAMixer from 17), in the catalogues ("Asset_Car.Colors.TrackHeader.
//   Background", under the track header alpha rule: the track colour is the strip background) and
//   in PluginHelper.plist ("AudioPlugin.pannerKnobFillColor");
// - values of other kinds than the host's: image glyphs ("ControlBar.Metronome.onNormalGlyph", a
//   symbol; "ControlBar.CountIn.onNormalGlyph", a character), a grey ("ControlBar.LCD.dimTextColor"),
//   a hue ("Colors.Regions.01.BaseHue", pure green: 120) and the region palette's numbers
//   ("Colors.Regions.Values.baseSaturation", "...brightnessDiff");
// - templates: "SVGImages/mixer_fader" and "SVGImages/mixer_stereo_panner?instrument" name the
//   variant "flat"; "SVGImages/mixer_stereo_panner?audio" too, but audio tracks use the shared
//   panner ("AudioPlugin.useSharedPanner?audio" true), so that one is skipped;
// - the track grid in dark mode (0) with its own dark and bright workspace colours, so the host
//   ends in bright mode with the dark colour in the bright slot, and the content bar
//   ("Colors.GlobalTracks.ContentBar_BG") in the workspace slot;
// - images: the insert button's On, Off and Symbols nodes (the plug-in group images start from
//   them), the pan knob (an image of the mixer framework, "MAMixer:mixer_pan_knob.tif", skipped
//   below code 17), the transport's forward glyph (its nodes also recolour the swap-locators glyph
//   up to code 24), the instrument slot (its reference copy is in Images/10.7.8 from code 25) and
//   the global tracks' plus button (Images/11.0 from code 29), and the level meter's gradient;
// - plug-in groups: 1 "Reverbs", style 0, with every colour (entries carry the text and icon
//   colours); 2 "Unused", style 1, with no plug-in (its number stays unused); 3 "Dynamics", style
//   2 ("MAMixer:mixer_insert_audio_dot"), with an on colour and no off colour (green), and
//   "ChromaVerb", also in group 1, which keeps group 3's entry; 4 "Delays", style 0 with text
//   colours only. With `fewerGroups` only group 1 is left, for the second apply that must leave
//   no image, set or entry of groups 3 and 4 behind.
// The program-supplied values ("customImageDataMapping") are written by every apply, this one too.
namespace testsupport {

namespace applyfixture {
inline constexpr const char *kFileName = "Apply Fixture.qorvt";
inline constexpr const char *kGradientTop = "sRGBColor:{122,40,46,100}";
inline constexpr const char *kStripBackground = "sRGBColor:{20,70,64,100}";
inline constexpr const char *kContentBar = "sRGBColor:{40,92,60,100}";
inline constexpr const char *kWorkspaceDark = "sRGBColor:{30,40,72,100}";
inline constexpr const char *kWorkspaceBright = "sRGBColor:{204,192,180,100}";
inline constexpr const char *kPanKnobBackground = "sRGBColor:{150,60,200,100}";
inline constexpr const char *kForwardGlyph = "sRGBColor:{255,200,0,100}";
inline constexpr const char *kInsertOn = "sRGBColor:{220,60,40,100}";
inline constexpr const char *kInsertOff = "sRGBColor:{60,40,36,100}";
inline constexpr const char *kInstrumentOn = "sRGBColor:{230,120,20,100}";
inline constexpr const char *kPlusOn = "sRGBColor:{200,40,160,100}";
} // namespace applyfixture

// The theme file's content: a dictionary with "Version" and one level of sections of leaves, as
// the theme files the application writes.
PlistDict applyFixtureTheme(bool fewerGroups = false);

// Writes it in the theme file format (gzip-compressed JSON) as folder/fileName; the path, or an
// empty text when it cannot be written.
QString writeApplyFixtureTheme(const QString &folder, bool fewerGroups = false,
                               const QString &fileName = QLatin1String(applyfixture::kFileName));

} // namespace testsupport
