#pragma once

#include <QColor>

class QAbstractButton;

// Gives a button's whole title `color`, keeping the rest of its look.
void setTextColor(QAbstractButton &button, const QColor &color);
