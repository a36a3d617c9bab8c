#pragma once

#include "foundation/plistvalue.h"

#include <functional>

// The application core's way to the editor and permission windows. Start-up owns the windows'
// implementation and registers it for as long as it lives; without one, window requests are
// logged and image requests complete at once, so the core runs headless in tests and tools.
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

    // The registered bridge; null when none is. Not owned: valid while its registration lives.
    static EditorBridge *shared();

    // Makes a bridge the shared one for the registration's lifetime; the owner of the bridge keeps
    // the registration beside it. Registrations nest: ending one brings back the bridge that was
    // shared before it. They end in the reverse order of their making, on one thread.
    class Registration final
    {
    public:
        explicit Registration(EditorBridge &bridge);
        ~Registration();
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

    private:
        EditorBridge *m_previous;
    };
};
