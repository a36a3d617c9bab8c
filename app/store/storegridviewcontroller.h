#pragma once

#include "storeapierror.h"
#include "storemodels.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractItemView;
class QLabel;

// What one grid cell shows for a theme.
struct StoreThemeItem
{
    qint64 themeId = 0;
    QString name;
    QString vendorLine; // "by " and the trimmed creator
    QString priceText;
    std::optional<QUrl> coverURL; // the cover the cell asks for

    void configure(const StoreThemeSummary &summary);
};

// The catalogue as cells. A cell's cover is asked of the image cache by address when the view
// first wants it; an image that arrives late lands only in the cells that still want that address.
class StoreGridModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreGridModel)

public:
    enum Role { ThemeIdRole = Qt::UserRole + 1, VendorRole, PriceRole, CoverURLRole };

    explicit StoreGridModel(QObject *parent = nullptr);

    void setItems(const QList<StoreThemeSummary> &items);
    const QList<StoreThemeItem> &cells() const { return m_cells; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void requestCover(const QUrl &url) const;
    void coverArrived(const QUrl &url, const std::optional<QImage> &image, bool duringRequest) const;

    QList<StoreThemeItem> m_cells;
    mutable QHash<QUrl, QImage> m_covers;
    mutable QSet<QUrl> m_requested;
};

// The "Gallery" segment: the catalogue grid, two columns between wide margins.
class StoreGridViewController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreGridViewController)

public:
    explicit StoreGridViewController(QWidget *parent = nullptr);

    // Two columns between the 88-point insets with one 16-point gap, never narrower than 160;
    // a 16:9 cover inside 8-point margins plus 76 points of text.
    static QSizeF itemSize(double contentWidth);

    // Replaces the items with the page's (or none on failure); the completion gets the error text.
    void setItems(const StoreResult<StoreCatalogPage> &result,
                  const std::function<void(std::optional<QString>)> &done);

    std::function<void(qint64)> onSelectTheme;
    const QList<StoreThemeSummary> &items() const { return m_items; }
    StoreGridModel *model() const { return m_model; }
    QAbstractItemView *collectionView() const { return m_collectionView; }
    QLabel *emptyLabel() const { return m_emptyLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<StoreThemeSummary> m_items;
    StoreGridModel *m_model;
    QAbstractItemView *m_collectionView;
    QLabel *m_emptyLabel;
};
