#pragma once

class QTableWidget;

namespace storeview {

// The card list look the purchases and seller views share: one column without a header, clear
// background, no grid, 10 points between rows of 66, nothing selectable.
void styleCardTable(QTableWidget *table);

} // namespace storeview
