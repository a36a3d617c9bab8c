#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Where a window that opens beside something may go: inside the screen that shows that thing.
namespace screenplacement {

// The available area of the screen that shows `point` (desktop coordinates); without one, that of
// `fallback`'s screen, else the primary screen's. Empty when there is no screen at all.
QRect roomAt(const QPoint &point, const QWidget *fallback);

// `frame` moved by the least distance that puts it inside `room`; a frame larger than the room keeps
// its top-left corner in it. Unchanged when the room is empty.
QRect keptInside(QRect frame, const QRect &room);

} // namespace screenplacement
