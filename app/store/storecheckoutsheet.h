#pragma once

#include "storeapi.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class StoreCheckoutPage;

// The payment sheet: asks the server for an order, shows the provider's pay page, notices the page
// that reports the payment, then polls the order until it is final. Window-modal over its parent;
// it deletes itself when it closes.
class StoreCheckoutSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreCheckoutSheet)

public:
    // Paid theme ids and the order's final status text; called at most once, just before the
    // sheet closes after polling. Never after Cancel or a failed checkout request.
    std::function<void(const QList<qint64> &paid, const QString &status)> onFinished;

    // Runs `step` after `ms` milliseconds on the main thread: the order retries' clock.
    using Scheduler = std::function<void(int ms, std::function<void()> step)>;

    StoreCheckoutSheet(QList<qint64> themeIds, QWidget *parent);
    ~StoreCheckoutSheet() override;

    void cancel();
    // The navigation policy of every frame: false cancels the navigation.
    bool decidePolicy(const QUrl &url);
    void beginOrderPolling();

    // Tests only: the retries' clock (QTimer on the main thread by default).
    void setSchedulerForTesting(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    // Tests only: how long the pay page may take to load (60 s by default).
    void setPayPageTimeoutForTesting(int ms);
    // Whether the pay page's load is still being timed.
    bool payPageTimeoutPending() const;

    const QList<qint64> &themeIds() const { return m_themeIds; }
    std::optional<qint64> orderId() const { return m_orderId; }
    bool handedOff() const { return m_handedOff; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QProgressBar *spinner() const { return m_spinner; }
    QWebEngineView *webView() const { return m_webView; }
    QWebEngineProfile *webProfile() const { return m_profile; }
    bool checkoutRequested() const { return m_checkoutRequested; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void requestCheckout();
    void pollOrderStatus(int remaining);
    void handleOrderStatus(const StoreResult<StoreOrderStatus> &result, int remaining);
    void finish(const QList<qint64> &paid, const QString &status);
    void setSpinning(bool spinning);
    void payPageTimedOut();

    QList<qint64> m_themeIds;
    std::optional<qint64> m_orderId;
    QWebEngineProfile *m_profile;
    StoreCheckoutPage *m_page;
    QWebEngineView *m_webView;
    QProgressBar *m_spinner;
    QLabel *m_statusLabel;
    QPushButton *m_cancelButton;
    // The web view has no per-request time-out: this stops a pay page load that takes too long.
    QTimer *m_payPageTimer;
    bool m_handedOff = false;
    bool m_checkoutRequested = false;
    bool m_finished = false;
    Scheduler m_schedule;
};
