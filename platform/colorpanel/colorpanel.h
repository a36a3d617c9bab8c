#pragma once

#include <QString>
#include <vector>

// The platform's shared colour panel, reached through an interface so that the model links no
// widgets. A named colour list attached to it becomes the colours the panel offers; the
// application installs the Qt implementation, tests install their own.
namespace colorpanel {

struct Swatch
{
    QString name;
    double red = 0, green = 0, blue = 0, alpha = 1; // sRGB, 0 to 1
};

class ColorPanel
{
public:
    virtual ~ColorPanel() = default;
    virtual void attachColorList(const QString &listName, const std::vector<Swatch> &swatches) = 0;
    // Hides the panel when it is shown.
    virtual void close() {}
};

// The installed implementation; not owned. Null until one is installed.
ColorPanel *instance();
void install(ColorPanel *panel);

// Through the installed implementation; without one nothing is shown and nothing happens.
void attachColorList(const QString &listName, const std::vector<Swatch> &swatches);
// Closes the installed panel once the event being handled is done (a new editor window takes the
// panel's place then), not in the middle of it.
void closeAfterCurrentEvent();

} // namespace colorpanel
