/*
 * Tests the detail page of one theme: what it shows for owned and unowned themes, its screenshots
 * and lightbox, the download, and its dealings with the shared cart. A page loads its theme when
 * it is built, so store changes come first and waitForDetail() follows. Purchases are played by
 * marking the theme as owned in the store and then calling checkoutFinished() on the page or
 * finishPurchase() on the cart, without a checkout sheet. Pages, the cart sheet and the tests all
 * work on the one StoreCart::shared(), which is how a change made in one place reaches another.
 */
#include "storecartviewcontroller.h"
#include "storecolors.h"
#include "storedetailviewcontroller.h"
#include "storeimagecache.h"
#include "storemainviewcontroller.h"
#include "storeviewsfixture.h"
#include "storeviewsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace {

class StoreDetailTest : public StoreViewsTest
{
protected:
    static void waitForDetail(StoreDetailViewController &page)
    {
        // The spinner hides when the load ends, whether with a theme or with an error, so this
        // alone does not prove that detail() has a value.
        waitUntil([&] { return page.spinner()->isHidden(); });
    }
};

QString expectedPrice(qint64 cents)
{
    return StoreAPI::formatPrice(cents, QStringLiteral("USD"));
}

} // namespace

// creatorLine() is static and needs neither page nor store, so this runs without the fixture.
TEST(StoreDetailCreatorLine, variantsOfSalesAndVersions)
{
    struct Row
    {
        QString vendor;
        qint64 sales;
        std::optional<QString> versions;
        QString line;
    };
    // Parts without content are left out together with their separator. No sales and no versions
    // give just "by Veltro Works"; 3 sales and "10.7 - 12" give all three parts. An empty version
    // string counts the same as a missing one, as the row with 1 sale shows.
    const Row rows[] = {
        {QStringLiteral(" \tVeltro Works\t "), 0, std::nullopt, QStringLiteral("by Veltro Works")},
        {QStringLiteral("Veltro"), 12, std::nullopt, QStringLiteral("by Veltro  \u00B7  12 sold")},
        {QStringLiteral("Veltro"), 0, QStringLiteral("11.1"),
         QStringLiteral("by Veltro  \u00B7  Logic 11.1")},
        {QStringLiteral("Veltro"), 3, QStringLiteral("10.7 - 12"),
         QStringLiteral("by Veltro  \u00B7  3 sold  \u00B7  Logic 10.7 - 12")},
        {QStringLiteral("Veltro"), 1, QString(), QStringLiteral("by Veltro  \u00B7  1 sold")},
        // Only spaces and tabs are trimmed.
        {QStringLiteral("\nVeltro "), 0, std::nullopt, QStringLiteral("by \nVeltro")},
    };
    for (const Row &row : rows) {
        // Names the failing row by its expected line, since the rows have no titles.
        SCOPED_TRACE(row.line.toStdString());
        StoreThemeDetail detail;
        detail.vendor = row.vendor;
        detail.sales_count = row.sales;
        detail.logic_versions = row.versions;
        EXPECT_EQ(StoreDetailViewController::creatorLine(detail), row.line);
    }
}

