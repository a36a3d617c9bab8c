#pragma once

#include "colorpanel/colorpanel.h"

// The shared dockable panel stands for the platform's colour panel: the attached list becomes its
// swatch list, every entry with its alpha and name.
class WidgetsColorPanel final : public colorpanel::ColorPanel
{
public:
    void attachColorList(const QString &listName, const std::vector<colorpanel::Swatch> &swatches) override;
    void close() override;
};
