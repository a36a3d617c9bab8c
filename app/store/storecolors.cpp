/*
 * Builds each store colour from fixed RGB values on every call; all are opaque, so name() loses
 * nothing when style sheets use it.
 */
#include "storecolors.h"

namespace StoreColors {

QColor background()
{
    return QColor(21, 25, 50);
}
QColor surface()
{
    return QColor(27, 33, 64);
}
QColor card()
{
    return QColor(35, 43, 80);
}
QColor border()
{
    return QColor(53, 62, 102);
}
QColor textPrimary()
{
    return QColor(238, 240, 247);
}
QColor textSecondary()
{
    return QColor(154, 162, 192);
}
QColor accent()
{
    return QColor(76, 141, 255);
}

} // namespace StoreColors
