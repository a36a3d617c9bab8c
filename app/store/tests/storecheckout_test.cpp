/*
 * Drives a StoreCheckoutSheet against the fixture's test store, from the checkout request through
 * the pay page and the order polling to the callback or the silent close. openSheet() builds the
 * sheet and records its results in finished and its retry waits in delays; the waiting helpers
 * then run until the sheet has an order or is deleted. Tests play the web page's part by calling
 * decidePolicy() or beginOrderPolling(), or put a small socket server behind the pay address. The
 * last two go through the cart controller, one of them with a real page in the web view. Replies,
 * faults and order scripts have to be set before the request they answer.
 */
#include "storecartviewcontroller.h"
#include "storecheckoutsheet.h"
#include "storeviewsfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Fixture for the sheet tests. Results pile up in lists, so a test can check how often the
// callback ran as well as what it was given.
class StoreCheckoutTest : public StoreViewsTest
{
protected:
    // A sheet over a shown window, its checkout answered, retries recorded and run at once.
    QPointer<StoreCheckoutSheet> openSheet(const QList<qint64> &ids, int payPageTimeoutMs = -1)
    {
        m_parent.show();
        // The sheet deletes itself after closing, so it is held by a QPointer, which turns null
        // then instead of dangling.
        QPointer<StoreCheckoutSheet> sheet = new StoreCheckoutSheet(ids, &m_parent);
        sheet->onFinished = [this](const QList<qint64> &paid, const QString &status) {
            finished.append({paid, status});
        };
        // The sheet's retry wait is written down but not served: the step is queued with a zero
        // timer. Ten waits of 1500 ms thus cost no real 15 s, while each step still comes from the
        // event loop and not from inside the call that asked for it.
        sheet->setSchedulerForTesting([this](int ms, std::function<void()> step) {
            delays.append(ms);
            QTimer::singleShot(0, std::move(step));
        });
        // The default of -1 keeps the sheet's own time-out; zero and above replace it.
        if (payPageTimeoutMs >= 0)
            sheet->setPayPageTimeoutForTesting(payPageTimeoutMs);
        // Opening starts the checkout request, so the callback, the scheduler and the time-out
        // have to be in place by now.
        sheet->open();
        return sheet;
    }

    void waitForOrder(const QPointer<StoreCheckoutSheet> &sheet)
    {
        // A sheet that closed before it got an order ends the wait too. Callers therefore check
        // the pointer before they read orderId().
        waitUntil([&] { return !sheet || sheet->orderId().has_value(); });
    }

    static void waitUntilGone(const QPointer<StoreCheckoutSheet> &sheet)
    {
        // A deleteLater() may stay queued while events are processed outside a running event loop,
        // so the deferred deletes are sent by hand on each round. Without that the wait could go
        // on with the sheet closed but still alive.
        waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        });
    }

    // Order 1 is the number the test store gives to the first checkout of a test.
    QUrl successURL() const { return QUrl(store.origin() + QStringLiteral("/pay_success.php?order=1")); }

    // The arguments of one onFinished call.
    struct Finished
    {
        QList<qint64> paid;
        QString status;
    };
    QList<Finished> finished;
    // The waits the sheet asked its scheduler for, in milliseconds and in the order asked.
    QList<int> delays;

private:
    // Declared after the two lists, so it is destroyed before them: a sheet that still belongs to
    // this window goes while the lists its callbacks write to are alive.
    QWidget m_parent;
};

} // namespace

TEST_F(StoreCheckoutTest, checkout_isRequestedOnTheFirstShowingOnly_inAnOffTheRecordProfile)
{
    QPointer<StoreCheckoutSheet> sheet = openSheet({1, 2});
    // No reply can have been handled yet, as no events ran since open(); this is the text of the
    // waiting state.
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("Preparing checkout\u2026"));
    // An off-the-record profile keeps cookies and cache in memory, so a payment leaves none of
    // them on disk.
    EXPECT_TRUE(sheet->webProfile()->isOffTheRecord());
    waitForOrder(sheet);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet->orderId(), 1);
    EXPECT_TRUE(sheet->statusLabel()->text().isEmpty());
    EXPECT_FALSE(sheet->spinner()->isHidden()); // until the page has loaded
    // A restore shows the window again: no second order.
    sheet->hide();
    // This second show event is what would send a second order if the sheet did not remember its
    // first.
    sheet->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(store.count(QStringLiteral("checkout.php")), 1);
    EXPECT_EQ(store.orders().size(), 1);
    EXPECT_EQ(store.orders().value(1), (QList<qint64>{1, 2}));
    const TestStore::Request request = lastApiRequest();
    // The ids travel as one form value, "1,2", whose comma is percent-encoded as %2C.
    EXPECT_TRUE(request.body.contains("themes=1%2C2")) << request.body.toStdString();
    sheet->close();
}

