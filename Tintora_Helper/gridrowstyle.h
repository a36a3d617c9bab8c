#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// What the region grid rows share: their width, texts of values, fonts and the two label tones.
namespace gridrowstyle {

inline constexpr int kRowWidth = 262;

// The value times 100 rounded half away from zero, then "%"; "—" for a value that is not finite
// (only a hand-edited file holds one).
QString percentText(double value);
// A line width, one decimal.
QString widthText(double width);

// Secondary and tertiary label tones: the palette's text colour at two fixed strengths.
QColor secondaryLabelColor();
QColor tertiaryLabelColor();
void setLabelColor(QLabel *label, const QColor &color);

QFont smallFont(); // the system font at 11 points
QFont menuFont();  // the menu font at its standard size

// Rows are laid out bottom-left based; Qt places from the top: y' = H - y - h.
void place(QWidget *child, int rowHeight, int x, int y, int width, int height);

} // namespace gridrowstyle