TEST_F(StoreDetailTest, notOwnedTheme_showsBuyNowAddToCartAndTwoThumbnails)
{
    StoreDetailViewController page(2);
    // Until the theme is known, neither button can tell what it would do. The tests ask isHidden()
    // because the page itself is not shown, and isVisible() would be false for each of its
    // children.
    EXPECT_TRUE(page.actionButton()->isHidden());
    EXPECT_TRUE(page.addToCartButton()->isHidden());
    waitForDetail(page);
    const TestStore::Theme t = theme(2);
    EXPECT_EQ(page.nameLabel()->text(), t.name);
    EXPECT_EQ(page.vendorLabel()->text(), QStringLiteral("by ") + t.vendor + QStringLiteral("  \u00B7  ") +
                                              QString::number(t.salesCount) +
                                              QStringLiteral(" sold  \u00B7  Logic 10.7 - 12"));
    EXPECT_EQ(page.priceLabel()->text(), expectedPrice(t.priceCents));
    EXPECT_EQ(page.descriptionView()->toPlainText(),
              QStringLiteral("A theme for the host's dark and light rooms."));
    EXPECT_FALSE(page.actionButton()->isHidden());
    EXPECT_EQ(page.actionButton()->text(), QStringLiteral("Buy Now"));
    EXPECT_FALSE(page.addToCartButton()->isHidden());
    EXPECT_EQ(page.addToCartButton()->text(), QStringLiteral("Add to Cart"));
    EXPECT_TRUE(page.addToCartButton()->isEnabled());
    ASSERT_EQ(page.thumbButtons().size(), 2);
    EXPECT_FALSE(page.thumbStrip()->isHidden());
    // The accent border marks the screenshot in the gallery, the first one at the start. The
    // others have a fully transparent border.
    EXPECT_EQ(StoreDetailViewController::thumbBorderColour(page.thumbButtons().at(0)), StoreColors::accent());
    EXPECT_EQ(StoreDetailViewController::thumbBorderColour(page.thumbButtons().at(1)).alpha(), 0);
    // The picture is fetched apart from the theme's data and can arrive after the spinner has
    // gone.
    waitUntil([&] { return !page.galleryView()->image().isNull(); });
    EXPECT_EQ(page.galleryView()->image().size(), QSize(1280, 720));
}

TEST_F(StoreDetailTest, screenshotCounts_oneHidesTheStrip_noneOpensNoLightbox)
{
    // Changed in the store before the pages are built, because each page reads the image count
    // from its own request.
    changeTheme(1, [](TestStore::Theme &t) { t.imageCount = 1; });
    changeTheme(3, [](TestStore::Theme &t) { t.imageCount = 0; });
    QWidget window;
    window.resize(800, 600);
    auto *one = new StoreDetailViewController(1, &window);
    waitForDetail(*one);
    // The single thumbnail is still built; only the strip is hidden, as there is nothing to choose
    // between.
    EXPECT_EQ(one->thumbButtons().size(), 1);
    EXPECT_TRUE(one->thumbStrip()->isHidden());
    waitUntil([&] { return !one->galleryView()->image().isNull(); });
    delete one;

    auto *none = new StoreDetailViewController(3, &window);
    waitForDetail(*none);
    EXPECT_TRUE(none->thumbButtons().isEmpty());
    EXPECT_TRUE(none->thumbStrip()->isHidden());
    EXPECT_TRUE(none->galleryView()->image().isNull());
    // The gallery stays clickable without screenshots, so the click itself has to come to nothing.
    none->galleryButton()->click();
    EXPECT_EQ(none->lightbox(), nullptr);
    // Searched from the window, because a lightbox is a child of the window and not of the page.
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("StoreLightbox")), nullptr);
}

