/*
 * Loads the purchases page from a test store and checks what it shows for an empty list, a failed
 * request and filled rows. A load starts with a loading text and ends in one of three states:
 * rows, the empty block or an error text, and each must clear what the one before left behind. The
 * row tests then reach into the cards to check their texts, colours, clicks and downloads, with
 * the fixture's themes deciding what each row holds.
 */
#include "storecardrowview.h"
#include "storecolors.h"
#include "storepurchasesviewcontroller.h"
#include "storeviewsfixture.h"
#include "storeviewsupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace {

class StorePurchasesTest : public StoreViewsTest
{
protected:
    static void load(StorePurchasesViewController &view)
    {
        view.loadPurchases();
        // Checked before events are processed, so the loading text must be set by loadPurchases()
        // itself.
        EXPECT_EQ(view.infoLabel()->text(), QStringLiteral("Loading your purchases\u2026"));
        EXPECT_FALSE(view.infoLabel()->isHidden());
        EXPECT_TRUE(view.emptyStack()->isHidden());
        // A good load hides the label and a failed one replaces its text, so either change means
        // the reply has been handled.
        waitUntil([&] {
            return view.infoLabel()->isHidden() ||
                   view.infoLabel()->text() != QStringLiteral("Loading your purchases\u2026");
        });
    }

    static QPushButton *rowButton(StorePurchasesViewController &view, int row)
    {
        // Gives null when the row has no card, which callers can check before using the button.
        StoreCardRowView *card = view.rowView(row);
        return card ? card->findChild<QPushButton *>() : nullptr;
    }
};

} // namespace

TEST_F(StorePurchasesTest, emptyList_showsTheBlock_andAListHidesIt)
{
    StorePurchasesViewController view;
    load(view);
    EXPECT_EQ(view.numberOfRows(), 0);
    EXPECT_EQ(view.tableView()->rowCount(), 0);
    EXPECT_FALSE(view.emptyStack()->isHidden());
    EXPECT_TRUE(view.infoLabel()->isHidden());
    EXPECT_EQ(storeview::emptyStateTitle(view.emptyStack()), QStringLiteral("No Purchases"));
    EXPECT_EQ(storeview::emptyStateMessage(view.emptyStack()),
              QStringLiteral("Themes you buy in the Gallery will appear here."));

    ownTheme(1);
    // The same view is loaded again, so the empty block from the first load must be taken away.
    load(view);
    EXPECT_EQ(view.tableView()->rowCount(), 1);
    EXPECT_TRUE(view.emptyStack()->isHidden());
}

TEST_F(StorePurchasesTest, failedLoadAfterAGoodOne_emptiesTheTable_andShowsTheError)
{
    ownTheme(1);
    ownTheme(2);
    StorePurchasesViewController view;
    load(view);
    EXPECT_EQ(view.tableView()->rowCount(), 2);
    TestStore::Fault fault;
    fault.status = 500;
    fault.body = R"({"error":"Purchases are resting."})";
    // Set after the good load, so that only the second request fails.
    store.setFault(QStringLiteral("purchases.php"), fault);
    load(view);
    // The two earlier rows must go, or old purchases would stay on screen beside the error.
    EXPECT_EQ(view.numberOfRows(), 0);
    EXPECT_EQ(view.tableView()->rowCount(), 0);
    EXPECT_FALSE(view.infoLabel()->isHidden());
    EXPECT_EQ(view.infoLabel()->text(), QStringLiteral("Purchases are resting."));
    EXPECT_TRUE(view.emptyStack()->isHidden());
}

TEST_F(StorePurchasesTest, rows_showTheDatePartAndTheTrimmedCreator_andTheirButton)
{
    changeTheme(1, [](TestStore::Theme &t) {
        t.owned = true;
        // The spaces and the tab around the name must not reach the subtitle, which reads "by
        // Veltro Works".
        t.vendor = QStringLiteral("  Veltro Works \t");
        t.purchasedAt = QStringLiteral("2024-05-01 12:00:00");
    });
    changeTheme(2, [](TestStore::Theme &t) {
        t.owned = true;
        t.vendor = QStringLiteral("Ana");
        // Cut short on purpose: the full stamp above loses its time and shows 2024-05-01, while
        // this one is shorter than a date and is shown whole.
        t.purchasedAt = QStringLiteral("2024-05-");
        // A purchase that cannot be downloaded keeps its row, with a disabled button reading
        // "Unavailable".
        t.downloadable = false;
    });
    StorePurchasesViewController view;
    load(view);
    ASSERT_EQ(view.numberOfRows(), 2);
    struct Row
    {
        int row;
        QString subtitle;
        QString button;
        bool enabled;
    };
    const Row rows[] = {
        {0, QStringLiteral("by Veltro Works  \u00B7  Purchased 2024-05-01"), QStringLiteral("Download"),
         true},
        {1, QStringLiteral("by Ana  \u00B7  Purchased 2024-05-"), QStringLiteral("Unavailable"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.row);
        StoreCardRowView *card = view.rowView(row.row);
        ASSERT_NE(card, nullptr);
        // Rows count from 0 and theme ids from 1, so row 0 shows theme 1.
        EXPECT_EQ(card->titleLabel()->text(), theme(row.row + 1).name);
        EXPECT_EQ(card->subtitleLabel()->text(), row.subtitle);
        QPushButton *button = rowButton(view, row.row);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), row.button);
        EXPECT_EQ(button->isEnabled(), row.enabled);
    }
    // With two rows the last index is 1, so 2 is just past the end and gives null.
    EXPECT_EQ(view.viewForRow(2), nullptr);
}

