#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// What the desktop's window manager does to top-level windows and is asked for through it: the
// frame it draws, the activation that brings a window above other applications' windows. On X11
// these go through the window manager's own protocol; elsewhere through the toolkit's calls.
namespace windowmanager {

// Shows the window, restored when minimised, above the other windows and with the keyboard, as a
// user's request to the window manager (a pager's activation) would: where the window manager
// keeps new windows of a background application from the front, a start, an alert of an
// application with no window in front, or a second start's hand-over still comes to the front. A
// window not managed yet is activated once it is, within a few seconds.
void bringToFront(QWidget *window);

// The frame the window manager puts around the top-level window: as it is once the window shows,
// and before that as the window manager says it will be. None without a window manager.
QMargins frameMargins(QWidget *window);

// The available area of the screen that shows the window (or would show it), without panels.
QRect availableGeometry(const QWidget *window);

// The largest client size up to `wanted` whose frame fits into the available area.
QSize fittedSize(QWidget *window, QSize wanted);

// The client rectangle `wanted` made to fit, frame included, into the available area: shrunk where
// it is too large, then moved by the least distance that puts it inside.
QRect fittedGeometry(QWidget *window, const QRect &wanted);

// Sizes the window to `wanted` made to fit, and centres it, frame included, on its screen.
void fitAndCentre(QWidget *window, QSize wanted);

} // namespace windowmanager
