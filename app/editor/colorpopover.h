#pragma once

// The shared colour popover, as far as the colour model closes it (an undo or redo changes what
// it would show). None is registered until the popover exists.
class ColorPopover
{
public:
    virtual ~ColorPopover() = default;
    virtual void close() = 0;

    static ColorPopover *shared();
    // The popover registers itself; null unregisters. Not owned.
    static void setShared(ColorPopover *popover);
};
