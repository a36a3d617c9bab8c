// The colour swatch the editor's tabs show beside each colour.
#include "utility.h"

#include <QColor>
#include <QPainter>
#include <QPen>

QImage Utility::imageForColor(const std::optional<Color> &color, const QSize &imageSize)
{
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    if (!color)
        return image;
    const Color srgb = color->clamped().toSRGB().value_or(Color::srgb(0, 0, 0, color->a));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner(2, 2, imageSize.width() - 4, imageSize.height() - 4);
    painter.fillRect(inner, Qt::white);
    // Drawn over the white, so a translucent colour shows lighter rather than see-through.
    painter.fillRect(inner, QColor::fromRgbF(float(srgb.r), float(srgb.g), float(srgb.b), float(srgb.a)));
    QPen border(Qt::white, 2);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, imageSize.width(), imageSize.height()));
    return image;
}
