/*
 * Exercises the cart sheet: what it shows for a given cart and what it does once a purchase has
 * ended. The sheet works on the shared StoreCart, so a test fills that first and then builds the
 * controller. No payment takes place: finishPurchase is handed the paid ids and a status, and the
 * tests look at the cart, the saved theme files and the recorded alerts. Downloads go to the
 * fixture's store, which grants them for themes marked as owned.
 */
#include "storecartviewcontroller.h"
#include "storeviewsfixture.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

namespace {

// Prices read as in the United States whatever the machine's locale.
class StoreCartSheetTest : public StoreViewsTest
{
protected:
    void SetUp() override
    {
        StoreViewsTest::SetUp();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so later tests would inherit the
        // American one if it were not put back.
        QLocale::setDefault(m_saved);
        StoreViewsTest::TearDown();
    }

    static StoreCartItem item(qint64 id, const char *vendor, qint64 cents)
    {
        return {id, QStringLiteral("Theme %1").arg(id), QString::fromUtf8(vendor), cents,
                QStringLiteral("USD")};
    }

    // Runs a finished purchase and waits for its closing notice.
    void finish(StoreCartViewController &cart, const QList<qint64> &paid, const QString &status)
    {
        // The notice comes only after the downloads, so it has to be waited for. Comparing with
        // the earlier count lets the helper work when older alerts are still recorded. An ending
        // that raises no alert must not go through here, since the wait would have nothing to end
        // it.
        const size_t before = alerts().size();
        cart.finishPurchase(paid, status);
        waitUntil([&] { return alerts().size() > before; });
    }

private:
    // A default-constructed QLocale takes the default of that moment. The fixture object is built
    // before SetUp runs, so this holds the locale from before the change.
    QLocale m_saved;
};

} // namespace

TEST_F(StoreCartSheetTest, emptyCart_saysSo_disablesCheckout_andTotalsZeroDollars)
{
    StoreCartViewController cart;
    // isHidden asks about the label itself, while isVisible would also need its window to be on
    // screen.
    EXPECT_FALSE(cart.emptyLabel()->isHidden());
    EXPECT_EQ(cart.emptyLabel()->text(), QStringLiteral("Your cart is empty."));
    EXPECT_FALSE(cart.checkoutButton()->isEnabled());
    EXPECT_EQ(cart.totalLabel()->text(), QStringLiteral("Total: $0.00"));
    EXPECT_TRUE(cart.disclosureLabel()->text().isEmpty());
    EXPECT_EQ(cart.tableView()->rowCount(), 0);
    // Row 0 does not exist in an empty cart, and asking for it gives null.
    EXPECT_EQ(cart.cellFor(QStringLiteral("name"), 0), nullptr);
    // Checkout of nothing opens nothing.
    cart.checkout();
    EXPECT_EQ(cart.checkoutSheet(), nullptr);
}

