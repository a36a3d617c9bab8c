/*
 * Fills the shared scene registry with factories for the popovers' content controllers, filed
 * under a storyboard name and a scene name. Code that opens a popover can then ask the registry
 * for its content by that pair, as long as registerScenes has run first. Repeated calls are
 * harmless, because a pair that already has a factory is skipped.
 */
#include "popoverscenes.h"

#include "colorpickerpopover.h"
#include "gridedit.h"
#include "huepopover.h"
#include "searchsuggestionpopover.h"
#include "sliderpopover.h"
#include "themepreviewpopover.h"
#include "usetrackcolorpopover.h"
#include "widgets/sceneregistry.h"

namespace popoverscenes {

namespace {

template<typename T> void registerIfAbsent(const QString &storyboard, const QString &identifier)
{
    SceneRegistry &registry = SceneRegistry::shared();
    // The lambda captures nothing and builds the controller when the registry runs it, so
    // registering a scene creates no widget.
    if (!registry.hasScene(storyboard, identifier))
        registry.registerScene(storyboard, identifier, [] { return std::make_unique<T>(); });
}

} // namespace

void registerScenes()
{
    const QString popovers = QStringLiteral("KDPopoverView");
    registerIfAbsent<KDPopoverViewController>(popovers, QStringLiteral("KDPopoverViewController"));
    registerIfAbsent<SearchSuggestionViewController>(popovers,
                                                     QStringLiteral("SearchSuggestionViewController"));
    registerIfAbsent<HueSelectionViewController>(popovers, QStringLiteral("HueSelectionViewController"));
    registerIfAbsent<SliderPopoverViewController>(QStringLiteral("Preview"),
                                                  QStringLiteral("SliderPopoverViewController"));
    registerIfAbsent<ThemePreviewViewController>(popovers, QStringLiteral("ThemePreviewViewController"));
    registerIfAbsent<GridEditViewController>(QStringLiteral("GridEditViewController"),
                                             QStringLiteral("GridEditViewController"));
    registerIfAbsent<UseTrackColorPopover>(QStringLiteral("Preview"),
                                           QStringLiteral("UseTrackColorPopoverVC"));
}

} // namespace popoverscenes