TEST_F(StoreCheckoutTest, failedCheckoutRequest_alerts_closes_andCallsNothingBack)
{
    // The item is there to show that a failed checkout leaves the cart as it was.
    StoreCart::shared().add(cartItem(theme(1)));
    TestStore::Fault fault;
    fault.status = 400;
    fault.body = R"({"error":"Checkout is closed."})";
    // Set before openSheet(), because the request goes out with the opening.
    store.setFault(QStringLiteral("checkout.php"), fault);
    QPointer<StoreCheckoutSheet> sheet = openSheet({1});
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    // The store's own error text reaches the user as the alert's smaller text.
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Checkout is closed."));
    // The callback is checked after the deletion, when the sheet can no longer make a late call.
    waitUntilGone(sheet);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(StoreCart::shared().items().size(), 1);
}

// A pay page server that takes connections and never answers.
class SilentPayServer
{
public:
    SilentPayServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied. The sockets stay open as children of the server: the client is connected
            // but gets no byte, which is a stalled load and not a refused one.
            while (m_server.nextPendingConnection())
                ++m_connections;
        });
    }

    // No port is given, so the system picks a free one. payURL() is right only after this call has
    // succeeded, since serverPort() is 0 before.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString payURL() const
    {
        return QStringLiteral("http://127.0.0.1:%1/pay.php?order=7").arg(m_server.serverPort());
    }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// The checkout reply points the sheet at the silent server (loopback http under the test switch).
void pointCheckoutAt(TestStore &store, const QString &payURL)
{
    StoreAPI::setLoopbackHttpAllowedForTesting(true);
    // The status is left at its default, which the sheet takes as a success: only the body is
    // replaced. Order number 7 instead of 1 lets a test see that this reply was used.
    TestStore::Fault fault;
    fault.body = QJsonDocument(QJsonObject{{QStringLiteral("pay_url"), payURL},
                                           {QStringLiteral("order_id"), 7},
                                           {QStringLiteral("total_cents"), 500},
                                           {QStringLiteral("currency"), QStringLiteral("USD")},
                                           {QStringLiteral("vendor_count"), 1}})
                     .toJson(QJsonDocument::Compact);
    store.setFault(QStringLiteral("checkout.php"), fault);
}

TEST_F(StoreCheckoutTest, payPageThatNeverLoads_timesOut_alerts_closes_andLeavesTheCart)
{
    StoreCart::shared().add(cartItem(theme(1)));
    SilentPayServer pay;
    ASSERT_TRUE(pay.listen());
    pointCheckoutAt(store, pay.payURL());
    // Long enough for a slow web engine to ask for the page before the sheet gives up on it.
    QPointer<StoreCheckoutSheet> sheet = openSheet({1}, 5000);
    // The time-out starts to matter once the order is known and the pay page is being loaded, so
    // the test first waits for the order.
    waitForOrder(sheet);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet->orderId(), 7);
    EXPECT_TRUE(sheet->payPageTimeoutPending());
    // Ends on an alert as well, so an engine that never connects fails the next check instead of
    // keeping the test waiting.
    waitUntil([&] { return pay.connections() >= 1 || !alerts().empty(); });
    EXPECT_GE(pay.connections(), 1); // the page was asked for, and never came
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Theme Store"));
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("The request timed out."));
    waitUntilGone(sheet);
    // Counted again after the deletion: the closing itself must not raise a second alert.
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_TRUE(finished.isEmpty());
    // A time-out is no sign of payment, so the order's status is not asked for.
    EXPECT_EQ(store.count(QStringLiteral("order_status.php")), 0);
    EXPECT_EQ(StoreCart::shared().items().size(), 1);
}

