/*
 * Swaps the icon as the mouse enters and leaves, leaving it as it was while the button's window is
 * inactive.
 */
#include "hoverbutton.h"

HoverButton::HoverButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (isActiveWindow())
        setIcon(hoverImage);
}

void HoverButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (isActiveWindow())
        setIcon(defaultImage);
}
