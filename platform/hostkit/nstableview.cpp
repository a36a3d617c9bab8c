// NSTableView and NSTableColumn: rows from a data source drawn with each column's data cell, a
// background colour, and grid lines in the grid colour as the grid style mask asks (1 vertical,
// 2 horizontal).

#include "accessors.h"
#include "drawing.h"
#include "tabledata.h"

namespace hk {

namespace {

struct ColumnData
{
    Obj identifier;
    // One cell serves every row of the column. It is refilled and drawn again for each row, so it
    // holds no lasting state for any single row.
    Obj dataCell;
    Obj title;
    double width = 100;
    // Weak because the table owns its columns; a strong link back would keep both alive.
    rt::Weak<rt::Object> tableView;
};

IvarSlot<TableData> g_table;
IvarSlot<ColumnData> g_column;
rt::Class *g_tableClass = nullptr;
rt::Class *g_columnClass = nullptr;

TableData &data(rt::Id self)
{
    return g_table(self);
}

rt::Id columnInit(rt::Id self, rt::Sel)
{
    // A column starts with a text cell, so it draws its values before anyone sets a cell. Drawing
    // skips a column whose cell was set to null.
    g_column(self).dataCell = newObject("NSTextFieldCell");
    return self;
}
rt::Id columnInitWithIdentifier(rt::Id self, rt::Sel, rt::Id identifier)
{
    // Runs the plain initialiser first so that the default cell is in place here too.
    columnInit(self, {});
    g_column(self).identifier = rt::send<Obj>(identifier, "copy"_sel);
    return self;
}
void setWidth(rt::Id self, rt::Sel, double w)
{
    // Drawing places each column at the sum of the widths before it, so a negative width would
    // pull later columns back over earlier ones.
    g_column(self).width = std::max(0.0, w);
}

Obj tableColumns(rt::Id self, rt::Sel)
{
    return array(data(self).columns);
}
void addTableColumn(rt::Id self, rt::Sel, rt::Id column)
{
    if (!column)
        return;
    data(self).columns.emplace_back(column);
    g_column(column).tableView = self;
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void removeTableColumn(rt::Id self, rt::Sel, rt::Id column)
{
    // Matches by identity and not by equality, so another column with the same identifier stays.
    std::erase_if(data(self).columns, [column](const Obj &c) { return c.get() == column; });
}
rt::Value columnWithIdentifier(rt::Id self, rt::Sel, rt::Id identifier)
{
    for (const Obj &c : data(self).columns)
        if (objectsEqual(g_column(c).identifier, identifier))
            return rt::Value(c);
    return {};
}
void setGridColor(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).gridColor = Obj(c);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void setBackgroundColor(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).backgroundColor = Obj(c);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void setGridStyleMask(rt::Id self, rt::Sel, std::int64_t m)
{
    data(self).gridStyleMask = m;
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void setRowHeight(rt::Id self, rt::Sel, double h)
{
    // Held to at least 1 so that rows always have height and distinct positions.
    data(self).rowHeight = std::max(1.0, h);
}
bool yes(rt::Id, rt::Sel)
{
    return true;
}
void reloadData(rt::Id self, rt::Sel)
{
    // No row count or value is cached. Drawing asks the data source again each time, so a redraw
    // is all that a reload needs.
    rt::send(self, "setNeedsDisplay:"_sel, true);
}

std::int64_t numberOfRows(rt::Id self, rt::Sel)
{
    // The lock holds the source for the length of the call. A source that is gone, or that lacks
    // the method, means an empty table, and a negative answer is raised to 0.
    Obj source = data(self).dataSource.lock();
    if (!source || !rt::respondsToSelector(source, "numberOfRowsInTableView:"_sel))
        return 0;
    return std::max<std::int64_t>(0, rt::send<std::int64_t>(source, "numberOfRowsInTableView:"_sel, self));
}

NSRect rectOfRow(rt::Id self, rt::Sel, std::int64_t row)
{
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    // Plain multiplication, with no check that the row exists. With a row height of 20, row 3
    // starts at y 60. drawTableRows uses the same formula, and the two must stay in step.
    return NSMakeRect(b.origin.x, row * data(self).rowHeight, b.size.width, data(self).rowHeight);
}

void drawRect(rt::Id self, rt::Sel, NSRect dirty)
{
    // Sent as a message so that a subclass with its own row count is drawn correctly.
    const std::int64_t rows = rt::send<std::int64_t>(self, "numberOfRows"_sel);
    Obj source = data(self).dataSource.lock();
    // Tested once for the whole draw and not for each cell. Without a source that answers, cells
    // are still drawn, with a null value.
    const bool asks =
        source && rt::respondsToSelector(source, "tableView:objectValueForTableColumn:row:"_sel);
    // The row drawing is shared; the caller supplies the values and the indent of each row. A flat
    // table has an indent of 0 throughout.
    drawTableRows(
        self, rows,
        [&](rt::Id column, std::int64_t row) {
            return asks ? rt::send<Obj>(source, "tableView:objectValueForTableColumn:row:"_sel, self, column,
                                        row)
                        : Obj();
        },
        [](std::int64_t) { return 0.0; }, dirty);
}

HK_METHODS(kColumnMethods, rt::def<&columnInit>("init"),
           rt::def<&columnInitWithIdentifier>("initWithIdentifier:"),
           getter<g_column, &ColumnData::identifier>("identifier"),
           copySetter<g_column, &ColumnData::identifier>("setIdentifier:"),
           getter<g_column, &ColumnData::dataCell>("dataCell"),
           setter<g_column, &ColumnData::dataCell>("setDataCell:"),
           getter<g_column, &ColumnData::title>("title"),
           copySetter<g_column, &ColumnData::title>("setTitle:"),
           getter<g_column, &ColumnData::width>("width"), rt::def<&setWidth>("setWidth:"),
           getter<g_column, &ColumnData::tableView>("tableView"))
HK_METHODS(kTableMethods, rt::def<&tableColumns>("tableColumns"), rt::def<&addTableColumn>("addTableColumn:"),
           rt::def<&removeTableColumn>("removeTableColumn:"),
           rt::def<&columnWithIdentifier>("tableColumnWithIdentifier:"),
           getter<g_table, &TableData::dataSource>("dataSource"),
           setter<g_table, &TableData::dataSource>("setDataSource:"),
           getter<g_table, &TableData::delegate>("delegate"),
           setter<g_table, &TableData::delegate>("setDelegate:"),
           getter<g_table, &TableData::gridColor>("gridColor"), rt::def<&setGridColor>("setGridColor:"),
           getter<g_table, &TableData::backgroundColor>("backgroundColor"),
           rt::def<&setBackgroundColor>("setBackgroundColor:"),
           getter<g_table, &TableData::gridStyleMask>("gridStyleMask"),
           rt::def<&setGridStyleMask>("setGridStyleMask:"),
           getter<g_table, &TableData::autosaveName>("autosaveName"),
           copySetter<g_table, &TableData::autosaveName>("setAutosaveName:"),
           getter<g_table, &TableData::rowHeight>("rowHeight"), rt::def<&setRowHeight>("setRowHeight:"),
           rt::def<&yes>("isFlipped"), rt::def<&reloadData>("reloadData"),
           rt::def<&numberOfRows>("numberOfRows"), rt::def<&rectOfRow>("rectOfRow:"),
           rt::def<&drawRect>("drawRect:"))

} // namespace

void registerOutlineClass();

void registerTableClasses()
{
    g_columnClass = rt::ClassBuilder("NSTableColumn", rt::rootClass())
                        .ivar<ColumnData>("_hkColumn")
                        .methods(kColumnMethods())
                        .registerClass();
    g_column.bind(g_columnClass, "_hkColumn");
    g_tableClass = rt::ClassBuilder("NSTableView", requireClass("NSControl"))
                       .ivar<TableData>("_hkTable")
                       .methods(kTableMethods())
                       .registerClass();
    g_table.bind(g_tableClass, "_hkTable");
    // Comes last, when NSTableView is registered and its slot bound.
    registerOutlineClass();
}

// Gives null for an object that carries no table data, so callers can use it as a test.
TableData *tableData(rt::Id table)
{
    return g_table.find(table);
}

// Paints in layers: background first, then cells, then grid lines. The lines must come last, or
// cells that fill their frame would cover them.
void drawTableRows(rt::Id table, std::int64_t count, const RowValue &rowValue,
                   const std::function<double(std::int64_t)> &indent, const NSRect &dirty)
{
    TableData &d = g_table(table);
    const NSRect b = rt::send<NSRect>(table, "bounds"_sel);
    const Obj background = d.backgroundColor
                               ? d.backgroundColor
                               : rt::send<Obj>(requireClass("NSColor"), "controlBackgroundColor"_sel);
    rt::send(background, "set"_sel);
    NSRectFill(dirty);
    Obj delegateObj = d.delegate.lock();
    const bool willDisplay =
        delegateObj &&
        rt::respondsToSelector(delegateObj, "tableView:willDisplayCell:forTableColumn:row:"_sel);
    // A copy, because the value and delegate callbacks in the loop could add or remove columns,
    // which would upset a walk over the live list. The copy also keeps each column alive until
    // drawing ends.
    const std::vector<Obj> columns = d.columns;
    for (std::int64_t row = 0; row < count; ++row) {
        const double y = row * d.rowHeight;
        // Rows outside the dirty area are passed over before any value is asked for. With height
        // 20 and a dirty area from 45 to 70, rows 2 and 3 are drawn. A row that only touches an
        // edge is drawn as well.
        if (y > NSMaxY(dirty) || y + d.rowHeight < NSMinY(dirty))
            continue;
        double x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const double w = g_column(columns[c]).width;
            const Obj cell = g_column(columns[c]).dataCell;
            if (cell) {
                // The order matters: value first, then the delegate, then the drawing, so the
                // delegate sees the new value and can still change the cell. As the cell is shared
                // by the rows, what a delegate changes for one row carries over to the next unless
                // it is set again.
                rt::send(cell, "setObjectValue:"_sel, rowValue(columns[c], row).get());
                if (willDisplay)
                    rt::send(delegateObj, "tableView:willDisplayCell:forTableColumn:row:"_sel, table,
                             cell.get(), columns[c].get(), row);
                // Only the first column is indented, and it loses width by the same amount so its
                // right edge stays put. Width 100 with indent 30 draws 70 wide from 30.
                const double in = c == 0 ? indent(row) : 0;
                rt::send(cell, "drawWithFrame:inView:"_sel,
                         NSMakeRect(x + in, y, std::max(0.0, w - in), d.rowHeight), table);
            }
            // Advances even when the column has no cell, so the columns after it keep their place
            // and match the grid lines below.
            x += w;
        }
    }
    if (d.gridStyleMask == 0)
        return;
    rt::send(d.gridColor ? d.gridColor : rt::send<Obj>(requireClass("NSColor"), "gridColor"_sel), "set"_sel);
    if (d.gridStyleMask & 1) {
        double x = 0;
        for (const Obj &c : columns) {
            x += g_column(c).width;
            // The line takes the last unit inside the column, so columns 100 and 50 wide get lines
            // at 99 and 149.
            NSRectFill(NSMakeRect(x - 1, b.origin.y, 1, b.size.height));
        }
    }
    if (d.gridStyleMask & 2)
        for (std::int64_t row = 1; row <= count; ++row)
            NSRectFill(NSMakeRect(b.origin.x, row * d.rowHeight - 1, b.size.width, 1));
}

} // namespace hk
