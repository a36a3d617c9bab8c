/*
 * Shows one store theme as a page with its screenshots, creator, price and description, and lets
 * the user buy, download or put it in the cart. The constructor builds the widgets and requests
 * the theme; the reply is kept in m_detail, and applyDetail fills the page from it. Until then the
 * handlers that need the theme return at once. A purchase runs in a checkout sheet, whose result
 * starts the download and a second load, which brings the owned state. Replies may outlive the
 * page, so their callbacks hold a QPointer and check it first.
 */
#include "storedetailviewcontroller.h"

#include "storeapi.h"
#include "storecart.h"
#include "storecheckoutsheet.h"
#include "storecolors.h"
#include "storeimagecache.h"
#include "storeviewsupport.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The border colour is kept as a property beside the style sheet, so thumbBorderColour can read it
// back without parsing CSS.
const char kBorderProperty[] = "storeBorderColour";
const char kTagProperty[] = "storeTag";

void setThumbBorder(QPushButton *button, const QColor &colour)
{
    button->setProperty(kBorderProperty, colour);
    // QColor::name() drops the alpha: Qt::transparent would come out as "#000000" and draw a black
    // frame, so zero alpha is written as the word instead. The border stays 2px wide either way,
    // so selecting a thumbnail does not shift its icon.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 4px; "
                                         "background: transparent; }")
                              .arg(colour.alpha() == 0 ? QStringLiteral("transparent") : colour.name()));
}

void styleActionButton(QPushButton *button, const QColor &background)
{
    QFont font = button->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setFixedHeight(38);
    button->setMinimumWidth(138);
    // Disabled buttons change only their text colour; the background stays, so "In Cart" and
    // "Downloading" still look like the same button.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                       "border-radius: 6px; padding: 0 16px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(background.name(), StoreColors::textPrimary().name(), StoreColors::textSecondary().name()));
}

// The full-window overlay: follows its window's size and closes on any click.
class Lightbox final : public QWidget
{
public:
    // The overlay is a child of the window, not of the page, so it can cover everything in it.
    // Closing is left to the callback, because the page holds the pointer to the overlay.
    Lightbox(QWidget *window, std::function<void()> close) : QWidget(window), m_close(std::move(close))
    {
        // A plain QWidget subclass paints no style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 224);"));
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    // A child widget does not follow its parent's size by itself, so the window's resize events
    // are watched. Returning false lets the window handle each of them as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The callback takes the overlay down while this handler is still running; that works
        // because closeLightbox defers the deletion.
        if (event->button() == Qt::LeftButton && m_close)
            m_close();
    }

private:
    std::function<void()> m_close;
};

} // namespace

