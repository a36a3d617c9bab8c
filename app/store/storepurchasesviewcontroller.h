#pragma once

#include "storemodels.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class StoreCardRowView;

// "My Purchases": the themes the user bought, each downloadable again into the store themes folder.
class StorePurchasesViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorePurchasesViewController)

public:
    std::function<void(qint64 themeId)> onSelectTheme;

    explicit StorePurchasesViewController(QWidget *parent = nullptr);

    void loadPurchases();
    void downloadClicked(QPushButton *sender);

    int numberOfRows() const { return int(m_purchases.size()); }
    // A new card row for the purchase at `row`; null beyond the list.
    StoreCardRowView *viewForRow(int row);
    // Never selects; a row that exists opens its theme.
    bool shouldSelectRow(int row);

    const QList<StorePurchase> &purchases() const { return m_purchases; }
    QTableWidget *tableView() const { return m_tableView; }
    QLabel *infoLabel() const { return m_infoLabel; }
    QWidget *emptyStack() const { return m_emptyStack; }
    // The card row the table shows at `row`, or null.
    StoreCardRowView *rowView(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadTable();

    QList<StorePurchase> m_purchases;
    QTableWidget *m_tableView;
    QLabel *m_infoLabel;
    QWidget *m_emptyStack;
};
