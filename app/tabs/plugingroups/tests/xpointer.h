#pragma once

// The pointer driven through the X server (XTest), as a person's hand would: a press, moves and a
// release reach whatever window is under the pointer, through the window system's own drag. Kept
// apart from Qt's headers, which Xlib's macros would clash with.
namespace xpointer {

// Opens the display of $DISPLAY; false without one or without the XTest extension. Without an
// open display the calls below do nothing.
bool open();
void close();

void moveTo(int x, int y);
// Button 1 is the left button.
void press(int button);
void release(int button);

} // namespace xpointer
