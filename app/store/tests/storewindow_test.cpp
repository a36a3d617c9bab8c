/*
 * Checks the store window from outside: its sizes, the gallery's layout, catalogue requests, the
 * cart button, segment switching and the reuse of grid cells. Most tests build a main view without
 * its window, start a catalogue load and wait until the store has counted the request and the
 * spinner is hidden again. Expected positions are worked out afresh from the insets and gaps, so
 * they do not lean on the layout code they test. The cart and the window controller are shared
 * across the process, which is why one is reset and the other is tried in a fresh process.
 */
#include "storecart.h"
#include "storefixture.h"
#include "storegridviewcontroller.h"
#include "storeimagecache.h"
#include "storemainviewcontroller.h"
#include "storepurchasesviewcontroller.h"
#include "storewindowcontroller.h"
#include "testsupport/testisolation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <cmath>

namespace {

// The constant exists for its initializer, which registers the cart reset before any test runs.
// That keeps items added by one test out of the next.
const int kReset = testsupport::addTestReset([] { StoreCart::shared().resetForTesting(); });

class StoreWindowTest : public StoreAPITest
{
protected:
    // Runs the event loop until the store has answered n catalogue requests and the grid took the reply.
    void waitForCatalogue(StoreMainViewController &main, int n)
    {
        // Both conditions are needed: the count shows that the request reached the store, and the
        // hidden spinner that the view has dealt with the reply. Here n is the total since the
        // start of the test.
        while (store.count(QStringLiteral("catalog.php")) < n || !main.spinner()->isHidden())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    static QList<QByteArray> queries(const TestStore &store)
    {
        QList<QByteArray> list;
        for (const TestStore::Request &r : store.requests()) {
            // Takes the query exactly as it was sent, with its percent signs, so that the encoding
            // can be compared too. Without a question mark, indexOf gives -1 and the whole target
            // is kept.
            if (r.path.endsWith("catalog.php"))
                list.append(r.target.mid(r.target.indexOf('?') + 1));
        }
        return list;
    }
};

} // namespace

TEST(StoreWindowSizes, contentSize_keepsTheRatioWithinTheScreen)
{
    // Both results have the same ratio of about 1.619: 1827.5 by 1128.67 on the large screen, and
    // 1253.23 by 774 when no screen is known.
    const QSizeF big = StoreWindowController::contentSize(QSizeF(2560, 1415));
    EXPECT_NEAR(big.width(), 1827.5, 0.01);
    EXPECT_NEAR(big.height(), 1128.67, 0.01);
    const QSizeF none = StoreWindowController::contentSize(std::nullopt);
    EXPECT_NEAR(none.width(), 1253.23, 0.01);
    EXPECT_NEAR(none.height(), 774, 0.01);
}

TEST(StoreWindowSizes, itemSize_givesTwoColumnsNeverNarrowerThan160)
{
    // Width 400 leaves (400 - 176 - 16) / 2 = 104, so the minimum of 160 applies, with a height of
    // 144 * 9 / 16 + 84 = 165. Width 1000 gives 404, and 388 * 9 / 16 + 84 = 302.25 is rounded up
    // to 303.
    EXPECT_EQ(StoreGridViewController::itemSize(400), QSizeF(160, 165));
    EXPECT_EQ(StoreGridViewController::itemSize(1000), QSizeF(404, 303));
}

// The gallery as the user sees it, at its first showing and after resizes: two columns between the
// 88-point side insets with one 16-point gap, 20 points above the first row and 40 below the last.
TEST_F(StoreWindowTest, gallery_laysOutTwoColumnsBetweenTheInsets_atEveryWidth)
{
    StoreMainViewController main;
    main.resize(1457, 900); // the width is taken before anything has been laid out
    main.show();
    main.firstShowing();
    waitForCatalogue(main, 1);
    QAbstractItemView *grid = main.gridController()->collectionView();
    const int count = grid->model()->rowCount();
    // The third cell is the first of the second row, so fewer items could not show the vertical
    // gap.
    ASSERT_GE(count, 3);
    const auto cell = [&](int row) {
        return grid->visualRect(grid->model()->index(row, 0));
    };

    // The widths go up and down, some by only a few points, so a layout kept from the previous
    // width would show.
    for (const int width : {1457, 1477, 900, 1000, 1827, 1456}) {
        SCOPED_TRACE(width);
        main.resize(width, 900);
        // A resize reaches the grid through the event loop. The number of passes is limited, and
        // the assertion below reports a width that never arrived.
        for (int i = 0; i < 50 && main.gridController()->width() != width; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        ASSERT_EQ(main.gridController()->width(), width);
        // The content area: the grid less its vertical scroller.
        const int w0 = grid->viewport()->width();
        EXPECT_EQ(w0, width - grid->verticalScrollBar()->width());
        // Taken from the viewport, so the scroller's width is already gone. The insets take 2 * 88
        // = 176 and the gap 16, and the rest is halved and rounded down.
        const int w = int(std::floor((w0 - 176 - 16) * 0.5));
        const int h = int(std::ceil((w - 16) * 9.0 / 16 + 8 + 76));
        EXPECT_EQ(cell(0), QRect(88, 20, w, h));
        EXPECT_EQ(cell(1), QRect(88 + w + 16, 20, w, h));
        // With w0 = 1001 each cell is 404 wide, the second starts at 508, and 1001 - 508 - 404
        // leaves 89. With w0 = 1000 it leaves 88.
        const int rightInset = w0 - cell(1).x() - w;
        EXPECT_TRUE(rightInset == 88 || rightInset == 89) << rightInset; // the floor leaves at most 1
        EXPECT_EQ(cell(2), QRect(88, 20 + h + 16, w, h));
        EXPECT_EQ(grid->indexAt(cell(1).center()).row(), 1);
        EXPECT_FALSE(grid->indexAt(QPoint(88 + w + 8, 20 + h / 2)).isValid()); // the gap
        // Rounds up, so an odd last item gets a row of its own: 3 items make 2 rows.
        const int rows = (count + 1) / 2;
        const int content = 20 + rows * h + (rows - 1) * 16 + 40;
        // The scroll range is the part of the content that does not fit, or zero when all of it
        // does.
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), std::max(0, content - grid->viewport()->height()));
    }

