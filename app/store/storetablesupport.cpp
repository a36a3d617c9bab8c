#include "storetablesupport.h"

#include <QHeaderView>
#include <QTableWidget>

namespace storeview {

void styleCardTable(QTableWidget *table)
{
    table->setColumnCount(1);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setShowGrid(false);
    table->setAlternatingRowColors(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
    table->viewport()->setAutoFillBackground(false);
    // Rows of 66 with 10 between them: each row is 76 high with the card inset.
    table->verticalHeader()->setDefaultSectionSize(76);
    // 14 points above the first row and 20 below the last.
    table->setContentsMargins(0, 14, 0, 20);
}

} // namespace storeview
