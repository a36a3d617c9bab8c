#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;
struct StoreImageSet;

// Small pieces the store's views share.
namespace storeview {

// The text without leading and trailing spaces and tabs (creator names as the server sent them).
QString trimSpacesAndTabs(const QString &text);

// The image address of a screenshot: WebP where this build reads it, else JPEG. None when the
// text is not a usable absolute address.
std::optional<QUrl> thumbURL(const StoreImageSet &set);
std::optional<QUrl> fullURL(const StoreImageSet &set);

QLabel *makeLabel(QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &colour);
void setTextColour(QWidget *widget, const QColor &colour);
void setBackground(QWidget *widget, const QColor &colour);
// The store's dark palette on the store window or one of its sheets: a sheet is a window of its
// own and would otherwise keep the desktop's light one.
void applyStorePalette(QWidget *window);

// The cart's trolley, drawn in the colour: the desktop's fonts may lack the trolley character,
// which would show as a missing-glyph box.
QIcon cartIcon(const QColor &colour);

// A modal warning: the message "Theme Store" and the given text.
void showStoreWarning(const QString &informativeText);
// A modal notice naming the result.
void showStoreNotice(const QString &message, const QString &informativeText);

// The centred two-line empty-state block: title and message labels in a vertical stack.
QWidget *makeEmptyState(const QString &title, const QString &message, QWidget *parent);
void setEmptyStateTexts(QWidget *block, const QString &title, const QString &message);
QString emptyStateTitle(const QWidget *block);
QString emptyStateMessage(const QWidget *block);

// An image drawn scaled to fit, keeping its proportions, centred.
class ImageWell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageWell)

public:
    explicit ImageWell(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace storeview
