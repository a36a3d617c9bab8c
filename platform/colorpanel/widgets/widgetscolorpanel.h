#pragma once

#include "colorpanel/colorpanel.h"

// The colour dialog's custom colours stand for the attached list: its first entries fill the
// custom slots in order and the slots left over are cleared.
class WidgetsColorPanel final : public colorpanel::ColorPanel
{
public:
    void attachColorList(const QString &listName, const std::vector<colorpanel::Swatch> &swatches) override;
};
