#include "colorpanel.h"

#include <QCoreApplication>
#include <QTimer>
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

void closeAfterCurrentEvent()
{
    if (!instance() || !QCoreApplication::instance())
        return;
    // Looked up again when the timer fires: the panel may have been replaced meanwhile.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (ColorPanel *panel = instance())
            panel->close();
    });
}

} // namespace colorpanel
