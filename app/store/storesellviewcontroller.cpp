/*
 * Takes a seller from account setup to managing listings. loadStatus() fetches the vendor status,
 * applyStatus() maps it to a state, and the view then shows either a centred message with one
 * button or the toolbar and the listings table. The button starts onboarding in the browser, after
 * which a timer polls until the account can take payments. Publishing a theme or toggling a
 * listing ends in loadListings(), which rebuilds the table. Callbacks hold the view through a
 * QPointer and share m_status and m_listings, while m_watchedWindow ties loading and polling to
 * the window being shown.
 */
#include "storesellviewcontroller.h"

#include "storeapi.h"
#include "storecardrowview.h"
#include "storecolors.h"
#include "storepublishviewcontroller.h"
#include "storetablesupport.h"
#include "storeviewsupport.h"
#include "workspace/urlopener.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Four seconds between status requests while the user completes onboarding in the browser.
constexpr int kPollIntervalMs = 4000;
const char kRowProperty[] = "storeRow";

constexpr int kCenterStackWidth = 420;

// A draft counts as shown, so its row offers Unlist; a status other than these two offers Relist.
// The button's title and the action sent both come from this test and so cannot disagree for the
// same listing.
bool isShownStatus(const QString &status)
{
    return status == QLatin1String("live") || status == QLatin1String("draft");
}

} // namespace

StoreSellViewController::StoreSellViewController(QWidget *parent)
    : QWidget(parent), m_spinner(new QProgressBar(this)),
      m_messageLabel(storeview::makeLabel(this, 14, QFont::Normal, StoreColors::textSecondary())),
      m_primaryButton(new QPushButton(this)),
      m_dashboardButton(new QPushButton(QStringLiteral("Open Stripe Dashboard"), this)),
      m_publishButton(new QPushButton(QStringLiteral("Publish a Theme\u2026"), this)),
      m_listingsTable(new QTableWidget(this)), m_toolbar(new QWidget(this)), m_centerStack(new QWidget(this)),
      m_listingsEmptyStack(
          storeview::makeEmptyState(QStringLiteral("No Themes on the Store"),
                                    QStringLiteral("Publish a theme you created to start selling."), this))
{
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(60);
    m_spinner->hide();
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_primaryButton->hide();
    m_dashboardButton->hide();
    m_publishButton->hide();
    connect(m_primaryButton, &QPushButton::clicked, this, &StoreSellViewController::primaryTapped);
    connect(m_dashboardButton, &QPushButton::clicked, this, &StoreSellViewController::dashboardTapped);
    connect(m_publishButton, &QPushButton::clicked, this, &StoreSellViewController::publishTapped);
    storeview::styleCardTable(m_listingsTable);

    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(16, 12, 16, 0);
    tools->setSpacing(10);
    tools->addWidget(m_publishButton);
    tools->addWidget(m_dashboardButton);
    tools->addStretch(1);

    auto *center = new QVBoxLayout(m_centerStack);
    center->setSpacing(14);
    center->addWidget(m_messageLabel);
    center->addWidget(m_primaryButton, 0, Qt::AlignHCenter);
    m_centerStack->setMaximumWidth(kCenterStackWidth);
    // The wrapping message is as wide as the stack may be: otherwise its lines are counted for one
    // width and drawn at a narrower one, cut off at the top and the bottom.
    const QMargins margins = center->contentsMargins();
    // With margins of 9 on both sides, for example, the label would be 420 - 18 = 402 wide.
    m_messageLabel->setFixedWidth(kCenterStackWidth - margins.left() - margins.right());
    m_listingsEmptyStack->hide();

    auto *listArea = new QVBoxLayout;
    listArea->setSpacing(4);
    listArea->addWidget(m_toolbar);
    listArea->addWidget(m_listingsTable, 1);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list area, the message, the empty state and the spinner overlap in one grid cell;
    // showMessage(), applyStatus() and the reply handlers decide which are visible.
    layout->addLayout(listArea, 0, 0);
    layout->addWidget(m_centerStack, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_listingsEmptyStack, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
}

// The order of the tests is the rule. Being able to take charges wins over the other flags, and a
// missing account is tested before the submitted details. An account with details submitted but
// charges still off is verifying; without the details it is incomplete.
StoreSellViewController::State StoreSellViewController::stateFor(const VendorStatus &status)
{
    if (status.charges_enabled)
        return State::listings;
    if (!status.has_account)
        return State::intro;
    if (status.details_submitted)
        return State::verifying;
    return State::incomplete;
}

QString StoreSellViewController::messageFor(State state)
{
    switch (state) {
    case State::listings:
        return QString();
    case State::intro:
        return QStringLiteral(
            "Sell the themes you design to other Tintora users. Set up a free Stripe account to "
            "receive payments directly \u2014 Tintora takes no commission.");
    case State::verifying:
        return QStringLiteral(
            "Your seller details were submitted and Stripe is verifying them. This usually takes "
            "a few minutes \u2014 you can sell as soon as it completes.");
    case State::incomplete:
        return QStringLiteral(
            "Your seller account setup is incomplete. Finish onboarding to start selling your themes.");
    }
    // Reached just for a value outside the enumerators, since each case above returns.
    return QString();
}

QString StoreSellViewController::buttonTitleFor(State state)
{
    switch (state) {
    case State::listings:
        return QString();
    case State::intro:
        return QStringLiteral("Become a Seller");
    case State::verifying:
        return QStringLiteral("Refresh Status");
    case State::incomplete:
        return QStringLiteral("Continue Setup");
    }
    return QString();
}

// The top-level window can change when the view is given a new parent, so the watch is checked on
// each show and moved to the new window. When the view is itself the window no filter is
// installed, and showEvent() and hideEvent() do the work instead.
void StoreSellViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_watchedWindow != window()) {
        if (m_watchedWindow && m_watchedWindow != this)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    // A window of its own appearing; in the store window the window's showing or the main view's
    // segment switch loads.
    if (m_watchedWindow == this)
        loadStatus();
}

void StoreSellViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Inside a larger window, hiding the view may just mean that another segment was chosen, so
    // polling goes on; eventFilter() stops it when the window hides.
    if (m_watchedWindow == this)
        stopPolling();
}

bool StoreSellViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && m_watchedWindow != this) {
        // The window closing ends polling, whichever segment is shown; it is not resumed.
        if (event->type() == QEvent::Hide)
            stopPolling();
        else if (event->type() == QEvent::Show && isVisibleTo(m_watchedWindow))
            loadStatus();
    }
    return QWidget::eventFilter(watched, event);
}

// May be called again at any time to refresh. On failure the error replaces the view's content,
// but m_status keeps the last status that was received.
void StoreSellViewController::loadStatus()
{
    m_spinner->show();
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().fetchVendorStatus([self](StoreResult<VendorStatus> result) {
        if (!self)
            return;
        self->m_spinner->hide();
        if (!result.ok()) {
            self->showMessage(result.error().localizedDescription());
            return;
        }
        // Kept because primaryTapped() later uses it to decide what the button does and to put the
        // view back after a failed onboarding.
        self->m_status = result.value();
        self->applyStatus(result.value());
    });
}

void StoreSellViewController::showMessage(const QString &text, const QString &buttonTitle)
{
    m_centerStack->show();
    m_listingsTable->hide();
    m_listingsEmptyStack->hide();
    m_toolbar->hide();
    // The text has to be set before the height is measured, because heightForWidth() works on the
    // label's current text.
    m_messageLabel->setText(text);
    // The stack is laid out at its size, not for its width: the message's lines are its least height.
    m_messageLabel->setMinimumHeight(m_messageLabel->heightForWidth(m_messageLabel->width()));
    // An empty title means that there is nothing to press, as with the listings state in
    // buttonTitleFor().
    if (buttonTitle.isEmpty()) {
        m_primaryButton->hide();
    } else {
        m_primaryButton->setText(buttonTitle);
        m_primaryButton->show();
    }
}

// Switches between the two layouts. The listings state also starts a new fetch, so each call in
// that state refreshes the table; the empty state is left to that fetch's reply, since it is not
// yet known whether there are listings.
void StoreSellViewController::applyStatus(const VendorStatus &status)
{
    const State state = stateFor(status);
    if (state == State::listings) {
        m_centerStack->hide();
        m_listingsTable->show();
        m_toolbar->show();
        m_publishButton->show();
        m_dashboardButton->show();
        loadListings();
        return;
    }
    m_listingsTable->hide();
    m_toolbar->hide();
    showMessage(messageFor(state), buttonTitleFor(state));
}

