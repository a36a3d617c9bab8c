// NSBox: a custom box (type 4) fills itself with its fill colour inside its border; other boxes
// draw a border line and their title. The box keeps a content view filling its inside.

#include "accessors.h"
#include "drawing.h"
#include "names.h"
#include "viewdata.h"

namespace hk {

namespace {

// Registers NSBox as a view whose settings sit in one struct per object, reached through the slot
// that registerBoxClass binds. The fill colour and the content view have setters of their own,
// since a change there must also touch the view; the other properties only read or write the
// struct. Drawing reads the struct afresh each time and branches on the box type. Registration
// needs NSView to exist and must come before the first box, because initWithFrame: already uses
// the slot.
struct BoxData
{
    std::int64_t boxType = 0;
    Obj fillColor;
    Obj borderColor;
    double borderWidth = 1;
    double cornerRadius = 0;
    Obj title;
    std::int64_t titlePosition = 0; // no title
    bool transparent = false;
    Obj contentView;
};

IvarSlot<BoxData> g_box;
rt::Class *g_boxClass = nullptr;

BoxData &data(rt::Id self)
{
    return g_box(self);
}

rt::Id initWithFrame(rt::Id self, rt::Sel, NSRect frame)
{
    rt::sendSuper(g_boxClass, self, "initWithFrame:"_sel, frame);
    data(self).fillColor = rt::send<Obj>(requireClass("NSColor"), "clearColor"_sel);
    data(self).title = str("Title");
    Obj content = rt::send<Obj>(rt::send<Obj>(requireClass("NSView"), "alloc"_sel), "initWithFrame:"_sel,
                                NSMakeRect(0, 0, frame.size.width, frame.size.height));
    // Sent as a message rather than stored in the field, so the new view is also added as a
    // subview and given its frame.
    rt::send(self, "setContentView:"_sel, content.get());
    return self;
}
void setFillColor(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).fillColor = Obj(c);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void setContentView(rt::Id self, rt::Sel, rt::Id v)
{
    // The old view must leave the hierarchy before the field is overwritten, as the field is what
    // tells which view to remove. Passing nil just empties the box.
    if (data(self).contentView)
        rt::send(data(self).contentView, "removeFromSuperview"_sel);
    data(self).contentView = Obj(v);
    if (v) {
        rt::send(self, "addSubview:"_sel, v);
        // Bounds rather than frame: a child is placed in the box's own coordinates, so the box's
        // position in its parent must not count.
        rt::send(v, "setFrame:"_sel, rt::send<NSRect>(self, "bounds"_sel));
    }
}
void drawRect(rt::Id self, rt::Sel, NSRect)
{
    const BoxData &d = data(self);
    if (d.transparent)
        return;
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    rt::Class *color = requireClass("NSColor");
    if (d.boxType == 4) {
        // A stroke is centred on its path, so the path is inset by half the border. With bounds of
        // 100 by 50 and a border of 4, the path is 96 by 46 starting at 2,2, and the line's outer
        // edge lies on the bounds.
        Obj shape = rt::send<Obj>(
            requireClass("NSBezierPath"), "bezierPathWithRoundedRect:xRadius:yRadius:"_sel,
            NSInsetRect(b, d.borderWidth / 2, d.borderWidth / 2), d.cornerRadius, d.cornerRadius);
        rt::send(d.fillColor, "setFill"_sel);
        rt::send(shape, "fill"_sel);
        // Stroked after the fill, so the inner half of the line stays visible. No border colour is
        // set at creation, so a custom box shows no line until it gets one.
        if (d.borderWidth > 0 && d.borderColor) {
            rt::send(d.borderColor, "setStroke"_sel);
            rt::send(shape, "setLineWidth:"_sel, d.borderWidth);
            rt::send(shape, "stroke"_sel);
        }
        return;
    }
    rt::send(d.borderColor ? d.borderColor : rt::send<Obj>(color, "gridColor"_sel), "set"_sel);
    NSFrameRect(b);
}

HK_METHODS(kMethods, rt::def<&initWithFrame>("initWithFrame:"), getter<g_box, &BoxData::boxType>("boxType"),
           setter<g_box, &BoxData::boxType>("setBoxType:"), getter<g_box, &BoxData::fillColor>("fillColor"),
           rt::def<&setFillColor>("setFillColor:"), getter<g_box, &BoxData::borderColor>("borderColor"),
           setter<g_box, &BoxData::borderColor>("setBorderColor:"),
           getter<g_box, &BoxData::borderWidth>("borderWidth"),
           setter<g_box, &BoxData::borderWidth>("setBorderWidth:"),
           getter<g_box, &BoxData::cornerRadius>("cornerRadius"),
           setter<g_box, &BoxData::cornerRadius>("setCornerRadius:"), getter<g_box, &BoxData::title>("title"),
           copySetter<g_box, &BoxData::title>("setTitle:"),
           getter<g_box, &BoxData::titlePosition>("titlePosition"),
           setter<g_box, &BoxData::titlePosition>("setTitlePosition:"),
           getter<g_box, &BoxData::transparent>("isTransparent"),
           setter<g_box, &BoxData::transparent>("setTransparent:"),
           getter<g_box, &BoxData::contentView>("contentView"), rt::def<&setContentView>("setContentView:"),
           rt::def<&drawRect>("drawRect:"))

} // namespace

void registerBoxClass()
{
    g_boxClass = rt::ClassBuilder("NSBox", requireClass("NSView"))
                     .ivar<BoxData>("_hkBox")
                     .methods(kMethods())
                     .registerClass();
    g_box.bind(g_boxClass, "_hkBox");
}

} // namespace hk
