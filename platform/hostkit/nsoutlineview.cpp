// NSOutlineView: a table whose rows are the visible items of a tree the data source describes,
// children shown below expanded items, indented in the outline column.

#include "accessors.h"
#include "tabledata.h"

namespace hk {

namespace {

// The expanded list is the lasting state, while rows is derived from it and the data source by
// rebuild. After a change to either, the rows are stale until reloadData runs.
struct OutlineData
{
    rt::Weak<rt::Object> outlineColumn;
    std::vector<Obj> expanded;                      // held, so a freed item's address never reads as expanded
    std::vector<std::pair<Obj, std::int64_t>> rows; // visible items and their levels
};

IvarSlot<OutlineData> g_outline;
rt::Class *g_outlineClass = nullptr;

OutlineData &data(rt::Id self)
{
    return g_outline(self);
}

// Items are compared by identity, not equality, so the data source has to return the same object
// for the same item each time.
bool isExpandedItem(rt::Id self, rt::Id item)
{
    const auto &e = data(self).expanded;
    return std::any_of(e.begin(), e.end(), [item](const Obj &o) { return o.get() == item; });
}

void collect(rt::Id self, rt::Id source, rt::Id item, std::int64_t level,
             std::vector<std::pair<Obj, std::int64_t>> &out)
{
    if (out.size() > 100000)
        return; // a data source describing an endless tree
    // Walks the tree depth first, adding each child before its own children; a null item stands
    // for the root. If A is expanded with children B and C, and D follows it, the rows are A at 0,
    // B at 1, C at 1 and D at 0.
    const std::int64_t n =
        rt::send<std::int64_t>(source, "outlineView:numberOfChildrenOfItem:"_sel, self, item);
    for (std::int64_t i = 0; i < n; ++i) {
        Obj child = rt::send<Obj>(source, "outlineView:child:ofItem:"_sel, self, i, item);
        out.emplace_back(child, level);
        // A null child still takes a row but is not descended into, because null would ask for the
        // root's children again.
        if (child && isExpandedItem(self, child))
            collect(self, source, child, level + 1, out);
    }
}

void rebuild(rt::Id self)
{
    // Cleared before the data source is examined, so a missing or unsuitable one leaves an empty
    // table instead of old rows.
    data(self).rows.clear();
    Obj source = rt::send<Obj>(self, "dataSource"_sel);
    // collect sends both messages without testing for them, so both have to be answered here.
    if (source && rt::respondsToSelector(source, "outlineView:numberOfChildrenOfItem:"_sel) &&
        rt::respondsToSelector(source, "outlineView:child:ofItem:"_sel))
        collect(self, source, nullptr, 0, data(self).rows);
}

void reloadData(rt::Id self, rt::Sel)
{
    rebuild(self);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
// Counts the rows of the last rebuild without asking the data source, so it is 0 until the first
// reloadData.
std::int64_t numberOfRows(rt::Id self, rt::Sel)
{
    return std::int64_t(data(self).rows.size());
}
// A row outside the list gives nil, including the -1 that rowForItem returns for an item it cannot
// find.
rt::Value itemAtRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const auto &rows = data(self).rows;
    return row >= 0 && size_t(row) < rows.size() ? rt::Value(rows[size_t(row)].first) : rt::Value();
}
// Searches visible rows only, so an item below a collapsed parent gives -1, and levelForItem then
// does too.
std::int64_t rowForItem(rt::Id self, rt::Sel, rt::Id item)
{
    const auto &rows = data(self).rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first.get() == item)
            return std::int64_t(i);
    return -1;
}
std::int64_t levelForItem(rt::Id self, rt::Sel, rt::Id item)
{
    const std::int64_t row = rowForItem(self, {}, item);
    return row < 0 ? -1 : data(self).rows[size_t(row)].second;
}
// A data source that does not implement the question makes no item expandable.
bool isExpandable(rt::Id self, rt::Id item)
{
    Obj source = rt::send<Obj>(self, "dataSource"_sel);
    return source && rt::respondsToSelector(source, "outlineView:isItemExpandable:"_sel) &&
           rt::send<bool>(source, "outlineView:isItemExpandable:"_sel, self, item);
}
void expandItem(rt::Id self, rt::Sel, rt::Id item)
{
    // The last test keeps an item from being listed twice. Null is refused because it stands for
    // the root, which is always shown open.
    if (item && isExpandable(self, item) && !isExpandedItem(self, item)) {
        data(self).expanded.emplace_back(item);
        reloadData(self, {});
    }
}
void collapseItem(rt::Id self, rt::Sel, rt::Id item)
{
    // Only this item is removed. Expanded items below it stay in the list, so they show as open
    // again when it is next expanded.
    std::erase_if(data(self).expanded, [item](const Obj &o) { return o.get() == item; });
    reloadData(self, {});
}
bool isItemExpanded(rt::Id self, rt::Sel, rt::Id item)
{
    return isExpandedItem(self, item);
}

void drawRect(rt::Id self, rt::Sel, NSRect dirty)
{
    Obj source = rt::send<Obj>(self, "dataSource"_sel);
    const bool asks =
        source && rt::respondsToSelector(source, "outlineView:objectValueForTableColumn:byItem:"_sel);
    // A copy, because asking for a value runs data source code that could call reloadData and
    // replace the list while rows are being drawn. The copy also keeps the items alive until
    // drawing ends.
    const auto rows = data(self).rows;
    // The first callback supplies the value of a cell, empty when the data source cannot be asked.
    // The second gives the indentation, 16 units a level, so a row at level 2 is moved by 32.
    drawTableRows(
        self, std::int64_t(rows.size()),
        [&](rt::Id column, std::int64_t row) {
            return asks ? rt::send<Obj>(source, "outlineView:objectValueForTableColumn:byItem:"_sel, self,
                                        column, rows[size_t(row)].first.get())
                        : Obj();
        },
        [&](std::int64_t row) { return 16.0 * double(rows[size_t(row)].second); }, dirty);
}

HK_METHODS(kMethods, rt::def<&reloadData>("reloadData"), rt::def<&numberOfRows>("numberOfRows"),
           getter<g_outline, &OutlineData::outlineColumn>("outlineTableColumn"),
           setter<g_outline, &OutlineData::outlineColumn>("setOutlineTableColumn:"),
           rt::def<&itemAtRow>("itemAtRow:"), rt::def<&rowForItem>("rowForItem:"),
           rt::def<&levelForItem>("levelForItem:"), rt::def<&expandItem>("expandItem:"),
           rt::def<&collapseItem>("collapseItem:"), rt::def<&isItemExpanded>("isItemExpanded:"),
           rt::def<&drawRect>("drawRect:"))

} // namespace

void registerOutlineClass()
{
    // NSTableView has to be registered already, since it is looked up here as the superclass.
    g_outlineClass = rt::ClassBuilder("NSOutlineView", requireClass("NSTableView"))
                         .ivar<OutlineData>("_hkOutline")
                         .methods(kMethods())
                         .registerClass();
    g_outline.bind(g_outlineClass, "_hkOutline");
}

} // namespace hk
