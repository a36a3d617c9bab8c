/*
 * Keeps one unowned pointer to the registered popover, null until set.
 */
#include "colorpopover.h"

namespace {
ColorPopover *g_shared = nullptr; // main thread only
}

ColorPopover *ColorPopover::shared()
{
    return g_shared;
}

void ColorPopover::setShared(ColorPopover *popover)
{
    g_shared = popover;
}