void StoreSellViewController::loadListings()
{
    // Replies can arrive out of order: an older list must not replace a newer one.
    const quint64 request = ++m_listingsRequest;
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().fetchListings([self, request](StoreResult<QList<VendorListing>> result) {
        // If requests 5 and 6 are under way and the reply to 5 comes last, 5 no longer equals the
        // counter's 6 and is dropped. A dropped reply leaves both the list and the table
        // untouched.
        if (!self || request != self->m_listingsRequest)
            return;
        if (result.ok()) {
            self->m_listings = result.value();
            // A failed load puts its error into this same widget, so the usual texts have to be
            // restored before it can be shown for an empty list.
            storeview::setEmptyStateTexts(self->m_listingsEmptyStack,
                                          QStringLiteral("No Themes on the Store"),
                                          QStringLiteral("Publish a theme you created to start selling."));
            // The empty state appears just when the list is empty and the table is in use. The
            // view may have switched to a message while the request ran. isHidden() reports an
            // explicit hide(), so a window that is itself not showing does not upset the test.
            self->m_listingsEmptyStack->setHidden(!self->m_listings.isEmpty() ||
                                                  self->m_listingsTable->isHidden());
        } else {
            self->m_listings.clear();
            storeview::setEmptyStateTexts(self->m_listingsEmptyStack,
                                          QStringLiteral("Couldn't Load Your Listings"),
                                          result.error().localizedDescription());
            // The failure is shown in the empty state's place, with the old rows cleared, so no
            // stale listing can be toggled.
            self->m_listingsEmptyStack->setHidden(self->m_listingsTable->isHidden());
        }
        self->reloadTable();
    });
}

void StoreSellViewController::reloadTable()
{
    // Rows are rebuilt as a whole because each button holds its row number, which is valid just
    // for the list it was built from.
    m_listingsTable->clearContents();
    m_listingsTable->setRowCount(numberOfRows());
    for (int row = 0; row < numberOfRows(); ++row)
        m_listingsTable->setCellWidget(row, 0, viewForRow(row));
}

StoreCardRowView *StoreSellViewController::rowView(int row) const
{
    return qobject_cast<StoreCardRowView *>(m_listingsTable->cellWidget(row, 0));
}

// Builds a new card on each call; reloadTable() hands it to the table, which then owns it. A row
// outside the list gives null.
StoreCardRowView *StoreSellViewController::viewForRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    const VendorListing &listing = m_listings.at(row);
    QColor colour = StoreColors::textSecondary();
    if (listing.status == QLatin1String("live"))
        colour = QColor(52, 199, 89); // the system green
    else if (listing.status == QLatin1String("draft"))
        colour = QColor(255, 149, 0); // the system orange
    auto *pill = new StorePillView(listing.status, colour);
    auto *button =
        new QPushButton(isShownStatus(listing.status) ? QStringLiteral("Unlist") : QStringLiteral("Relist"));
    button->setProperty(kRowProperty, row);
    QPointer<QPushButton> weakButton(button);
    // The weak pointer guards against a button that was destroyed before its handler runs;
    // toggleListing() accepts null.
    connect(button, &QPushButton::clicked, this, [this, weakButton] { toggleListing(weakButton); });
    auto *card = new StoreCardRowView({pill, button});
    card->layout()->setContentsMargins(16, 5, 16, 5);
    card->titleLabel()->setText(listing.name);
    card->subtitleLabel()->setText(
        StoreAPI::formatPrice(listing.price_cents, listing.currency) + QStringLiteral("  \u00B7  ") +
        QString::number(listing.sales_count) + QStringLiteral(" sold  \u00B7  ") +
        StoreAPI::formatPrice(listing.gross_cents, listing.currency) + QStringLiteral(" earned"));
    return card;
}

// Asks the store to change the listing and does not alter m_listings itself. The new status
// arrives with the reload that follows, so the row never shows a change that the store refused.
void StoreSellViewController::toggleListing(QPushButton *sender)
{
    if (!sender)
        return;
    const int row = sender->property(kRowProperty).toInt();
    if (row < 0 || row >= numberOfRows())
        return;
    // Copied, because a reload can replace m_listings and leave a reference into it dangling.
    const VendorListing listing = m_listings.at(row);
    const QString action =
        isShownStatus(listing.status) ? QStringLiteral("unlist") : QStringLiteral("relist");
    sender->setEnabled(false);
    QPointer<QPushButton> button(sender);
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().updateListing(listing.theme_id, std::nullopt, std::nullopt, action,
                                     [self, button](StoreResult<StoreNothing> result) {
                                         // The button may already be gone if the table was rebuilt
                                         // during the request, so it is tracked apart from the
                                         // view.
                                         if (button)
                                             button->setEnabled(true);
                                         if (!result.ok())
                                             storeview::showStoreWarning(
                                                 result.error().localizedDescription());
                                         if (!self)
                                             return;
                                         // Runs after a failure as well, so the table is brought
                                         // back in line with the store, and the owner is told in
                                         // both cases.
                                         self->loadListings();
                                         if (self->onListingsChanged)
                                             self->onListingsChanged();
                                     });
}

