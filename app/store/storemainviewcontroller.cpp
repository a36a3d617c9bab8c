/*
 * Builds the store's main page and routes events between its parts. The constructor puts a tool
 * row above one container, whose single grid cell holds the gallery, selling and purchases pages,
 * and wires their callbacks back to this widget. The first show event loads the gallery and the
 * purchases; later reloads come from the controls, the tab bar and the child pages. A selected
 * theme opens a detail page in the same cell, and closing it restores the segment chosen in the
 * tab bar. Callbacks hold a QPointer, so one that outlives the widget does nothing.
 */
#include "storemainviewcontroller.h"

#include "storeapi.h"
#include "storecart.h"
#include "storecartviewcontroller.h"
#include "storecolors.h"
#include "storedetailviewcontroller.h"
#include "storegridviewcontroller.h"
#include "storepurchasesviewcontroller.h"
#include "storesellviewcontroller.h"
#include "storeviewsupport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

struct SortOrder
{
    const char *title;
    const char *value;
};
// The menu is filled in this order and loadGallery looks the value up by menu index, so index 2
// sends price_asc.
constexpr SortOrder kSortOrders[] = {
    {"Most Popular", "popular"},
    {"Newest", "newest"},
    {"Price: Low to High", "price_asc"},
    {"Price: High to Low", "price_desc"},
};

struct Segment
{
    const char *title;
    int width;
};
// tabChanged and updateSegmentVisibility compare the tab index with fixed positions in this table,
// so reordering the entries means changing both methods.
constexpr Segment kSegments[] = {{"Gallery", 90}, {"Sell Themes", 110}, {"My Purchases", 110}};

// Three roles are set because widget kinds read their text colour from different ones: a label
// from WindowText, a button from ButtonText, an input field from Text.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

} // namespace