StoreDetailViewController::StoreDetailViewController(qint64 themeId, QWidget *parent)
    : QWidget(parent), m_themeId(themeId), m_spinner(new QProgressBar(this)),
      m_galleryContainer(new QWidget(this)), m_galleryView(new storeview::ImageWell(m_galleryContainer)),
      m_galleryButton(new QPushButton(m_galleryContainer)), m_thumbStrip(new QWidget(this)),
      m_thumbLayout(new QHBoxLayout(m_thumbStrip)),
      m_nameLabel(storeview::makeLabel(this, 25, QFont::Bold, StoreColors::textPrimary())),
      m_vendorLabel(storeview::makeLabel(this, 16, QFont::Normal, StoreColors::textSecondary())),
      m_priceLabel(storeview::makeLabel(this, 23, QFont::DemiBold, StoreColors::accent())),
      m_backButton(new QPushButton(QStringLiteral("\u2039 Back"), this)),
      m_actionButton(new QPushButton(this)),
      m_addToCartButton(new QPushButton(QStringLiteral("Add to Cart"), this)),
      m_descriptionView(new QTextEdit(this))
{
    storeview::setBackground(this, StoreColors::background());
    storeview::setTextColour(m_backButton, StoreColors::accent());
    connect(m_backButton, &QPushButton::clicked, this, &StoreDetailViewController::backClicked);

    m_galleryContainer->setAttribute(Qt::WA_StyledBackground);
    m_galleryContainer->setObjectName(QStringLiteral("StoreGalleryWell"));
    m_galleryContainer->setStyleSheet(
        QStringLiteral("#StoreGalleryWell { background: %1; border-radius: 8px; }")
            .arg(StoreColors::surface().name()));
    auto *well = new QGridLayout(m_galleryContainer);
    well->setContentsMargins(0, 0, 0, 0);
    // The picture and a transparent button share one grid cell, so a click anywhere on the picture
    // opens the lightbox.
    well->addWidget(m_galleryView, 0, 0);
    well->addWidget(m_galleryButton, 0, 0);
    m_galleryButton->setFlat(true);
    m_galleryButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // With its size hint ignored, the button fills the cell without having a say in how large the
    // cell is.
    m_galleryButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    connect(m_galleryButton, &QPushButton::clicked, this, &StoreDetailViewController::openLightbox);

    m_thumbLayout->setSpacing(6);
    m_thumbLayout->setContentsMargins(0, 0, 0, 0);

    auto *galleryColumn = new QVBoxLayout;
    galleryColumn->setSpacing(10);
    galleryColumn->addWidget(m_galleryContainer, 1);
    galleryColumn->addWidget(m_thumbStrip);

    m_nameLabel->setWordWrap(true);
    m_nameLabel->setAlignment(Qt::AlignHCenter);
    styleActionButton(m_actionButton, StoreColors::accent());
    styleActionButton(m_addToCartButton, StoreColors::card());
    // Both buttons stay hidden until the theme is loaded, since their text and purpose depend on
    // whether it is owned.
    m_actionButton->hide();
    m_addToCartButton->hide();
    connect(m_actionButton, &QPushButton::clicked, this, &StoreDetailViewController::actionClicked);
    connect(m_addToCartButton, &QPushButton::clicked, this, &StoreDetailViewController::addToCartClicked);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    buttons->addWidget(m_actionButton);
    buttons->addWidget(m_addToCartButton);

    auto *infoColumn = new QVBoxLayout;
    infoColumn->setSpacing(10);
    infoColumn->addStretch(1);
    infoColumn->addWidget(m_nameLabel, 0, Qt::AlignHCenter);
    infoColumn->addWidget(m_vendorLabel, 0, Qt::AlignHCenter);
    infoColumn->addWidget(m_priceLabel, 0, Qt::AlignHCenter);
    infoColumn->addSpacing(18);
    infoColumn->addLayout(buttons);
    infoColumn->addStretch(1);

    auto *mainRow = new QHBoxLayout;
    mainRow->setSpacing(24);
    // The stretch factors share out the width left after the spacing: of 1000 points, the gallery
    // gets about 580 and the text 420, unless a minimum size demands more.
    mainRow->addLayout(galleryColumn, 58);
    mainRow->addLayout(infoColumn, 42);

    m_descriptionView->setReadOnly(true);
    m_descriptionView->setFrameShape(QFrame::NoFrame);
    m_descriptionView->viewport()->setAutoFillBackground(false);
    m_descriptionView->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    QFont descriptionFont = m_descriptionView->font();
    descriptionFont.setPixelSize(13);
    m_descriptionView->setFont(descriptionFont);
    storeview::setTextColour(m_descriptionView, StoreColors::textSecondary());
    m_descriptionView->document()->setDocumentMargin(6);

    // A range of 0 to 0 turns the progress bar into a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(60);
    m_spinner->hide();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(88, 16, 88, 88);
    root->setSpacing(16);
    root->addWidget(m_backButton, 0, Qt::AlignLeft);
    root->addLayout(mainRow, 3);
    root->addWidget(m_descriptionView, 1);
    root->addWidget(m_spinner, 0, Qt::AlignHCenter);

    // The cart changes from other places too (its sheet removes and buys themes): the button follows.
    QPointer<StoreDetailViewController> self(this);
    // The returned token is what the destructor needs to unregister. Delivery on the main thread
    // matters because the handler changes widgets.
    m_cartObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("StoreCartChanged"), nullptr,
        [self](const Notification &) {
            if (self)
                self->updateCartButton();
        },
        NotificationCenter::Delivery::MainThread);
    loadDetail();
}

StoreDetailViewController::~StoreDetailViewController()
{
    NotificationCenter::defaultCenter().removeObserver(m_cartObserver);
    // The lightbox belongs to the window, so it would stay on screen after the page if it were not
    // closed here.
    closeLightbox();
}

// A null button, or one that never had a border set, gives an invalid QColor.
QColor StoreDetailViewController::thumbBorderColour(const QPushButton *button)
{
    return button ? button->property(kBorderProperty).value<QColor>() : QColor();
}

