#pragma once

// The words of the in-host bundle's mixer image names, shared by the bundle's code that asks for
// them and the generator that paints them: prefix + "_" + type word, + "_sel" when selected.
namespace bundleimagenames {

struct TypeWord
{
    int trackType; // as the bundle's track type codes count
    const char *word;
    bool fadersOnly;
};
inline constexpr TypeWord kTypeWords[] = {
    {0, "audio", false},      {1, "instrument", false}, {2, "aux", false},  {3, "bus", false},
    {7, "stereo_out", false}, {100, "folder", false},   {8, "master", true}};
// The panner families also have a shared image, the prefix alone; faders have none.
inline constexpr const char *kPannerPrefixes[] = {"mixer_panner_stereo_bg", "mixer_panner_pointer",
                                                  "mixer_panner_knob"};
inline constexpr const char *kFaderPrefix = "mixer_fader";
inline constexpr const char *kSelectedSuffix = "_sel";
// The surround panner's background and the send knobs' ring and cap: one image each for every
// type, also selected.
inline constexpr const char *kSurroundPannerImage = "mixer_panner_surround_bg";
inline constexpr const char *kSendVolumeRingImage = "mixer_sendvolume_bg";
inline constexpr const char *kSendVolumeKnobImage = "mixer_sendvolume_knob";

} // namespace bundleimagenames
