/*
 * Drives the seller page against a local test store and checks what the page shows, which requests
 * arrived and which addresses were opened. A typical case sets the store's replies, builds a view,
 * calls loadStatus, runs the event loop until a wait condition holds, then compares texts, buttons
 * and counts. The fixture puts a recorder in place of the URL opener, so an address meant for the
 * browser lands in a list. The store's request counts add up through a whole test, so each later
 * wait has to include what earlier steps already sent.
 */
#include "storecardrowview.h"
#include "storecolors.h"
#include "storepublishviewcontroller.h"
#include "storesellviewcontroller.h"
#include "storeviewsfixture.h"
#include "storeviewsupport.h"
#include "workspace/urlopener.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Complete status replies, so that a test can queue them as they stand. With charges and account
// both false, this one gives the intro state whatever details_submitted says.
const QByteArray kIntro =
    R"({"has_account":false,"charges_enabled":false,"details_submitted":false,"needs_onboarding":true})";
const QByteArray kIncomplete =
    R"({"has_account":true,"charges_enabled":false,"details_submitted":false,"needs_onboarding":true})";
const QByteArray kVerifying =
    R"({"has_account":true,"charges_enabled":false,"details_submitted":true,"needs_onboarding":false})";
// charges_enabled makes the page go on from the status reply to the listings request by itself.
// Tests that wait for listings right after loadStatus rely on this.
const QByteArray kSelling =
    R"({"has_account":true,"charges_enabled":true,"details_submitted":true,"needs_onboarding":false})";

// The expected texts are full copies of what the page shows, so a change of wording on the page
// has to be made here too.
const QString kIntroText = QStringLiteral(
    "Sell the themes you design to other Tintora users. Set up a free Stripe account to receive payments "
    "directly \u2014 Tintora takes no commission.");
const QString kVerifyingText = QStringLiteral("Your seller details were submitted and Stripe is verifying "
                                              "them. This usually takes a few minutes \u2014 you "
                                              "can sell as soon as it completes.");
const QString kIncompleteText = QStringLiteral(
    "Your seller account setup is incomplete. Finish onboarding to start selling your themes.");
// Shown once the browser has been opened, and kept while polling goes on. The polling test
// compares against it to prove that a reply changed nothing.
const QString kBrowserText =
    QStringLiteral("Complete your seller setup in the browser that just opened. This will "
                   "update automatically when you're done.");

class StoreSellTest : public StoreViewsTest
{
protected:
    void SetUp() override
    {
        // The base is set up first. The opener captures this fixture, so it may stay installed
        // only as long as the fixture lives. Returning true tells the page that the address was
        // opened.
        StoreViewsTest::SetUp();
        workspace::setURLOpenerForTesting([this](const QString &url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // Taken out before the base is torn down, because the opener writes to a member of this
        // object.
        workspace::setURLOpenerForTesting({});
        StoreViewsTest::TearDown();
    }

    static void waitForStatus(StoreSellViewController &view)
    {
        // The hidden spinner marks the end of a status load. Call this after loadStatus: a spinner
        // that is still hidden from before would end the wait at once.
        waitUntil([&] { return view.spinner()->isHidden(); });
    }
    // Runs the event loop until the n-th listings request has been answered and handled.
    void waitForListings(int requests)
    {
        // The count only speaks for the store's side. The settling time after it lets the view
        // receive the reply and act on it. The comparison is >=, so an extra request cannot make
        // the wait hang.
        waitUntil([&] { return store.count(QStringLiteral("vendor/listings.php")) >= requests; });
        settle();
    }
    // The local store answers within milliseconds of a request's arrival.
    static void settle(qint64 ms = 300)
    {
        // Keeps going for the whole span instead of stopping when the queue is empty, since a
        // reply may still be on its way at that moment.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // Runs the event loop until the n-th status request has been answered and handled.
    void waitForStatusRequests(int n)
    {
        // Here n is the total for the test, not the number since the last call: after one
        // loadStatus, the first poll is request 2.
        waitUntil([&] { return store.count(QStringLiteral("vendor/status.php")) >= n; });
        settle();
    }
    static void setOnboarding(TestStore &store, const QByteArray &body)
    {
        // A fault is also the way to give a canned good reply. Only the body is set, so the status
        // code and the delay keep their defaults.
        TestStore::Fault fault;
        fault.body = body;
        store.setFault(QStringLiteral("vendor/onboard.php"), fault);
    }

    // Addresses given to the opener, in order. It stays empty when the page refuses an address,
    // and tests that loop over rows clear it for each row.
    QStringList opened;
};

} // namespace

// Tests the choice of state alone: stateFor is static and takes a plain status, so neither a view
// nor a store is needed.
TEST(StoreSellStates, theFirstRuleThatAppliesWins)
{
    struct Row
    {
        bool hasAccount, chargesEnabled, detailsSubmitted;
        StoreSellViewController::State state;
    };
    using S = StoreSellViewController::State;
    // The order is charges, then account, then details. {false, true, false} gives listings
    // although there is no account, and {false, false, true} gives intro although details were
    // submitted.
    const Row rows[] = {
        {false, false, false, S::intro},     {false, false, true, S::intro}, // the account test comes first
        {true, false, false, S::incomplete}, {true, false, true, S::verifying},
        {false, true, false, S::listings}, // charges enabled wins whatever else
        {true, true, true, S::listings},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.state));
        VendorStatus status;
        status.has_account = row.hasAccount;
        status.charges_enabled = row.chargesEnabled;
        status.details_submitted = row.detailsSubmitted;
        EXPECT_EQ(StoreSellViewController::stateFor(status), row.state);
    }
}

