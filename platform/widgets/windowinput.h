#pragma once

class QWidget;

// A window that ignores the mouse: its mouse, wheel and context-menu events are swallowed before any
// of its widgets sees them. The window stays where it is, so clicks do not reach windows behind it
// either (which Qt::WindowTransparentForInput would allow). Key events still arrive. Main thread only.
namespace windowinput {

// `widget`'s window; setting it again does nothing. A window that goes away is forgotten.
void setIgnoresMouseEvents(QWidget *widget, bool ignore);
bool ignoresMouseEvents(const QWidget *widget);

} // namespace windowinput
