/*
 * Lays out one permission as a grid of labels and buttons, and wraps it in a row widget that
 * paints its own selection. The cell starts without title, status or button actions, which its
 * owner fills in through the public widgets and setStatus. The row receives its cell through the
 * layout made in its constructor, and setSelected schedules the repaint that draws or drops the
 * background.
 */
#include "permissiontablecellview.h"

#include "common/hexstring.h"
#include "namedimages.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

PermissionTableCellView::PermissionTableCellView(QWidget *parent)
    : QWidget(parent), descriptionlabel(new QLabel(this)), titleLabel(new QLabel(this)),
      statusTitle(new QLabel(this)), statusImage(new QLabel(this)), refreshBtn(new QPushButton(this)),
      openBtn(new QPushButton(this))
{
    setObjectName(QLatin1String(kIdentifier));
    descriptionlabel->setWordWrap(true);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    refreshBtn->setText(QStringLiteral("Refresh"));
    statusImage->setFixedSize(16, 16);

    auto *layout = new QGridLayout(this);
    layout->addWidget(titleLabel, 0, 0);
    layout->addWidget(statusImage, 0, 1);
    layout->addWidget(statusTitle, 0, 2);
    // Spans all three columns, so the wrapped text gets the full width below the title line.
    layout->addWidget(descriptionlabel, 1, 0, 1, 3);
    layout->addWidget(openBtn, 2, 0);
    layout->addWidget(refreshBtn, 2, 2);
    layout->setColumnStretch(0, 1);
}

PermissionTableCellView::~PermissionTableCellView() = default;

void PermissionTableCellView::setStatus(const QString &title, const QString &imageName)
{
    statusTitle->setText(title);
    // Scaled to the label's fixed 16 by 16 with its proportions kept: a 32 by 16 image becomes 16
    // by 8.
    statusImage->setPixmap(namedimages::pixmap(imageName).scaled(statusImage->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation));
    m_statusImageName = imageName;
}

CustomTableRowView::CustomTableRowView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
}

CustomTableRowView::~CustomTableRowView() = default;

void CustomTableRowView::setSelected(bool selected)
{
    // updatePermissionRows calls this for each row on every refresh; only a real change costs a
    // repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void CustomTableRowView::paintEvent(QPaintEvent *)
{
    // An unselected row paints nothing itself, so what lies behind it stays visible.
    if (!m_selected)
        return;
    QPainter painter(this);
    drawSelectionInRect(painter, QRectF(rect()));
}

void CustomTableRowView::drawSelectionInRect(QPainter &painter, const QRectF &rect)
{
    const Color fill = HexString::colorWithHexString(QStringLiteral("#1A1A1A"))->toSRGB().value();
    QPainterPath path;
    path.addRoundedRect(rect, 10, 10);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor::fromRgbF(float(fill.r), float(fill.g), float(fill.b), float(fill.a)));
}
