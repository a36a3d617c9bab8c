/*
 * Lists the user's purchases as card rows and lets each downloadable one be fetched again.
 * loadPurchases() asks StoreAPI for the list, stores it in m_purchases and rebuilds the table from
 * it, one card per entry. Cards and their buttons carry their row number as a property, and clicks
 * are turned back into a purchase through that number. A click on a card goes through the event
 * filter to onSelectTheme, while the button starts a download. Replies may arrive after the view
 * or a button is gone, so callbacks hold QPointers.
 */
#include "storepurchasesviewcontroller.h"

#include "storeapi.h"
#include "storecardrowview.h"
#include "storecolors.h"
#include "storetablesupport.h"
#include "storeviewsupport.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace {

const char kRowProperty[] = "storeRow";

} // namespace

StorePurchasesViewController::StorePurchasesViewController(QWidget *parent)
    : QWidget(parent), m_tableView(new QTableWidget(this)), m_infoLabel(new QLabel(this)),
      m_emptyStack(
          storeview::makeEmptyState(QStringLiteral("No Purchases"),
                                    QStringLiteral("Themes you buy in the Gallery will appear here."), this))
{
    storeview::styleCardTable(m_tableView);
    storeview::setTextColour(m_infoLabel, StoreColors::textSecondary());
    m_infoLabel->setAlignment(Qt::AlignCenter);
    m_infoLabel->setWordWrap(true);
    m_emptyStack->hide();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table, the message and the empty state share one grid cell, so which of them is seen
    // depends on the show and hide calls in loadPurchases().
    layout->addWidget(m_tableView, 0, 0);
    layout->addWidget(m_infoLabel, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_emptyStack, 0, 0, Qt::AlignCenter);
}

// Rows from an earlier load stay in the table behind the loading text until the reply replaces
// them.
void StorePurchasesViewController::loadPurchases()
{
    m_infoLabel->setText(QStringLiteral("Loading your purchases\u2026"));
    m_infoLabel->show();
    m_emptyStack->hide();
    QPointer<StorePurchasesViewController> self(this);
    StoreAPI::shared().fetchPurchases([self](StoreResult<QList<StorePurchase>> result) {
        if (!self)
            return;
        if (result.ok()) {
            self->m_purchases = result.value();
            self->m_infoLabel->hide();
            self->m_emptyStack->setVisible(self->m_purchases.isEmpty());
        } else {
            // A failed load empties the list too, so the error does not sit on top of old rows.
            // The empty state stays hidden, because a failure does not mean that nothing was
            // bought.
            self->m_purchases.clear();
            self->m_infoLabel->setText(result.error().localizedDescription());
            self->m_infoLabel->show();
            self->m_emptyStack->hide();
        }
        self->reloadTable();
    });
}

void StorePurchasesViewController::reloadTable()
{
    // Rebuilds all rows instead of patching them, which keeps the row numbers stored on cards and
    // buttons in step with m_purchases.
    m_tableView->clearContents();
    m_tableView->setRowCount(numberOfRows());
    for (int row = 0; row < numberOfRows(); ++row)
        m_tableView->setCellWidget(row, 0, viewForRow(row));
}

StoreCardRowView *StorePurchasesViewController::rowView(int row) const
{
    return qobject_cast<StoreCardRowView *>(m_tableView->cellWidget(row, 0));
}

StoreCardRowView *StorePurchasesViewController::viewForRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    const StorePurchase &purchase = m_purchases.at(row);
    auto *button =
        new QPushButton(purchase.downloadable ? QStringLiteral("Download") : QStringLiteral("Unavailable"));
    button->setEnabled(purchase.downloadable);
    button->setProperty(kRowProperty, row);
    QPointer<QPushButton> weakButton(button);
    connect(button, &QPushButton::clicked, this, [this, weakButton] { downloadClicked(weakButton); });
    auto *card = new StoreCardRowView({button});
    card->layout()->setContentsMargins(16, 5, 16, 5);
    card->titleLabel()->setText(purchase.name);
    // Keeps the first ten characters of the time stamp: "2024-05-01T09:30:00Z" would show as
    // "2024-05-01".
    card->subtitleLabel()->setText(QStringLiteral("by ") + purchase.vendor.trimmed() +
                                   QStringLiteral("  \u00B7  Purchased ") + purchase.purchased_at.left(10));
    card->setProperty(kRowProperty, row);
    // The card has no click signal in use here; its mouse releases are picked up in eventFilter().
    card->installEventFilter(this);
    return card;
}

bool StorePurchasesViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QVariant row = watched->property(kRowProperty);
        if (row.isValid() && qobject_cast<StoreCardRowView *>(watched))
            shouldSelectRow(row.toInt());
    }
    // The event is passed on even when it opened a theme, so the card still handles its own mouse
    // release.
    return QWidget::eventFilter(watched, event);
}

bool StorePurchasesViewController::shouldSelectRow(int row)
{
    if (row >= 0 && row < numberOfRows() && onSelectTheme)
        onSelectTheme(m_purchases.at(row).theme_id);
    return false;
}

void StorePurchasesViewController::downloadClicked(QPushButton *sender)
{
    // The click handler passes a QPointer, which is null once the button has been destroyed.
    if (!sender)
        return;
    const int row = sender->property(kRowProperty).toInt();
    if (row < 0 || row >= numberOfRows())
        return;
    // A copy, so the values do not depend on m_purchases, which a reload can replace.
    const StorePurchase purchase = m_purchases.at(row);
    sender->setEnabled(false);
    sender->setText(QStringLiteral("Downloading\u2026"));
    QPointer<QPushButton> button(sender);
    // Captures just the button, not the view: the outcome is announced even if the view has closed
    // or the table was rebuilt meanwhile.
    StoreAPI::shared().downloadTheme(purchase.theme_id, purchase.name, [button](StoreResult<QString> result) {
        if (button) {
            button->setEnabled(true);
            button->setText(QStringLiteral("Download"));
        }
        if (result.ok())
            storeview::showStoreNotice(
                QStringLiteral("\"") + result.value() + QStringLiteral("\" was added to your store themes."),
                QStringLiteral("Find it under the store themes menu in the main window."));
        else
            storeview::showStoreWarning(result.error().localizedDescription());
    });
}
