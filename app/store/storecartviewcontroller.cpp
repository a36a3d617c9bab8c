/*
 * Shows the cart in a window-modal dialog and takes a purchase from checkout to saved themes. The
 * table, total and disclosure are rebuilt from the shared StoreCart by refreshCart, which has to
 * be called after a change. Checkout opens a sheet that reports the paid ids to finishPurchase;
 * this downloads them all at once and shows one notice when the last has ended. The dialog deletes
 * itself on closing, so the later callbacks reach it through a QPointer.
 */
#include "storecartviewcontroller.h"

#include "storeapi.h"
#include "storecart.h"
#include "storecheckoutsheet.h"
#include "storecolors.h"
#include "storeviewsupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// The identifier picks the cell's content in cellFor; the title is just the header text.
struct Column
{
    const char *identifier;
    const char *title;
    int width;
};
constexpr Column kColumns[] = {
    {"name", "Theme", 220}, {"vendor", "Creator", 120}, {"price", "Price", 60}, {"remove", "", 30}};

const char kThemeIdProperty[] = "storeThemeId";

// The first entry's currency stands for the whole cart in the total and the disclosure. An empty
// cart falls back to USD, so that its zero total can still be formatted.
QString cartCurrency()
{
    const QList<StoreCartItem> &items = StoreCart::shared().items();
    return items.isEmpty() ? QStringLiteral("USD") : items.first().currency;
}

// Where the downloads of one finished purchase stand.
struct PurchaseDownloads
{
    // Downloads that have not reported yet, failed ones included once they do; reaching 0 ends the
    // purchase.
    int pending = 0;
    int failures = 0;
    int total = 0;
    QString status;
};

} // namespace

StoreCartViewController::StoreCartViewController(QWidget *parent)
    : QDialog(parent), m_tableView(new QTableWidget(this)),
      m_disclosureLabel(storeview::makeLabel(this, 11, QFont::Normal, StoreColors::textSecondary())),
      m_totalLabel(storeview::makeLabel(this, 15, QFont::DemiBold, StoreColors::textPrimary())),
      m_checkoutButton(new QPushButton(QStringLiteral("Checkout"), this)),
      m_closeButton(new QPushButton(QStringLiteral("Close"), this)),
      m_emptyLabel(new QLabel(QStringLiteral("Your cart is empty."), this))
{
    storeview::applyStorePalette(this);
    // Closing destroys the dialog, so nothing may keep a plain pointer to it for later use.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    resize(460, 420);

    m_tableView->setColumnCount(int(std::size(kColumns)));
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(kColumns[i].title));
        header->setData(Qt::UserRole, QString::fromUtf8(kColumns[i].identifier));
        m_tableView->setHorizontalHeaderItem(i, header);
        m_tableView->setColumnWidth(i, kColumns[i].width);
    }
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(30);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);

    m_disclosureLabel->setWordWrap(true);
    m_checkoutButton->setDefault(true); // Return
    // Escape presses the button, so the key and a click both go through closeCart.
    m_closeButton->setShortcut(Qt::Key_Escape);
    connect(m_checkoutButton, &QPushButton::clicked, this, &StoreCartViewController::checkout);
    connect(m_closeButton, &QPushButton::clicked, this, &StoreCartViewController::closeCart);
    storeview::setTextColour(m_emptyLabel, StoreColors::textSecondary());

    auto *tableArea = new QGridLayout;
    tableArea->addWidget(m_tableView, 0, 0);
    // Shares the table's grid cell, so the text lies centred over the table when refreshCart shows
    // it.
    tableArea->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_totalLabel);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_checkoutButton);
    auto *footer = new QVBoxLayout;
    footer->setSpacing(8);
    footer->setContentsMargins(12, 8, 12, 12);
    footer->addWidget(m_disclosureLabel);
    footer->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(tableArea, 1);
    root->addLayout(footer);

    refreshCart();
}

// Warns that a cart with several creators leads to several charges. With items of 300 and 200
// cents from one creator and 450 from another, it lists the formatted amounts for 500 and 450.
// Below two creators the text is empty.
QString StoreCartViewController::disclosureText()
{
    const StoreCart &cart = StoreCart::shared();
    const int creators = cart.vendorCount();
    if (creators < 2)
        return QString();
    const QString currency = cartCurrency();
    QStringList amounts;
    for (const auto &[vendor, items] : cart.itemsByVendor()) {
        qint64 sum = 0;
        for (const StoreCartItem &item : items)
            sum += item.priceCents;
        amounts.append(StoreAPI::formatPrice(sum, currency));
    }
    // The first arg() fills both places marked %1 with the number of creators; the second then
    // fills %2 with the amounts.
    return QStringLiteral(
               "You're buying from %1 creators. Your statement will show %1 separate charges (%2). "
               "You enter your card once.")
        .arg(creators)
        .arg(amounts.join(QStringLiteral(", ")));
}

// Rebuilds every row instead of patching single ones, so the table matches the cart whatever has
// changed. The empty text and the Checkout button are switched here too.
void StoreCartViewController::refreshCart()
{
    const QList<StoreCartItem> &items = StoreCart::shared().items();
    m_tableView->clearContents();
    m_tableView->setRowCount(int(items.size()));
    for (int row = 0; row < int(items.size()); ++row) {
        for (int column = 0; column < int(std::size(kColumns)); ++column)
            m_tableView->setCellWidget(row, column,
                                       cellFor(QString::fromUtf8(kColumns[column].identifier), row));
    }
    m_emptyLabel->setVisible(items.isEmpty());
    m_checkoutButton->setEnabled(!items.isEmpty());
    qint64 total = 0;
    for (const StoreCartItem &item : items)
        total += item.priceCents;
    m_totalLabel->setText(QStringLiteral("Total: ") + StoreAPI::formatPrice(total, cartCurrency()));
    m_disclosureLabel->setText(disclosureText());
}

