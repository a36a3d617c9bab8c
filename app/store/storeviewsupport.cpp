/*
 * Supplies the store views with text trimming, image address selection, palette helpers, alerts,
 * an empty-state block and a scaled image widget. The colour helpers copy a widget's palette,
 * change some roles and set it back, so roles they don't name keep their values. The empty-state
 * functions share an unwritten contract: the block's layout holds the title label first and the
 * message label last, and the setter and getters find them by position.
 */
#include "storeviewsupport.h"

#include "modal/modalui.h"
#include "storecolors.h"
#include "storemodels.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace storeview {

namespace {

bool webpReadable()
{
    // Qt is asked once, at the first call, and the answer is kept, so an image plugin that becomes
    // available later is not noticed.
    static const bool readable = QImageReader::supportedImageFormats().contains("webp");
    return readable;
}

std::optional<QUrl> absoluteURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A text such as "images/a.png" parses as a valid address but has no scheme, so the second
    // test is needed to reject it; an empty text fails the first.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// Finds a label by its place in the block's layout. The result is null for a null block, a missing
// or empty layout, or an item that is not a label, and callers must allow for that. With a single
// item, first and last are the same label.
QLabel *labelAt(const QWidget *block, bool first)
{
    const QLayout *layout = block ? block->layout() : nullptr;
    if (!layout || layout->count() == 0)
        return nullptr;
    QLayoutItem *item = layout->itemAt(first ? 0 : layout->count() - 1);
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

} // namespace

QString trimSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    };
    // Two indexes close in from both ends: for " \tAda " start stops at 2 and end at 5, so mid(2,
    // 3) gives "Ada". Testing start against end in both loops makes a text of blanks alone come
    // out empty. Line breaks are kept, unlike with QString::trimmed.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<QUrl> thumbURL(const StoreImageSet &set)
{
    // The choice rests on what Qt can read, not on what the server sent: an empty WebP text gives
    // no address, with no second try at the JPEG one.
    return absoluteURL(webpReadable() ? set.thumb_webp : set.thumb_jpeg);
}

std::optional<QUrl> fullURL(const StoreImageSet &set)
{
    return absoluteURL(webpReadable() ? set.full_webp : set.full_jpeg);
}

QLabel *makeLabel(QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &colour)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Widgets take their text colour from different roles, so the same colour goes into three:
    // labels use WindowText, push buttons ButtonText and input fields Text.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget *widget, const QColor &colour)
{
    // A child widget does not paint its Window colour by itself, so without this the palette
    // change below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void applyStorePalette(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, StoreColors::background());
    palette.setColor(QPalette::Base, StoreColors::surface());
    palette.setColor(QPalette::AlternateBase, StoreColors::card());
    palette.setColor(QPalette::Button, StoreColors::card());
    palette.setColor(QPalette::WindowText, StoreColors::textPrimary());
    palette.setColor(QPalette::Text, StoreColors::textPrimary());
    palette.setColor(QPalette::ButtonText, StoreColors::textPrimary());
    palette.setColor(QPalette::PlaceholderText, StoreColors::textSecondary());
    palette.setColor(QPalette::Highlight, StoreColors::accent());
    palette.setColor(QPalette::HighlightedText, StoreColors::textPrimary());
    window->setPalette(palette);
}

QIcon cartIcon(const QColor &colour)
{
    QIcon icon;
    // One pixmap of 18 pixels and one of 36 go into the same icon, so that high-density screens
    // need not enlarge the small one.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(18 * scale, 18 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shapes below are given in an 18 by 18 space; scaling the painter lets the same
        // coordinates fill both pixmaps.
        painter.scale(scale, scale);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The handle, the basket and its rim, then two wheels.
        painter.drawPolyline(QPolygonF({{1.5, 3}, {4, 3}, {6, 12}, {15, 12}}));
        painter.drawPolygon(QPolygonF({{4.6, 5.5}, {16.5, 5.5}, {15, 10}, {5.6, 10}}));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(7, 15), 1.3, 1.3);
        painter.drawEllipse(QPointF(14, 15), 1.3, 1.3);
        // Painting must be finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void showStoreWarning(const QString &informativeText)
{
    modal::runAlert({QStringLiteral("Theme Store"), QStringLiteral("OK"), QString(), informativeText});
}

void showStoreNotice(const QString &message, const QString &informativeText)
{
    modal::runAlert(
        {message, QStringLiteral("OK"), QString(), informativeText, modal::AlertStyle::Informational});
}

QWidget *makeEmptyState(const QString &title, const QString &message, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *stack = new QVBoxLayout(block);
    stack->setSpacing(6);
    stack->setContentsMargins(0, 0, 0, 0);
    QLabel *titleLabel = makeLabel(block, 17, QFont::DemiBold, StoreColors::textPrimary());
    QLabel *messageLabel = makeLabel(block, 12, QFont::Normal, StoreColors::textSecondary());
    titleLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    stack->addWidget(titleLabel, 0, Qt::AlignHCenter);
    stack->addWidget(messageLabel, 0, Qt::AlignHCenter);
    // Works only after both labels are in the layout, since they are looked up by position there.
    setEmptyStateTexts(block, title, message);
    return block;
}

void setEmptyStateTexts(QWidget *block, const QString &title, const QString &message)
{
    if (QLabel *label = labelAt(block, true))
        label->setText(title);
    if (QLabel *label = labelAt(block, false))
        label->setText(message);
}

QString emptyStateTitle(const QWidget *block)
{
    const QLabel *label = labelAt(block, true);
    return label ? label->text() : QString();
}

QString emptyStateMessage(const QWidget *block)
{
    const QLabel *label = labelAt(block, false);
    return label ? label->text() : QString();
}

ImageWell::ImageWell(QWidget *parent) : QWidget(parent)
{
    // With Ignored the layout sets the size freely, and a large image cannot push its surroundings
    // apart.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ImageWell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageWell::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1600 by 900 image in a 400 by 400 well becomes 400 by 225 and is drawn from y = (400 -
    // 225) / 2 = 87. Images smaller than the well are enlarged the same way.
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, m_image);
}

} // namespace storeview
