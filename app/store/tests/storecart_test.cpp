/*
 * Checks the shared cart's handling of duplicates, notifications and vendor groups, and that two
 * small store widgets show what they are given. The cart is a single object for the whole process,
 * so its reset is registered with the test support to keep contents from carrying over.
 */
#include "foundation/notificationcenter.h"
#include "storecardrowview.h"
#include "storecart.h"
#include "storecolors.h"
#include "testsupport/testisolation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The constant exists for its initialiser, which registers the reset while the program starts.
const int kReset = testsupport::addTestReset([] { StoreCart::shared().resetForTesting(); });

StoreCartItem item(qint64 id, const char *vendor)
{
    return {id, QStringLiteral("Theme %1").arg(id), QString::fromUtf8(vendor), 100 * id,
            QStringLiteral("USD")};
}

} // namespace

TEST(StoreCart, addAndRemove_postOnlyWhenTheyShould_andGroupByFirstVendorOccurrence)
{
    int posts = 0;
    // The handler counts through a reference to a local variable, so the observer has to be
    // removed before the test returns.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("StoreCartChanged"), nullptr, [&](const Notification &) { ++posts; });
    StoreCart &cart = StoreCart::shared();
    cart.add(item(1, "Ana"));
    cart.add(item(2, "Bo"));
    cart.add(item(3, "Ana"));
    cart.add(item(2, "Bo")); // already there: unchanged, nothing posted
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(cart.items().size(), 3);
    EXPECT_EQ(cart.vendorCount(), 2);
    // Ana's group comes first because item 1 was added first, and item 3 joins it although Bo's
    // item lies between them.
    const auto groups = cart.itemsByVendor();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).first, QStringLiteral("Ana"));
    EXPECT_EQ(groups.at(0).second.size(), 2);
    EXPECT_EQ(groups.at(0).second.at(1).themeId, 3);
    EXPECT_EQ(groups.at(1).first, QStringLiteral("Bo"));

    cart.remove(99); // not in the cart: posted all the same
    EXPECT_EQ(posts, 4);
    cart.remove(1);
    EXPECT_EQ(posts, 5);
    ASSERT_EQ(cart.items().size(), 2);
    EXPECT_EQ(cart.items().at(0).themeId, 2);
    EXPECT_EQ(cart.items().at(1).themeId, 3);

    // Vendors compare exactly: a trailing space is another vendor.
    cart.add(item(4, "Bo "));
    EXPECT_EQ(cart.vendorCount(), 3);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(StoreLook, pillAndCardRow_showWhatTheyAreGiven)
{
    StorePillView pill(QStringLiteral("live"), StoreColors::accent());
    EXPECT_EQ(pill.label()->text(), QStringLiteral("LIVE"));
    EXPECT_EQ(pill.height(), 18);
    // A colour stores its alpha with limited precision, hence the tolerance.
    EXPECT_NEAR(pill.washColor().alphaF(), 0.18, 0.01);

    auto *first = new QPushButton(QStringLiteral("Download"));
    auto *second = new QPushButton(QStringLiteral("Unlist"));
    StoreCardRowView row({first, second});
    ASSERT_EQ(row.accessoryStack()->count(), 2);
    EXPECT_EQ(row.accessoryStack()->itemAt(0)->widget(), first);
    EXPECT_EQ(row.accessoryStack()->itemAt(1)->widget(), second);
    EXPECT_TRUE(row.titleLabel()->text().isEmpty());
}
