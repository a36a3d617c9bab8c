#pragma once

#include <initializer_list>

// Real input through the X server (XTest): the pointer moves and clicks, keys go down and up, as a
// person's would, to whatever window is under the pointer or has the keyboard. Kept apart from Qt's
// headers, which Xlib's macros would clash with.
namespace xinput {

// Opens the display of $DISPLAY; false without one or without the XTest extension. Without an
// open display the calls below do nothing, so a skipped case's tear-down is safe.
bool open();
void close();

void moveTo(int x, int y);
// Button 1 left, 3 right; `clicks` presses and releases in a row (2 for a double click).
void click(int button, int clicks = 1);
// A button held down and let go apart, for drags.
void press(int button);
void release(int button);
// The keys (keysym names such as "Control_L", "a", "Return") pressed in order, released in reverse.
void keys(std::initializer_list<const char *> keysyms);
// Each character of a text of digits and letters typed as its own key.
void type(const char *text);
// The close request a window manager sends when the user closes a top-level window
// (WM_DELETE_WINDOW), to the window of that X id.
void requestClose(unsigned long window);

} // namespace xinput
