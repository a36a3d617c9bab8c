/*
 * Finds the usable area of the screen around a point and shifts a rectangle into such an area,
 * changing its position but never its size.
 */
#include "screenplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace screenplacement {

QRect roomAt(const QPoint &point, const QWidget *fallback)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen && fallback)
        screen = fallback->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect keptInside(QRect frame, const QRect &room)
{
    if (room.isEmpty())
        return frame;
    // QRect's right() is left + width - 1, hence the + 1: in a room spanning 0 to 999, a frame 300
    // wide gets at most left 700. The std::max keeps clamp's upper bound from falling below the
    // lower one, which would be undefined behaviour, when the frame is wider than the room.
    frame.moveLeft(
        std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(
        std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    return frame;
}

} // namespace screenplacement
