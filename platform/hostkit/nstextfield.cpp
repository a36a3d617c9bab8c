// NSTextField and NSTextFieldCell: text in a colour and font, with or without a background.

#include "accessors.h"
#include "controldata.h"
#include "drawing.h"

namespace hk {

namespace {

// Splits a text field between a cell, which holds colours and flags and does the drawing, and a
// field, which passes its accessors on to that cell. The field class names its cell class through
// cellClass, and cellInit fills in the defaults. Drawing runs from drawWithFrame:inView:, which
// paints the background, to drawInteriorWithFrame:inView:, which paints the text.
rt::Class *g_fieldCellClass = nullptr;
rt::Class *g_fieldClass = nullptr;

// Needs an object that has cell data, since the pointer is dereferenced without a test.
CellData &cell(rt::Id self)
{
    return *cellData(self);
}
Obj fieldCell(rt::Id field)
{
    return rt::send<Obj>(field, "cell"_sel);
}

rt::Id cellInit(rt::Id self, rt::Sel)
{
    // The superclass goes first, so that the defaults set below are the ones that last.
    rt::sendSuper(g_fieldCellClass, self, "init"_sel);
    cell(self).textColor = rt::send<Obj>(requireClass("NSColor"), "textColor"_sel);
    // Opaque even while not drawn, as the platform's default text background is.
    cell(self).backgroundColor = rt::send<Obj>(requireClass("NSColor"), "textBackgroundColor"_sel);
    cell(self).editable = true;
    return self;
}
void setTextColor(rt::Id self, rt::Sel, rt::Id c)
{
    cell(self).textColor = Obj(c);
    // A cell can be changed directly, without its field, so it marks its view itself. A cell
    // without a view has nothing to redraw.
    if (Obj v = cell(self).controlView.lock())
        rt::send(v, "setNeedsDisplay:"_sel, true);
}
void cellDrawWithFrame(rt::Id self, rt::Sel, NSRect frame, rt::Id view)
{
    const CellData &c = cell(self);
    // Needs both the flag and a colour, and comes before the text, which the fill would otherwise
    // cover.
    if (c.drawsBackground && c.backgroundColor) {
        rt::send(c.backgroundColor, "set"_sel);
        NSRectFill(frame);
    }
    // Sent as a message, so a subclass can replace the interior and keep this background.
    rt::send(self, "drawInteriorWithFrame:inView:"_sel, frame, view);
}
void cellDrawInterior(rt::Id self, rt::Sel, NSRect frame, rt::Id)
{
    drawCellText(rt::send<Obj>(self, "attributedStringValue"_sel), cellFont(self), cell(self).textColor,
                 cell(self).alignment, frame);
}

rt::Class *fieldCellClass(rt::Class *, rt::Sel)
{
    return g_fieldCellClass;
}
// Resends the selector it was called with, so one function serves each setter in the field's
// table; the cell must answer the same selector. The redraw comes after the cell has the new
// value.
rt::Value forward(rt::Id self, rt::Sel cmd, rt::Args args)
{
    const rt::Value result = rt::sendArgs(fieldCell(self), cmd, args);
    rt::send(self, "setNeedsDisplay:"_sel, true);
    return result;
}
rt::Value forwardGetter(rt::Id self, rt::Sel cmd, rt::Args)
{
    return rt::send(fieldCell(self), cmd);
}
Obj labelWithString(rt::Class *cls, rt::Sel, rt::Id text)
{
    // Allocates through the receiving class, so a subclass gets a label of its own kind.
    Obj f = rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "initWithFrame:"_sel, NSMakeRect(0, 0, 100, 17));
    rt::send(f, "setStringValue:"_sel, text);
    rt::send(f, "setEditable:"_sel, false);
    rt::send(f, "setDrawsBackground:"_sel, false);
    // Replaces the textColor default that cellInit gave the cell; like the two flags above, it
    // travels through forward.
    rt::send(f, "setTextColor:"_sel, rt::send<Obj>(requireClass("NSColor"), "labelColor"_sel).get());
    return f;
}

// The field's entries spell out their type encodings because forward and forwardGetter take
// untyped arguments: in v@:B, v is no result, @ the receiver, : the selector and B a bool.
HK_METHODS(kCellMethods, rt::def<&cellInit>("init"), getter<cell, &CellData::textColor>("textColor"),
           rt::def<&setTextColor>("setTextColor:"),
           getter<cell, &CellData::backgroundColor>("backgroundColor"),
           setter<cell, &CellData::backgroundColor>("setBackgroundColor:"),
           getter<cell, &CellData::drawsBackground>("drawsBackground"),
           setter<cell, &CellData::drawsBackground>("setDrawsBackground:"),
           rt::def<&cellDrawWithFrame>("drawWithFrame:inView:"),
           rt::def<&cellDrawInterior>("drawInteriorWithFrame:inView:"))
HK_METHODS(kFieldMethods, rt::MethodDefinition{"textColor", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setTextColor:", &forward, "v@:@"},
           rt::MethodDefinition{"backgroundColor", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setBackgroundColor:", &forward, "v@:@"},
           rt::MethodDefinition{"drawsBackground", &forwardGetter, "B@:"},
           rt::MethodDefinition{"setDrawsBackground:", &forward, "v@:B"},
           rt::MethodDefinition{"isEditable", &forwardGetter, "B@:"},
           rt::MethodDefinition{"setEditable:", &forward, "v@:B"})
HK_METHODS(kFieldClassMethods, rt::def<&fieldCellClass>("cellClass"),
           rt::def<&labelWithString>("labelWithString:"))

} // namespace

void registerTextFieldClasses()
{
    // cellInit uses this pointer to reach its superclass and cellClass returns it, so it must be
    // set before a field or cell is made.
    g_fieldCellClass = rt::ClassBuilder("NSTextFieldCell", requireClass("NSActionCell"))
                           .methods(kCellMethods())
                           .registerClass();
    g_fieldClass = rt::ClassBuilder("NSTextField", requireClass("NSControl"))
                       .methods(kFieldMethods())
                       .classMethods(kFieldClassMethods())
                       .registerClass();
}

} // namespace hk