    // A click on the second cell opens that theme.
    std::optional<qint64> selected;
    main.gridController()->onSelectTheme = [&](qint64 id) {
        selected = id;
    };
    const QPointF at = cell(1).center();
    // A click is a press and a release. By the time of the release the left button is no longer
    // held, so the set of held buttons is empty there.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    }
    EXPECT_EQ(selected, main.gridController()->items().at(1).id);
    EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty()); // deselected at once
}

TEST_F(StoreWindowTest, catalogue_sendsTheSearchAndSort_asTyped)
{
    StoreMainViewController main;
    struct Row
    {
        QString search;
        int sort;
        QByteArray query;
    };
    // An empty search leaves q out, but a single blank is sent as %20: nothing is trimmed. The
    // characters & and = must be encoded, or they would split the query into other parameters.
    const Row rows[] = {
        {QString(), 0, "page=1&per_page=60&sort=popular"},
        {QStringLiteral(" "), 1, "page=1&per_page=60&sort=newest&q=%20"},
        {QStringLiteral("a&b=c"), 2, "page=1&per_page=60&sort=price_asc&q=a%26b%3Dc"},
        {QStringLiteral("Ember "), 3, "page=1&per_page=60&sort=price_desc&q=Ember%20"},
        {QStringLiteral("Ember"), 0, "page=1&per_page=60&sort=popular&q=Ember"},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        main.searchField()->setText(row.search);
        main.sortPopup()->setCurrentIndex(row.sort);
        main.loadGallery();
        // One view serves all rows and the store keeps counting, so the expected total goes up by
        // one each time.
        waitForCatalogue(main, ++n);
        EXPECT_EQ(queries(store).last(), row.query);
    }
    EXPECT_EQ(main.gridController()->items().size(), 1); // one built-in theme is called Ember
    EXPECT_TRUE(main.statusLabel()->text().isEmpty());
}