TEST_F(StoreCartSheetTest, disclosure_countsCreators_andListsGroupTotalsInFirstOrder)
{
    struct Row
    {
        const char *name;
        QList<StoreCartItem> items;
        QString total;
        QString disclosure;
    };
    // A single creator means one charge, so there is no disclosure. With two, Veltro's 100 and 50
    // add up to $1.50 and are listed before Ana's $2.50, because Veltro was in the cart first.
    const Row rows[] = {
        {"one creator",
         {item(1, "Ana", 199), item(2, "Ana", 300)},
         QStringLiteral("Total: $4.99"),
         QString()},
        {"two creators",
         {item(1, "Veltro", 100), item(2, "Ana", 250), item(3, "Veltro", 50)},
         QStringLiteral("Total: $4.00"),
         QStringLiteral("You're buying from 2 creators. Your statement will show 2 separate charges ($1.50, "
                        "$2.50). You enter your card once.")},
        // Names compare exactly: a trailing space makes a third creator.
        {"three creators",
         {item(1, "Ana", 100), item(2, "Ana ", 200), item(3, "Bo", 1000)},
         QStringLiteral("Total: $13.00"),
         QStringLiteral("You're buying from 3 creators. Your statement will show 3 separate charges ($1.00, "
                        "$2.00, $10.00). You enter your card once.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StoreCart::shared().resetForTesting();
        for (const StoreCartItem &i : row.items)
            StoreCart::shared().add(i);
        StoreCartViewController cart;
        EXPECT_EQ(cart.totalLabel()->text(), row.total);
        EXPECT_EQ(cart.disclosureLabel()->text(), row.disclosure);
        EXPECT_TRUE(cart.emptyLabel()->isHidden());
        EXPECT_TRUE(cart.checkoutButton()->isEnabled());
    }
}

TEST_F(StoreCartSheetTest, cells_showTheItem_andRemoveTakesItOut)
{
    // The space and the tab around the name are trimmed for display only; grouping by creator
    // compares the name as stored.
    StoreCart::shared().add(item(1, " Ana\t", 199));
    StoreCart::shared().add({2, QStringLiteral("Ember"), QStringLiteral("Bo"), 500, QStringLiteral("EUR")});
    StoreCartViewController cart;
    ASSERT_EQ(cart.tableView()->rowCount(), 2);
    // A cell is made for the table to own; here nothing takes it, so the test does.
    const auto cellText = [&cart](const char *column, int row) {
        const std::unique_ptr<QWidget> cell(cart.cellFor(QLatin1String(column), row));
        const auto *label = qobject_cast<QLabel *>(cell.get());
        // The marker turns a missing or wrong cell into a readable mismatch instead of a null
        // dereference.
        return label ? label->text() : QStringLiteral("<no label>");
    };
    EXPECT_EQ(cellText("name", 0), QStringLiteral("Theme 1"));
    EXPECT_EQ(cellText("vendor", 0), QStringLiteral("Ana"));
    EXPECT_EQ(cellText("price", 1), QStringLiteral("\u20AC5.00"));
    // Null is the answer both for an unknown column and for row 2, one past the last of the two
    // rows.
    EXPECT_EQ(cart.cellFor(QStringLiteral("other"), 0), nullptr);
    EXPECT_EQ(cart.cellFor(QStringLiteral("name"), 2), nullptr);
    auto *remove = qobject_cast<QPushButton *>(cart.tableView()->cellWidget(0, 3));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("\u2715"));
    // The click changes the shared cart and the table follows before it returns, so the checks
    // need no wait. The button belonged to the removed row and must not be used afterwards.
    remove->click();
    ASSERT_EQ(StoreCart::shared().items().size(), 1);
    EXPECT_EQ(StoreCart::shared().items().first().themeId, 2);
    EXPECT_EQ(cart.tableView()->rowCount(), 1);
    // The total is in the first item's currency.
    EXPECT_EQ(cart.totalLabel()->text(), QStringLiteral("Total: \u20AC5.00"));
}

TEST_F(StoreCartSheetTest, partialFailure_downloadsThePaidTwo_andLeavesTheThird)
{
    for (qint64 id : {1, 2, 3})
        StoreCart::shared().add(cartItem(theme(id)));
    // Only the two paid themes are marked as owned, so the store will grant just their downloads.
    ownTheme(1);
    ownTheme(2);
    StoreCartViewController cart;
    int completed = 0;
    cart.onPurchaseCompleted = [&] {
        ++completed;
    };
    // The paid ids are in a different order from the cart, so they have to be matched by id and
    // not by position.
    finish(cart, {2, 1}, QStringLiteral("partial_failure"));
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(StoreCart::shared().items().size(), 1);
    EXPECT_EQ(StoreCart::shared().items().first().themeId, 3);
    EXPECT_EQ(cart.tableView()->rowCount(), 1);
    // The closing notice reports how many themes were added, so by the time it appears the files
    // must be in place.
    EXPECT_TRUE(QFile::exists(storeThemePath(theme(1).name)));
    EXPECT_TRUE(QFile::exists(storeThemePath(theme(2).name)));
    EXPECT_FALSE(QFile::exists(storeThemePath(theme(3).name)));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("2 themes added to your store themes. Some charges didn't go "
                                                "through; those themes are still in the store."));
    EXPECT_EQ(alerts()[0].informativeText,
              QStringLiteral("Find them under the store themes menu in the main window."));
    EXPECT_EQ(alerts()[0].style, modal::AlertStyle::Informational); // a success notice, no warning
}

TEST_F(StoreCartSheetTest, countOfThemesAdded_leavesOutFailedDownloads)
{
    struct Row
    {
        const char *name;
        QList<qint64> cart;
        QList<qint64> owned;
        QString message;
    };
    // In the last row both themes are paid for but only 4 is owned, so one download succeeds and
    // the message uses the singular. Zero takes the plural.
    const Row rows[] = {
        {"one saved", {4}, {4}, QStringLiteral("1 theme added to your store themes.")},
        // The server refuses the download: the paid theme leaves the cart all the same.
        {"one failed", {5}, {}, QStringLiteral("0 themes added to your store themes.")},
        {"one of two failed", {4, 5}, {4}, QStringLiteral("1 theme added to your store themes.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StoreCart::shared().resetForTesting();
        // Alerts from earlier rows would spoil the check for exactly one below.
        alerts().clear();
        for (qint64 id : row.cart) {
            // Ownership is set to false as well as true, so what an earlier row or the store's
            // initial data left behind cannot decide the result.
            changeTheme(id, [&](TestStore::Theme &t) { t.owned = row.owned.contains(id); });
            StoreCart::shared().add(cartItem(theme(id)));
        }
        StoreCartViewController cart;
        finish(cart, row.cart, QStringLiteral("complete"));
        // Being paid for is what takes a theme out of the cart; whether its download worked makes
        // no difference.
        EXPECT_TRUE(StoreCart::shared().items().isEmpty());
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].title, row.message);
    }
}

TEST_F(StoreCartSheetTest, nothingPaid_alertsOnlyForFailed)
{
    StoreCart::shared().add(cartItem(theme(1)));
    StoreCartViewController cart;
    int completed = 0;
    cart.onPurchaseCompleted = [&] {
        ++completed;
    };
    // These calls bypass the finish helper, which would wait for an alert that the first two
    // statuses do not raise. For "failed" the alert is already there when the call returns.
    cart.finishPurchase({}, QStringLiteral("processing"));
    cart.finishPurchase({}, QStringLiteral("pending"));
    EXPECT_TRUE(alerts().empty());
    cart.finishPurchase({}, QStringLiteral("failed"));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("No themes were charged. Please try again."));
    EXPECT_EQ(alerts()[0].style, modal::AlertStyle::Warning);
    // With no paid ids the cart keeps its item, the completion handler is not called and no
    // download is requested, even after the failure alert.
    EXPECT_EQ(StoreCart::shared().items().size(), 1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(store.count(QStringLiteral("download.php")), 0);
}
