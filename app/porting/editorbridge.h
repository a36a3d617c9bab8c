#pragma once

#include "foundation/plistvalue.h"

#include <functional>

// The application core's way to the editor and permission windows. The start-up code registers
// the windows' implementation; without one, window requests are logged and image requests
// complete at once, so the core runs headless in tests and tools.
class EditorBridge
{
public:
    virtual ~EditorBridge() = default;

    // svgCollections: template path -> {"imageCollection": [image names]}. The renderer renders each
    // template, hands every named image to ColorizeThemeHelper::writeSVGNSImage, then calls
    // `completion`.
    virtual void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                        std::function<void()> completion) = 0;
    // Opens a new editor window, closing the one opened before.
    virtual void openPreviewWindowControllerWithFirstTimeLaunch(bool firstLaunch);
    // Shows the permission window (closing an earlier one); does not wait for the user.
    virtual void showPermissionIssueAlert();

    static EditorBridge *shared();
    // Not owned; null when no editor window exists.
    static void setShared(EditorBridge *bridge);
};