TEST_F(StoreWindowTest, emptyAndFailedCatalogues_showTheirOwnState)
{
    StoreMainViewController main;
    TestStore::Fault empty;
    empty.body = R"({"total":0,"page":1,"items":[],"per_page":60})";
    store.setFault(QStringLiteral("catalog.php"), empty);
    main.loadGallery();
    waitForCatalogue(main, 1);
    EXPECT_FALSE(main.gridController()->emptyLabel()->isHidden());
    EXPECT_EQ(main.gridController()->emptyLabel()->text(), QStringLiteral("No themes found."));

    TestStore::Fault failed;
    failed.status = 503;
    failed.body = R"({"error":"Catalogue offline"})";
    store.setFault(QStringLiteral("catalog.php"), failed);
    main.loadGallery();
    waitForCatalogue(main, 2);
    // The empty label was showing from the load before. A failure has to take it down, or the page
    // would claim that no themes exist.
    EXPECT_TRUE(main.gridController()->emptyLabel()->isHidden());
    EXPECT_EQ(main.statusLabel()->text(), QStringLiteral("Catalogue offline"));
    EXPECT_EQ(main.gridController()->model()->rowCount(), 0);

    // A base that is no address: nothing is sent.
    setBase(QStringLiteral("https://bad host"));
    // No waiting here: the bad address is noticed inside loadGallery, so the message is set and
    // the spinner hidden when it returns.
    main.loadGallery();
    EXPECT_EQ(store.count(QStringLiteral("catalog.php")), 2);
    EXPECT_TRUE(main.spinner()->isHidden());
    EXPECT_EQ(main.statusLabel()->text(), QStringLiteral("Unexpected response from the Theme Store server."));
}

TEST_F(StoreWindowTest, cartButton_followsTheCart_andDrawsNothingItsFontLacks)
{
    StoreMainViewController main;
    // The trolley is an image; the text is only the count, in characters the button's font has.
    const auto everyCharacterInFont = [&] {
        const QFontMetrics metrics(main.cartButton()->font());
        const QString text = main.cartButton()->text();
        for (const char32_t c : text.toUcs4())
            if (!metrics.inFontUcs4(c))
                return false;
        return true;
    };
    const QImage trolley = main.cartButton()->icon().pixmap(QSize(18, 18)).toImage();
    ASSERT_FALSE(trolley.isNull());
    // An image can be valid and still fully transparent, so the pixels with any paint are counted.
    int drawn = 0;
    for (int y = 0; y < trolley.height(); ++y)
        for (int x = 0; x < trolley.width(); ++x)
            drawn += trolley.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    EXPECT_GT(drawn, 30);
    EXPECT_EQ(main.cartButton()->text(), QString());
    EXPECT_FALSE(main.cartButton()->isEnabled());
    StoreCart::shared().add({1, QStringLiteral("Ember"), QStringLiteral("A"), 199, QStringLiteral("USD")});
    StoreCart::shared().add({2, QStringLiteral("Forest"), QStringLiteral("B"), 299, QStringLiteral("USD")});
    // Theme 2 is added twice, yet the button must show 2 and not 3: the cart holds a theme once.
    StoreCart::shared().add({2, QStringLiteral("Forest"), QStringLiteral("B"), 299, QStringLiteral("USD")});
    QCoreApplication::processEvents();
    EXPECT_EQ(main.cartButton()->text(), QStringLiteral("2"));
    EXPECT_TRUE(everyCharacterInFont());
    EXPECT_TRUE(main.cartButton()->isEnabled());
    StoreCart::shared().remove(1);
    StoreCart::shared().remove(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.cartButton()->isEnabled());
}

