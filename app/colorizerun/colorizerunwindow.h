#pragma once

#include <QString>

class PreviewModel;

// What the Colorize run needs of the editor window it runs in. The window's controller implements
// it; the run never sees the window's widgets. Every call is made on the main thread.
class ColorizeRunWindow
{
public:
    virtual ~ColorizeRunWindow() = default;

    // "Default" for the built-in theme.
    virtual QString selectedThemeName() const = 0;
    // The overlay's own operations: shows it and makes the window ignore mouse events.
    virtual void showPorting() = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Stops the indicator, hides the overlay, lets the window take mouse events again and stops the
    // timer.
    virtual void endPorting() = 0;
    virtual void refreshControls() = 0;
    // Null while the window has no theme open.
    virtual PreviewModel *previewModel() = 0;
    // Brings the editor to the front after the host has quit.
    virtual void activateApplication() = 0;
};
