#include "storecheckoutsheet.h"

#include "storeviewsupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr int kOrderAttempts = 10; // after the first request
constexpr int kRetryMs = 1500;
constexpr int kPayPageTimeoutMs = 60 * 1000;

bool isFinalStatus(const QString &status)
{
    return status == QLatin1String("complete") || status == QLatin1String("partial_failure") ||
           status == QLatin1String("failed");
}

} // namespace

// Asks the sheet about every navigation, in every frame.
class StoreCheckoutPage final : public QWebEnginePage
{
public:
    StoreCheckoutPage(QWebEngineProfile *profile, StoreCheckoutSheet *sheet)
        : QWebEnginePage(profile, sheet), m_sheet(sheet)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_sheet ? m_sheet->decidePolicy(url) : false;
    }

private:
    QPointer<StoreCheckoutSheet> m_sheet;
};

StoreCheckoutSheet::StoreCheckoutSheet(QList<qint64> themeIds, QWidget *parent)
    : QDialog(parent), m_themeIds(std::move(themeIds)),
      // The pay address carries the token: an off-the-record profile of the sheet's own keeps it out
      // of any history or cache on disk, and away from the application's other pages.
      m_profile(new QWebEngineProfile(this)), m_page(new StoreCheckoutPage(m_profile, this)),
      m_webView(new QWebEngineView(this)), m_spinner(new QProgressBar(this)),
      m_statusLabel(new QLabel(QStringLiteral("Preparing checkout\u2026"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)), m_payPageTimer(new QTimer(this))
{
    storeview::applyStorePalette(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    resize(460, 620);
    m_webView->setPage(m_page);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(40);
    QPalette palette = m_statusLabel->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_statusLabel->setPalette(palette);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 10, 12, 0);
    top->setSpacing(12);
    top->addWidget(m_cancelButton);
    top->addWidget(m_spinner);
    top->addSpacing(-4); // the label sits 8 points after the spinner
    top->addWidget(m_statusLabel, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);
    root->addLayout(top);
    root->addWidget(m_webView, 1);

    connect(m_cancelButton, &QPushButton::clicked, this, &StoreCheckoutSheet::cancel);
    m_payPageTimer->setSingleShot(true);
    m_payPageTimer->setInterval(kPayPageTimeoutMs);
    connect(m_payPageTimer, &QTimer::timeout, this, &StoreCheckoutSheet::payPageTimedOut);
    // A closed sheet waits for its deletion: its time-out must not alert meanwhile.
    connect(this, &QDialog::finished, m_payPageTimer, &QTimer::stop);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // The load ended either way: it can no longer time out.
        m_payPageTimer->stop();
        if (ok)
            setSpinning(false);
    });
    m_schedule = [this](int ms, std::function<void()> step) {
        QTimer::singleShot(ms, this, std::move(step));
    };
}

StoreCheckoutSheet::~StoreCheckoutSheet()
{
    // The page must go before its profile.
    m_webView->setPage(nullptr);
    delete m_page;
    m_page = nullptr;
}

void StoreCheckoutSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt shows a window again after every restore; a second request would open a second order
    // while the user may be paying the first.
    if (!m_checkoutRequested) {
        m_checkoutRequested = true;
        requestCheckout();
    }
}

void StoreCheckoutSheet::setPayPageTimeoutForTesting(int ms)
{
    m_payPageTimer->setInterval(ms);
}

bool StoreCheckoutSheet::payPageTimeoutPending() const
{
    return m_payPageTimer->isActive();
}

void StoreCheckoutSheet::payPageTimedOut()
{
    // A pay page that never came is a failed checkout: the same alert and closing as a failed
    // checkout request, with the text of a timed-out request. Nothing was paid; the cart stays.
    m_webView->stop();
    setSpinning(false);
    m_statusLabel->clear();
    QPointer<StoreCheckoutSheet> self(this);
    storeview::showStoreWarning(QStringLiteral("The request timed out."));
    if (self)
        close();
}

void StoreCheckoutSheet::setSpinning(bool spinning)
{
    m_spinner->setVisible(spinning);
}

void StoreCheckoutSheet::requestCheckout()
{
    QPointer<StoreCheckoutSheet> self(this);
    StoreAPI::shared().createCheckout(m_themeIds, [self](StoreResult<StoreAPI::CheckoutStarted> result) {
        if (!self)
            return;
        if (!result.ok()) {
            self->setSpinning(false);
            self->m_statusLabel->clear();
            storeview::showStoreWarning(result.error().localizedDescription());
            if (self)
                self->close();
            return;
        }
        self->m_orderId = result.value().session.order_id;
        self->m_statusLabel->clear();
        QWebEngineHttpRequest request(result.value().payURL);
        self->m_payPageTimer->start();
        self->m_webView->load(request);
    });
}

bool StoreCheckoutSheet::decidePolicy(const QUrl &url)
{
    if (url.isEmpty())
        return true;
    if (url.path().endsWith(QLatin1String("pay_success.php"))) {
        beginOrderPolling();
        return false;
    }
    return true;
}

void StoreCheckoutSheet::cancel()
{
    close();
}

void StoreCheckoutSheet::beginOrderPolling()
{
    if (m_handedOff || !m_orderId)
        return;
    m_handedOff = true;
    // The payment went through: a page still loading must not end the sheet now.
    m_payPageTimer->stop();
    setSpinning(true);
    m_statusLabel->setText(QStringLiteral("Completing purchase\u2026"));
    pollOrderStatus(kOrderAttempts);
}

void StoreCheckoutSheet::pollOrderStatus(int remaining)
{
    QPointer<StoreCheckoutSheet> self(this);
    StoreAPI::shared().fetchOrderStatus(*m_orderId, [self, remaining](StoreResult<StoreOrderStatus> result) {
        if (self)
            self->handleOrderStatus(result, remaining);
    });
}

void StoreCheckoutSheet::handleOrderStatus(const StoreResult<StoreOrderStatus> &result, int remaining)
{
    if (m_finished)
        return;
    const bool done = result.ok() ? (isFinalStatus(result.value().status) || remaining < 1) : remaining <= 0;
    if (done) {
        if (result.ok())
            finish(result.value().paid_theme_ids, result.value().status);
        else
            finish({}, QStringLiteral("processing"));
        return;
    }
    QPointer<StoreCheckoutSheet> self(this);
    m_schedule(kRetryMs, [self, remaining] {
        if (self)
            self->pollOrderStatus(remaining - 1);
    });
}

void StoreCheckoutSheet::finish(const QList<qint64> &paid, const QString &status)
{
    m_finished = true;
    const auto callback = onFinished;
    if (callback)
        callback(paid, status);
    close();
}
