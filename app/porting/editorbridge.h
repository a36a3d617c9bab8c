#pragma once

#include "foundation/plistvalue.h"

#include <functional>

// The image work's way to the editor window's template renderer. The start-up code registers the
// editor's implementation while an editor window exists; without one, requests complete at once.
class EditorBridge
{
public:
    virtual ~EditorBridge() = default;

    // svgCollections: template path -> {"imageCollection": [image names]}. The renderer renders each
    // template, hands every named image to ColorizeThemeHelper::writeSVGNSImage, then calls
    // `completion`.
    virtual void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                        std::function<void()> completion) = 0;

    static EditorBridge *shared();
    // Not owned; null when no editor window exists.
    static void setShared(EditorBridge *bridge);
};
