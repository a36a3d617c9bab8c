/*
 * Attaching a list makes the shared panel if needed and hands it the swatches; closing hides only
 * an existing panel.
 */
#include "widgetscolorpanel.h"

#include "dockablecolorpanel.h"

void WidgetsColorPanel::attachColorList(const QString &listName,
                                        const std::vector<colorpanel::Swatch> &swatches)
{
    Q_UNUSED(listName);
    DockableColorPanel::shared()->setSwatches(swatches);
}

void WidgetsColorPanel::close()
{
    if (DockableColorPanel *panel = DockableColorPanel::existing())
        panel->hide();
}
