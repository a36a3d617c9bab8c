// NSTabView and NSTabViewItem: the selected item's view fills the tab view below a strip of tab
// labels (or all of it for a tabless tab view, type 6).

#include "accessors.h"
#include "drawing.h"
#include "names.h"
#include "viewdata.h"

namespace hk {

namespace {

// Keeps a list of items and a selected index for each tab view and makes the selected item's view
// a subview. Selecting, removing, changing the type, giving an item a new view and inserting the
// first item end in showSelected, which swaps the subview, sizes it from contentRect and asks for
// a redraw. drawRect then paints the strip from the same list and index. Items point back to their
// tab view weakly, so an item can trigger the swap itself. Both slots must be bound by
// registerTabViewClasses before any of this runs.
constexpr double kTabStrip = 24;
// contentRect and drawRect both test this value and must agree, or the item's view and the labels
// would claim the same space.
constexpr std::int64_t kNoTabsNoBorder = 6;

struct TabViewData
{
    std::vector<Obj> items;
    // Index into items, or -1 for no selection; removing the last remaining item brings it back to
    // -1.
    std::int64_t selected = -1;
    std::int64_t type = 0;
};

struct TabItemData
{
    Obj identifier;
    Obj label;
    Obj view;
    // Weak because the tab view already holds its items strongly; a strong link back would be a
    // cycle.
    rt::Weak<rt::Object> tabView;
};

IvarSlot<TabViewData> g_tabs;
IvarSlot<TabItemData> g_item;
rt::Class *g_tabViewClass = nullptr;
rt::Class *g_itemClass = nullptr;

TabViewData &data(rt::Id self)
{
    return g_tabs(self);
}

// Shortens the height and leaves the origin, so the free space lies at the high y end, where
// drawRect puts the strip. Bounds of 300 by 200 give 300 by 176; a height below 24 gives 0, not a
// negative height.
NSRect contentRect(rt::Id self, rt::Sel)
{
    NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    if (data(self).type != kNoTabsNoBorder)
        b.size.height = std::max(0.0, b.size.height - kTabStrip);
    return b;
}

void showSelected(rt::Id self)
{
    // Takes out the view of each listed item, because nothing records which one was showing before
    // the index changed.
    for (const Obj &item : data(self).items)
        if (Obj v = g_item(item).view)
            rt::send(v, "removeFromSuperview"_sel);
    const std::int64_t s = data(self).selected;
    if (s < 0 || size_t(s) >= data(self).items.size())
        return;
    if (Obj v = g_item(data(self).items[size_t(s)]).view) {
        rt::send(self, "addSubview:"_sel, v.get());
        // Set on each call, so a change of type also resizes a view that was already selected.
        rt::send(v, "setFrame:"_sel, contentRect(self, {}));
    }
    rt::send(self, "setNeedsDisplay:"_sel, true);
}

rt::Id itemInitWithIdentifier(rt::Id self, rt::Sel, rt::Id identifier)
{
    g_item(self).identifier = Obj(identifier);
    g_item(self).label = str(QString());
    return self;
}
void setItemView(rt::Id self, rt::Sel, rt::Id v)
{
    g_item(self).view = Obj(v);
    // An item outside a tab view just stores the view; it appears once the item is inserted and
    // selected.
    if (Obj tabs = g_item(self).tabView.lock())
        showSelected(tabs);
}

Obj tabViewItems(rt::Id self, rt::Sel)
{
    return array(data(self).items);
}
std::int64_t numberOfItems(rt::Id self, rt::Sel)
{
    return std::int64_t(data(self).items.size());
}
void insertItem(rt::Id self, rt::Sel, rt::Id item, std::int64_t index)
{
    if (!item)
        return;
    auto &list = data(self).items;
    // A negative index inserts at the front and one past the end appends: with 3 items, 7 becomes
    // 3. addItem relies on this when it passes INT64_MAX.
    index = std::clamp<std::int64_t>(index, 0, std::int64_t(list.size()));
    list.insert(list.begin() + index, Obj(item));
    g_item(item).tabView = self;
    // The first item inserted becomes the selection, so a tab view with items shows one without
    // being asked.
    if (data(self).selected < 0) {
        data(self).selected = 0;
        showSelected(self);
    } else if (index <= data(self).selected) {
        // Keeps the same item selected when it shifts right. With index 1 selected, an insertion
        // at 0 or 1 makes it 2, while one at 2 leaves it at 1.
        ++data(self).selected;
    }
}
void addItem(rt::Id self, rt::Sel, rt::Id item)
{
    insertItem(self, {}, item, INT64_MAX);
}
void removeItem(rt::Id self, rt::Sel, rt::Id item)
{
    auto &list = data(self).items;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item) {
            // Must happen here: after the erase, showSelected no longer visits this item and would
            // leave its view in place.
            if (Obj v = g_item(item).view)
                rt::send(v, "removeFromSuperview"_sel);
            g_item(item).tabView.reset();
            list.erase(list.begin() + long(i));
            // Pulls the index back inside the list: with three items and index 2 selected,
            // removing the third gives 1.
            if (data(self).selected >= std::int64_t(list.size()))
                data(self).selected = std::int64_t(list.size()) - 1;
            showSelected(self);
            return;
        }
}
void selectAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    // Tested before the assignment, so a bad index leaves the selection as it was. Unlike
    // insertItem, selection does not clamp.
    if (i < 0 || size_t(i) >= data(self).items.size())
        rt::raise("NSRangeException", "tab view item index " + std::to_string(i) + " out of range");
    data(self).selected = i;
    showSelected(self);
}
// Matches by identity; an item that is not in the list changes nothing and raises nothing.
void selectItem(rt::Id self, rt::Sel, rt::Id item)
{
    const auto &list = data(self).items;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            selectAtIndex(self, {}, std::int64_t(i));
}
rt::Value selectedItem(rt::Id self, rt::Sel)
{
    const std::int64_t s = data(self).selected;
    return s >= 0 && size_t(s) < data(self).items.size() ? rt::Value(data(self).items[size_t(s)])
                                                         : rt::Value();
}
void setTabViewType(rt::Id self, rt::Sel, std::int64_t t)
{
    data(self).type = t;
    showSelected(self);
}
void drawRect(rt::Id self, rt::Sel, NSRect)
{
    // The test for an empty list also keeps the width below from being divided by zero.
    if (data(self).type == kNoTabsNoBorder || data(self).items.empty())
        return;
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    const NSRect strip = NSMakeRect(b.origin.x, NSMaxY(b) - kTabStrip, b.size.width, kTabStrip);
    // Tabs share the width equally: 300 across 3 items gives 100 each, the third starting at 200.
    const double w = strip.size.width / double(data(self).items.size());
    for (size_t i = 0; i < data(self).items.size(); ++i) {
        const NSRect tab = NSMakeRect(strip.origin.x + w * double(i), strip.origin.y, w, strip.size.height);
        rt::send(rt::send<Obj>(requireClass("NSColor"), "colorWithWhite:alpha:"_sel,
                               std::int64_t(i) == data(self).selected ? 0.8 : 0.9, 1.0),
                 "set"_sel);
        // One unit off each side leaves a gap of two between neighbouring tabs.
        NSRectFill(NSInsetRect(tab, 1, 1));
        const Obj attrs =
            dictionary({{str(NSFontAttributeName),
                         rt::send<Obj>(requireClass("NSFont"), "systemFontOfSize:"_sel, 11.0)}});
        rt::send(g_item(data(self).items[i]).label, "drawInRect:withAttributes:"_sel, NSInsetRect(tab, 4, 4),
                 attrs.get());
    }
}

