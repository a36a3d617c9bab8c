#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class StoreCheckoutSheet;

// The cart sheet: the cart's themes with their creators and prices, the total, the note on separate
// charges, and checkout. Window-modal over the store; it deletes itself when it closes.
class StoreCartViewController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreCartViewController)

public:
    std::function<void()> onPurchaseCompleted;

    explicit StoreCartViewController(QWidget *parent = nullptr);

    void refreshCart();
    void removeRow(QPushButton *sender);
    void checkout();
    void closeCart();
    // The payment sheet's outcome: downloads every paid theme, then reports.
    void finishPurchase(const QList<qint64> &paid, const QString &status);

    // The cell of a column ("name", "vendor", "price", "remove") for `row`; null beyond the cart.
    QWidget *cellFor(const QString &column, int row);

    QTableWidget *tableView() const { return m_tableView; }
    QLabel *disclosureLabel() const { return m_disclosureLabel; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *checkoutButton() const { return m_checkoutButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    StoreCheckoutSheet *checkoutSheet() const;

    // The note on separate charges for the cart as it is; empty with fewer than two creators.
    static QString disclosureText();

private:
    QTableWidget *m_tableView;
    QLabel *m_disclosureLabel;
    QLabel *m_totalLabel;
    QPushButton *m_checkoutButton;
    QPushButton *m_closeButton;
    QLabel *m_emptyLabel;
    QPointer<StoreCheckoutSheet> m_checkoutSheet;
};