void StoreSellViewController::openInBrowser(const QUrl &url)
{
    workspace::openURL(url.toString(QUrl::FullyEncoded));
}

void StoreSellViewController::primaryTapped()
{
    // While verifying, the button reads "Refresh Status" and just fetches again. In the other
    // states that show it, it starts onboarding or resumes it.
    if (m_status && stateFor(*m_status) == State::verifying) {
        loadStatus();
        return;
    }
    const QString title = m_primaryButton->text();
    m_primaryButton->setEnabled(false);
    m_primaryButton->setText(QStringLiteral("Opening\u2026"));
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().startOnboarding(std::nullopt, [self, title](StoreResult<VendorOnboarding> result) {
        if (!self)
            return;
        self->m_primaryButton->setEnabled(true);
        // Rebuilds the message and the button title from the last known status, replacing
        // "Opening…"; without one, a default VendorStatus is used.
        const auto restore = [&] {
            self->applyStatus(self->m_status.value_or(VendorStatus()));
        };
        if (!result.ok()) {
            restore();
            storeview::showStoreWarning(result.error().localizedDescription());
            return;
        }
        const VendorOnboarding &reply = result.value();
        // The account needs no browser step, so the status is fetched anew and its reply sets the
        // view.
        if (reply.onboarded) {
            self->loadStatus();
            return;
        }
        // The desktop opener starts whatever handles a scheme: only https reaches it.
        const std::optional<QUrl> url =
            reply.onboarding_url ? StoreAPI::usableURL(reply.onboarding_url->toUtf8()) : std::nullopt;
        if (!url) {
            restore(); // no "Opening…" left on an enabled button
            return;
        }
        self->openInBrowser(*url);
        // When a poll finds that charges are enabled, applyStatus() replaces this text with the
        // listings.
        self->showMessage(
            QStringLiteral("Complete your seller setup in the browser that just opened. This will "
                           "update automatically when you're done."));
        self->startPolling();
    });
}

void StoreSellViewController::dashboardTapped()
{
    m_dashboardButton->setEnabled(false);
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().fetchDashboardURL([self](StoreResult<QUrl> result) {
        // Enabled again before the result is examined, so a failure leaves the button ready for
        // another try.
        if (self)
            self->m_dashboardButton->setEnabled(true);
        if (!result.ok()) {
            storeview::showStoreWarning(result.error().localizedDescription());
            return;
        }
        if (self)
            self->openInBrowser(result.value());
    });
}

void StoreSellViewController::publishTapped()
{
    auto *sheet = new StorePublishViewController(this);
    QPointer<StoreSellViewController> self(this);
    // Set before the sheet opens, as open() returns at once and the sheet reports back later. The
    // sheet calls it after a successful upload, not after a cancel.
    sheet->onPublished = [self] {
        if (!self)
            return;
        self->loadListings();
        if (self->onListingsChanged)
            self->onListingsChanged();
    };
    m_publishSheet = sheet;
    sheet->open();
}

StorePublishViewController *StoreSellViewController::publishSheet() const
{
    return m_publishSheet;
}

void StoreSellViewController::startPolling()
{
    // Onboarding can be started more than once; stopping first keeps a single timer running.
    stopPolling();
    auto *timer = new QTimer(this);
    timer->setInterval(kPollIntervalMs);
    connect(timer, &QTimer::timeout, this, &StoreSellViewController::pollTick);
    timer->start();
    m_pollTimer = timer;
}

// Does nothing when no timer is running, so callers need not check. deleteLater() puts the
// destruction off until control is back in the event loop, so the timer is not destroyed in the
// middle of its own signal.
void StoreSellViewController::stopPolling()
{
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer->deleteLater();
    }
    m_pollTimer = nullptr;
}

// Asks for the status like loadStatus(), but without the spinner or error messages, so the
// instructions on screen are not disturbed every four seconds.
void StoreSellViewController::pollTick()
{
    QPointer<StoreSellViewController> self(this);
    StoreAPI::shared().fetchVendorStatus([self](StoreResult<VendorStatus> result) {
        // Failures and accounts not yet taking payments change nothing; the timer keeps running.
        if (!self || !result.ok() || !result.value().charges_enabled)
            return;
        // Polling ends with the first status that allows charges; applyStatus() then shows the
        // toolbar and loads the listings.
        self->stopPolling();
        self->m_status = result.value();
        self->applyStatus(result.value());
    });
}
