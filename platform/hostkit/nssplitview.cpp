// NSSplitView: subviews side by side (vertical) or stacked, with thin dividers between them.

#include "drawing.h"
#include "viewdata.h"

namespace hk {

namespace {

IvarSlot<bool> g_vertical;
IvarSlot<Obj> g_dividerColor;
rt::Class *g_splitClass = nullptr;

// Answers isFlipped. With y growing downwards the first stacked subview sits at the top, and
// NSMaxY of a frame is its lower edge, which is where drawRect puts the divider.
bool yes(rt::Id, rt::Sel)
{
    return true;
}
bool isVertical(rt::Id self, rt::Sel)
{
    return g_vertical(self);
}
void setVertical(rt::Id self, rt::Sel, bool v)
{
    g_vertical(self) = v;
}
double dividerThickness(rt::Id, rt::Sel)
{
    return 1;
}
rt::Id dividerColor(rt::Id self, rt::Sel)
{
    // The default is fetched on first use and then kept. Setting a null colour therefore brings
    // the grid colour back at the next read.
    if (!g_dividerColor(self))
        g_dividerColor(self) = rt::send<Obj>(requireClass("NSColor"), "gridColor"_sel);
    return g_dividerColor(self);
}
void setDividerColor(rt::Id self, rt::Sel, rt::Id c)
{
    g_dividerColor(self) = Obj(c);
}

// Equal shares of the length left after the dividers.
void adjustSubviews(rt::Id self, rt::Sel)
{
    const auto subs = items(rt::send<Obj>(self, "subviews"_sel));
    // Without this return the unsigned size minus one would wrap round, and the share would be a
    // division by zero.
    if (subs.empty())
        return;
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    // Asked by message here and in drawRect, so a subclass with thicker dividers gets matching
    // gaps and lines.
    const double thickness = rt::send<double>(self, "dividerThickness"_sel);
    const bool vertical = g_vertical(self);
    // There is one divider fewer than there are subviews. A width of 302 with 3 subviews and
    // thickness 1 leaves 300, so each gets 100 and they start at 0, 101 and 202.
    const double total = (vertical ? b.size.width : b.size.height) - thickness * double(subs.size() - 1);
    // When the dividers alone need more than the length available, the subviews get zero size and
    // not a negative one.
    const double share = std::max(0.0, total / double(subs.size()));
    double at = vertical ? b.origin.x : b.origin.y;
    for (const Obj &s : subs) {
        rt::send(s, "setFrame:"_sel,
                 vertical ? NSMakeRect(at, b.origin.y, share, b.size.height)
                          : NSMakeRect(b.origin.x, at, b.size.width, share));
        at += share + thickness;
    }
}

void drawDivider(rt::Id self, rt::Sel, NSRect r)
{
    rt::send(rt::send<Obj>(self, "dividerColor"_sel), "set"_sel);
    NSRectFill(r);
}

void drawRect(rt::Id self, rt::Sel, NSRect)
{
    const auto subs = items(rt::send<Obj>(self, "subviews"_sel));
    const double thickness = rt::send<double>(self, "dividerThickness"_sel);
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    // Written as i + 1 < size so that an empty list does not wrap round. The last subview has no
    // divider after it.
    for (size_t i = 0; i + 1 < subs.size(); ++i) {
        // The position comes from the subview's actual frame and not from an equal share, so
        // dividers follow frames that were set by other means.
        const NSRect f = rt::send<NSRect>(subs[i], "frame"_sel);
        const NSRect divider = g_vertical(self) ? NSMakeRect(NSMaxX(f), b.origin.y, thickness, b.size.height)
                                                : NSMakeRect(b.origin.x, NSMaxY(f), b.size.width, thickness);
        // Goes through a message so that a subclass can replace how one divider is drawn without
        // redoing the placement.
        rt::send(self, "drawDividerInRect:"_sel, divider);
    }
}

HK_METHODS(kMethods, rt::def<&yes>("isFlipped"), rt::def<&isVertical>("isVertical"),
           rt::def<&setVertical>("setVertical:"), rt::def<&dividerThickness>("dividerThickness"),
           rt::def<&dividerColor>("dividerColor"), rt::def<&setDividerColor>("setDividerColor:"),
           rt::def<&adjustSubviews>("adjustSubviews"), rt::def<&drawDivider>("drawDividerInRect:"),
           rt::def<&drawRect>("drawRect:"))

} // namespace

void registerSplitViewClass()
{
    g_splitClass = rt::ClassBuilder("NSSplitView", requireClass("NSView"))
                       .ivar<bool>("_hkVertical")
                       .ivar<Obj>("_hkDividerColor")
                       .methods(kMethods())
                       .registerClass();
    g_vertical.bind(g_splitClass, "_hkVertical");
    g_dividerColor.bind(g_splitClass, "_hkDividerColor");
}

} // namespace hk
