#include "storegridviewcontroller.h"

#include "storeapi.h"
#include "storecolors.h"
#include "storeimagecache.h"

#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kColumns = 2;
constexpr double kGap = 16;
constexpr double kSideInset = 88;

bool webpReadable()
{
    static const bool readable = QImageReader::supportedImageFormats().contains("webp");
    return readable;
}

// Paints one card: cover well, name, creator line and price.
class StoreThemeItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize cellSize;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return cellSize; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF cell = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(cell, 8, 8);
        painter->fillPath(card, StoreColors::card());
        painter->setPen(QPen(StoreColors::border(), 1));
        painter->drawPath(card);

        const double coverWidth = cell.width() - 16;
        const QRectF cover(cell.left() + 8, cell.top() + 8, coverWidth, coverWidth * 0.5625);
        QPainterPath well;
        well.addRoundedRect(cover, 6, 6);
        painter->fillPath(well, StoreColors::surface());
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            painter->setClipPath(well);
            const QSizeF fitted = QSizeF(image.size()).scaled(cover.size(), Qt::KeepAspectRatio);
            painter->drawImage(
                QRectF(cover.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
            painter->setClipping(false);
        }

        const double textLeft = cell.left() + 10;
        const double textWidth = cell.width() - 20;
        QFont font = option.font;
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(StoreColors::textPrimary());
        const QRectF nameRect(textLeft, cover.bottom() + 7, textWidth, 17);
        painter->drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, int(textWidth)));
        font.setPixelSize(11);
        font.setWeight(QFont::Normal);
        painter->setFont(font);
        painter->setPen(StoreColors::textSecondary());
        const QRectF vendorRect(textLeft, nameRect.bottom() + 2, textWidth, 14);
        painter->drawText(vendorRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data(StoreGridModel::VendorRole).toString(),
                                                            Qt::ElideRight, int(textWidth)));
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(StoreColors::accent());
        painter->drawText(QRectF(textLeft, vendorRect.bottom() + 4, textWidth, 16),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(StoreGridModel::PriceRole).toString());
        painter->restore();
    }
};

} // namespace

void StoreThemeItem::configure(const StoreThemeSummary &summary)
{
    themeId = summary.id;
    name = summary.name;
    QString vendor = summary.vendor;
    while (!vendor.isEmpty() && (vendor.front() == QLatin1Char(' ') || vendor.front() == QLatin1Char('\t')))
        vendor.remove(0, 1);
    while (!vendor.isEmpty() && (vendor.back() == QLatin1Char(' ') || vendor.back() == QLatin1Char('\t')))
        vendor.chop(1);
    vendorLine = QStringLiteral("by ") + vendor;
    priceText = StoreAPI::formatPrice(summary.price_cents, summary.currency);
    coverURL.reset();
    if (summary.cover) {
        const QUrl url(webpReadable() ? summary.cover->thumb_webp : summary.cover->thumb_jpeg,
                       QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            coverURL = url;
    }
}

StoreGridModel::StoreGridModel(QObject *parent) : QAbstractListModel(parent)
{}

void StoreGridModel::setItems(const QList<StoreThemeSummary> &items)
{
    beginResetModel();
    m_cells.clear();
    QSet<QUrl> wanted;
    for (const StoreThemeSummary &summary : items) {
        StoreThemeItem cell;
        cell.configure(summary);
        if (cell.coverURL)
            wanted.insert(*cell.coverURL);
        m_cells.append(cell);
    }
    // Covers of themes no longer shown are dropped; the image cache still holds them.
    m_covers.removeIf([&](const auto &it) { return !wanted.contains(it.key()); });
    endResetModel();
}

int StoreGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

QVariant StoreGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cells.size())
        return {};
    const StoreThemeItem &cell = m_cells.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cell.name;
    case VendorRole:
        return cell.vendorLine;
    case PriceRole:
        return cell.priceText;
    case ThemeIdRole:
        return cell.themeId;
    case CoverURLRole:
        return cell.coverURL ? QVariant(*cell.coverURL) : QVariant();
    case Qt::DecorationRole: {
        if (!cell.coverURL)
            return {};
        const auto it = m_covers.constFind(*cell.coverURL);
        if (it != m_covers.constEnd())
            return *it;
        requestCover(*cell.coverURL);
        const auto now = m_covers.constFind(*cell.coverURL); // a memory or disk hit answers at once
        return now != m_covers.constEnd() ? QVariant(*now) : QVariant();
    }
    default:
        return {};
    }
}

