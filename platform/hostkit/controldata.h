#pragma once

// What the control classes share: cell state and the drawing helpers cells use.

#include "viewdata.h"

namespace hk {

struct CellData
{
    std::int64_t state = 0;
    Obj objectValue; // a string, an attributed string or a number
    Obj image;
    Obj font;
    std::int64_t alignment = 4; // natural
    bool enabled = true;
    bool highlighted = false;
    bool bordered = false;
    bool editable = false;
    rt::Weak<rt::Object> controlView;
    Obj representedObject;
    std::int64_t tag = 0;
    rt::Sel action;
    rt::Weak<rt::Object> target;
    // Button cells
    Obj title;
    Obj attributedTitle;
    Obj alternateImage;
    std::int64_t showsStateBy = 0;
    std::int64_t highlightsBy = 2 | 4 | 8;
    Obj backgroundColor;
    // Text field cells
    Obj textColor;
    bool drawsBackground = false;
};

CellData *cellData(rt::Id cell);
// The cell's font, or the system font at the system size.
Obj cellFont(rt::Id cell);
// Draws text (a string or an attributed string) in the rectangle, vertically centred.
void drawCellText(rt::Id text, rt::Id font, rt::Id color, std::int64_t alignment, const NSRect &rect);
// Draws an image centred in the rectangle, upright in the current context.
void drawCentredImage(rt::Id image, const NSRect &rect);
// A new instance of the class's cellClass.
Obj makeCellFor(rt::Class *controlClass);

} // namespace hk
