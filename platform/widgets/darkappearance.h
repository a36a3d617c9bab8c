#pragma once

#include <QPalette>

class QWidget;

// The one dark palette of the application's windows, whatever the desktop's theme: the application
// makes it every window's (menus, dialogs, sheets), and the editor window and popovers take it
// themselves.
namespace darkappearance {

QPalette palette();

// Gives a window and the views inside it the dark palette.
void apply(QWidget *window);

} // namespace darkappearance
