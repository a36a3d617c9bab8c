// NSPopUpButton with its cell, NSMenu and NSMenuItem: a button showing its selected item's title
// (its attributed title when it has one) and an arrow in the content tint colour.

#include "accessors.h"
#include "controldata.h"
#include "drawing.h"
#include "names.h"
#include "views.h"

namespace hk {

namespace {

// The menu owns its items through this vector, and its order is the display order. Positions in it
// are the indices that itemAtIndex: takes and that the cell keeps as its selection.
struct MenuData
{
    Obj title;
    std::vector<Obj> items;
};

struct ItemData
{
    Obj title;
    Obj attributedTitle;
    rt::Sel action;
    // Target and menu are weak, representedObject is strong. A menu holds its items strongly, so a
    // strong link back from item to menu would form a cycle and keep both alive.
    rt::Weak<rt::Object> target;
    Obj representedObject;
    std::int64_t tag = 0;
    std::int64_t state = 0;
    Obj image;
    rt::Weak<rt::Object> menu;
};

struct PopUpCellData
{
    Obj menu;
    // Index into the menu's items, or -1 for no selection. It is a position and not a reference to
    // an item, so it means something only together with the current item list.
    std::int64_t selected = -1;
    bool pullsDown = false;
};

IvarSlot<MenuData> g_menu;
IvarSlot<ItemData> g_item;
IvarSlot<PopUpCellData> g_popCell;
rt::Class *g_menuClass = nullptr;
rt::Class *g_itemClass = nullptr;
rt::Class *g_popCellClass = nullptr;
rt::Class *g_popClass = nullptr;

// NSMenuItem
rt::Id itemInit(rt::Id self, rt::Sel)
{
    // The title starts as an empty string object, so reading the title of a fresh item gives text
    // and not null.
    g_item(self).title = str(QString());
    return self;
}
rt::Id itemInitWith(rt::Id self, rt::Sel, rt::Id title, rt::Sel action, rt::Id)
{
    // The title is copied, so a later change to the caller's object does not alter the item. A
    // null title becomes an empty string, the same starting value that init gives.
    g_item(self).title = title ? rt::send<Obj>(title, "copy"_sel) : str(QString());
    g_item(self).action = action;
    return self;
}
void setItemTitle(rt::Id self, rt::Sel, rt::Id t)
{
    g_item(self).title = t ? rt::send<Obj>(t, "copy"_sel) : str(QString());
}
// Keeps the plain title in step with the attributed one, because lookups by title and
// titleOfSelectedItem read only the plain title. Passing null drops the styling and leaves the
// plain title as it was, so the item still has text to draw.
void setItemAttributedTitle(rt::Id self, rt::Sel, rt::Id t)
{
    g_item(self).attributedTitle = rt::send<Obj>(t, "copy"_sel);
    if (t)
        g_item(self).title = rt::send<Obj>(t, "string"_sel);
}

// NSMenu
rt::Id menuInitWithTitle(rt::Id self, rt::Sel, rt::Id title)
{
    g_menu(self).title = rt::send<Obj>(title, "copy"_sel);
    return self;
}
Obj itemArray(rt::Id self, rt::Sel)
{
    return array(g_menu(self).items);
}
std::int64_t numberOfItems(rt::Id self, rt::Sel)
{
    return std::int64_t(g_menu(self).items.size());
}
rt::Value itemAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    const auto &items = g_menu(self).items;
    // The sign is tested before the cast to the unsigned type. An index outside the list gives an
    // empty value and raises nothing: with 3 items, 0 to 2 return an item, -1 and 3 do not.
    return i >= 0 && size_t(i) < items.size() ? rt::Value(items[size_t(i)]) : rt::Value();
}
void addItem(rt::Id self, rt::Sel, rt::Id item)
{
    // The null check comes before the append, so a refused item leaves the list unchanged.
    if (!item)
        rt::raise(rt::InvalidArgumentException, "attempt to add a nil menu item");
    g_menu(self).items.emplace_back(item);
    // The back link that the item's menu getter returns. There is no setter for it in the item's
    // method table; being added to a menu is what sets it.
    g_item(item).menu = self;
}
// Builds the item through alloc and the full initialiser, then appends it with addItem so that the
// null check and the back link apply here too. The item is returned so the caller can go on to set
// its target, tag or image.
Obj addItemWithTitle(rt::Id self, rt::Sel, rt::Id title, rt::Sel action, rt::Id key)
{
    Obj item = rt::send<Obj>(rt::send<Obj>(g_itemClass, "alloc"_sel),
                             "initWithTitle:action:keyEquivalent:"_sel, title, action, key);
    addItem(self, {}, item);
    return item;
}
void removeAllItems(rt::Id self, rt::Sel)
{
    g_menu(self).items.clear();
}

// NSPopUpButtonCell (kept on the cell, as the platform does)
rt::Id cellInit(rt::Id self, rt::Sel)
{
    // The super call names this class and not the object's own class. An instance of a subclass
    // would otherwise find this same method again and recurse without end.
    rt::sendSuper(g_popCellClass, self, "init"_sel);
    // Every cell made through init gets an empty menu of its own, because the item helpers below
    // read the cell's menu without checking that there is one.
    g_popCell(self).menu =
        rt::send<Obj>(rt::send<Obj>(g_menuClass, "alloc"_sel), "initWithTitle:"_sel, str(QString()).get());
    return self;
}
void setCellMenu(rt::Id self, rt::Sel, rt::Id m)
{
    g_popCell(self).menu = Obj(m);
    // A new menu selects its first item. The index falls to -1 when the menu is empty or when the
    // object given carries no menu data, which is what find tests before the items are read.
    g_popCell(self).selected = g_menu.find(m) && !g_menu(m).items.empty() ? 0 : -1;
}
// Returns a reference into the menu's own storage, not a copy. Do not hold it across a call that
// adds or removes items.
const std::vector<Obj> &cellItems(rt::Id cell)
{
    return g_menu(g_popCell(cell).menu).items;
}
rt::Value selectedItem(rt::Id self, rt::Sel)
{
    const std::int64_t i = g_popCell(self).selected;
    const auto &items = cellItems(self);
    // The index is checked again at each read, since a menu can be emptied directly through its
    // own removeAllItems, which does not touch the cell. A stale index then reads as no selection.
    return i >= 0 && size_t(i) < items.size() ? rt::Value(items[size_t(i)]) : rt::Value();
}
void cellDrawInterior(rt::Id self, rt::Sel, NSRect frame, rt::Id view)
{
    // Asked by message and not by a direct call, so a subclass that overrides selectedItem also
    // decides what is drawn.
    const Obj item = rt::send<Obj>(self, "selectedItem"_sel);
    // Leaves 4 points at the left and 20 at the right for the arrow. A frame 100 wide at x 0 gives
    // text from 4 to 80, while the arrow spans 86 to 94. Below a width of 24 the text width is
    // held at zero.
    const NSRect text = NSMakeRect(frame.origin.x + 4, frame.origin.y, std::max(0.0, frame.size.width - 24),
                                   frame.size.height);
    if (item) {
        const Obj attributed = g_item(item).attributedTitle;
        drawCellText(attributed ? attributed : g_item(item).title, cellFont(self), nullptr, 0, text);
    }
    // The arrow: a small triangle at the right, in the button's content tint when it has one.
    Obj tint = view && rt::respondsToSelector(view, "contentTintColor"_sel)
                   ? rt::send<Obj>(view, "contentTintColor"_sel)
                   : Obj();
    // The fill colour must be set before the path is filled. Black stands in both when the view
    // has no contentTintColor method and when that method returns null.
    rt::send(tint ? tint : rt::send<Obj>(requireClass("NSColor"), "blackColor"_sel), "setFill"_sel);
    Obj arrow = rt::send<Obj>(requireClass("NSBezierPath"), "bezierPath"_sel);
    // The triangle is 8 wide and 5 high, centred 10 points in from the right edge. Its flat side
    // lies at cy - 2 and its tip at cy + 3, so it points down in a flipped view, where y grows
    // downwards.
    const double cx = NSMaxX(frame) - 10, cy = NSMidY(frame);
    rt::send(arrow, "moveToPoint:"_sel, NSPoint{cx - 4, cy - 2});
    rt::send(arrow, "lineToPoint:"_sel, NSPoint{cx + 4, cy - 2});
    rt::send(arrow, "lineToPoint:"_sel, NSPoint{cx, cy + 3});
    rt::send(arrow, "closePath"_sel);
    rt::send(arrow, "fill"_sel);
}

// NSPopUpButton
Obj popCell(rt::Id button)
{
    return rt::send<Obj>(button, "cell"_sel);
}
// Answers the cellClass class method with the pop-up cell. The button methods below write straight
// into the pop-up data of the button's cell, so a cell of an unrelated class would not do.
rt::Class *popCellClass(rt::Class *, rt::Sel)
{
    return g_popCellClass;
}
rt::Id initPullsDown(rt::Id self, rt::Sel, NSRect frame, bool pullsDown)
{
    // The frame initialiser has to run first, because the next line reaches into the button's
    // cell, which must exist by then.
    rt::send(self, "initWithFrame:"_sel, frame);
    g_popCell(popCell(self)).pullsDown = pullsDown;
    return self;
}
rt::Id menu(rt::Id self, rt::Sel)
{
    return g_popCell(popCell(self)).menu;
}
void setMenu(rt::Id self, rt::Sel, rt::Id m)
{
    // Sent to the cell so that its own setMenu: resets the selection along with the menu.
    // Assigning the field directly would leave an index that belonged to the old menu.
    rt::send(popCell(self), "setMenu:"_sel, m);
}
void addItemTitled(rt::Id self, rt::Sel, rt::Id title)
{
    Obj cell = popCell(self);
    // A title already present moves to the end, as the platform keeps titles unique.
    auto &items = g_menu(g_popCell(cell).menu).items;
    // The old entry goes before the new one is appended, or the new item would match and be
    // removed as well. Adding A to A, B, C therefore gives B, C, A, with A as a newly made item
    // that has none of the old one's tag or target.
    std::erase_if(items, [&](const Obj &i) { return objectsEqual(g_item(i).title, title); });
    addItemWithTitle(g_popCell(cell).menu, {}, title, rt::Sel(), str(QString()));
    // The first title added to an empty button becomes the selection, so the button shows text
    // without a separate select call. An existing selection index is kept as it is.
    if (g_popCell(cell).selected < 0)
        g_popCell(cell).selected = 0;
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void addItemsTitled(rt::Id self, rt::Sel, rt::Id titles)
{
    // Titles go in one at a time, so a title repeated within the array ends up once, at the
    // position of its last occurrence.
    for (const Obj &t : items(titles))
        addItemTitled(self, {}, t);
}
void removeAll(rt::Id self, rt::Sel)
{
    g_menu(g_popCell(popCell(self)).menu).items.clear();
    // Items and index are reset together, so the next title added is selected again by
    // addItemTitled.
    g_popCell(popCell(self)).selected = -1;
}
Obj itemArrayB(rt::Id self, rt::Sel)
{
    return array(cellItems(popCell(self)));
}
std::int64_t numberOfItemsB(rt::Id self, rt::Sel)
{
    return std::int64_t(cellItems(popCell(self)).size());
}
rt::Value itemAtIndexB(rt::Id self, rt::Sel, std::int64_t i)
{
    return itemAtIndex(g_popCell(popCell(self)).menu, {}, i);
}
rt::Value itemWithTitle(rt::Id self, rt::Sel, rt::Id title)
{
    // Returns the first match in menu order, and an empty value when no title is equal.
    for (const Obj &i : cellItems(popCell(self)))
        if (objectsEqual(g_item(i).title, title))
            return rt::Value(i);
    return {};
}
void selectItemAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    const auto n = std::int64_t(cellItems(popCell(self)).size());
    // An index outside the list clears the selection and does not keep the old one. With 3 items,
    // 2 is stored as given, while 3 and -1 both become -1.
    g_popCell(popCell(self)).selected = i >= 0 && i < n ? i : -1;
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void selectItemWithTitle(rt::Id self, rt::Sel, rt::Id title)
{
    const auto &list = cellItems(popCell(self));
    for (size_t i = 0; i < list.size(); ++i)
        if (objectsEqual(g_item(list[i]).title, title))
            return selectItemAtIndex(self, {}, std::int64_t(i));
    // An unknown title deselects, so afterwards the button draws its arrow with no text.
    selectItemAtIndex(self, {}, -1);
}
rt::Value selectedItemB(rt::Id self, rt::Sel)
{
    return rt::send(popCell(self), "selectedItem"_sel);
}
std::int64_t indexOfSelected(rt::Id self, rt::Sel)
{
    return g_popCell(popCell(self)).selected;
}
rt::Value titleOfSelected(rt::Id self, rt::Sel)
{
    const Obj item = rt::send<Obj>(popCell(self), "selectedItem"_sel);
    // Gives the plain title even when the button draws the attributed one, and an empty value when
    // nothing is selected.
    return item ? rt::Value(g_item(item).title) : rt::Value();
}

HK_METHODS(kItemMethods, rt::def<&itemInit>("init"),
           rt::def<&itemInitWith>("initWithTitle:action:keyEquivalent:"),
           getter<g_item, &ItemData::title>("title"), rt::def<&setItemTitle>("setTitle:"),
           getter<g_item, &ItemData::attributedTitle>("attributedTitle"),
           rt::def<&setItemAttributedTitle>("setAttributedTitle:"),
           getter<g_item, &ItemData::action>("action"), setter<g_item, &ItemData::action>("setAction:"),
           getter<g_item, &ItemData::target>("target"), setter<g_item, &ItemData::target>("setTarget:"),
           getter<g_item, &ItemData::representedObject>("representedObject"),
           setter<g_item, &ItemData::representedObject>("setRepresentedObject:"),
           getter<g_item, &ItemData::tag>("tag"), setter<g_item, &ItemData::tag>("setTag:"),
           getter<g_item, &ItemData::state>("state"), setter<g_item, &ItemData::state>("setState:"),
           getter<g_item, &ItemData::image>("image"), setter<g_item, &ItemData::image>("setImage:"),
           getter<g_item, &ItemData::menu>("menu"))
HK_METHODS(kMenuMethods, rt::def<&menuInitWithTitle>("initWithTitle:"), rt::def<&itemArray>("itemArray"),
           rt::def<&numberOfItems>("numberOfItems"), rt::def<&itemAtIndex>("itemAtIndex:"),
           rt::def<&addItem>("addItem:"),
           rt::def<&addItemWithTitle>("addItemWithTitle:action:keyEquivalent:"),
           rt::def<&removeAllItems>("removeAllItems"))
HK_METHODS(kCellMethods, rt::def<&cellInit>("init"), getter<g_popCell, &PopUpCellData::menu>("menu"),
           rt::def<&setCellMenu>("setMenu:"), rt::def<&selectedItem>("selectedItem"),
           rt::def<&cellDrawInterior>("drawInteriorWithFrame:inView:"))
HK_METHODS(kPopMethods, rt::def<&initPullsDown>("initWithFrame:pullsDown:"), rt::def<&menu>("menu"),
           rt::def<&setMenu>("setMenu:"), rt::def<&addItemTitled>("addItemWithTitle:"),
           rt::def<&addItemsTitled>("addItemsWithTitles:"), rt::def<&removeAll>("removeAllItems"),
           rt::def<&itemArrayB>("itemArray"), rt::def<&numberOfItemsB>("numberOfItems"),
           rt::def<&itemAtIndexB>("itemAtIndex:"), rt::def<&itemWithTitle>("itemWithTitle:"),
           rt::def<&selectItemAtIndex>("selectItemAtIndex:"),
           rt::def<&selectItemWithTitle>("selectItemWithTitle:"), rt::def<&selectedItemB>("selectedItem"),
           rt::def<&indexOfSelected>("indexOfSelectedItem"), rt::def<&titleOfSelected>("titleOfSelectedItem"))
HK_METHODS(kPopClassMethods, rt::def<&popCellClass>("cellClass"))

} // namespace

void registerPopUpClasses()
{
    // Each slot is bound only after its class is registered, using the same ivar name. The
    // accessors above read through these slots, so no instance may be used before its bind has
    // run.
    g_itemClass = rt::ClassBuilder("NSMenuItem", rt::rootClass())
                      .ivar<ItemData>("_hkMenuItem")
                      .methods(kItemMethods())
                      .registerClass();
    g_item.bind(g_itemClass, "_hkMenuItem");
    g_menuClass = rt::ClassBuilder("NSMenu", rt::rootClass())
                      .ivar<MenuData>("_hkMenu")
                      .methods(kMenuMethods())
                      .registerClass();
    g_menu.bind(g_menuClass, "_hkMenu");
    // An intermediate class with no methods of its own. It puts NSMenuItemCell between
    // NSButtonCell and the pop-up cell, so inheritance checks against it succeed. NSButtonCell
    // must be registered before this point.
    rt::Class *menuItemCell =
        rt::ClassBuilder("NSMenuItemCell", requireClass("NSButtonCell")).registerClass();
    g_popCellClass = rt::ClassBuilder("NSPopUpButtonCell", menuItemCell)
                         .ivar<PopUpCellData>("_hkPopUpCell")
                         .methods(kCellMethods())
                         .registerClass();
    g_popCell.bind(g_popCellClass, "_hkPopUpCell");
    // The button adds no storage: its menu, selection and pull-down flag all live in its cell.
    g_popClass = rt::ClassBuilder("NSPopUpButton", requireClass("NSButton"))
                     .methods(kPopMethods())
                     .classMethods(kPopClassMethods())
                     .registerClass();
}

} // namespace hk