TEST_F(StoreSellTest, stateMessages_showEveryLine_noneCutOff)
{
    // The three states that show a message, with texts of different lengths, each in a new view so
    // that no geometry is left over from the one before.
    for (const QByteArray &reply : {kIntro, kVerifying, kIncomplete}) {
        SCOPED_TRACE(reply.constData());
        store.setVendorStatuses({reply});
        StoreSellViewController view;
        // The view is sized and really shown before loading, because the label's height and width
        // mean nothing until a layout has run.
        view.resize(1000, 700);
        view.show();
        view.loadStatus();
        waitForStatus(view);
        // The new text asks for another layout through the event queue. This pass lets it happen
        // before anything is measured.
        QCoreApplication::processEvents();
        QLabel *message = view.messageLabel();
        // Stops here on an empty label, which would pass the height checks without proving
        // anything.
        ASSERT_FALSE(message->text().isEmpty());
        // The label is as high as its lines at its width, and the stack holds it whole.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_TRUE(view.centerStack()->rect().contains(message->geometry()));
        // The window is 1000 wide, so this shows that the block keeps to its own limit and the
        // text has to wrap.
        EXPECT_LE(view.centerStack()->width(), 420);
    }
}

TEST_F(StoreSellTest, statusReplies_showTheirStates)
{
    struct Row
    {
        const char *name;
        QByteArray reply;
        QString message;
        QString button;
    };
    // The second row has submitted details but no account, and must still look exactly like the
    // plain intro.
    const Row rows[] = {
        {"intro", kIntro, kIntroText, QStringLiteral("Become a Seller")},
        {"intro with details",
         R"({"has_account":false,"charges_enabled":false,"details_submitted":true,"needs_onboarding":false})",
         kIntroText, QStringLiteral("Become a Seller")},
        {"verifying", kVerifying, kVerifyingText, QStringLiteral("Refresh Status")},
        {"incomplete", kIncomplete, kIncompleteText, QStringLiteral("Continue Setup")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store.setVendorStatuses({row.reply});
        StoreSellViewController view;
        view.loadStatus();
        waitForStatus(view);
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // every child here, as the view is never shown.
        EXPECT_FALSE(view.centerStack()->isHidden());
        EXPECT_TRUE(view.toolbar()->isHidden());
        EXPECT_TRUE(view.listingsTable()->isHidden());
        EXPECT_EQ(view.messageLabel()->text(), row.message);
        EXPECT_FALSE(view.primaryButton()->isHidden());
        EXPECT_EQ(view.primaryButton()->text(), row.button);
    }
    // A failed request: its text, no button.
    TestStore::Fault fault;
    // On an error status the page shows the error text from the body, and offers no button because
    // there is no seller state to act on.
    fault.status = 500;
    fault.body = R"({"error":"Seller service down."})";
    store.setFault(QStringLiteral("vendor/status.php"), fault);
    StoreSellViewController view;
    view.loadStatus();
    waitForStatus(view);
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Seller service down."));
    EXPECT_TRUE(view.primaryButton()->isHidden());
    // This view is new and its only request failed, so it has no earlier status to hold.
    EXPECT_FALSE(view.status().has_value());
}

TEST_F(StoreSellTest, listings_showPillsAndButtonsByStatus_andTogglesSendTheirAction)
{
    store.setVendorStatuses({kSelling});
    // Prices and earnings are in the currency's smallest unit: 499 with 3 sold and 1497 earned
    // must read $4.99, 3 sold and $14.97 earned.
    store.setListings(
        {{41, QStringLiteral("Dusk"), QStringLiteral("live"), 499, QStringLiteral("USD"), 3, 1497},
         {42, QStringLiteral("Dawn"), QStringLiteral("draft"), 299, QStringLiteral("USD"), 0, 0},
         {43, QStringLiteral("Noon"), QStringLiteral("pending"), 100, QStringLiteral("USD"), 1, 100}});
    // Money is formatted by the default locale, so it is fixed before the rows are made. Otherwise
    // the expected strings would depend on the machine.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    StoreSellViewController view;
    int changed = 0;
    view.onListingsChanged = [&] {
        ++changed;
    };
    // No loadListings call is needed: the selling status leads to the first listings request.
    view.loadStatus();
    waitForListings(1);
    EXPECT_TRUE(view.centerStack()->isHidden());
    EXPECT_FALSE(view.toolbar()->isHidden());
    EXPECT_FALSE(view.publishButton()->isHidden());
    EXPECT_FALSE(view.dashboardButton()->isHidden());
    EXPECT_TRUE(view.listingsEmptyStack()->isHidden());
    ASSERT_EQ(view.listingsTable()->rowCount(), 3);
    struct Row
    {
        QString subtitle;
        QString pill;
        QColor colour;
        QString button;
    };
    // Live and draft rows both offer Unlist, and the pending one offers Relist. The pill shows the
    // status in capitals, each in its own colour.
    const Row rows[] = {
        {QStringLiteral("$4.99  \u00B7  3 sold  \u00B7  $14.97 earned"), QStringLiteral("LIVE"),
         QColor(52, 199, 89), QStringLiteral("Unlist")},
        {QStringLiteral("$2.99  \u00B7  0 sold  \u00B7  $0.00 earned"), QStringLiteral("DRAFT"),
         QColor(255, 149, 0), QStringLiteral("Unlist")},
        {QStringLiteral("$1.00  \u00B7  1 sold  \u00B7  $1.00 earned"), QStringLiteral("PENDING"),
         StoreColors::textSecondary(), QStringLiteral("Relist")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        StoreCardRowView *card = view.rowView(i);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->subtitleLabel()->text(), rows[i].subtitle);
        auto *pill = card->findChild<StorePillView *>();
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->label()->text(), rows[i].pill);
        // rgb() leaves out alpha and the colour's internal format, both of which QColor's own
        // comparison would take into account.
        EXPECT_EQ(pill->label()->palette().color(QPalette::WindowText).rgb(), rows[i].colour.rgb());
        EXPECT_EQ(card->findChild<QPushButton *>()->text(), rows[i].button);
    }
    QLocale::setDefault(QLocale::c());
    // Row 2 is listing 43, which offers Relist. A toggle ends in a reload, so waiting for the
    // second listings request makes sure this update is done before the next click.
    view.rowView(2)->findChild<QPushButton *>()->click();
    waitForListings(2);
    // The row view is looked up again instead of kept from the loop above, since a reload draws
    // the rows anew.
    view.rowView(0)->findChild<QPushButton *>()->click();
    waitForListings(3);
    EXPECT_EQ(store.listingUpdates(),
              (QStringList{QStringLiteral("43:relist"), QStringLiteral("41:unlist")}));
    // One call for each toggle: three lists were loaded by now, so plain loading does not count as
    // a change.
    EXPECT_EQ(changed, 2);
    // The row is drawn again once the reloaded listings arrive, which a slow run can take longer
    // than the settling time for.
    const auto firstButton = [&] {
        // While the row is being replaced there may be no card or button. An empty text then keeps
        // the loop below waiting instead of following a null pointer.
        StoreCardRowView *card = view.rowView(0);
        QPushButton *button = card ? card->findChild<QPushButton *>() : nullptr;
        return button ? button->text() : QString();
    };
    QElapsedTimer clock;
    clock.start();
    // The limit of 10 seconds only ends the wait. The check after it reports the failure, with the
    // text that was found.
    while (firstButton() != QLatin1String("Relist") && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(firstButton(), QStringLiteral("Relist"));
}

TEST_F(StoreSellTest, emptyAndFailedListings_showTheBlockOnlyWithTheList)
{
    store.setVendorStatuses({kSelling});
    StoreSellViewController view;
    view.loadStatus();
    // The test sets no listings, so the store answers with an empty list.
    waitForListings(1);
    EXPECT_FALSE(view.listingsEmptyStack()->isHidden());
    EXPECT_EQ(storeview::emptyStateTitle(view.listingsEmptyStack()),
              QStringLiteral("No Themes on the Store"));
    EXPECT_EQ(storeview::emptyStateMessage(view.listingsEmptyStack()),
              QStringLiteral("Publish a theme you created to start selling."));

    TestStore::Fault fault;
    fault.status = 500;
    fault.body = R"({"error":"Listings unavailable."})";
    store.setFault(QStringLiteral("vendor/listings.php"), fault);
    view.loadListings();
    // Waits for the title itself to change, as a request count would be reached before the page
    // has handled the failure.
    waitUntil([&] {
        return storeview::emptyStateTitle(view.listingsEmptyStack()) !=
               QStringLiteral("No Themes on the Store");
    });
    EXPECT_EQ(storeview::emptyStateTitle(view.listingsEmptyStack()),
              QStringLiteral("Couldn't Load Your Listings"));
    EXPECT_EQ(storeview::emptyStateMessage(view.listingsEmptyStack()),
              QStringLiteral("Listings unavailable."));
    EXPECT_FALSE(view.listingsEmptyStack()->isHidden());

    // With the list area hidden (a message state), a reply leaves the block hidden.
    store.clearFault(QStringLiteral("vendor/listings.php"));
    // From here the page is in a message state. The fault is gone, so the next reply is the same
    // empty list that showed the block at the start of the test.
    view.showMessage(QStringLiteral("x"));
    const int before = store.count(QStringLiteral("vendor/listings.php"));
    view.loadListings();
    waitForListings(before + 1);
    EXPECT_TRUE(view.listingsEmptyStack()->isHidden());
}

TEST_F(StoreSellTest, listingsAnsweredOutOfOrder_theNewestRequestWins)
{
    // A reload started before a publish can be answered after the reload the publish started: its
    // older list must not replace the newer one, as nothing would load the list again.
    store.setVendorStatuses({kSelling});
    store.setListings(
        {{41, QStringLiteral("Dusk"), QStringLiteral("live"), 499, QStringLiteral("USD"), 0, 0}});
    // The first request has to meet this fault and the second must not. So the test waits until
    // the store has counted the first before it clears the fault.
    TestStore::Fault slowAndOld;
    slowAndOld.body = R"({"items":[]})";
    slowAndOld.delayMs = 1500;
    store.setFault(QStringLiteral("vendor/listings.php"), slowAndOld);
    StoreSellViewController view;
    view.loadStatus();
    waitUntil([&] { return store.count(QStringLiteral("vendor/listings.php")) >= 1; });
    store.clearFault(QStringLiteral("vendor/listings.php"));
    view.loadListings();
    // The second reply carries Dusk, so one row means the newer list is in place while the older,
    // empty one is still held back for the rest of its 1500 ms.
    waitUntil([&] { return view.numberOfRows() == 1; });
    settle(2500); // past the older reply's arrival
    EXPECT_EQ(view.numberOfRows(), 1);
    EXPECT_EQ(view.listingsTable()->rowCount(), 1);
    EXPECT_TRUE(view.listingsEmptyStack()->isHidden());
}

TEST_F(StoreSellTest, onboarding_opensTheBrowser_pollsEvery4s_andStopsOnChargesEnabled)
{
    // Replies are used in order, one for each status request: loadStatus gets the intro, and the
    // three poll ticks get the rest.
    store.setVendorStatuses({kIntro, R"({"error":"x"})", kVerifying, kSelling});
    StoreSellViewController view;
    view.loadStatus();
    waitForStatus(view);
    view.primaryTapped();
    // Checked before the event loop runs again: the tap itself must disable the button, so that a
    // second tap cannot start another onboarding request.
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Opening\u2026"));
    EXPECT_FALSE(view.primaryButton()->isEnabled());
    waitUntil([&] { return view.primaryButton()->isEnabled(); });
    ASSERT_EQ(opened, QStringList{store.origin() + QStringLiteral("/onboard")});
    EXPECT_EQ(view.messageLabel()->text(), kBrowserText);
    EXPECT_TRUE(view.primaryButton()->isHidden());
    ASSERT_NE(view.pollTimer(), nullptr);
    EXPECT_TRUE(view.pollTimer()->isActive());
    // Only the interval is checked. The ticks below are called by hand, which saves waiting four
    // seconds for each.
    EXPECT_EQ(view.pollTimer()->interval(), 4000);
    // A reply that is no status, then one verified but not enabled: nothing changes.
    for (int tick = 2; tick <= 3; ++tick) {
        // The loop starts at 2 because loadStatus was request 1, so tick is also the total to wait
        // for.
        view.pollTick();
        waitForStatusRequests(tick);
        EXPECT_EQ(view.messageLabel()->text(), kBrowserText);
        ASSERT_NE(view.pollTimer(), nullptr);
    }
    // The fourth reply has charges enabled. The page must drop the timer altogether and move on to
    // the listings.
    view.pollTick();
    waitForStatusRequests(4);
    waitForListings(1);
    EXPECT_EQ(view.pollTimer(), nullptr);
    EXPECT_TRUE(view.centerStack()->isHidden());
    EXPECT_FALSE(view.toolbar()->isHidden());
}

TEST_F(StoreSellTest, onboardingReplies_alreadyOnboardedReloads_failureRestoresTheState)
{
    store.setVendorStatuses({kIncomplete});
    StoreSellViewController view;
    view.loadStatus();
    waitForStatus(view);
    TestStore::Fault fault;
    fault.status = 502;
    fault.body = R"({"error":"Provider unreachable."})";
    store.setFault(QStringLiteral("vendor/onboard.php"), fault);
    view.primaryTapped();
    // The failure is reported through an alert, so its arrival in the record marks the end of the
    // request.
    waitUntil([&] { return !alerts().empty(); });
    EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Provider unreachable."));
    EXPECT_EQ(view.messageLabel()->text(), kIncompleteText);
    // The button showed its busy text during the request. Both text and state must come back, or
    // the user could not try again.
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Continue Setup"));
    EXPECT_TRUE(view.primaryButton()->isEnabled());

    // This reply carries no address: setup is already done, so the page asks for the status again
    // and neither opens a browser nor polls.
    setOnboarding(store, R"({"onboarded":true})");
    const int before = store.count(QStringLiteral("vendor/status.php"));
    view.primaryTapped();
    waitForStatusRequests(before + 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(view.pollTimer(), nullptr);

    // Verifying: the button only reloads.
    store.setVendorStatuses({kVerifying});
    view.loadStatus();
    waitForStatus(view);
    const int onboards = store.count(QStringLiteral("vendor/onboard.php"));
    view.primaryTapped();
    // The first status request after before came from the onboarded reply, the second from
    // loadStatus, and the third has to come from this tap.
    waitForStatusRequests(before + 3);
    EXPECT_EQ(store.count(QStringLiteral("vendor/onboard.php")), onboards);
}

TEST_F(StoreSellTest, onboardingAddress_opensOnlyWhenHttps)
{
    struct Row
    {
        const char *url;
        bool loopbackSwitch;
        bool opens;
    };
    const Row rows[] = {
        {"https://connect.example/onboard?acct=1", false, true},
        {"http://connect.example/onboard", false, false},
        {"http://connect.example/onboard", true, false},
        {"http://127.0.0.1:9/onboard", false, false},
        {"http://127.0.0.1:9/onboard", true, true}, // the test switch's loopback only
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ssh://connect.example/", false, false},
        {"/relative/onboard", false, false},
    };
    store.setVendorStatuses({kIntro});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        opened.clear();
        StoreAPI::setLoopbackHttpAllowedForTesting(row.loopbackSwitch);
        // The address is pasted into the JSON without escaping, so a new row must not contain
        // quotes or backslashes.
        setOnboarding(store, QByteArray(R"({"onboarded":false,"onboarding_url":")") + row.url + "\"}");
        StoreSellViewController view;
        view.loadStatus();
        waitForStatus(view);
        view.primaryTapped();
        waitUntil([&] { return view.primaryButton()->isEnabled(); });
        EXPECT_EQ(opened.size(), row.opens ? 1 : 0);
        // Polling starts only after an address was opened. A refused one puts the intro text and
        // its button back.
        EXPECT_EQ(view.pollTimer() != nullptr, row.opens);
        if (!row.opens) {
            EXPECT_EQ(view.messageLabel()->text(), kIntroText);
            EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Become a Seller"));
        }
        view.stopPolling();
    }
    // The switch is static and outlives the view, so it is left off whatever the last row had.
    StoreAPI::setLoopbackHttpAllowedForTesting(false);
}

TEST_F(StoreSellTest, dashboardAddress_opensOnlyWhenHttps)
{
    struct Row
    {
        const char *url;
        bool opens;
    };
    const Row rows[] = {
        {"https://dashboard.example/acct_1", true},
        {"http://dashboard.example/acct_1", false},
        {"file:///etc/passwd", false},
        {"mailto:seller@example.com", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        opened.clear();
        alerts().clear();
        TestStore::Fault fault;
        fault.body = QByteArray(R"({"url":")") + row.url + "\"}";
        store.setFault(QStringLiteral("vendor/dashboard.php"), fault);
        StoreSellViewController view;
        // The dashboard needs no status first. Its button is disabled for the length of the
        // request, which gives the wait below its end signal.
        view.dashboardTapped();
        EXPECT_FALSE(view.dashboardButton()->isEnabled());
        waitUntil([&] { return view.dashboardButton()->isEnabled(); });
        EXPECT_EQ(opened.size(), row.opens ? 1 : 0);
        // Each row ends in exactly one of two ways: one address opened, or one alert.
        EXPECT_EQ(alerts().size(), row.opens ? 0u : 1u);
        // A failed EXPECT does not stop the test, so the size is tested again before the first
        // element is read.
        if (!row.opens && !alerts().empty()) {
            EXPECT_EQ(alerts()[0].informativeText, StoreAPIError::badResponse().localizedDescription());
        }
    }
}

TEST_F(StoreSellTest, closingTheWindow_stopsPolling_andShowingAgainReloadsOnceWithoutPolling)
{
    store.setVendorStatuses({kIntro});
    QWidget window;
    // The window is the parent and deletes the view when it goes out of scope.
    auto *view = new StoreSellViewController(&window);
    window.show();
    view->loadStatus(); // as the main view does on the segment switch
    waitForStatus(*view);
    view->primaryTapped();
    waitUntil([&] { return view->pollTimer() != nullptr; });
    // Hiding the window must stop the timer at once: no events are processed before the check.
    window.hide();
    EXPECT_EQ(view->pollTimer(), nullptr);
    const int before = store.count(QStringLiteral("vendor/status.php"));
    window.show();
    waitForStatusRequests(before + 1);
    waitForStatus(*view);
    // The wait accepts more requests than asked for. This exact count, taken after settling, is
    // what catches a second reload.
    EXPECT_EQ(store.count(QStringLiteral("vendor/status.php")), before + 1);
    EXPECT_EQ(view->pollTimer(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(), kIntroText);
}

TEST_F(StoreSellTest, switchingSegments_keepsPolling)
{
    store.setVendorStatuses({kIntro});
    QWidget window;
    auto *view = new StoreSellViewController(&window);
    window.show();
    view->loadStatus();
    waitForStatus(*view);
    view->primaryTapped();
    waitUntil([&] { return view->pollTimer() != nullptr; });
    // Only the view is hidden here, while its window stays open. Unlike closing the window, this
    // must leave the timer running.
    view->hide();
    view->show();
    ASSERT_NE(view->pollTimer(), nullptr);
    EXPECT_TRUE(view->pollTimer()->isActive());
}