// Makes a new widget for one cell, or gives null for a row outside the cart or an unknown column.
// It has no parent yet; setCellWidget in refreshCart hands it to the table.
QWidget *StoreCartViewController::cellFor(const QString &column, int row)
{
    const QList<StoreCartItem> &items = StoreCart::shared().items();
    if (row < 0 || row >= items.size())
        return nullptr;
    const auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                    [&](const Column &c) { return column == QLatin1String(c.identifier); });
    if (known == std::end(kColumns))
        return nullptr;
    const StoreCartItem &item = items.at(row);
    if (column == QLatin1String("remove")) {
        auto *button = new QPushButton(QStringLiteral("\u2715"));
        button->setFlat(true);
        // The button carries the theme's id, not its row, so a click removes the right entry even
        // if the cart's order has changed since the table was built.
        button->setProperty(kThemeIdProperty, item.themeId);
        connect(button, &QPushButton::clicked, this, [this, button] { removeRow(button); });
        return button;
    }
    QString text;
    if (column == QLatin1String("name"))
        text = item.name;
    else if (column == QLatin1String("vendor"))
        text = item.vendor.trimmed();
    else if (column == QLatin1String("price"))
        text = StoreAPI::formatPrice(item.priceCents, item.currency);
    auto *label = new QLabel(text);
    // Names come from store data, so they are shown literally: a name like "<b>x</b>" must not be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    // The text's length sets no minimum width, so a long name does not push its column wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void StoreCartViewController::removeRow(QPushButton *sender)
{
    if (!sender)
        return;
    // The id is read before refreshCart runs, because the refresh replaces the cell widgets, the
    // clicked button among them.
    StoreCart::shared().remove(sender->property(kThemeIdProperty).toLongLong());
    refreshCart();
}

void StoreCartViewController::closeCart()
{
    close();
}

void StoreCartViewController::checkout()
{
    // The sheet gets a fixed list of ids, so later changes to the cart do not alter what is being
    // paid for.
    QList<qint64> ids;
    for (const StoreCartItem &item : StoreCart::shared().items())
        ids.append(item.themeId);
    if (ids.isEmpty())
        return;
    auto *sheet = new StoreCheckoutSheet(ids, this);
    QPointer<StoreCartViewController> self(this);
    // Set before the sheet opens, so that no result can arrive without a receiver.
    sheet->onFinished = [self](const QList<qint64> &paid, const QString &status) {
        if (self)
            self->finishPurchase(paid, status);
    };
    m_checkoutSheet = sheet;
    sheet->open();
}

// Takes over when the sheet is done. With nothing paid, just the status "failed" brings a warning;
// other outcomes, such as a cancelled payment, end silently and leave the cart as it is.
void StoreCartViewController::finishPurchase(const QList<qint64> &paid, const QString &status)
{
    if (paid.isEmpty()) {
        if (status == QLatin1String("failed"))
            storeview::showStoreWarning(QStringLiteral("No themes were charged. Please try again."));
        return;
    }
    // The paid entries are copied because the callbacks below take them out of the cart one by
    // one. Paid ids that are no longer in the cart are passed over.
    QList<StoreCartItem> bought;
    for (const StoreCartItem &item : StoreCart::shared().items()) {
        if (paid.contains(item.themeId))
            bought.append(item);
    }
    QPointer<StoreCartViewController> self(this);
    auto downloads = std::make_shared<PurchaseDownloads>();
    downloads->total = int(bought.size());
    // The full count is set before the first download starts. downloadTheme may answer at once
    // with an error, and a count raised step by step in the loop could then reach 0 too early.
    downloads->pending = int(bought.size());
    downloads->status = status;
    // Runs once, at the end. The notice appears even if the dialog has been closed in the
    // meantime; the refresh and onPurchaseCompleted need it alive.
    const auto allDone = [self, downloads] {
        if (self) {
            self->refreshCart();
            if (self->onPurchaseCompleted)
                self->onPurchaseCompleted();
        }
        // Failed downloads are left out of the number: 3 bought with 1 failure reads "2 themes
        // added".
        const int added = downloads->total - downloads->failures;
        QString message = QString::number(added) +
                          (added == 1 ? QStringLiteral(" theme") : QStringLiteral(" themes")) +
                          QStringLiteral(" added to your store themes.");
        if (downloads->status == QLatin1String("partial_failure"))
            message +=
                QStringLiteral(" Some charges didn't go through; those themes are still in the store.");
        storeview::showStoreNotice(
            message, QStringLiteral("Find them under the store themes menu in the main window."));
    };
    // With nothing to download no callback would ever bring the count to 0, so the end is run
    // directly.
    if (bought.isEmpty()) {
        allDone();
        return;
    }
    // All at once; the count on the main thread joins them.
    for (const StoreCartItem &item : std::as_const(bought)) {
        const qint64 id = item.themeId;
        StoreAPI::shared().downloadTheme(id, item.name,
                                         [downloads, id, allDone](StoreResult<QString> result) {
                                             if (!result.ok())
                                                 ++downloads->failures;
                                             // Done after a failed download as well, since the
                                             // theme is already paid for: left in the cart, its id
                                             // would go into the next checkout again.
                                             StoreCart::shared().remove(id);
                                             if (--downloads->pending == 0)
                                                 allDone();
                                         });
    }
}

StoreCheckoutSheet *StoreCartViewController::checkoutSheet() const
{
    return m_checkoutSheet;
}