// Joins the parts that have something to say: vendor "Ann", 12 sales and versions "11" give "by
// Ann  ·  12 sold  ·  Logic 11". With no sales and no versions only "by Ann" remains.
QString StoreDetailViewController::creatorLine(const StoreThemeDetail &detail)
{
    QString line = QStringLiteral("by ") + storeview::trimSpacesAndTabs(detail.vendor);
    if (detail.sales_count > 0)
        line += QStringLiteral("  \u00B7  ") + QString::number(detail.sales_count) + QStringLiteral(" sold");
    if (detail.logic_versions && !detail.logic_versions->isEmpty())
        line += QStringLiteral("  \u00B7  Logic ") + *detail.logic_versions;
    return line;
}

// Runs once from the constructor and again after a purchase; the second reply replaces m_detail as
// a whole and refills the page.
void StoreDetailViewController::loadDetail()
{
    m_spinner->show();
    QPointer<StoreDetailViewController> self(this);
    StoreAPI::shared().fetchTheme(m_themeId, [self](StoreResult<StoreThemeDetail> result) {
        if (!self)
            return;
        self->m_spinner->hide();
        if (!result.ok()) {
            storeview::showStoreWarning(result.error().localizedDescription());
            // The page may have gone while the warning was up, so the pointer is checked a second
            // time before the callback is used.
            if (self && self->onBack)
                self->onBack();
            return;
        }
        self->m_detail = result.value();
        self->applyDetail();
    });
}

void StoreDetailViewController::applyDetail()
{
    if (!m_detail)
        return;
    const StoreThemeDetail &d = *m_detail;
    m_nameLabel->setText(d.name);
    m_vendorLabel->setText(creatorLine(d));
    m_priceLabel->setText(StoreAPI::formatPrice(d.price_cents, d.currency));
    m_descriptionView->setPlainText(d.description.value_or(QString()));
    m_actionButton->setText(d.owned ? QStringLiteral("Download") : QStringLiteral("Buy Now"));
    m_actionButton->show();
    updateCartButton();
    // The thumbnails must exist before selectImage runs, because it marks the chosen one with the
    // accent border. A reload therefore returns the gallery to the first screenshot.
    rebuildThumbnails();
    selectImage(0);
}

// Derives the button entirely from m_detail and the cart, so it can be called after any change. An
// owned theme has no cart button; one already in the cart shows a disabled button, which prevents
// a second add from here.
void StoreDetailViewController::updateCartButton()
{
    if (!m_detail || m_detail->owned) {
        m_addToCartButton->hide();
        return;
    }
    m_addToCartButton->show();
    const QList<StoreCartItem> &items = StoreCart::shared().items();
    const bool inCart = std::any_of(items.begin(), items.end(),
                                    [&](const StoreCartItem &item) { return item.themeId == m_detail->id; });
    m_addToCartButton->setText(inCart ? QStringLiteral("In Cart \u2713") : QStringLiteral("Add to Cart"));
    m_addToCartButton->setEnabled(!inCart);
}

void StoreDetailViewController::addToCartClicked()
{
    if (!m_detail)
        return;
    // The cart entry takes its name, vendor and price from the loaded detail, so the cart sheet
    // can list it without another request.
    StoreCart::shared().add(
        {m_detail->id, m_detail->name, m_detail->vendor, m_detail->price_cents, m_detail->currency});
    updateCartButton();
}