// Three ways to stop the time-out, each with its own server and sheet. Every block waits for its
// sheet to be gone, so that nothing of it reaches into the next one.
TEST_F(StoreCheckoutTest, payPageTimeout_endsWithTheLoad_thePaymentReport_orTheSheetsClosing)
{
    // A page that loads: the time-out stops with it.
    {
        QTcpServer page;
        ASSERT_TRUE(page.listen(QHostAddress::LocalHost));
        QObject::connect(&page, &QTcpServer::newConnection, [&page] {
            while (QTcpSocket *socket = page.nextPendingConnection()) {
                // The socket is also the context object, so the handler is dropped together with
                // it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The length must match the body for the load to finish: "<p>Pay</p>" is 10
                    // bytes and the three line feeds make 13.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                                  "Connection: close\r\n\r\n<p>Pay</p>\n\n\n");
                    // Qt closes the socket after the pending bytes are written, so the reply is
                    // not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        pointCheckoutAt(store, QStringLiteral("http://127.0.0.1:%1/pay.php?order=7").arg(page.serverPort()));
        // No time-out is passed, so the sheet runs with its real one; if the wait below ends
        // early, it is the load that stopped it.
        QPointer<StoreCheckoutSheet> sheet = openSheet({1});
        waitForOrder(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->payPageTimeoutPending());
        waitUntil([&] { return !sheet->payPageTimeoutPending(); }); // 60 s, far beyond the load
        EXPECT_TRUE(sheet->spinner()->isHidden());                  // the page loaded
        EXPECT_GE(store.count(QStringLiteral("checkout.php")), 1);
        sheet->close();
        waitUntilGone(sheet);
    }
    // The success page seen while the pay page still loads: polling goes on, the time-out is off.
    {
        SilentPayServer pay;
        ASSERT_TRUE(pay.listen());
        pointCheckoutAt(store, pay.payURL());
        // A pending order gives no final answer, so the sheet does not finish on the first poll.
        store.setOrderScript({{QStringLiteral("pending"), QList<qint64>{}}});
        QPointer<StoreCheckoutSheet> sheet = openSheet({1});
        waitForOrder(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->payPageTimeoutPending());
        // False refuses the navigation. The address serves as the report of payment and sets off
        // the polling, even though the pay page has not loaded.
        EXPECT_FALSE(sheet->decidePolicy(successURL()));
        EXPECT_TRUE(sheet->handedOff());
        EXPECT_FALSE(sheet->payPageTimeoutPending());
        sheet->close();
        waitUntilGone(sheet);
    }
    // Cancelled while the page loads: the closed sheet, not yet deleted, times nothing.
    {
        SilentPayServer pay;
        ASSERT_TRUE(pay.listen());
        pointCheckoutAt(store, pay.payURL());
        QPointer<StoreCheckoutSheet> sheet = openSheet({1});
        waitForOrder(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->payPageTimeoutPending());
        // cancel() closes the sheet but leaves the object until the deferred delete is sent. In
        // that gap a timer still running could raise an alert for a purchase the user gave up.
        sheet->cancel();
        ASSERT_TRUE(sheet); // deleted later
        EXPECT_FALSE(sheet->payPageTimeoutPending());
        waitUntilGone(sheet);
    }
}

TEST_F(StoreCheckoutTest, cancel_closesAndCallsNothingBack)
{
    QPointer<StoreCheckoutSheet> sheet = openSheet({1});
    waitForOrder(sheet);
    sheet->cancel();
    waitUntilGone(sheet);
    // A cancelled purchase has no result, so the callback stays silent and the caller is told
    // nothing.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(store.count(QStringLiteral("order_status.php")), 0);
}

TEST_F(StoreCheckoutTest, navigationPolicy_cancelsTheSuccessPage_andPollsOnce)
{
    store.setOrderScript({{QStringLiteral("pending"), QList<qint64>{}}});
    QPointer<StoreCheckoutSheet> sheet = openSheet({1});
    // Before the order is known the success page starts nothing.
    EXPECT_FALSE(sheet->decidePolicy(successURL()));
    // The address is refused even without an order, but there is no order number to poll with yet.
    EXPECT_FALSE(sheet->handedOff());
    waitForOrder(sheet);
    // Addresses that are not the success page go through: an empty one, the pay page itself, and
    // one that merely has the success page's name inside a longer file name.
    EXPECT_TRUE(sheet->decidePolicy(QUrl()));
    EXPECT_TRUE(sheet->decidePolicy(QUrl(store.origin() + QStringLiteral("/pay.php?order=1"))));
    EXPECT_TRUE(sheet->decidePolicy(QUrl(QStringLiteral("https://pay.example/pay_success.php.html"))));
    EXPECT_FALSE(sheet->handedOff());
    // The same address as before, but now the order is known and the hand-off takes place.
    EXPECT_FALSE(sheet->decidePolicy(successURL()));
    EXPECT_TRUE(sheet->handedOff());
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("Completing purchase\u2026"));
    EXPECT_FALSE(sheet->spinner()->isHidden());
    // A page may ask for the success address twice. The second request is refused as well but must
    // not start a second round of polling.
    EXPECT_FALSE(sheet->decidePolicy(successURL()));
    waitUntil([&] { return !finished.isEmpty(); });
    // One polling: 11 requests, not 22.
    EXPECT_EQ(store.count(QStringLiteral("order_status.php")), 11);
}

TEST_F(StoreCheckoutTest, pendingOnEveryReply_gives11Requests1500msApart_thenTheLastReply)
{
    // Ten pending replies without paid themes, then an eleventh, also pending, that lists theme 1.
    // The differing list shows which reply the sheet reports when it gives up.
    QList<TestStore::OrderStep> script(10, {QStringLiteral("pending"), QList<qint64>{}});
    script.append({QStringLiteral("pending"), QList<qint64>{1}});
    store.setOrderScript(script);
    QPointer<StoreCheckoutSheet> sheet = openSheet({1});
    waitForOrder(sheet);
    // Called directly, so the test needs no navigation to start the polling.
    sheet->beginOrderPolling();
    waitUntil([&] { return !finished.isEmpty(); });
    EXPECT_EQ(store.count(QStringLiteral("order_status.php")), 11);
    // Eleven requests have ten gaps between them, and no wait follows the last one.
    EXPECT_EQ(delays, QList<int>(10, 1500));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].paid, QList<qint64>{1});
    EXPECT_EQ(finished[0].status, QStringLiteral("pending"));
    waitUntilGone(sheet);
}

