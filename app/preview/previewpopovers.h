#pragma once

#include "editorviews.h"

// The editor window's shared popovers as far as they exist: the colour popover, made as the window
// makes its views so that the colour model can close it during an undo or redo.
class PreviewPopovers : public SharedPopovers
{
public:
    PreviewPopovers();
    void closeColorPopover() override;
    void closeThemePreviewPopover() override;
    void showThemePreview(const PlistDict &data, const QRect &anchor, QWidget *view) override;
};
