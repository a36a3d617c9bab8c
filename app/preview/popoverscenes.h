#pragma once

// The popovers' scenes, made in code: "KDPopoverViewController", "SearchSuggestionViewController" and
// "HueSelectionViewController" of "KDPopoverView", and "SliderPopoverViewController" of "Preview".
namespace popoverscenes {

// Registers each scene that has no factory yet (a factory registered before stays). Main thread only.
void registerScenes();

} // namespace popoverscenes
