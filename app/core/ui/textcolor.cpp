/*
 * Recolours a button through a copy of its own palette, so that roles other than ButtonText stay
 * as they were.
 */
#include "textcolor.h"

#include <QAbstractButton>
#include <QPalette>

void setTextColor(QAbstractButton &button, const QColor &color)
{
    QPalette palette = button.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, color);
    button.setPalette(palette);
}
