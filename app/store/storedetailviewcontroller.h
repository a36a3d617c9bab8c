#pragma once

#include "foundation/notificationcenter.h"
#include "storemodels.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QTextEdit;
class StoreCheckoutSheet;
namespace storeview {
class ImageWell;
}

// One store theme: its screenshots with thumbnails and a lightbox, its name, creator line, price
// and description, and the action that fits: download an owned theme, buy it at once, or put it
// into the cart.
class StoreDetailViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreDetailViewController)

public:
    std::function<void()> onBack;
    std::function<void()> onDownloaded;

    // Builds the page and starts loading the theme.
    explicit StoreDetailViewController(qint64 themeId, QWidget *parent = nullptr);
    ~StoreDetailViewController() override;

    void loadDetail();
    void applyDetail();
    void updateCartButton();
    void rebuildThumbnails();
    void selectImage(int index);

    void backClicked();
    void thumbClicked(QPushButton *sender);
    void openLightbox();
    void closeLightbox();
    void actionClicked();
    void addToCartClicked();
    // The payment sheet's outcome for this theme.
    void checkoutFinished(const StoreThemeDetail &bought, const QList<qint64> &paid, const QString &status);

    qint64 themeId() const { return m_themeId; }
    const std::optional<StoreThemeDetail> &detail() const { return m_detail; }
    int galleryIndex() const { return m_galleryIndex; }
    QProgressBar *spinner() const { return m_spinner; }
    QWidget *galleryContainer() const { return m_galleryContainer; }
    storeview::ImageWell *galleryView() const { return m_galleryView; }
    QPushButton *galleryButton() const { return m_galleryButton; }
    QWidget *thumbStrip() const { return m_thumbStrip; }
    const QList<QPointer<QPushButton>> &thumbButtons() const { return m_thumbButtons; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *vendorLabel() const { return m_vendorLabel; }
    QLabel *priceLabel() const { return m_priceLabel; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *actionButton() const { return m_actionButton; }
    QPushButton *addToCartButton() const { return m_addToCartButton; }
    QTextEdit *descriptionView() const { return m_descriptionView; }
    QWidget *lightbox() const { return m_lightbox; }
    // The border colour a thumbnail shows (the accent for the selected one, else transparent).
    static QColor thumbBorderColour(const QPushButton *button);
    // The creator line of a theme.
    static QString creatorLine(const StoreThemeDetail &detail);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void downloadOwned(const StoreThemeDetail &theme, bool fromButton);

    qint64 m_themeId;
    std::optional<StoreThemeDetail> m_detail;
    int m_galleryIndex = 0;
    QProgressBar *m_spinner;
    QWidget *m_galleryContainer;
    storeview::ImageWell *m_galleryView;
    QPushButton *m_galleryButton;
    QWidget *m_thumbStrip;
    QHBoxLayout *m_thumbLayout;
    QList<QPointer<QPushButton>> m_thumbButtons;
    QLabel *m_nameLabel;
    QLabel *m_vendorLabel;
    QLabel *m_priceLabel;
    QPushButton *m_backButton;
    QPushButton *m_actionButton;
    QPushButton *m_addToCartButton;
    QTextEdit *m_descriptionView;
    QPointer<QWidget> m_lightbox;
    NotificationCenter::Token m_cartObserver = 0;
};
