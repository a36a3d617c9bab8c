// NSButton and NSButtonCell: states, button types (which decide how the state shows), images and
// alternate images, titles, the cell's background colour, and clicks that toggle the state and
// send the action (a button whose target is not its alert keeps the alert open, for instance).

#include "accessors.h"
#include "controldata.h"
#include "drawing.h"
#include "names.h"
#include "views.h"

namespace hk {

namespace {

// Builds the button cell, which holds state, titles, images and masks, and the button, which
// passes value messages on to its cell and asks for a redraw after a change. A button type is not
// stored: setButtonType: turns it into two masks, and drawing and clicking go by the mask that
// shows the state. A click changes the state first and then sends the action, so the receiver
// finds the new state. Registration needs NSActionCell and NSControl, so it must follow
// registerControlClasses.
rt::Class *g_buttonCellClass = nullptr;
rt::Class *g_buttonClass = nullptr;
IvarSlot<Obj> g_tint;

// The platform's cell masks: what shows the state and what shows a press.
enum : std::int64_t { ContentsMask = 1, PushInMask = 2, ChangeGrayMask = 4, ChangeBackgroundMask = 8 };

// setButtonType: as the platform sets the masks for each type.
struct ButtonType
{
    // A showsStateBy of 0 marks a type that does not keep a state when clicked: performClick: then
    // sends the action without toggling.
    std::int64_t type, highlightsBy, showsStateBy;
};
// Rows are found by their type field, so their order does not matter. Type 1 works out to masks 14
// and 12, so a click toggles it and its bezel darkens while on; type 7 has 14 and 0, so a click
// leaves its state alone.
constexpr ButtonType kTypes[] = {
    {0, ChangeGrayMask | ChangeBackgroundMask, 0}, // momentary light
    {1, PushInMask | ChangeGrayMask | ChangeBackgroundMask,
     ChangeGrayMask | ChangeBackgroundMask},                    // push on / push off
    {2, PushInMask | ContentsMask, ContentsMask},               // toggle
    {3, ContentsMask, ContentsMask},                            // switch (check box)
    {4, ContentsMask, ContentsMask},                            // radio
    {5, ContentsMask, 0},                                       // momentary change
    {6, ChangeBackgroundMask, ChangeBackgroundMask},            // on / off
    {7, PushInMask | ChangeGrayMask | ChangeBackgroundMask, 0}, // momentary push in
};

CellData &cell(rt::Id self)
{
    // The data belongs to NSCell, and the result is dereferenced unchecked, so self must be a
    // cell. Having the shape of an ivar slot lets this function stand in for one in the getter and
    // setter templates below.
    return *cellData(self);
}
Obj buttonCell(rt::Id button)
{
    return rt::send<Obj>(button, "cell"_sel);
}

// NSButtonCell
rt::Id cellInit(rt::Id self, rt::Sel)
{
    rt::sendSuper(g_buttonCellClass, self, "init"_sel);
    cell(self).bordered = true;
    cell(self).title = str("Button");
    cell(self).alignment = 2;
    return self;
}
void setTitle(rt::Id self, rt::Sel, rt::Id t)
{
    // Copied, so that a mutable string changed later does not alter the title; nil becomes an
    // empty string.
    cell(self).title = t ? rt::send<Obj>(t, "copy"_sel) : str(QString());
    // A styled title left in place would go on being returned by attributedTitle and drawn instead
    // of the new text.
    cell(self).attributedTitle.reset();
}
Obj attributedTitle(rt::Id self, rt::Sel)
{
    if (cell(self).attributedTitle)
        return cell(self).attributedTitle;
    // Built on each call from the plain title and the current font and not kept, so a later font
    // change shows without any resetting.
    Obj style = newObject("NSMutableParagraphStyle");
    rt::send(style, "setAlignment:"_sel, 2);
    return rt::send<Obj>(
        rt::send<Obj>(requireClass("NSAttributedString"), "alloc"_sel), "initWithString:attributes:"_sel,
        cell(self).title.get(),
        dictionary({{str(NSFontAttributeName), cellFont(self)}, {str(NSParagraphStyleAttributeName), style}})
            .get());
}
void setAttributedTitle(rt::Id self, rt::Sel, rt::Id t)
{
    cell(self).attributedTitle = rt::send<Obj>(t, "copy"_sel);
    // The plain title follows the styled one, because cellDrawInterior tests it to decide whether
    // there is text to draw.
    cell(self).title = t ? rt::send<Obj>(t, "string"_sel) : str(QString());
}
void setButtonType(rt::Id self, rt::Sel, std::int64_t type)
{
    // A type without a row changes nothing; the masks keep their former values.
    for (const ButtonType &t : kTypes)
        if (t.type == type) {
            cell(self).highlightsBy = t.highlightsBy;
            cell(self).showsStateBy = t.showsStateBy;
            // Types 3 and 4 lose the bezel. The other types do not touch the flag, so going from 3
            // to 7 leaves the button without a bezel until setBordered: is sent.
            if (type == 3 || type == 4)
                cell(self).bordered = false;
        }
}
// What shows: the alternate image while on, when the state shows through the contents.
rt::Id shownImage(rt::Id self)
{
    const CellData &c = cell(self);
    // Any state other than 0 counts as on. Without an alternate image the ordinary one shows in
    // both states.
    if (c.state != 0 && (c.showsStateBy & ContentsMask) && c.alternateImage)
        return c.alternateImage;
    return c.image;
}
void cellDrawWithFrame(rt::Id self, rt::Sel, NSRect frame, rt::Id view)
{
    const CellData &c = cell(self);
    rt::Class *color = requireClass("NSColor");
    // Painted first and over the whole frame; the bezel is inset by 1 and rounded, so the colour
    // remains visible around it.
    if (c.backgroundColor) {
        rt::send(c.backgroundColor, "set"_sel);
        NSRectFill(frame);
    }
    if (c.bordered) {
        // Type 6 while on gives 8 & 12 = 8, so the bezel is drawn at 0.75. Type 2 while on gives 1
        // & 12 = 0 and stays at 0.95, since its state shows through the alternate image.
        const bool lit = c.state != 0 && (c.showsStateBy & (ChangeGrayMask | ChangeBackgroundMask));
        rt::send(rt::send<Obj>(color, "colorWithWhite:alpha:"_sel, lit ? 0.75 : 0.95, 1.0), "setFill"_sel);
        Obj bezel =
            rt::send<Obj>(requireClass("NSBezierPath"), "bezierPathWithRoundedRect:xRadius:yRadius:"_sel,
                          NSInsetRect(frame, 1, 1), 4.0, 4.0);
        rt::send(bezel, "fill"_sel);
    }
    // A message rather than a direct call, so that a subclass can replace the interior and keep
    // the bezel.
    rt::send(self, "drawInteriorWithFrame:inView:"_sel, frame, view);
}
void cellDrawInterior(rt::Id self, rt::Sel, NSRect frame, rt::Id)
{
    // An image takes the place of the title; the two are not drawn together.
    if (rt::Id image = shownImage(self)) {
        drawCentredImage(image, frame);
        return;
    }
    if (!qstr(cell(self).title).isEmpty())
        drawCellText(rt::send<Obj>(self, "attributedTitle"_sel), cellFont(self), nullptr, 2, frame);
}
Obj cellStringValue(rt::Id self, rt::Sel)
{
    // Overrides the answer of NSCell: a button's string value is its state, such as 1, and not its
    // title.
    return str(QString::number(cell(self).state));
}

// NSButton
rt::Class *buttonCellClass(rt::Class *, rt::Sel)
{
    return g_buttonCellClass;
}
rt::Value forward(rt::Id self, rt::Sel cmd, rt::Args args)
{
    // The selector is passed on unchanged, which lets one function serve several setters; the cell
    // must answer each selector listed with it below.
    const rt::Value result = rt::sendArgs(buttonCell(self), cmd, args);
    rt::send(self, "setNeedsDisplay:"_sel, true);
    return result;
}
rt::Value forwardGetter(rt::Id self, rt::Sel cmd, rt::Args)
{
    return rt::send(buttonCell(self), cmd);
}
// Its own selector, not the one it was sent by: a replacement of the button's setImage: reaches
// this under the replacing selector, which the cell does not answer.
void buttonSetImage(rt::Id self, rt::Sel, rt::Id image)
{
    rt::send(buttonCell(self), "setImage:"_sel, image);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void performClick(rt::Id self, rt::Sel, rt::Id)
{
    Obj c = buttonCell(self);
    // A disabled button neither toggles nor sends its action.
    if (!rt::send<bool>(c, "isEnabled"_sel))
        return;
    // Any state other than 0 goes to 0, and 0 goes to 1, so a state of -1 is cleared by a click.
    // The message goes to the button, whose setState: also asks for the redraw.
    if (rt::send<std::int64_t>(c, "showsStateBy"_sel) != 0)
        rt::send(self, "setState:"_sel, rt::send<std::int64_t>(c, "state"_sel) == 0 ? 1 : 0);
    const rt::Sel a = rt::send<rt::Sel>(c, "action"_sel);
    // Without an action nothing is sent, but the toggle above has already taken effect.
    if (a)
        rt::send<bool>(sharedApplication(), "sendAction:to:from:"_sel, a,
                       rt::send<Obj>(c, "target"_sel).get(), self);
}
rt::Id contentTintColor(rt::Id self, rt::Sel)
{
    return g_tint(self);
}
void setContentTintColor(rt::Id self, rt::Sel, rt::Id c)
{
    g_tint(self) = Obj(c);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
Obj buttonWith(rt::Class *cls, const QString &title, rt::Id target, rt::Sel action, std::int64_t type)
{
    // Must come first: NSControl's initWithFrame: installs the cell to which the messages below
    // are forwarded. Allocating from cls gives a subclass an instance of its own.
    Obj b = rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "initWithFrame:"_sel, NSMakeRect(0, 0, 80, 24));
    rt::send(b, "setButtonType:"_sel, type);
    rt::send(b, "setTitle:"_sel, str(title).get());
    rt::send(b, "setTarget:"_sel, target);
    rt::send(b, "setAction:"_sel, action);
    return b;
}
Obj buttonWithTitle(rt::Class *cls, rt::Sel, rt::Id title, rt::Id target, rt::Sel action)
{
    // Type 7 sends its action on a click without keeping a state; the check box uses type 3, which
    // toggles.
    return buttonWith(cls, qstr(title), target, action, 7);
}
Obj checkboxWithTitle(rt::Class *cls, rt::Sel, rt::Id title, rt::Id target, rt::Sel action)
{
    return buttonWith(cls, qstr(title), target, action, 3);
}

HK_METHODS(kCellMethods, rt::def<&cellInit>("init"), getter<cell, &CellData::title>("title"),
           rt::def<&setTitle>("setTitle:"), rt::def<&attributedTitle>("attributedTitle"),
           rt::def<&setAttributedTitle>("setAttributedTitle:"),
           getter<cell, &CellData::alternateImage>("alternateImage"),
           setter<cell, &CellData::alternateImage>("setAlternateImage:"),
           getter<cell, &CellData::showsStateBy>("showsStateBy"),
           setter<cell, &CellData::showsStateBy>("setShowsStateBy:"),
           getter<cell, &CellData::highlightsBy>("highlightsBy"),
           setter<cell, &CellData::highlightsBy>("setHighlightsBy:"),
           getter<cell, &CellData::backgroundColor>("backgroundColor"),
           setter<cell, &CellData::backgroundColor>("setBackgroundColor:"),
           rt::def<&setButtonType>("setButtonType:"), rt::def<&cellDrawWithFrame>("drawWithFrame:inView:"),
           rt::def<&cellDrawInterior>("drawInteriorWithFrame:inView:"),
           rt::def<&cellStringValue>("stringValue"))

HK_METHODS(kButtonMethods, rt::MethodDefinition{"state", &forwardGetter, "q@:"},
           rt::MethodDefinition{"setState:", &forward, "v@:q"},
           rt::MethodDefinition{"title", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setTitle:", &forward, "v@:@"},
           rt::MethodDefinition{"attributedTitle", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setAttributedTitle:", &forward, "v@:@"},
           rt::MethodDefinition{"image", &forwardGetter, "@@:"}, rt::def<&buttonSetImage>("setImage:"),
           rt::MethodDefinition{"alternateImage", &forwardGetter, "@@:"},
           rt::MethodDefinition{"setAlternateImage:", &forward, "v@:@"},
           rt::MethodDefinition{"isBordered", &forwardGetter, "B@:"},
           rt::MethodDefinition{"setBordered:", &forward, "v@:B"},
           rt::MethodDefinition{"setButtonType:", &forward, "v@:q"}, rt::def<&performClick>("performClick:"),
           rt::def<&contentTintColor>("contentTintColor"),
           rt::def<&setContentTintColor>("setContentTintColor:"))
HK_METHODS(kButtonClassMethods, rt::def<&buttonCellClass>("cellClass"),
           rt::def<&buttonWithTitle>("buttonWithTitle:target:action:"),
           rt::def<&checkboxWithTitle>("checkboxWithTitle:target:action:"))

} // namespace

void registerButtonClasses()
{
    // Adds no ivar, since it works on the data inherited from NSCell. The class must be stored
    // before a button is created, because cellClass hands it out for the button's cell.
    g_buttonCellClass = rt::ClassBuilder("NSButtonCell", requireClass("NSActionCell"))
                            .methods(kCellMethods())
                            .registerClass();
    g_buttonClass = rt::ClassBuilder("NSButton", requireClass("NSControl"))
                        .ivar<Obj>("_hkContentTint")
                        .methods(kButtonMethods())
                        .classMethods(kButtonClassMethods())
                        .registerClass();
    g_tint.bind(g_buttonClass, "_hkContentTint");
}

} // namespace hk