// The three segment pages are created without a parent here; embedChild gives them one, and with
// it an owner.
StoreMainViewController::StoreMainViewController(QWidget *parent)
    : QWidget(parent), m_searchField(new QLineEdit(this)), m_sortPopup(new QComboBox(this)),
      m_refreshButton(new QPushButton(QStringLiteral("\u21BB"), this)), m_tabControl(new QTabBar(this)),
      m_statusLabel(new QLabel(this)), m_spinner(new QProgressBar(this)), m_cartButton(new QPushButton(this)),
      m_gridController(new StoreGridViewController), m_purchasesController(new StorePurchasesViewController),
      m_sellController(new StoreSellViewController), m_contentContainer(new QWidget(this))
{
    resize(1000, 660);
    // Without this a plain child widget leaves its background unpainted and the Window colour
    // would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StoreColors::background());
    setPalette(palette);

    auto *title = new QLabel(QStringLiteral("Theme Store"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    setTextColour(title, StoreColors::textPrimary());

    for (const Segment &segment : kSegments)
        m_tabControl->addTab(QString::fromUtf8(segment.title));
    m_tabControl->setCurrentIndex(0);
    m_tabControl->setExpanding(false);

    // An empty range turns the progress bar into a busy indicator.
    m_spinner->setRange(0, 0);
    m_spinner->setMaximumWidth(60);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    setTextColour(m_statusLabel, StoreColors::textSecondary());
    QFont statusFont = m_statusLabel->font();
    statusFont.setPixelSize(12);
    m_statusLabel->setFont(statusFont);
    // An error is read whole: it takes the row's free room and wraps onto more lines there.
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_searchField->setPlaceholderText(QStringLiteral("Search themes or creators"));
    m_searchField->setFixedWidth(200);
    m_searchField->setClearButtonEnabled(true);
    for (const SortOrder &order : kSortOrders)
        m_sortPopup->addItem(QString::fromUtf8(order.title));
    m_refreshButton->setToolTip(QStringLiteral("Refresh the Gallery"));

    auto *toolRow = new QHBoxLayout;
    toolRow->setSpacing(12);
    toolRow->setContentsMargins(16, 14, 16, 10);
    toolRow->addWidget(title);
    toolRow->addWidget(m_tabControl);
    toolRow->addStretch(1);
    toolRow->addWidget(m_spinner);
    // The stretch factors share the row's spare width between the gap before the spinner and this
    // label as 1 to 3.
    toolRow->addWidget(m_statusLabel, 3);
    toolRow->addWidget(m_searchField);
    toolRow->addWidget(m_sortPopup);
    toolRow->addWidget(m_refreshButton);
    toolRow->addWidget(m_cartButton);
    auto *toolBar = new QWidget(this);
    // Taller only while a long status text needs more lines.
    toolBar->setMinimumHeight(54);
    toolBar->setLayout(toolRow);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(toolBar);
    root->addWidget(m_contentContainer, 1);
    // Must exist before the first embedChild, which casts the container's layout to QGridLayout.
    new QGridLayout(m_contentContainer);
    m_contentContainer->layout()->setContentsMargins(0, 0, 0, 0);
    embedChild(m_gridController);
    embedChild(m_sellController);
    embedChild(m_purchasesController);
    m_purchasesController->hide();
    m_sellController->hide();

    // Enter in the search field and leaving it both reload, as do the sort menu and refresh.
    connect(m_searchField, &QLineEdit::editingFinished, this, &StoreMainViewController::loadGallery);
    // The activated signal reports the user's choice, also when the same entry is picked again,
    // but not an index set by code.
    connect(m_sortPopup, &QComboBox::activated, this, &StoreMainViewController::loadGallery);
    connect(m_refreshButton, &QPushButton::clicked, this, &StoreMainViewController::loadGallery);
    // Connected after the tabs are added, because adding the first one emits currentChanged and
    // would run tabChanged on a half-built page.
    connect(m_tabControl, &QTabBar::currentChanged, this, &StoreMainViewController::tabChanged);
    connect(m_cartButton, &QPushButton::clicked, this, &StoreMainViewController::showCart);

    QPointer<StoreMainViewController> self(this);
    m_gridController->onSelectTheme = [self](qint64 themeId) {
        if (self)
            self->showDetail(themeId);
    };
    // A changed listing can alter the catalogue, so the gallery is fetched again even while
    // another segment shows.
    m_sellController->onListingsChanged = [self] {
        if (self)
            self->loadGallery();
    };
    m_purchasesController->onSelectTheme = [self](qint64 themeId) {
        if (self)
            self->showDetail(themeId);
    };
    m_cartObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("StoreCartChanged"), nullptr,
        [self](const Notification &) {
            if (self)
                self->updateCartButton();
        },
        NotificationCenter::Delivery::MainThread);
    // The observer covers later changes only, so the icon and the first count are set here.
    updateCartButton();
}

StoreMainViewController::~StoreMainViewController()
{
    NotificationCenter::defaultCenter().removeObserver(m_cartObserver);
}

// All pages share cell 0,0 and would overlap, so the callers hide those that should not show.
void StoreMainViewController::embedChild(QWidget *child)
{
    child->setParent(m_contentContainer);
    static_cast<QGridLayout *>(m_contentContainer->layout())->addWidget(child, 0, 0);
}

void StoreMainViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    firstShowing();
}

void StoreMainViewController::firstShowing()
{
    if (m_hasLoadedOnce)
        return;
    // Set before the loads, so a repeated show event or a nested call finds it and returns. The
    // selling page is not loaded here; tabChanged does that when its tab is chosen.
    m_hasLoadedOnce = true;
    loadGallery();
    m_purchasesController->loadPurchases();
}

void StoreMainViewController::startSpinner(bool running)
{
    m_spinner->setVisible(running);
}

// Asks for page 1 with up to 60 themes. With sort index 2 and an empty search field the path is
// catalog.php?page=1&per_page=60&sort=price_asc. After a request, the spinner runs until the grid
// calls back from setItems.
void StoreMainViewController::loadGallery()
{
    const int index = m_sortPopup->currentIndex();
    // A menu without a selection has index -1 and falls back to popular.
    const char *sort =
        index >= 0 && index < int(std::size(kSortOrders)) ? kSortOrders[index].value : "popular";
    startSpinner(true);
    m_statusLabel->clear();

    QByteArray path = QByteArray("catalog.php?page=1&per_page=60&sort=") + sort;
    const QString text = m_searchField->text(); // sent as typed, not trimmed
    if (!text.isEmpty())
        path += "&q=" + StoreAPI::percentEncode(text);
    const std::optional<QUrl> url = StoreAPI::usableURL(StoreAPI::requestURLText(path));
    // No request goes out in this case and setItems gets no callback, so the spinner and the
    // status text are settled here.
    if (!url) {
        m_gridController->setItems(StoreAPIError::badResponse(), nullptr);
        startSpinner(false);
        m_statusLabel->setText(StoreAPIError::badResponse().localizedDescription());
        return;
    }
    // Earlier requests are not cancelled: every reply is applied as it arrives.
    QPointer<StoreMainViewController> self(this);
    QPointer<StoreGridViewController> grid(m_gridController);
    StoreAPI::shared().get(*url, [self, grid](StoreReplyOutcome outcome) {
        if (!grid)
            return;
        grid->setItems(StoreAPI::decodeResponse<StoreCatalogPage>(outcome),
                       [self](std::optional<QString> error) {
                           if (!self)
                               return;
                           self->startSpinner(false);
                           // Without an error the text is empty, which clears the label.
                           self->m_statusLabel->setText(error.value_or(QString()));
                       });
    });
}

