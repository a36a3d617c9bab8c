/*
 * Shows a catalogue page as a scrolling grid of cards and reports which theme was clicked. The
 * controller hands the page's themes to the model, which turns them into ready strings and a cover
 * address; the view works out the cell rectangles and has the delegate paint those in the exposed
 * area. Painting is also what loads covers: the delegate asks for the decoration, the model asks
 * the image cache, and a late image comes back as dataChanged(), which repaints its cells. The
 * controller's items and the model's rows are set together, so a row number means the same theme
 * in both.
 */
#include "storegridviewcontroller.h"

#include "storeapi.h"
#include "storecolors.h"
#include "storeimagecache.h"

#include <QAbstractItemView>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Only sets the cell width in itemSize(). How many cells really stand side by side is worked out
// in updateGeometries(), and drops to one once the minimum width no longer fits twice.
constexpr int kColumns = 2;
constexpr int kGap = 16;
constexpr int kSideInset = 88;
constexpr int kTopInset = 20;
constexpr int kBottomInset = 40;

// Decides which of a cover's two thumbnail addresses configure() takes. The format list is asked
// for once and the answer kept.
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

    // Every cell takes the size the grid gives it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return option.rect.size();
    }

    // Lays the card out from the top down, each text line placed from the bottom of the one above.
    // In a 304 by 246 cell the card is 303 wide, the cover 287 by about 161, and the price ends
    // about 229 below the card's top, within its height of 245.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints all cells with one painter, so font, pen and clip must not leak into the
        // next card.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel border on pixel centres and keeps it inside the
        // cell.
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
        // This may start a load. Until an image is there the value is null and the bare well stays
        // visible.
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            painter->setClipPath(well);
            // The whole image is shown, never cropped: a square one in a 287 by 161 well is drawn
            // about 161 by 161, centred, with the well's colour on both sides.
            const QSizeF fitted = QSizeF(image.size()).scaled(cover.size(), Qt::KeepAspectRatio);
            painter->drawImage(
                QRectF(cover.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
            // The text lies below the well and would be cut away if the clip stayed on.
            painter->setClipping(false);
        }

        const double textLeft = cell.left() + 10;
        const double textWidth = cell.width() - 20;
        QFont font = option.font;
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        // Must come before elidedText(), which measures with the painter's current font.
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

// The grid's collection view: equal cells as a flow layout places them, as many across as fit
// between the side insets with one gap between cells and rows; the insets scroll with the cells.
// The cell size follows the width of the content area each time the view is laid out.
class StoreCollectionView final : public QAbstractItemView
{
public:
    explicit StoreCollectionView(QWidget *parent) : QAbstractItemView(parent)
    {
        // The scroller is always there, so the content width never depends on how many themes
        // there are (a scroller that came and went would change the cells and so the height).
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setFrameShape(QFrame::NoFrame);
    }

    QRect visualRect(const QModelIndex &index) const override
    {
        // An index that is not a cell of this grid gets an empty rectangle, which scrollTo() takes
        // as nothing to do.
        if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
            return {};
        return cellRect(index.row()).translated(0, -verticalOffset());
    }

    QModelIndex indexAt(const QPoint &point) const override
    {
        const QPoint content = point + QPoint(0, verticalOffset());
        if (!model() || content.x() < kSideInset || content.y() < kTopInset)
            return {};
        // Dividing by cell plus gap counts the gap to the cell before it. With cells 304 wide, x =
        // 400 gives 312 / 320 = column 0, but that cell ends at 391, so the contains() test below
        // rejects the point.
        const int column = (content.x() - kSideInset) / (m_cell.width() + kGap);
        const int row = (content.y() - kTopInset) / (m_cell.height() + kGap) * m_columns + column;
        if (column >= m_columns || row >= model()->rowCount(rootIndex()) || !cellRect(row).contains(content))
            return {}; // an inset or a gap
        return model()->index(row, 0, rootIndex());
    }

    void scrollTo(const QModelIndex &index, ScrollHint) override
    {
        const QRect rect = visualRect(index);
        if (rect.isEmpty())
            return;
        // Scrolls by the least that brings the cell into view; the hint is not used.
        // QRect::bottom() is the last row inside, hence the + 1 below: with a viewport 600 high, a
        // bottom of 649 scrolls by 50 and ends at 599.
        if (rect.top() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top());
        else if (rect.bottom() >= viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.bottom() -
                                          viewport()->height() + 1);
    }

protected:
    // Cursor keys leave the current cell where it is.
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return currentIndex(); }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return verticalScrollBar()->value(); }
    bool isIndexHidden(const QModelIndex &) const override { return false; }

    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override
    {
        QItemSelection selection;
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            // Both rectangles are in viewport coordinates, so the scroll offset is already taken
            // into account.
            if (visualRect(index).intersects(rect.normalized()))
                selection.select(index, index);
        }
        selectionModel()->select(selection, command);
    }

    QRegion visualRegionForSelection(const QItemSelection &selection) const override
    {
        QRegion region;
        for (const QModelIndex &index : selection.indexes())
            region += visualRect(index);
        return region;
    }

    // The one place that sets m_cell and m_columns, on which cellRect(), indexAt() and painting
    // depend. They are set before the scroll range, because a changed range can move the scroll
    // position at once.
    void updateGeometries() override
    {
        const int width = viewport()->width();
        m_cell = StoreGridViewController::itemSize(width).toSize();
        // A line of n cells has n - 1 gaps, so one gap is added before dividing. At width 800 this
        // is 640 / 320 = 2; at 400 the minimum cell gives 240 / 176 = 1. At least one column is
        // kept, since rows are divided by this number.
        m_columns = std::max(1, (width - 2 * kSideInset + kGap) / (m_cell.width() + kGap));
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        // Rounds up so a partly filled last line counts: five themes in two columns make three
        // lines. With cells 246 high the content is 20 + 738 + 32 + 40 = 830.
        const int lines = (rows + m_columns - 1) / m_columns;
        const int height =
            lines == 0 ? 0 : kTopInset + lines * m_cell.height() + (lines - 1) * kGap + kBottomInset;
        verticalScrollBar()->setSingleStep(m_cell.height() / 4 + 1);
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        QAbstractItemView::updateGeometries();
        viewport()->update();
    }

    // Moves the pixels already painted, so only the strip that comes into view needs paintEvent().
    void scrollContentsBy(int dx, int dy) override { viewport()->scroll(dx, dy); }

    void paintEvent(QPaintEvent *event) override
    {
        if (!model())
            return;
        QPainter painter(viewport());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int rows = model()->rowCount(rootIndex());
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            option.rect = visualRect(index);
            // Skipping cells outside the exposed area also keeps their covers from being
            // requested.
            if (!option.rect.intersects(event->rect()))
                continue;
            option.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }

private:
    QRect cellRect(int row) const
    {
        const int column = row % m_columns;
        const int line = row / m_columns;
        return {kSideInset + column * (m_cell.width() + kGap), kTopInset + line * (m_cell.height() + kGap),
                m_cell.width(), m_cell.height()};
    }

    // The smallest size itemSize() gives, so the divisions in indexAt() work even before the first
    // layout.
    QSize m_cell{160, 165};
    int m_columns = 1;
};

} // namespace

// Prepares everything the cell shows once, so that painting only reads it. Spaces and tabs are the
// only characters trimmed from the creator's name.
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
        // A malformed, empty or scheme-less address leaves the cell without a cover, and data()
        // then never asks for one.
        if (url.isValid() && !url.isRelative())
            coverURL = url;
    }
}

StoreGridModel::StoreGridModel(QObject *parent) : QAbstractListModel(parent)
{}

// Requests still running stay in m_requested, so an address that is also in the new list is not
// asked for twice; its image looks up the new rows when it arrives.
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
        // The second lookup is needed because requestCover() may have filled m_covers before
        // returning.
        const auto now = m_covers.constFind(*cell.coverURL); // a memory or disk hit answers at once
        return now != m_covers.constEnd() ? QVariant(*now) : QVariant();
    }
    default:
        return {};
    }
}

// Asks for an address at most once at a time. The entry in m_requested must be made before the
// call to the cache, since an immediate answer already removes it again.
void StoreGridModel::requestCover(const QUrl &url) const
{
    if (m_requested.contains(url))
        return;
    m_requested.insert(url);
    // Tells an answer given inside the call from a later one. The cache answers inside it for a
    // memory hit or an address it refuses, while disk and network results come later. The flag is
    // shared because the callback can outlive this function.
    auto duringRequest = std::make_shared<bool>(true);
    // The model may be destroyed before the image arrives; the callback then does nothing.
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
    // Removed on failure too, so a cover that did not load is asked for again the next time its
    // cell is painted.
    m_requested.remove(url);
    QList<int> rows;
    // Rows are looked up now, not remembered from the request, because setItems() may have run in
    // between. Several themes can share one address.
    for (int row = 0; row < m_cells.size(); ++row) {
        if (m_cells.at(row).coverURL == url)
            rows.append(row);
    }
    if (rows.isEmpty() || !image)
        return; // nobody wants this cover any more, or it did not load: the cover stays empty
    m_covers.insert(url, *image);
    if (duringRequest)
        return; // the asking data() call returns it itself
    // data() is const and leads here, but the change signal needs a non-const model.
    auto *model = const_cast<StoreGridModel *>(this);
    for (int row : std::as_const(rows))
        emit model->dataChanged(model->index(row), model->index(row), {Qt::DecorationRole});
}

StoreGridViewController::StoreGridViewController(QWidget *parent)
    : QWidget(parent), m_model(new StoreGridModel(this)), m_collectionView(new StoreCollectionView(this)),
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
    m_collectionView->setItemDelegate(new StoreThemeItemDelegate(m_collectionView));
    m_collectionView->setModel(m_model);
    connect(m_collectionView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click opens the theme and leaves no card selected.
        m_collectionView->clearSelection();
        if (index.row() >= 0 && index.row() < m_items.size() && onSelectTheme)
            onSelectTheme(m_items.at(index.row()).id);
    });

    QPalette labelPalette = m_emptyLabel->palette();
    labelPalette.setColor(QPalette::WindowText, StoreColors::textSecondary());
    m_emptyLabel->setPalette(labelPalette);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    // The label is not in the layout: it lies over the grid, and resizeEvent() keeps it at full
    // size.
    m_emptyLabel->hide();
}

QSizeF StoreGridViewController::itemSize(double contentWidth)
{
    // At a content width of 800 this is (800 - 176 - 16) / 2 = 304, and the height 162 + 84 = 246.
    // Rounding down matters: 801 gives 304.5, and a cell rounded up to 305 would leave room for
    // one column only.
    const double width =
        std::floor(std::max((contentWidth - 2 * kSideInset - (kColumns - 1) * kGap) / kColumns, 160.0));
    const double height = std::ceil((width - 16) * 9 / 16 + 8 + 76);
    return {width, height};
}

void StoreGridViewController::setItems(const StoreResult<StoreCatalogPage> &result,
                                       const std::function<void(std::optional<QString>)> &done)
{
    if (result.ok()) {
        m_items = result.value().items;
        m_model->setItems(m_items);
        // Only a page that loaded and is empty shows the label; a failure hides it and passes its
        // text to the completion. The completion runs last, when items and model already agree.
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
    m_emptyLabel->setGeometry(rect());
}