void StoreDetailViewController::rebuildThumbnails()
{
    // The old buttons leave the strip at once but are deleted later, from the event loop, so one
    // that is still handling an event is not destroyed under it.
    for (const QPointer<QPushButton> &button : std::as_const(m_thumbButtons)) {
        if (button) {
            button->setParent(nullptr);
            button->deleteLater();
        }
    }
    m_thumbButtons.clear();
    // Whatever the layout still holds is emptied too. takeAt gives up ownership of the item, so it
    // is deleted here, separately from its widget.
    while (QLayoutItem *item = m_thumbLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (!m_detail)
        return;
    // A single screenshot needs no strip to choose from. Its button is still built, so the list of
    // buttons keeps matching the list of images.
    m_thumbStrip->setHidden(m_detail->images.size() < 2);
    for (qsizetype i = 0; i < m_detail->images.size(); ++i) {
        auto *button = new QPushButton(m_thumbStrip);
        button->setFlat(true);
        button->setProperty(kTagProperty, int(i));
        button->setFixedHeight(44);
        button->setIconSize(QSize(72, 40));
        // Ignored widths together with equal stretch give the thumbnails equal shares of the
        // strip, however many there are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setThumbBorder(button, Qt::transparent);
        connect(button, &QPushButton::clicked, this, [this, button] { thumbClicked(button); });
        m_thumbLayout->addWidget(button, 1);
        m_thumbButtons.append(button);
        // An image without a thumbnail address still has its button, only without an icon, so
        // button i stands for image i.
        if (const std::optional<QUrl> url = storeview::thumbURL(m_detail->images.at(i))) {
            // A rebuild can delete the button before its picture arrives, so the callback holds
            // the button weakly and not the page.
            QPointer<QPushButton> weak(button);
            StoreImageCache::shared().image(*url, [weak](std::optional<QImage> image) {
                if (weak && image)
                    weak->setIcon(QIcon(QPixmap::fromImage(*image)));
            });
        }
    }
}

void StoreDetailViewController::selectImage(int index)
{
    if (!m_detail || m_detail->images.isEmpty())
        return;
    // With three images, 5 becomes 2 and -1 becomes 0. The check above is also needed for the
    // clamp itself: an empty list would give an upper bound of -1, below the lower one, which
    // std::clamp does not allow.
    m_galleryIndex = std::clamp(index, 0, int(m_detail->images.size()) - 1);
    for (qsizetype i = 0; i < m_thumbButtons.size(); ++i) {
        if (m_thumbButtons.at(i))
            setThumbBorder(m_thumbButtons.at(i),
                           i == m_galleryIndex ? StoreColors::accent() : QColor(Qt::transparent));
    }
    const std::optional<QUrl> url = storeview::fullURL(m_detail->images.at(m_galleryIndex));
    if (!url)
        return;
    // If image 0 is asked for and the user then picks image 2, the late reply for 0 finds 0 != 2
    // and is dropped.
    const int asked = m_galleryIndex;
    QPointer<StoreDetailViewController> self(this);
    StoreImageCache::shared().image(*url, [self, asked](std::optional<QImage> image) {
        // A slow screenshot must not replace a newer selection.
        if (!self || self->m_galleryIndex != asked)
            return;
        // A load that fails passes on a null image, so the previous screenshot is not left
        // standing for the new selection.
        self->m_galleryView->setImage(image.value_or(QImage()));
    });
}

void StoreDetailViewController::thumbClicked(QPushButton *sender)
{
    if (sender)
        selectImage(sender->property(kTagProperty).toInt());
}

// The hidden and enabled checks keep the key from acting before the theme is loaded or while a
// download runs; in those cases the event goes on to the base class. click() takes the same path
// as the mouse.
void StoreDetailViewController::keyPressEvent(QKeyEvent *event)
{
    // Return is the main button's key, as a default button's would be in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_actionButton->isHidden() &&
        m_actionButton->isEnabled()) {
        m_actionButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StoreDetailViewController::backClicked()
{
    if (onBack)
        onBack();
}

void StoreDetailViewController::openLightbox()
{
    // This also covers a theme without images, where the index 0 is not below the size 0.
    if (!m_detail || m_galleryIndex >= m_detail->images.size())
        return;
    const std::optional<QUrl> url = storeview::fullURL(m_detail->images.at(m_galleryIndex));
    QWidget *content = window();
    if (!url || !content)
        return;
    closeLightbox(); // at most one
    QPointer<StoreDetailViewController> self(this);
    auto *overlay = new Lightbox(content, [self] {
        if (self)
            self->closeLightbox();
    });
    overlay->setObjectName(QStringLiteral("StoreLightbox"));
    auto *image = new storeview::ImageWell(overlay);
    auto *close = new QPushButton(QStringLiteral("\u2715"), overlay);
    QFont closeFont = close->font();
    closeFont.setPixelSize(16);
    closeFont.setWeight(QFont::Medium);
    close->setFont(closeFont);
    close->setObjectName(QStringLiteral("StoreLightboxClose"));
    connect(close, &QPushButton::clicked, this, &StoreDetailViewController::closeLightbox);
    auto *layout = new QGridLayout(overlay);
    layout->setContentsMargins(0, 0, 0, 0);
    // The picture and the column with the close button share one cell, so the button lies over the
    // picture's top right corner instead of taking space from it.
    layout->addWidget(image, 0, 0);
    auto *corner = new QVBoxLayout;
    corner->setContentsMargins(0, 16, 16, 0);
    corner->addWidget(close, 0, Qt::AlignRight);
    corner->addStretch(1);
    layout->addLayout(corner, 0, 0);
    // The overlay can be closed before the full picture arrives. If the load fails, it stays open
    // without a picture and can still be closed.
    QPointer<storeview::ImageWell> weakImage(image);
    StoreImageCache::shared().image(*url, [weakImage](std::optional<QImage> loaded) {
        if (weakImage && loaded)
            weakImage->setImage(*loaded);
    });
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    overlay->show();
    overlay->raise();
    m_lightbox = overlay;
}

// Does nothing when no lightbox is open. It is reached from the overlay's own mouse handler and
// from its close button, so the overlay is hidden and detached at once but deleted only when
// control is back in the event loop.
void StoreDetailViewController::closeLightbox()
{
    if (m_lightbox) {
        m_lightbox->hide();
        m_lightbox->setParent(nullptr);
        m_lightbox->deleteLater();
    }
    m_lightbox = nullptr;
}

void StoreDetailViewController::actionClicked()
{
    if (!m_detail)
        return;
    if (m_detail->owned) {
        downloadOwned(*m_detail, true);
        return;
    }
    // Buy Now orders just this theme and leaves the rest of the cart out of it. The sheet deletes
    // itself on closing, so no pointer to it is kept.
    auto *sheet = new StoreCheckoutSheet({m_detail->id}, this);
    QPointer<StoreDetailViewController> self(this);
    // A copy, so the result is matched against the theme that was ordered even if m_detail is
    // replaced meanwhile.
    const StoreThemeDetail bought = *m_detail;
    // Must be set before open(), because showing the sheet starts the checkout. open() returns
    // immediately; a cancelled sheet never calls back, and the page then stays as it was.
    sheet->onFinished = [self, bought](const QList<qint64> &paid, const QString &status) {
        if (self)
            self->checkoutFinished(bought, paid, status);
    };
    sheet->open();
}

// fromButton tells a click on Download from the download that follows a purchase. Only the click
// locks and relabels the button and calls onDownloaded; after a purchase checkoutFinished makes
// that call itself, and the reload sets the button's text.
void StoreDetailViewController::downloadOwned(const StoreThemeDetail &theme, bool fromButton)
{
    if (fromButton) {
        m_actionButton->setEnabled(false);
        m_actionButton->setText(QStringLiteral("Downloading\u2026"));
    }
    QPointer<StoreDetailViewController> self(this);
    const QString name = theme.name;
    StoreAPI::shared().downloadTheme(theme.id, name, [self, name, fromButton](StoreResult<QString> result) {
        if (!self)
            return;
        if (fromButton) {
            // The button is released on failure as well, so the user can try again.
            self->m_actionButton->setEnabled(true);
            self->m_actionButton->setText(QStringLiteral("Download"));
            if (result.ok() && self->onDownloaded)
                self->onDownloaded();
        }
        if (result.ok())
            storeview::showStoreNotice(
                QStringLiteral("\"") + name + QStringLiteral("\" was added to your store themes."),
                QStringLiteral("Find it under the store themes menu in the main window."));
        else
            storeview::showStoreWarning(result.error().localizedDescription());
    });
}

void StoreDetailViewController::checkoutFinished(const StoreThemeDetail &bought, const QList<qint64> &paid,
                                                 const QString &status)
{
    // The list of paid ids decides, not the status text: an order that ends as "partial_failure"
    // still counts as bought if this theme is in the list.
    if (paid.contains(bought.id)) {
        // The theme may also have been in the cart; leaving it there would offer it for sale a
        // second time.
        StoreCart::shared().remove(bought.id);
        if (onDownloaded)
            onDownloaded();
        downloadOwned(bought, false);
        loadDetail(); // shows the owned state
        return;
    }
    // The sheet reports "processing" when its last attempt to fetch the order fails. The outcome
    // is then unknown, so it is not announced as a failed purchase.
    if (status == QLatin1String("failed"))
        storeview::showStoreWarning(QStringLiteral("The purchase did not complete. Please try again."));
}