// closeDetail also switches the visible page, so it runs whether or not a detail page is open.
// Selling and purchases reload at each visit, while going back to the gallery keeps the list it
// has.
void StoreMainViewController::tabChanged()
{
    closeDetail();
    if (m_tabControl->currentIndex() == 1)
        m_sellController->loadStatus();
    else if (m_tabControl->currentIndex() == 2)
        m_purchasesController->loadPurchases();
}

void StoreMainViewController::updateSegmentVisibility()
{
    const int segment = m_tabControl->currentIndex();
    m_gridController->setVisible(segment == 0);
    m_sellController->setVisible(segment == 1);
    m_purchasesController->setVisible(segment == 2);
    m_searchField->setVisible(segment == 0);
    m_sortPopup->setVisible(segment == 0);
    m_refreshButton->setVisible(segment == 0);
}

// Replaces an open detail page, so there is at most one. The tab index stays as it was, which is
// how closeDetail finds the segment to return to.
void StoreMainViewController::showDetail(qint64 themeId)
{
    closeDetail();
    auto *page = new StoreDetailViewController(themeId);
    QPointer<StoreMainViewController> self(this);
    page->onBack = [self] {
        if (self)
            self->closeDetail();
    };
    page->onDownloaded = [self] {
        if (self)
            self->m_purchasesController->loadPurchases();
    };
    m_detailController = page;
    embedChild(page);
    m_gridController->hide();
    m_purchasesController->hide();
    m_sellController->hide();
    m_searchField->hide();
    m_sortPopup->hide();
    m_refreshButton->hide();
    // Keeps the user from switching segments under the page; closeDetail enables the bar again.
    m_tabControl->setEnabled(false);
}

void StoreMainViewController::closeDetail()
{
    if (m_detailController) {
        m_detailController->hide();
        m_detailController->setParent(nullptr);
        // The page's own onBack callback leads here, so deleting it at once would destroy an
        // object whose code is still running.
        m_detailController->deleteLater();
        // The QPointer would clear itself only when the deferred delete happens; until then
        // detailController() would return the closed page.
        m_detailController = nullptr;
    }
    m_tabControl->setEnabled(true);
    updateSegmentVisibility();
}

void StoreMainViewController::updateCartButton()
{
    // The trolley is drawn, not written: fonts without its character show a box in its place.
    const qsizetype n = StoreCart::shared().items().size();
    if (m_cartButton->icon().isNull()) {
        m_cartButton->setIcon(storeview::cartIcon(StoreColors::textPrimary()));
        m_cartButton->setToolTip(QStringLiteral("Cart"));
    }
    // Three items show as "3"; an empty cart leaves the icon alone on a disabled button.
    m_cartButton->setText(n == 0 ? QString() : QString::number(n));
    m_cartButton->setEnabled(n != 0);
}

void StoreMainViewController::showCart()
{
    auto *cart = new StoreCartViewController(this);
    QPointer<StoreMainViewController> self(this);
    cart->onPurchaseCompleted = [self] {
        if (!self)
            return;
        self->m_purchasesController->loadPurchases();
        // A detail page behind the sheet may show a theme just bought: it shows it owned now.
        if (self->m_detailController)
            self->m_detailController->loadDetail();
    };
    m_cartController = cart;
    cart->open();
}

// Defined here because QPointer needs the complete type to hand out its pointer, and the header
// only declares the class.
StoreDetailViewController *StoreMainViewController::detailController() const
{
    return m_detailController;
}

StoreCartViewController *StoreMainViewController::cartController() const
{
    return m_cartController;
}
