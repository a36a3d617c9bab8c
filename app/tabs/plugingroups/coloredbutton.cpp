/*
 * Draws a button from stored colours and an optional marker image. applyColors and applyStyleIcon
 * only change that state and ask for a repaint; paintEvent later reads it and draws background,
 * then title or icon, then marker. The marker is tinted once, when the style is applied, so a
 * repaint just scales the finished image.
 */
#include "coloredbutton.h"

#include "foundation/bundle.h"
#include "plugingroup.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A colour without an sRGB conversion is used with its components as they are.
QColor qcolor(const Color &c)
{
    const Color s = c.toSRGB().value_or(c);
    return QColor::fromRgbF(float(s.r), float(s.g), float(s.b), float(s.a));
}

} // namespace

QImage resourceImage(const QString &name)
{
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QImage() : QImage(path);
}

QImage tinted(const QImage &image, const Color &color)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(qcolor(color));
    QPainter p(&out);
    // DestinationIn multiplies the fill by the image's alpha: opaque pixels keep the full colour,
    // half-transparent ones about half, and clear ones vanish. The image's own colours play no
    // part.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(out.rect(), image);
    return out;
}

ColoredButton::ColoredButton(const QString &title, bool iconButton, QWidget *parent)
    : QPushButton(title, parent), m_iconButton(iconButton)
{
    setFlat(true);
    setMinimumSize(62, 20);
}

void ColoredButton::applyColors(const std::optional<Color> &background, const std::optional<Color> &tint,
                                const std::optional<Color> &dim)
{
    if (background) {
        backgroundColor = background;
        groupColor = background;
    }
    if (tint)
        contentTintColor = tint;
    dimTextColor = dim;
    update();
}

void ColoredButton::applyStyleIcon(const Color &color, qint64 style)
{
    const QImage image = resourceImage(PluginGroup::colorButtonImageForStyle(style));
    m_marker = image.isNull() ? QImage() : tinted(image, color);
    groupColor = color;
    update();
}

void ColoredButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The clip stays set for the rest of the painting, so the marker is cut at the rounded corners
    // too.
    p.setClipPath(shape);
    if (backgroundColor)
        p.fillPath(shape, qcolor(*backgroundColor));
    const QColor tint = contentTintColor ? qcolor(*contentTintColor) : palette().buttonText().color();
    if (m_iconButton) {
        // The slot's power symbol.
        const int d = std::min(width(), height()) / 2;
        // The circle's diameter is half the shorter side: 10 on a button of 62 by 20.
        p.setPen(QPen(tint, 2));
        p.drawEllipse(QRect(0, 0, d, d).translated(rect().center() - QPoint(d / 2, d / 2)));
    } else {
        p.setPen(tint);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    if (!m_marker.isNull()) {
        // The marker is fitted whole and centred: a square one on a 62 by 20 button becomes 20 by
        // 20, placed at x = (62 - 20) / 2 = 21, y = 0.
        const QSize fitted = m_marker.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, m_marker);
    }
}
