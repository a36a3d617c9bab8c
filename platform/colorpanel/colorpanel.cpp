#include "colorpanel.h"

#include <atomic>

namespace colorpanel {

namespace {
std::atomic<ColorPanel *> g_panel{nullptr};
}

ColorPanel *instance()
{
    return g_panel.load();
}

void install(ColorPanel *panel)
{
    g_panel.store(panel);
}

void attachColorList(const QString &listName, const std::vector<Swatch> &swatches)
{
    if (ColorPanel *panel = instance())
        panel->attachColorList(listName, swatches);
}

} // namespace colorpanel