TEST_F(StoreDetailTest, lightbox_coversTheWindow_andClosesOnAnyClick)
{
    QWidget window;
    window.resize(900, 600);
    auto *page = new StoreDetailViewController(2, &window);
    window.show();
    // Before the theme arrived: nothing to show.
    page->openLightbox();
    // The request has not been answered yet, so there are no screenshots to enlarge.
    EXPECT_EQ(page->lightbox(), nullptr);
    waitForDetail(*page);
    page->galleryButton()->click();
    QWidget *box = page->lightbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->geometry(), window.rect());
    window.resize(1000, 700);
    // The box has to follow the window's size, or a strip of the page would be uncovered and
    // clickable beside it.
    EXPECT_EQ(box->geometry(), window.rect());
    // A second opening replaces the first: at most one.
    page->openLightbox();
    // Counted without running events in between, so the replaced box must leave the window at
    // once; one that stayed a child until a deferred delete would still be found.
    EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("StoreLightbox")).size(), 1);
    // A release alone, near the corner: closing depends neither on a press before it nor on
    // hitting the picture.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page->lightbox(), &release);
    EXPECT_EQ(page->lightbox(), nullptr);
    page->openLightbox();
    // The close button is a child that takes its own clicks, so it needs a check apart from the
    // box.
    auto *close = page->lightbox()->findChild<QPushButton *>(QStringLiteral("StoreLightboxClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("\u2715"));
    close->click();
    EXPECT_EQ(page->lightbox(), nullptr);
}

TEST_F(StoreDetailTest, ownedTheme_showsDownloadWithoutCart_andReturnDownloadsIt)
{
    // Owned before the page is built, so the first load already brings the owned state.
    ownTheme(2);
    QWidget window;
    auto *page = new StoreDetailViewController(2, &window);
    window.show();
    waitForDetail(*page);
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("Download"));
    EXPECT_TRUE(page->addToCartButton()->isHidden());
    int downloaded = 0;
    page->onDownloaded = [&] {
        ++downloaded;
    };
    // The key event goes to the page and not to the button, so the page must pass Return on to its
    // main action.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page, &returnKey);
    // Disabled before the reply comes, which keeps a second Return or click from starting the same
    // download again.
    EXPECT_FALSE(page->actionButton()->isEnabled());
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("Downloading\u2026"));
    // The button coming back marks the end of the download, so the callback, the file and the
    // alert can be checked after it.
    waitUntil([&] { return page->actionButton()->isEnabled(); });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("Download"));
    EXPECT_EQ(downloaded, 1);
    const TestStore::Theme t = theme(2);
    QFile file(storeThemePath(t.name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), t.file);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title,
              QStringLiteral("\"") + t.name + QStringLiteral("\" was added to your store themes."));
    EXPECT_EQ(alerts()[0].informativeText,
              QStringLiteral("Find it under the store themes menu in the main window."));
}

TEST_F(StoreDetailTest, failedDownload_alertsAndGivesTheButtonBack)
{
    ownTheme(2);
    StoreDetailViewController page(2);
    waitForDetail(page);
    TestStore::Fault fault;
    fault.status = 500;
    fault.body = R"({"error":"Storage is down."})";
    // Set after the page has loaded; it touches download.php alone.
    store.setFault(QStringLiteral("download.php"), fault);
    int downloaded = 0;
    page.onDownloaded = [&] {
        ++downloaded;
    };
    page.actionClicked();
    // This works as a wait because the action disables the button before it returns; otherwise it
    // would be over at once.
    waitUntil([&] { return page.actionButton()->isEnabled(); });
    EXPECT_EQ(page.actionButton()->text(), QStringLiteral("Download"));
    // The callback reports finished downloads, so a failed one must not reach it.
    EXPECT_EQ(downloaded, 0);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Storage is down."));
}

// Two pages loaded before the cart changes stand for a stale view of it; a third is built
// afterwards.
TEST_F(StoreDetailTest, inCart_isDisabled_andNeverAddedTwice)
{
    StoreDetailViewController first(2);
    StoreDetailViewController second(2);
    waitForDetail(first);
    waitForDetail(second);
    first.addToCartButton()->click();
    EXPECT_EQ(first.addToCartButton()->text(), QStringLiteral("In Cart \u2713"));
    EXPECT_FALSE(first.addToCartButton()->isEnabled());
    // Another page of the same theme, built before, adds it once only.
    second.addToCartClicked();
    EXPECT_EQ(second.addToCartButton()->text(), QStringLiteral("In Cart \u2713"));
    ASSERT_EQ(StoreCart::shared().items().size(), 1);
    const TestStore::Theme t = theme(2);
    const StoreCartItem &item = StoreCart::shared().items().first();
    // The entry carries the theme's name, creator and price with it, all taken from the loaded
    // detail.
    EXPECT_EQ(item.themeId, 2);
    EXPECT_EQ(item.name, t.name);
    EXPECT_EQ(item.vendor, t.vendor);
    EXPECT_EQ(item.priceCents, t.priceCents);
    EXPECT_EQ(item.currency, QStringLiteral("USD"));
    // A page opened while the theme is in the cart starts disabled.
    StoreDetailViewController third(2);
    waitForDetail(third);
    EXPECT_EQ(third.addToCartButton()->text(), QStringLiteral("In Cart \u2713"));
    EXPECT_FALSE(third.addToCartButton()->isEnabled());
}