TEST_F(StoreCheckoutTest, orderStatus_finalRepliesEndAtOnce_failuresEndAsProcessing)
{
    // One case: what the store answers, then how many requests and which result the sheet should
    // come to.
    struct Row
    {
        const char *name;
        QList<TestStore::OrderStep> script;
        bool failing;
        int requests;
        QList<qint64> paid;
        QString status;
    };
    // With an empty script the store answers "complete" with all ordered themes, as the first row
    // expects. A reply without a paid list, the std::nullopt of the "failed" row, ends up as an
    // empty list. When every request fails, the sheet retries up to 11 times and reports
    // "processing" itself, since no reply ever gave it a status.
    const Row rows[] = {
        {"complete", {}, false, 1, {1, 2}, QStringLiteral("complete")},
        {"pending then partial",
         {{QStringLiteral("pending"), QList<qint64>{}},
          {QStringLiteral("partial_failure"), QList<qint64>{2}}},
         false,
         2,
         {2},
         QStringLiteral("partial_failure")},
        {"failed", {{QStringLiteral("failed"), std::nullopt}}, false, 1, {}, QStringLiteral("failed")},
        {"every request fails", {}, true, 11, {}, QStringLiteral("processing")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one fixture, so lists and request counts are emptied to make the expected
        // numbers count for one row alone.
        finished.clear();
        delays.clear();
        store.clearRecords();
        store.setOrderScript(row.script);
        if (row.failing) {
            TestStore::Fault fault;
            fault.status = 500;
            fault.body = R"({"error":"Try later."})";
            store.setFault(QStringLiteral("order_status.php"), fault);
        } else {
            // A fault stays set until it is cleared; without this, a row placed after the failing
            // one would inherit it.
            store.clearFault(QStringLiteral("order_status.php"));
        }
        QPointer<StoreCheckoutSheet> sheet = openSheet({1, 2});
        waitForOrder(sheet);
        sheet->beginOrderPolling();
        waitUntil([&] { return !finished.isEmpty(); });
        EXPECT_EQ(store.count(QStringLiteral("order_status.php")), row.requests);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished[0].paid, row.paid);
        EXPECT_EQ(finished[0].status, row.status);
        // The next row may start only when this sheet is gone, or a late request of it would be
        // counted there.
        waitUntilGone(sheet);
    }
}

