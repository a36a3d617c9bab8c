/*
 * Draws a push button with its own bezel and fades it through an opacity effect. Painting puts the
 * bezel down first and lets the current style add only the label on top. Enter and leave events
 * drive a single animation on the effect's opacity, so the fade covers bezel and label together.
 */
#include "browsebutton.h"

#include "common/color.h"
#include "textcolor.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr double kCornerRadius = 4;
constexpr int kFadeMilliseconds = 150;

// Converts a calibrated grey to sRGB for Qt. If the conversion gives no value, the same number is
// used directly as sRGB.
QColor calibratedGrey(double white)
{
    const Color srgb = Color::grey(white).toSRGB().value_or(Color::srgb(white, white, white));
    return QColor::fromRgbF(float(srgb.r), float(srgb.g), float(srgb.b));
}

} // namespace

void drawBrowseButtonBezel(QPainter &painter, const QRectF &frame, bool highlighted)
{
    // Restores the caller's pen, brush and render hints at the end; paintEvent goes on drawing
    // with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.fillPath(outer, calibratedGrey(0.065));

    // One point in from the frame's origin, ending one point inside its far corner.
    const QRectF innerRect(1, 1, frame.right() - 2, frame.bottom() - 2);
    QPainterPath inner;
    inner.addRoundedRect(innerRect, kCornerRadius, kCornerRadius);
    QLinearGradient gradient(innerRect.topLeft(), innerRect.bottomLeft());
    gradient.setColorAt(0, calibratedGrey(highlighted ? 0.588 : 0.638));
    gradient.setColorAt(1, calibratedGrey(highlighted ? 0.651 : 0.711));
    painter.fillPath(inner, gradient);

    // The system's dark grey: a third of white.
    painter.setPen(QPen(calibratedGrey(1.0 / 3.0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
    painter.restore();
}

BrowseButton::BrowseButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_opacity(new QGraphicsOpacityEffect(this)),
      m_animation(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setTextColor(*this, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    m_opacity->setOpacity(1.0);
    // The button takes ownership of the effect, and the animation changes this same object.
    setGraphicsEffect(m_opacity);
    m_animation->setDuration(kFadeMilliseconds);
}

BrowseButton::~BrowseButton() = default;

void BrowseButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    drawBrowseButtonBezel(painter, QRectF(rect()), isDown());
    QStyleOptionButton option;
    initStyleOption(&option);
    // Draws the label only; the complete push button control would paint the style's own bezel
    // over this one.
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

void BrowseButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled())
        animateOpacityTo(kHoverOpacity);
    QPushButton::enterEvent(event);
}

void BrowseButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        animateOpacityTo(1.0);
    QPushButton::leaveEvent(event);
}

void BrowseButton::animateOpacityTo(double opacity)
{
    // Starts from the present opacity so that a reversed fade does not jump: leaving at 0.95 runs
    // from 0.95 to 1.0.
    m_animation->stop();
    m_animation->setStartValue(m_opacity->opacity());
    m_animation->setEndValue(opacity);
    m_animation->start();
}
