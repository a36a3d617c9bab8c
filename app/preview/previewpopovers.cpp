#include "previewpopovers.h"

#include "colorpickerpopover.h"
#include "themepreviewpopover.h"

PreviewPopovers::PreviewPopovers()
{
    KDColorPickerPopover::shared();
}

void PreviewPopovers::closeColorPopover()
{
    KDColorPickerPopover::shared().performClose();
}

void PreviewPopovers::closeThemePreviewPopover()
{
    // Nothing to close before the first preview; closing must not make the popover and its page.
    if (ThemePreviewPopover *popover = ThemePreviewPopover::sharedIfMade())
        popover->performClose();
}

void PreviewPopovers::showThemePreview(const PlistDict &data, const QRect &anchor, QWidget *view)
{
    ThemePreviewPopover &popover = ThemePreviewPopover::shared();
    if (ThemePreviewViewController *content = popover.contentViewController())
        content->configure(data);
    popover.showRelativeTo(anchor, view);
}
