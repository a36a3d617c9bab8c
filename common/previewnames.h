#pragma once

#include <iterator>

// The names the editor's colour model gives CSS variables beyond the theme's key paths: the arrange
// grid, the first palette row and the track-colour backgrounds of the arrange and mixer previews.
// Shared by the model that writes them and the generator that lists them in keyPathList.plist.
namespace previewnames {

inline constexpr const char *kGridBackground = "Colors.Arrange.Grid.Background";
inline constexpr const char *kGridVertical = "Grid.vertical";
inline constexpr const char *kGridHorizontal = "Grid.horizontal";

// "Palette.x<column>.y1" for columns 1 to 24: the first palette row.
inline constexpr int kPaletteColumns = 24;
inline constexpr const char *kPalettePrefix = "Palette.x";
inline constexpr const char *kPaletteFirstRowSuffix = ".y1";

// In palette column order.
inline constexpr const char *kArrangeTrackHeaderImageNames[] = {
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader1BG_Selected",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader2BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader3BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader4BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader5BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader6BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader7BG_Selected_Folder",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader8BG_Folder",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader9BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader10BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader11BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader12BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader13BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader14BG",
    "ArrangeTrackHeaderBackGround/ArrangeTrackHeader15BG",
};

inline constexpr const char *kMixerChannelStripImageNames[] = {
    "MixerChannelStripBackground/MixerChannelStrip1BG",
    "MixerChannelStripBackground/MixerChannelStrip2BG_Selected",
    "MixerChannelStripBackground/MixerChannelStrip3BG",
    "MixerChannelStripBackground/MixerChannelStrip4BG",
    "MixerChannelStripBackground/MixerChannelStrip5BG",
    "MixerChannelStripBackground/MixerChannelStrip6BG",
    "MixerChannelStripBackground/MixerChannelStrip7BG",
    "MixerChannelStripBackground/MixerChannelStrip8BG_Folder",
    "MixerChannelStripBackground/MixerChannelStrip9BG_Selected_Folder",
    "MixerChannelStripBackground/MixerChannelStrip10BG",
    "MixerChannelStripBackground/MixerChannelStrip11BG_Selected",
    "MixerChannelStripBackground/MixerChannelStripBG_Aux",
    "MixerChannelStripBackground/MixerChannelStripBG_Selected_Aux",
    "MixerChannelStripBackground/MixerChannelStripBG_Bus",
    "MixerChannelStripBackground/MixerChannelStripBG_Selected_Bus",
    "MixerChannelStripBackground/MixerChannelStripBG_Stereo_Out",
    "MixerChannelStripBackground/MixerChannelStripBG_Selected_Stereo_Out",
    "MixerChannelStripBackground/MixerChannelStripBG_Master",
    "MixerChannelStripBackground/MixerChannelStripBG_Selected_Master",
};

static_assert(std::size(kArrangeTrackHeaderImageNames) == 15);
static_assert(std::size(kMixerChannelStripImageNames) == 19);

} // namespace previewnames
