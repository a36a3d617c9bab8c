/*
 * Keeps the cart as one list with at most one entry per theme id. Changes are posted after the
 * list is altered, so listeners read the new state, and vendor groups are worked out afresh on
 * each call.
 */
#include "storecart.h"

#include "foundation/notificationcenter.h"

#include <QStringList>

namespace {

void postChanged()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("StoreCartChanged"));
}

} // namespace

StoreCart &StoreCart::shared()
{
    static StoreCart *instance = new StoreCart;
    return *instance;
}

void StoreCart::add(const StoreCartItem &item)
{
    for (const StoreCartItem &existing : std::as_const(m_items)) {
        if (existing.themeId == item.themeId)
            return;
    }
    m_items.append(item);
    postChanged();
}

void StoreCart::remove(qint64 themeId)
{
    m_items.removeIf([themeId](const StoreCartItem &item) { return item.themeId == themeId; });
    postChanged();
}

int StoreCart::vendorCount() const
{
    return int(itemsByVendor().size());
}

QList<std::pair<QString, QList<StoreCartItem>>> StoreCart::itemsByVendor() const
{
    // A list, not a map, keeps the vendors in order of first appearance: entries from A, B, A give
    // A with two, then B with one.
    QList<std::pair<QString, QList<StoreCartItem>>> groups;
    for (const StoreCartItem &item : m_items) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == item.vendor; });
        if (it == groups.end())
            groups.append({item.vendor, {item}});
        else
            it->second.append(item);
    }
    return groups;
}
