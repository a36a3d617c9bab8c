#pragma once

#include "hostkit/objects.h"

// The warning shown when a song opens whose arrange area hides its track colour bars while the
// theme draws arrange strips in track colours (Utility's class methods).
namespace bundle {

inline constexpr char kUseTrackColorHelpAddress[] = "https://tintora.invalid/help/use-track-color";

// Handles the host's document-open notice.
void handleDocumentDidOpen(rt::Id notification);
// Whether the track header of the arrange view shows its colour bar; NO on any failure.
bool isArrangeColorBarVisible(rt::Id arrangeView);
// Shows the warning from the main queue unless the user suppressed it.
void showArrangeUseTrackColorAlert();

// Registers Utility's shared instance and its help action.
void registerWarningMethods();

} // namespace bundle
