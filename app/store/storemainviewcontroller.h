/*
 * Declares the widget that joins the store's segments, its tool row and the detail page, and the
 * methods its controls and child pages call back into. The segment pages live as long as the
 * widget, while the detail page and the cart come and go and are held by QPointer.
 */
#pragma once

#include "foundation/notificationcenter.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class StoreCartViewController;
class StoreDetailViewController;
class StoreGridViewController;
class StorePurchasesViewController;
class StoreSellViewController;

// The store window's root: the tool row, the three segments, the catalogue and the detail page.
class StoreMainViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreMainViewController)

public:
    explicit StoreMainViewController(QWidget *parent = nullptr);
    ~StoreMainViewController() override;

    // The first showing (whichever comes first of being shown and showStore) starts the loads.
    void firstShowing();
    void loadGallery();
    void showDetail(qint64 themeId);
    // Does no harm with no page open: it then only enables the tab bar and restores the current
    // segment.
    void closeDetail();
    // Shows the page of the current tab and hides the rest; it does not look at the detail page,
    // so closeDetail removes that first.
    void updateSegmentVisibility();
    void updateCartButton();
    void tabChanged();
    void showCart();

    QLineEdit *searchField() const { return m_searchField; }
    QComboBox *sortPopup() const { return m_sortPopup; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QTabBar *tabControl() const { return m_tabControl; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QProgressBar *spinner() const { return m_spinner; }
    QPushButton *cartButton() const { return m_cartButton; }
    StoreGridViewController *gridController() const { return m_gridController; }
    StorePurchasesViewController *purchasesController() const { return m_purchasesController; }
    StoreSellViewController *sellController() const { return m_sellController; }
    StoreDetailViewController *detailController() const;
    StoreCartViewController *cartController() const;
    bool hasLoadedOnce() const { return m_hasLoadedOnce; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Passes ownership of the child to the content container.
    void embedChild(QWidget *child);
    void startSpinner(bool running);

    QLineEdit *m_searchField;
    QComboBox *m_sortPopup;
    QPushButton *m_refreshButton;
    QTabBar *m_tabControl;
    QLabel *m_statusLabel;
    QProgressBar *m_spinner;
    QPushButton *m_cartButton;
    StoreGridViewController *m_gridController;
    StorePurchasesViewController *m_purchasesController;
    StoreSellViewController *m_sellController;
    // Null while no detail page is open.
    QPointer<StoreDetailViewController> m_detailController;
    // The cart opened last; becomes null by itself once that object is destroyed.
    QPointer<StoreCartViewController> m_cartController;
    QWidget *m_contentContainer;
    // Goes from false to true once and is not reset, so hiding and showing the window does not
    // reload.
    bool m_hasLoadedOnce = false;
    // Given back to the notification centre in the destructor.
    NotificationCenter::Token m_cartObserver = 0;
};
