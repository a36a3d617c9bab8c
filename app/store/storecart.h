#pragma once

#include <QList>
#include <QString>
#include <utility>

// One cart entry.
struct StoreCartItem
{
    qint64 themeId = 0;
    QString name; // also the file name a paid theme is saved under
    QString vendor;
    qint64 priceCents = 0;
    QString currency;
};

// The one in-memory cart; every change posts "StoreCartChanged" on the default notification centre.
// Main thread only; not kept across launches.
class StoreCart final
{
public:
    static StoreCart &shared();

    const QList<StoreCartItem> &items() const { return m_items; }
    // Nothing happens (and nothing is posted) when the theme is already in the cart.
    void add(const StoreCartItem &item);
    // Posts also when nothing was removed.
    void remove(qint64 themeId);
    int vendorCount() const;
    // Groups in the order each vendor first occurs; each group keeps cart order.
    QList<std::pair<QString, QList<StoreCartItem>>> itemsByVendor() const;

    // Tests only: an empty cart, as at launch.
    void resetForTesting() { m_items.clear(); }

private:
    StoreCart() = default;
    QList<StoreCartItem> m_items;
};