TEST_F(StoreCheckoutTest, cartCheckout_paysDownloadsAndEmptiesTheCart)
{
    for (qint64 id : {1, 2})
        StoreCart::shared().add(cartItem(theme(id)));
    QWidget window;
    window.show();
    auto *cart = new StoreCartViewController(&window);
    int completed = 0;
    cart->onPurchaseCompleted = [&] {
        ++completed;
    };
    cart->open();
    // The cart makes this sheet itself, so the recording scheduler is not installed. The store's
    // first reply is already "complete", and no real retry wait comes up.
    cart->checkout();
    EXPECT_TRUE(cart->checkoutButton()->isEnabled());
    QPointer<StoreCheckoutSheet> sheet = cart->checkoutSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->themeIds(), (QList<qint64>{1, 2}));
    waitForOrder(sheet);
    // Stands in for the pay page's redirect; from here the polling, the downloads and the emptying
    // of the cart follow by themselves.
    sheet->decidePolicy(QUrl(store.origin() + QStringLiteral("/pay_success.php?order=1")));
    // The alert closes the whole purchase, so the checks below need no waits of their own.
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].title, QStringLiteral("2 themes added to your store themes."));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(StoreCart::shared().items().isEmpty());
    EXPECT_FALSE(cart->emptyLabel()->isHidden());
    for (qint64 id : {1, 2})
        EXPECT_TRUE(QFile::exists(storeThemePath(theme(id).name)));
    cart->close();
}

// The whole road: two themes of two creators through the cart, paid on the pay page in the web
// view, which goes on to the success page by itself.
TEST_F(StoreCheckoutTest, endToEnd_twoCreatorsPaidInTheWebView_landInTheStoreThemesFolder)
{
    // The test's premise: with a single creator it would not cover an order split between two.
    ASSERT_NE(theme(1).vendor, theme(2).vendor);
    for (qint64 id : {1, 2})
        StoreCart::shared().add(cartItem(theme(id)));
    // Set before the checkout, because the pay page is served with it and the test clicks nothing
    // on that page.
    store.setPayPageAutoSuccess(300);
    QWidget window;
    window.resize(1000, 660);
    window.show();
    auto *cart = new StoreCartViewController(&window);
    cart->open();
    EXPECT_FALSE(cart->disclosureLabel()->text().isEmpty());
    cart->checkout();
    QPointer<StoreCheckoutSheet> sheet = cart->checkoutSheet();
    ASSERT_TRUE(sheet);
    // The engine does not know the test store's authority: the test, not the product, accepts a
    // certificate that this authority signed.
    const QList<QSslCertificate> authority = QSslCertificate::fromData(TestStore::caCertificatePem());
    ASSERT_FALSE(authority.isEmpty());
    // Connected right after checkout(), before events run again, so the first certificate error
    // already finds this handler. The page is the context object and ends the connection when it
    // goes.
    QObject::connect(sheet->webView()->page(), &QWebEnginePage::certificateError,
                     [authority](const QWebEngineCertificateError &error) {
                         const QList<QSslCertificate> chain = error.certificateChain();
                         // The signal hands over a const object, while accepting and rejecting are
                         // non-const calls. The copy shares its state with the original, so the
                         // decision counts for the real error.
                         auto copy = error;
                         // The check for an empty chain has to come before last(), which must not
                         // be called on an empty list.
                         if (error.url().host() == QLatin1String("127.0.0.1") && !chain.isEmpty() &&
                             chain.last().issuerInfo(QSslCertificate::CommonName) ==
                                 authority.first().subjectInfo(QSslCertificate::CommonName))
                             copy.acceptCertificate();
                         else
                             copy.rejectCertificate();
                     });
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].title, QStringLiteral("2 themes added to your store themes."));
    EXPECT_GE(store.count(QStringLiteral("/pay.php")), 1);
    // The success page was cancelled in the sheet, never loaded.
    EXPECT_EQ(store.count(QStringLiteral("/pay_success.php")), 0);
    EXPECT_TRUE(StoreCart::shared().items().isEmpty());
    for (qint64 id : {1, 2}) {
        QFile file(storeThemePath(theme(id).name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The saved files are compared byte for byte, so a truncated or swapped download would
        // show.
        EXPECT_EQ(file.readAll(), theme(id).file);
    }
    cart->close();
}