TEST_F(StoreDetailTest, twoThumbnailsClicked_showTheSecond_whenTheFirstArrivesLater)
{
    changeTheme(4, [](TestStore::Theme &t) { t.imageCount = 3; });
    StoreDetailViewController page(4);
    waitForDetail(page);
    // The first screenshot has to be in place before the clicks, or its own late arrival could
    // blur the result.
    waitUntil([&] { return !page.galleryView()->image().isNull(); });
    ASSERT_EQ(page.thumbButtons().size(), 3);
    // Screenshot 1 comes slowly, screenshot 2 at once.
    const QUrl slow = *storeview::fullURL(page.detail()->images.at(1));
    const QUrl fast = *storeview::fullURL(page.detail()->images.at(2));
    store.setImageDelay(slow.path(), 400);
    // Clicked in this order, the delayed picture arrives after the one chosen last. A page that
    // showed whatever came in last would end up with the wrong screenshot.
    page.thumbButtons().at(1)->click();
    page.thumbButtons().at(2)->click();
    // The choice and its border move with the click, without waiting for the picture.
    EXPECT_EQ(page.galleryIndex(), 2);
    EXPECT_EQ(StoreDetailViewController::thumbBorderColour(page.thumbButtons().at(2)), StoreColors::accent());
    EXPECT_EQ(StoreDetailViewController::thumbBorderColour(page.thumbButtons().at(1)).alpha(), 0);
    // Completions for one address run in the order asked, so once this one ran the page's had.
    std::optional<QImage> slowImage;
    StoreImageCache::shared().image(
        slow, [&](std::optional<QImage> image) { slowImage = image.value_or(QImage()); });
    waitUntil([&] { return slowImage.has_value(); });
    std::optional<QImage> fastImage;
    StoreImageCache::shared().image(
        fast, [&](std::optional<QImage> image) { fastImage = image.value_or(QImage()); });
    waitUntil([&] { return fastImage.has_value(); });
    ASSERT_FALSE(fastImage->isNull());
    // If both screenshots were equal, the last check would pass whichever of them is shown.
    ASSERT_NE(*slowImage, *fastImage);
    EXPECT_EQ(page.galleryIndex(), 2);
    EXPECT_EQ(page.galleryView()->image(), *fastImage);
}

