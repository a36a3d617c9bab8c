#pragma once

// What the table and outline views share.

#include "controldata.h"

namespace hk {

struct TableData
{
    std::vector<Obj> columns;
    rt::Weak<rt::Object> dataSource;
    rt::Weak<rt::Object> delegate;
    Obj gridColor;
    Obj backgroundColor;
    std::int64_t gridStyleMask = 0;
    Obj autosaveName;
    double rowHeight = 17;
};

TableData *tableData(rt::Id table);
// One row as drawn: the value for each column comes from rowValue.
using RowValue = std::function<Obj(rt::Id column, std::int64_t row)>;
// Draws rows 0..count-1 with the columns' data cells, indent(row) points in from the left of the
// first column, then the grid.
void drawTableRows(rt::Id table, std::int64_t count, const RowValue &rowValue,
                   const std::function<double(std::int64_t)> &indent, const NSRect &dirty);

} // namespace hk
