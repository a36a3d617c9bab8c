/*
 * Declares the seller page, a widget that turns a vendor status into one of four states through a
 * static function; a state other than listings has a message and a button title, while listings
 * has a table. The last status, the rows and the number of the newest listings request are kept
 * here between calls. Polling, the watched window and the publish sheet depend on objects that can
 * go away on their own, so they are held through QPointer.
 */
#pragma once

#include "storemodels.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class StoreCardRowView;
class StorePublishViewController;

// "Sell Themes": the seller account's state, onboarding in the browser with status polling until
// the account takes payments, then the seller's listings with unlist / relist and publishing.
class StoreSellViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreSellViewController)

public:
    enum class State { listings, intro, verifying, incomplete };

    // An empty std::function throws when called, so test it first: nothing is assigned here by
    // default.
    std::function<void()> onListingsChanged;

    explicit StoreSellViewController(QWidget *parent = nullptr);

    static State stateFor(const VendorStatus &status);
    // The message and button title of a state other than listings.
    static QString messageFor(State state);
    static QString buttonTitleFor(State state);

    void loadStatus();
    void applyStatus(const VendorStatus &status);
    void showMessage(const QString &text, const QString &buttonTitle = QString());
    void loadListings();
    void primaryTapped();
    void dashboardTapped();
    void publishTapped();
    void toggleListing(QPushButton *sender);
    void startPolling();
    void stopPolling();
    // One tick of the status polling timer.
    void pollTick();

    // Counted from m_listings at the time of the call, so it can change before the table widget
    // has been filled again.
    int numberOfRows() const { return int(m_listings.size()); }
    StoreCardRowView *viewForRow(int row);
    bool shouldSelectRow(int) const { return false; }

    QProgressBar *spinner() const { return m_spinner; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QPushButton *primaryButton() const { return m_primaryButton; }
    QPushButton *dashboardButton() const { return m_dashboardButton; }
    QPushButton *publishButton() const { return m_publishButton; }
    QTableWidget *listingsTable() const { return m_listingsTable; }
    const QList<VendorListing> &listings() const { return m_listings; }
    // Empty until a status has been stored, so check it before dereferencing.
    const std::optional<VendorStatus> &status() const { return m_status; }
    QTimer *pollTimer() const { return m_pollTimer; }
    QWidget *toolbar() const { return m_toolbar; }
    QWidget *centerStack() const { return m_centerStack; }
    QWidget *listingsEmptyStack() const { return m_listingsEmptyStack; }
    StoreCardRowView *rowView(int row) const;
    StorePublishViewController *publishSheet() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadTable();
    void openInBrowser(const QUrl &url);

    // These widget pointers have no initialiser, so the constructor must set them before an
    // accessor or event handler reads them.
    QProgressBar *m_spinner;
    QLabel *m_messageLabel;
    QPushButton *m_primaryButton;
    QPushButton *m_dashboardButton;
    QPushButton *m_publishButton;
    QTableWidget *m_listingsTable;
    QList<VendorListing> m_listings;
    // Loads may overlap: if requests 1 and 2 are both out and 1 answers last, its number no longer
    // matches and its rows are dropped.
    quint64 m_listingsRequest = 0; // the newest listings request, whose reply alone is shown
    std::optional<VendorStatus> m_status;
    QPointer<QTimer> m_pollTimer;
    QWidget *m_toolbar;
    QWidget *m_centerStack;
    QWidget *m_listingsEmptyStack;
    QPointer<QWidget> m_watchedWindow;
    QPointer<StorePublishViewController> m_publishSheet;
};
