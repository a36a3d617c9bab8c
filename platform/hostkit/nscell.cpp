// NSCell, NSActionCell and NSControl: a control draws through its cell and keeps its value,
// font, alignment, target and action there, so replacing a cell method changes every control
// using that cell class.

#include "accessors.h"
#include "controldata.h"
#include "drawing.h"
#include "names.h"
#include "views.h"

namespace hk {

namespace {

// Gives each control a cell that holds its values and does its drawing. A control makes the cell
// in initWithFrame: from the class named by its cellClass, keeps it in an ivar and forwards value
// messages to it under the same selector. Drawing passes from drawRect: through
// drawWithFrame:inView: to drawInteriorWithFrame:inView:, each sent as a message so that a
// subclass can step in. The cell points back at its control to ask for redraws. The functions
// after registerControlClasses are helpers that other cell classes use too.
IvarSlot<CellData> g_cell;
IvarSlot<Obj> g_controlCell;
rt::Class *g_cellClass = nullptr;
rt::Class *g_controlClass = nullptr;

CellData &cell(rt::Id self)
{
    return g_cell(self);
}

void redisplayControl(rt::Id self)
{
    // The link does not keep the control alive: lock gives nothing when the control is gone or the
    // cell was not attached to one, and the request is then dropped.
    if (Obj v = cell(self).controlView.lock())
        rt::send(v, "setNeedsDisplay:"_sel, true);
}

rt::Id cellInit(rt::Id self, rt::Sel)
{
    return self;
}
rt::Id initTextCell(rt::Id self, rt::Sel, rt::Id text)
{
    // Stored like a value given to setObjectValue:, but without a redraw, as a cell being
    // initialised has no control yet.
    cell(self).objectValue = rt::send<Obj>(text, "copy"_sel);
    return self;
}
rt::Id initImageCell(rt::Id self, rt::Sel, rt::Id image)
{
    cell(self).image = Obj(image);
    return self;
}
void setState(rt::Id self, rt::Sel, std::int64_t s)
{
    cell(self).state = s;
    redisplayControl(self);
}
void setObjectValue(rt::Id self, rt::Sel, rt::Id v)
{
    // Copied, so that later changes to a mutable string passed in do not reach the cell unnoticed
    // and undrawn.
    cell(self).objectValue = rt::send<Obj>(v, "copy"_sel);
    redisplayControl(self);
}
Obj stringValue(rt::Id self, rt::Sel)
{
    const Obj &v = cell(self).objectValue;
    // A missing value reads as an empty string, not nil. A styled value gives its plain text, and
    // any other object is turned into text by describe; the numeric getters below build on this
    // result.
    if (!v)
        return str(QString());
    if (isKind(v, "NSAttributedString"))
        return rt::send<Obj>(v, "string"_sel);
    return str(describe(v));
}
void setStringValue(rt::Id self, rt::Sel, rt::Id s)
{
    // nil is stored as an empty string, so objectValue is then an empty string too. The direct
    // call means that a subclass's own setObjectValue: is not consulted.
    setObjectValue(self, {}, s ? s : str(QString()).get());
}
Obj attributedStringValue(rt::Id self, rt::Sel)
{
    const Obj &v = cell(self).objectValue;
    // A styled value is returned as it is, so its own attributes win over the cell's font, colour
    // and alignment.
    if (v && isKind(v, "NSAttributedString"))
        return v;
    std::vector<std::pair<Obj, Obj>> attrs{{str(NSFontAttributeName), cellFont(self)}};
    // Left out when unset, so the text system's default colour applies.
    if (cell(self).textColor)
        attrs.emplace_back(str(NSForegroundColorAttributeName), cell(self).textColor);
    Obj style = newObject("NSMutableParagraphStyle");
    rt::send(style, "setAlignment:"_sel, cell(self).alignment);
    attrs.emplace_back(str(NSParagraphStyleAttributeName), style);
    return rt::send<Obj>(rt::send<Obj>(requireClass("NSAttributedString"), "alloc"_sel),
                         "initWithString:attributes:"_sel, stringValue(self, {}).get(),
                         dictionary(attrs).get());
}
void setAttributedStringValue(rt::Id self, rt::Sel, rt::Id s)
{
    setObjectValue(self, {}, s);
}
std::int64_t intValue(rt::Id self, rt::Sel)
{
    // Numbers are read from the text form, so a value set as the string 12 reads as the number 12.
    // This getter and the two below therefore agree with stringValue.
    return rt::send<std::int64_t>(stringValue(self, {}), "intValue"_sel);
}
std::int64_t integerValue(rt::Id self, rt::Sel)
{
    return rt::send<std::int64_t>(stringValue(self, {}), "integerValue"_sel);
}
double doubleValue(rt::Id self, rt::Sel)
{
    return rt::send<double>(stringValue(self, {}), "doubleValue"_sel);
}
void setImage(rt::Id self, rt::Sel, rt::Id i)
{
    cell(self).image = Obj(i);
    redisplayControl(self);
}
rt::Id font(rt::Id self, rt::Sel)
{
    return cellFont(self);
}
void setBordered(rt::Id self, rt::Sel, bool b)
{
    cell(self).bordered = b;
    redisplayControl(self);
}
void drawWithFrame(rt::Id self, rt::Sel, NSRect frame, rt::Id view)
{
    // A plain cell has no frame of its own to draw. Subclasses such as NSButtonCell add theirs
    // here and then send the same interior message.
    rt::send(self, "drawInteriorWithFrame:inView:"_sel, frame, view);
}
void drawInterior(rt::Id self, rt::Sel, NSRect frame, rt::Id)
{
    // An image takes precedence; the text is drawn when there is none.
    if (cell(self).image)
        drawCentredImage(cell(self).image, frame);
    else
        drawCellText(rt::send<Obj>(self, "attributedStringValue"_sel), cellFont(self), nullptr,
                     cell(self).alignment, frame);
}
rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // Made from the object's own class, so copying a cell of a subclass gives that subclass and
    // not NSCell.
    Obj copy = rt::createInstance(rt::classOf(self));
    // Assigning the whole struct carries over any field added to CellData later. An ivar that a
    // subclass declares for itself is not copied and needs its own copyWithZone:.
    cell(copy) = cell(self);
    // The copy belongs to no control yet. With the link kept, changing the copy would redraw the
    // control of the original.
    cell(copy).controlView.reset();
    return copy;
}

// NSControl
Obj controlCell(rt::Id self)
{
    return g_controlCell(self);
}
rt::Class *cellClass(rt::Class *, rt::Sel)
{
    // The default for controls; NSButton overrides this class method to get its own kind of cell.
    return g_cellClass;
}
rt::Id controlInitWithFrame(rt::Id self, rt::Sel, NSRect frame)
{
    rt::sendSuper(g_controlClass, self, "initWithFrame:"_sel, frame);
    // Uses the class of the object rather than NSControl, so the override of cellClass in a
    // subclass decides: an NSButton gets an NSButtonCell.
    Obj c = makeCellFor(rt::classOf(self));
    // Sent as a message so that the cell also gets its link back to the control; storing it in the
    // ivar alone would leave its redraw requests without a target.
    rt::send(self, "setCell:"_sel, c.get());
    return self;
}
rt::Id getCell(rt::Id self, rt::Sel)
{
    return controlCell(self);
}
void setCell(rt::Id self, rt::Sel, rt::Id c)
{
    // The old cell is detached first, or it would go on redrawing a control it no longer belongs
    // to. The order also matters when the same cell is set again: detaching it last would cut the
    // link just made.
    if (Obj old = controlCell(self))
        rt::send(old, "setControlView:"_sel, nullptr);
    g_controlCell(self) = Obj(c);
    if (c)
        rt::send(c, "setControlView:"_sel, self);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}

// Values and appearance live in the cell; the control forwards and redraws.
rt::Value forward(rt::Id self, rt::Sel cmd, rt::Args args)
{
    // The selector is passed on as received, so one function serves the setters listed below, and
    // the cell must answer the same names.
    const rt::Value result = rt::sendArgs(controlCell(self), cmd, args);
    // Needed because some cell setters, such as setFont: and setAlignment:, only store the value.
    // For setObjectValue: the cell has already asked, and the second request is harmless.
    rt::send(self, "setNeedsDisplay:"_sel, true);
    return result;
}
rt::Value forwardGetter(rt::Id self, rt::Sel cmd, rt::Args)
{
    // Passes no arguments and asks for no redraw, so it suits only selectors that read a value.
    return rt::send(controlCell(self), cmd);
}
bool sendActionTo(rt::Id self, rt::Sel, rt::Sel actionSel, rt::Id targetObj)
{
    return rt::send<bool>(sharedApplication(), "sendAction:to:from:"_sel, actionSel, targetObj, self);
}
void controlDrawRect(rt::Id self, rt::Sel, NSRect)
{
    // The cell gets the full bounds and not the area to be redrawn, because it centres its content
    // in the frame it is given. A control without a cell draws nothing.
    if (Obj c = controlCell(self))
        rt::send(c, "drawWithFrame:inView:"_sel, rt::send<NSRect>(self, "bounds"_sel), self);
}

HK_METHODS(kCellMethods, rt::def<&cellInit>("init"), rt::def<&initTextCell>("initTextCell:"),
           rt::def<&initImageCell>("initImageCell:"), getter<g_cell, &CellData::state>("state"),
           rt::def<&setState>("setState:"), getter<g_cell, &CellData::objectValue>("objectValue"),
           rt::def<&setObjectValue>("setObjectValue:"), rt::def<&stringValue>("stringValue"),
           rt::def<&setStringValue>("setStringValue:"),
           rt::def<&attributedStringValue>("attributedStringValue"),
           rt::def<&setAttributedStringValue>("setAttributedStringValue:"), rt::def<&intValue>("intValue"),
           rt::def<&integerValue>("integerValue"), rt::def<&doubleValue>("doubleValue"),
           getter<g_cell, &CellData::image>("image"), rt::def<&setImage>("setImage:"), rt::def<&font>("font"),
           setter<g_cell, &CellData::font>("setFont:"), getter<g_cell, &CellData::alignment>("alignment"),
           setter<g_cell, &CellData::alignment>("setAlignment:"),
           getter<g_cell, &CellData::enabled>("isEnabled"), setter<g_cell, &CellData::enabled>("setEnabled:"),
           getter<g_cell, &CellData::highlighted>("isHighlighted"),
           setter<g_cell, &CellData::highlighted>("setHighlighted:"),
           getter<g_cell, &CellData::bordered>("isBordered"), rt::def<&setBordered>("setBordered:"),
           getter<g_cell, &CellData::editable>("isEditable"),
           setter<g_cell, &CellData::editable>("setEditable:"),
           getter<g_cell, &CellData::controlView>("controlView"),
           setter<g_cell, &CellData::controlView>("setControlView:"),
           getter<g_cell, &CellData::representedObject>("representedObject"),
           setter<g_cell, &CellData::representedObject>("setRepresentedObject:"),
           getter<g_cell, &CellData::tag>("tag"), setter<g_cell, &CellData::tag>("setTag:"),
           getter<g_cell, &CellData::action>("action"), setter<g_cell, &CellData::action>("setAction:"),
           getter<g_cell, &CellData::target>("target"), setter<g_cell, &CellData::target>("setTarget:"),
           rt::def<&drawWithFrame>("drawWithFrame:inView:"),
           rt::def<&drawInterior>("drawInteriorWithFrame:inView:"), rt::def<&copyWithZone>("copyWithZone:"))

HK_METHODS(kControlMethods, rt::def<&controlInitWithFrame>("initWithFrame:"), rt::def<&getCell>("cell"),
           rt::def<&setCell>("setCell:"), rt::def<&sendActionTo>("sendAction:to:"),
           rt::def<&controlDrawRect>("drawRect:"), rt::MethodDefinition{"objectValue", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setObjectValue:", &forward, "v@:@"},
           rt::MethodDefinition{"stringValue", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setStringValue:", &forward, "v@:@"},
           rt::MethodDefinition{"attributedStringValue", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setAttributedStringValue:", &forward, "v@:@"},
           rt::MethodDefinition{"intValue", &forwardGetter, "q@:"},
           rt::MethodDefinition{"integerValue", &forwardGetter, "q@:"},
           rt::MethodDefinition{"doubleValue", &forwardGetter, "d@:"},
           rt::MethodDefinition{"font", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setFont:", &forward, "v@:@"},
           rt::MethodDefinition{"alignment", &forwardGetter, "q@:"},
           rt::MethodDefinition{"setAlignment:", &forward, "v@:q"},
           rt::MethodDefinition{"isEnabled", &forwardGetter, "B@:"},
           rt::MethodDefinition{"setEnabled:", &forward, "v@:B"},
           rt::MethodDefinition{"target", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setTarget:", &forward, "v@:@"},
           rt::MethodDefinition{"action", &forwardGetter, ":@:"},
           rt::MethodDefinition{"setAction:", &forward, "v@::"})
HK_METHODS(kControlClassMethods, rt::def<&cellClass>("cellClass"))

} // namespace

void registerControlClasses()
{
    g_cellClass = rt::ClassBuilder("NSCell", rt::rootClass())
                      .ivar<CellData>("_hkCell")
                      .methods(kCellMethods())
                      .registerClass();
    g_cell.bind(g_cellClass, "_hkCell");
    // Adds nothing to NSCell, as target and action are already part of CellData; it exists as a
    // class that others can name as their parent. g_cellClass must be set by then.
    rt::ClassBuilder("NSActionCell", g_cellClass).registerClass();
    g_controlClass = rt::ClassBuilder("NSControl", requireClass("NSView"))
                         .ivar<Obj>("_hkCellObject")
                         .methods(kControlMethods())
                         .classMethods(kControlClassMethods())
                         .registerClass();
    // The slot must be bound before a control is created, since initWithFrame: stores the cell
    // through it.
    g_controlCell.bind(g_controlClass, "_hkCellObject");
}

CellData *cellData(rt::Id c)
{
    // Returns a pointer so that a caller can test for an object that carries no cell data, as
    // cellFont does.
    return g_cell.find(c);
}

Obj cellFont(rt::Id c)
{
    if (const CellData *d = cellData(c); d && d->font)
        return d->font;
    // The stand-by font is made on request and not stored, so the cell's own font field stays
    // empty until setFont: is sent.
    return rt::send<Obj>(requireClass("NSFont"), "systemFontOfSize:"_sel, 13.0);
}

Obj makeCellFor(rt::Class *controlClass)
{
    rt::Class *cls = rt::send<rt::Class *>(controlClass, "cellClass"_sel);
    // A control class may name no cell class. The empty result is accepted by setCell: and by
    // controlDrawRect.
    return cls ? newObject(cls) : Obj();
}

void drawCellText(rt::Id text, rt::Id font, rt::Id color, std::int64_t alignment, const NSRect &rect)
{
    if (!text)
        return;
    Obj attributed(text);
    // font, color and alignment apply to plain strings alone. A styled string is drawn with the
    // attributes it brings, so a caller passing one sets the alignment inside it.
    if (!isKind(text, "NSAttributedString")) {
        std::vector<std::pair<Obj, Obj>> attrs{{str(NSFontAttributeName), Obj(font)}};
        if (color)
            attrs.emplace_back(str(NSForegroundColorAttributeName), Obj(color));
        Obj style = newObject("NSMutableParagraphStyle");
        rt::send(style, "setAlignment:"_sel, alignment);
        attrs.emplace_back(str(NSParagraphStyleAttributeName), style);
        attributed = rt::send<Obj>(rt::send<Obj>(requireClass("NSAttributedString"), "alloc"_sel),
                                   "initWithString:attributes:"_sel, text, dictionary(attrs).get());
    }
    const NSSize size = rt::send<NSSize>(attributed, "size"_sel);
    // Centres the text vertically: a height of 24 and text of 16 give an inset of 4. Text 30 high
    // would give -3, which is raised to 0, so it starts at the edge and its height is cut to 24
    // below.
    const double inset = std::max(0.0, (rect.size.height - size.height) / 2);
    // The 2 and the 4 leave a margin of 2 on both sides: a width of 100 leaves 96 for the text.
    rt::send(attributed, "drawInRect:"_sel,
             NSMakeRect(rect.origin.x + 2, rect.origin.y + inset, rect.size.width - 4,
                        std::min(size.height, rect.size.height)));
}

void drawCentredImage(rt::Id image, const NSRect &rect)
{
    if (!image)
        return;
    const NSSize s = rt::send<NSSize>(image, "size"_sel);
    // Drawn at its own size and not scaled. A 16 by 16 image in a 40 by 24 rectangle at 0,0 lands
    // at 12,4; a larger one extends past the rectangle equally on opposite sides.
    rt::send(image, "drawInRect:"_sel,
             NSMakeRect(NSMidX(rect) - s.width / 2, NSMidY(rect) - s.height / 2, s.width, s.height));
}

} // namespace hk
