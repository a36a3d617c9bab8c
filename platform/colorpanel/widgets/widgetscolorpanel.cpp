#include "widgetscolorpanel.h"

#include <QColorDialog>

void WidgetsColorPanel::attachColorList(const QString &listName,
                                        const std::vector<colorpanel::Swatch> &swatches)
{
    Q_UNUSED(listName);
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        if (size_t(i) < swatches.size()) {
            const colorpanel::Swatch &s = swatches[size_t(i)];
            QColorDialog::setCustomColor(
                i, QColor::fromRgbF(float(s.red), float(s.green), float(s.blue), float(s.alpha)));
        } else {
            QColorDialog::setCustomColor(i, QColor(Qt::white)); // the dialog's own empty slot
        }
    }
}