void StoreGridModel::requestCover(const QUrl &url) const
{
    if (m_requested.contains(url))
        return;
    m_requested.insert(url);
    auto duringRequest = std::make_shared<bool>(true);
    QPointer<const StoreGridModel> self(this);
    StoreImageCache::shared().image(url, [self, url, duringRequest](std::optional<QImage> image) {
        if (self)
            self->coverArrived(url, image, *duringRequest);
    });
    *duringRequest = false;
}

void StoreGridModel::coverArrived(const QUrl &url, const std::optional<QImage> &image,
                                  bool duringRequest) const
{
    m_requested.remove(url);
    QList<int> rows;
    for (int row = 0; row < m_cells.size(); ++row) {
        if (m_cells.at(row).coverURL == url)
            rows.append(row);
    }
    if (rows.isEmpty() || !image)
        return; // nobody wants this cover any more, or it did not load: the cover stays empty
    m_covers.insert(url, *image);
    if (duringRequest)
        return; // the asking data() call returns it itself
    auto *model = const_cast<StoreGridModel *>(this);
    for (int row : std::as_const(rows))
        emit model->dataChanged(model->index(row), model->index(row), {Qt::DecorationRole});
}

StoreGridViewController::StoreGridViewController(QWidget *parent)
    : QWidget(parent), m_model(new StoreGridModel(this)), m_collectionView(new QListView(this)),
      m_emptyLabel(new QLabel(QStringLiteral("No themes found."), this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StoreColors::background());
    palette.setColor(QPalette::Base, StoreColors::background());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    m_collectionView->setViewMode(QListView::IconMode);
    m_collectionView->setFlow(QListView::LeftToRight);
    m_collectionView->setWrapping(true);
    m_collectionView->setResizeMode(QListView::Adjust);
    m_collectionView->setMovement(QListView::Static);
    m_collectionView->setUniformItemSizes(true);
    m_collectionView->setSpacing(int(kGap / 2));
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setItemDelegate(new StoreThemeItemDelegate(m_collectionView));
    m_collectionView->setModel(m_model);
    connect(m_collectionView, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_collectionView->clearSelection();
        if (index.row() >= 0 && index.row() < m_items.size() && onSelectTheme)
            onSelectTheme(m_items.at(index.row()).id);
    });

    QPalette labelPalette = m_emptyLabel->palette();
    labelPalette.setColor(QPalette::WindowText, StoreColors::textSecondary());
    m_emptyLabel->setPalette(labelPalette);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
    relayout();
}

QSizeF StoreGridViewController::itemSize(double contentWidth)
{
    const double width =
        std::floor(std::max((contentWidth - 2 * kSideInset - (kColumns - 1) * kGap) * 0.5, 160.0));
    const double height = std::ceil((width - 16) * 9 / 16 + 8 + 76);
    return {width, height};
}

void StoreGridViewController::setItems(const StoreResult<StoreCatalogPage> &result,
                                       const std::function<void(std::optional<QString>)> &done)
{
    if (result.ok()) {
        m_items = result.value().items;
        m_model->setItems(m_items);
        m_emptyLabel->setVisible(m_items.isEmpty());
        if (done)
            done(std::nullopt);
        return;
    }
    m_items.clear();
    m_model->setItems(m_items);
    m_emptyLabel->hide();
    if (done)
        done(result.error().localizedDescription());
}

void StoreGridViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void StoreGridViewController::relayout()
{
    // The insets of the grid: 88 at the sides, 20 above and 40 below, less the spacing around cells.
    const int half = int(kGap / 2);
    layout()->setContentsMargins(int(kSideInset) - half, 20 - half, int(kSideInset) - half, 40 - half);
    const QSizeF size = itemSize(m_collectionView->viewport()->width() + 2 * kSideInset);
    static_cast<StoreThemeItemDelegate *>(m_collectionView->itemDelegate())->cellSize = size.toSize();
    m_collectionView->setGridSize(size.toSize() + QSize(int(kGap), int(kGap)));
    m_emptyLabel->setGeometry(rect());
}