TEST_F(StorePurchasesTest, rows_drawTheirTextInTheStoresColours_onTheDarkCard)
{
    ownTheme(1);
    StorePurchasesViewController view;
    load(view);
    view.resize(800, 400);
    view.show();
    // Lets the layout give the labels their real size before they are drawn into images.
    QCoreApplication::processEvents();
    StoreCardRowView *card = view.rowView(0);
    ASSERT_NE(card, nullptr);
    // What each label draws: its lightest pixel is its text, close to its colour; the dark card
    // itself is far darker (black text would leave nothing light).
    struct Case
    {
        const char *name;
        QLabel *label;
        QColor colour;
    };
    const Case cases[] = {{"title", card->titleLabel(), StoreColors::textPrimary()},
                          {"subtitle", card->subtitleLabel(), StoreColors::textSecondary()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage drawn = c.label->grab().toImage();
        int lightest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                lightest = std::max(lightest, drawn.pixelColor(x, y).lightness());
        // The margin of 24 allows for smoothed glyph edges that may not reach the full text
        // colour.
        EXPECT_GE(lightest, c.colour.lightness() - 24);
        // The text must also stand out from the card by more than 60, so the background alone
        // cannot pass.
        EXPECT_GT(lightest, StoreColors::card().lightness() + 60);
    }
}

TEST_F(StorePurchasesTest, rowClick_selectsNothing_andOpensTheTheme)
{
    ownTheme(3);
    StorePurchasesViewController view;
    load(view);
    QList<qint64> opened;
    view.onSelectTheme = [&](qint64 id) {
        opened.append(id);
    };
    // A release without a press is enough to open a theme. sendEvent() delivers it directly, so
    // the result can be checked on the next line.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 10), QPointF(30, 10), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.rowView(0), &release);
    EXPECT_EQ(opened, QList<qint64>{3});
    // Asking whether the row may be selected also opens its theme, which is why id 3 appears twice
    // below; the answer stays false so that nothing is highlighted.
    EXPECT_FALSE(view.shouldSelectRow(0));
    EXPECT_FALSE(view.shouldSelectRow(1)); // no such row: nothing opens
    EXPECT_EQ(opened, (QList<qint64>{3, 3}));
    EXPECT_TRUE(view.tableView()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(StorePurchasesTest, twoDownloadsFromTwoRows_endIndependently)
{
    // The first row's download is answered only when the test lets it, after the second's.
    changeTheme(1, [](TestStore::Theme &t) {
        t.owned = true;
        t.holdDownload = true;
    });
    ownTheme(2);
    StorePurchasesViewController view;
    load(view);
    QPushButton *first = rowButton(view, 0);
    QPushButton *second = rowButton(view, 1);
    first->click();
    second->click();
    EXPECT_EQ(first->text(), QStringLiteral("Downloading\u2026"));
    EXPECT_EQ(second->text(), QStringLiteral("Downloading\u2026"));
    EXPECT_FALSE(second->isEnabled());
    // The second download ends while the first is still held back, so each button has to follow
    // its own request and not a shared busy state.
    waitUntil([&] { return second->isEnabled(); });
    EXPECT_EQ(second->text(), QStringLiteral("Download"));
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->text(), QStringLiteral("Downloading\u2026"));
    store.releaseDownload(1);
    waitUntil([&] { return first->isEnabled(); });
    EXPECT_EQ(first->text(), QStringLiteral("Download"));
    for (qint64 id : {1, 2})
        EXPECT_TRUE(QFile::exists(storeThemePath(theme(id).name)));
    // Alerts come in the order the downloads finish, not the order of the clicks: theme 2 first,
    // then theme 1 once it is released.
    ASSERT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[0].title,
              QStringLiteral("\"") + theme(2).name + QStringLiteral("\" was added to your store themes."));
    EXPECT_EQ(alerts()[1].title,
              QStringLiteral("\"") + theme(1).name + QStringLiteral("\" was added to your store themes."));
}
