#include "colorpanel/widgets/widgetscolorpanel.h"

#include <QColorDialog>
#include <gtest/gtest.h>

TEST(WidgetsColorPanel, listFillsTheCustomColoursInOrderAndClearsTheRest)
{
    WidgetsColorPanel panel;
    colorpanel::install(&panel);
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));

    colorpanel::attachColorList(QStringLiteral("Tintora"), {{QStringLiteral("[5] - FF0000"), 1, 0, 0, 1},
                                                            {QStringLiteral("[3] - 00FF00"), 0, 1, 0, 0.5}});
    EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(0, 255, 0)); // the dialog's slots keep no alpha
    for (int i = 2; i < QColorDialog::customCount(); ++i)
        EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::white)) << i;
    colorpanel::install(nullptr);
}

TEST(WidgetsColorPanel, withoutAnInstalledPanelAttachingDoesNothing)
{
    colorpanel::install(nullptr);
    QColorDialog::setCustomColor(0, QColor(Qt::black));
    colorpanel::attachColorList(QStringLiteral("Tintora"), {{QStringLiteral("x"), 1, 0, 0, 1}});
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::black));
}