// identifier and tabView have getters without setters: the initializer sets the first, insertion
// and removal the second.
HK_METHODS(kItemMethods, rt::def<&itemInitWithIdentifier>("initWithIdentifier:"),
           getter<g_item, &TabItemData::identifier>("identifier"),
           getter<g_item, &TabItemData::label>("label"), copySetter<g_item, &TabItemData::label>("setLabel:"),
           getter<g_item, &TabItemData::view>("view"), rt::def<&setItemView>("setView:"),
           getter<g_item, &TabItemData::tabView>("tabView"))
HK_METHODS(kMethods, rt::def<&tabViewItems>("tabViewItems"), rt::def<&numberOfItems>("numberOfTabViewItems"),
           rt::def<&addItem>("addTabViewItem:"), rt::def<&insertItem>("insertTabViewItem:atIndex:"),
           rt::def<&removeItem>("removeTabViewItem:"), rt::def<&selectAtIndex>("selectTabViewItemAtIndex:"),
           rt::def<&selectItem>("selectTabViewItem:"), rt::def<&selectedItem>("selectedTabViewItem"),
           getter<g_tabs, &TabViewData::type>("tabViewType"), rt::def<&setTabViewType>("setTabViewType:"),
           rt::def<&contentRect>("contentRect"), rt::def<&drawRect>("drawRect:"))

} // namespace

void registerTabViewClasses()
{
    g_itemClass = rt::ClassBuilder("NSTabViewItem", rt::rootClass())
                      .ivar<TabItemData>("_hkTabItem")
                      .methods(kItemMethods())
                      .registerClass();
    g_item.bind(g_itemClass, "_hkTabItem");
    g_tabViewClass = rt::ClassBuilder("NSTabView", requireClass("NSView"))
                         .ivar<TabViewData>("_hkTabView")
                         .methods(kMethods())
                         .registerClass();
    g_tabs.bind(g_tabViewClass, "_hkTabView");
}

void registerBoxClass();
void registerSplitViewClass();

void registerContainerClasses()
{
    registerBoxClass();
    registerSplitViewClass();
    registerTabViewClasses();
}

} // namespace hk
