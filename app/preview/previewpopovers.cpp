#include "previewpopovers.h"

#include "colorpickerpopover.h"

PreviewPopovers::PreviewPopovers()
{
    KDColorPickerPopover::shared();
}

void PreviewPopovers::closeColorPopover()
{
    KDColorPickerPopover::shared().performClose();
}
