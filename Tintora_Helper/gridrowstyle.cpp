/*
 * Gives the grid rows one look: value texts, label tones, fonts and a bottom-based placement. The
 * colours are computed from the application palette on each call, so a label coloured earlier
 * keeps its tone until setLabelColor is called again.
 */
#include "gridrowstyle.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace gridrowstyle {

namespace {
// Strengths of the two tones over the palette's text colour.
constexpr double kSecondaryAlpha = 0.55;
constexpr double kTertiaryAlpha = 0.26;

QColor textTone(double alpha)
{
    QColor color = QApplication::palette().color(QPalette::WindowText);
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

// For example 0.125 gives 12.5, which rounds to "13%".
QString percentText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    // std::round rounds halves away from zero; adding 0.0 turns -0 into 0.
    return QString::number(std::round(value * 100.0) + 0.0, 'f', 0) + QLatin1Char('%');
}

QString widthText(double width)
{
    return QString::asprintf("%.1f", width);
}

QColor secondaryLabelColor()
{
    return textTone(kSecondaryAlpha);
}

QColor tertiaryLabelColor()
{
    return textTone(kTertiaryAlpha);
}

void setLabelColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette, so its other colour roles stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QFont smallFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

QFont menuFont()
{
    return QApplication::font("QMenu");
}

void place(QWidget *child, int rowHeight, int x, int y, int width, int height)
{
    // In a row 48 high, y 4 and height 16 put the child's top at 28.
    child->setGeometry(x, rowHeight - y - height, width, height);
}

} // namespace gridrowstyle