TEST_F(StoreDetailTest, failedLoad_alertsAndGoesBack)
{
    // The store has no theme with this id and answers with an error.
    StoreDetailViewController page(999);
    int back = 0;
    // Setting it after the construction is early enough: the reply is handled when events run,
    // inside the wait below.
    page.onBack = [&] {
        ++back;
    };
    waitForDetail(page);
    // Once only, since a second call could take the user back one page too far.
    EXPECT_EQ(back, 1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Theme not found."));
    EXPECT_TRUE(page.actionButton()->isHidden());
    EXPECT_FALSE(page.detail().has_value());
}

TEST_F(StoreDetailTest, completePurchase_leavesTheCart_reloadsPurchases_savesTheFile_andShowsOwned)
{
    StoreDetailViewController page(2);
    waitForDetail(page);
    page.addToCartClicked();
    // A second theme that is not part of the purchase, to show that the cart is not simply
    // emptied.
    StoreCart::shared().add(cartItem(theme(3)));
    int downloaded = 0;
    page.onDownloaded = [&] {
        ++downloaded;
    };
    ownTheme(2); // the server's side of the payment
    // The page still holds the unowned detail from its first load, just as when a real checkout
    // sheet reports back.
    page.checkoutFinished(*page.detail(), {2}, QStringLiteral("complete"));
    // The callback and the cart are settled before checkoutFinished() returns; the file and the
    // reloaded detail come later.
    EXPECT_EQ(downloaded, 1);
    ASSERT_EQ(StoreCart::shared().items().size(), 1);
    EXPECT_EQ(StoreCart::shared().items().first().themeId, 3);
    const QString path = storeThemePath(theme(2).name);
    // The download ends with the alert and the reload with the hidden spinner. They are separate
    // requests that may finish in either order, so both are waited for.
    waitUntil([&] { return alerts().size() == 1 && page.spinner()->isHidden(); });
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(alerts()[0].title,
              QStringLiteral("\"") + theme(2).name + QStringLiteral("\" was added to your store themes."));
    EXPECT_EQ(page.actionButton()->text(), QStringLiteral("Download"));
    EXPECT_TRUE(page.addToCartButton()->isHidden());
}

TEST_F(StoreDetailTest, boughtThroughTheCartSheet_thePageShowsItOwned_withoutBuyNowOrInCart)
{
    StoreMainViewController main;
    main.showDetail(2);
    StoreDetailViewController *page = main.detailController();
    ASSERT_NE(page, nullptr);
    waitForDetail(*page);
    page->addToCartClicked();
    ASSERT_EQ(page->addToCartButton()->text(), QStringLiteral("In Cart \u2713"));
    ASSERT_EQ(page->actionButton()->text(), QStringLiteral("Buy Now"));

    // The cart sheet opened over the page buys the theme.
    main.showCart();
    StoreCartViewController *cart = main.cartController();
    ASSERT_NE(cart, nullptr);
    ownTheme(2); // the server's side of the payment
    // Taken after the page's first load, so that a higher count means a new request for the theme.
    const int fetches = store.count(QStringLiteral("theme.php"));
    cart->finishPurchase({2}, QStringLiteral("complete"));
    waitUntil([&] {
        // The spinner is already hidden when the wait begins. Without the count, the wait could
        // end before the page has started to reload.
        return !alerts().empty() && store.count(QStringLiteral("theme.php")) > fetches &&
               page->spinner()->isHidden();
    });
    EXPECT_TRUE(QFile::exists(storeThemePath(theme(2).name)));
    ASSERT_TRUE(page->detail().has_value());
    // The page was not told of the purchase by the test, so the new state has to come from its own
    // reload.
    EXPECT_TRUE(page->detail()->owned);
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("Download"));
    EXPECT_TRUE(page->addToCartButton()->isHidden());
    EXPECT_TRUE(StoreCart::shared().items().isEmpty());
}

TEST_F(StoreDetailTest, cartButton_followsTheCartChangedElsewhere)
{
    StoreDetailViewController page(2);
    waitForDetail(page);
    page.addToCartClicked();
    EXPECT_EQ(page.addToCartButton()->text(), QStringLiteral("In Cart \u2713"));
    StoreCart::shared().remove(2); // the cart sheet's remove
    // Lets a queued cart notice reach the page before the button is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.addToCartButton()->text(), QStringLiteral("Add to Cart"));
    EXPECT_TRUE(page.addToCartButton()->isEnabled());
}

TEST_F(StoreDetailTest, unfinishedOrFailedPurchase_changesNothing_failedAlerts)
{
    StoreDetailViewController page(2);
    waitForDetail(page);
    page.addToCartClicked();
    int downloaded = 0;
    page.onDownloaded = [&] {
        ++downloaded;
    };
    // Compared again below to show that an unfinished purchase does not reload the page.
    const int fetches = store.count(QStringLiteral("theme.php"));

    // The order may still go through, so this is neither a success nor a reason for an alert.
    page.checkoutFinished(*page.detail(), {}, QStringLiteral("processing"));
    // A paid list without this theme is no purchase of it either.
    page.checkoutFinished(*page.detail(), {7}, QStringLiteral("complete"));
    // Gives queued work a chance to run before the test checks that nothing happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(downloaded, 0);
    EXPECT_EQ(StoreCart::shared().items().size(), 1);
    EXPECT_EQ(page.actionButton()->text(), QStringLiteral("Buy Now"));
    EXPECT_EQ(store.count(QStringLiteral("theme.php")), fetches);

    page.checkoutFinished(*page.detail(), {}, QStringLiteral("failed"));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    EXPECT_EQ(alerts()[0].informativeText,
              QStringLiteral("The purchase did not complete. Please try again."));
    // The theme stays in the cart, so the user can try the purchase again.
    EXPECT_EQ(StoreCart::shared().items().size(), 1);
}