TEST_F(StoreWindowTest, secondShowing_loadsNothing)
{
    // openStore works on the shared window controller, which may already have loaded its gallery
    // in this process. A fresh one makes the count of 1 meaningful.
    testsupport::runInFreshProcess([this] {
        StoreWindowController::openStore();
        StoreMainViewController &main = *StoreWindowController::shared().mainViewController();
        waitForCatalogue(main, 1);
        // Closing and opening again must reuse the same view with its loaded gallery, so main
        // stays valid for the checks below.
        StoreWindowController::shared().window()->close();
        StoreWindowController::openStore();
        StoreWindowController::shared().showStore();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main.hasLoadedOnce());
        EXPECT_EQ(store.count(QStringLiteral("catalog.php")), 1);
        EXPECT_TRUE(StoreWindowController::shared().window()->isVisible());
    });
}

TEST_F(StoreWindowTest, segmentSwitch_closesTheDetailPage_andKeepsTheGrid)
{
    StoreMainViewController main;
    main.firstShowing();
    waitForCatalogue(main, 1);
    const qsizetype items = main.gridController()->items().size();
    ASSERT_GT(items, 0);

    // An open detail page takes the grid's place and locks the segments.
    main.showDetail(3);
    EXPECT_NE(main.detailController(), nullptr);
    EXPECT_FALSE(main.tabControl()->isEnabled());
    EXPECT_TRUE(main.gridController()->isHidden());
    EXPECT_TRUE(main.searchField()->isHidden());

    main.tabControl()->setEnabled(true); // the user cannot, but a segment change must still close it
    main.tabControl()->setCurrentIndex(2);
    EXPECT_EQ(main.detailController(), nullptr);
    EXPECT_TRUE(main.tabControl()->isEnabled());
    EXPECT_FALSE(main.purchasesController()->isHidden());
    EXPECT_TRUE(main.gridController()->isHidden());
    EXPECT_TRUE(main.sortPopup()->isHidden());

    main.tabControl()->setCurrentIndex(0);
    EXPECT_FALSE(main.gridController()->isHidden());
    EXPECT_FALSE(main.refreshButton()->isHidden());
    EXPECT_EQ(main.gridController()->items().size(), items);
    // Still the first request: coming back to the gallery shows the items it kept and does not
    // load them again.
    EXPECT_EQ(store.count(QStringLiteral("catalog.php")), 1);
}

TEST_F(StoreWindowTest, reusedCell_showsOnlyItsOwnCover)
{
    StoreGridModel model;
    auto summary = [this](qint64 id) {
        StoreThemeSummary s;
        s.id = id;
        s.name = QStringLiteral("T%1").arg(id);
        s.currency = QStringLiteral("USD");
        StoreImageSet cover;
        cover.thumb_webp = store.imageUrl(id, QStringLiteral("thumb.webp"));
        cover.thumb_jpeg = store.imageUrl(id, QStringLiteral("thumb.jpg"));
        s.cover = cover;
        return s;
    };
    int changed = 0;
    // Counts the model's change signals. A cover that arrives for a theme the cell no longer shows
    // must not add to it.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    model.setItems({summary(1)});
    // Asking for the decoration is what starts the image request, so this call matters beyond its
    // result.
    EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).isValid()); // asked; not here yet
    model.setItems({summary(2)});                                           // the cell now shows theme 2
    EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).isValid());
    while (changed == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Let theme 1's cover arrive too, if it has not yet.
    int ones = 0;
    // The callback tells when theme 1's cover is there. Only after that does a count of 1 prove
    // that it was ignored, not just late.
    StoreImageCache::shared().image(QUrl(store.imageUrl(1, QStringLiteral("thumb.webp"))),
                                    [&](std::optional<QImage>) { ++ones; });
    while (ones == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();

    EXPECT_EQ(changed, 1);
    const QImage shown = model.data(model.index(0), Qt::DecorationRole).value<QImage>();
    // Theme 2 is expected at hue 94 and theme 1 would be near 47, so a tolerance of 3 cannot mix
    // them up.
    ASSERT_FALSE(shown.isNull());
    // The test store draws each theme's screenshot in its own hue.
    EXPECT_NEAR(shown.pixelColor(10, 10).hsvHue(), (2 * 47) % 360, 3);
}
