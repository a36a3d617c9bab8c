#pragma once

// The popovers' scenes, made in code: "KDPopoverViewController", "SearchSuggestionViewController" and
// "HueSelectionViewController" of "KDPopoverView", "SliderPopoverViewController" and
// "UseTrackColorPopoverVC" of "Preview", and "GridEditViewController" of the storyboard of that name.
namespace popoverscenes {

// Registers each scene that has no factory yet (a factory registered before stays). Main thread only.
void registerScenes();

} // namespace popoverscenes
