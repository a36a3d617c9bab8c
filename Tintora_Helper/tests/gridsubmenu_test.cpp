#include "gridcolormodesectionview.h"
#include "gridlevelrowview.h"
#include "gridsettings.h"
#include "gridslider.h"
#include "gridsliderrowview.h"
#include "helperfixture.h"
#include "themestate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

using namespace helpertest;

namespace {

void writeThemeState(bool isDefault)
{
    QDir().mkpath(QFileInfo(ThemeState::url()).absolutePath());
    ASSERT_TRUE(plist::writeFile(ThemeState::url(),
                                 PlistDict{{QStringLiteral("appliedTheme"),
                                            isDefault ? QStringLiteral("Default") : QStringLiteral("Neon")},
                                           {QStringLiteral("isDefaultTheme"), isDefault}}));
}

// The submenu as a list: a row's class name, a separator as "-", an item's title.
QStringList describe(QMenu *menu)
{
    QStringList items;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
            items << QString::fromLatin1(widgetAction->defaultWidget()->metaObject()->className());
        else
            items << action->text();
    }
    return items;
}

template<class View> View *viewAt(QMenu *menu, int index)
{
    auto *action = qobject_cast<QWidgetAction *>(menu->actions().value(index));
    return action ? qobject_cast<View *>(action->defaultWidget()) : nullptr;
}

const QStringList kRows{"GridLevelRowView",         "-",
                        "GridColorModeSectionView", "-",
                        "GridSliderRowView",        "GridLevelRowView",
                        "GridLevelRowView",         "GridLevelRowView"};

} // namespace

TEST_F(HelperFixture, gridSubmenu_keepsEightItems_afterManyOpenings)
{
    makeController();
    QMenu *submenu = controller->gridSubmenu();
    for (int opening = 0; opening < 5; ++opening) {
        SCOPED_TRACE(opening);
        emit submenu->aboutToShow();
        EXPECT_EQ(describe(submenu), kRows);
        ASSERT_EQ(controller->gridRows().size(), 4);
    }
    QStringList titles;
    for (const QPointer<GridLevelRowView> &row : controller->gridRows())
        titles << row->checkbox()->text();
    EXPECT_EQ(titles, (QStringList{"Show Region Grid", "Bars", "Beats", "Divisions"}));
    EXPECT_EQ(controller->gridAllRow(), viewAt<GridSliderRowView>(submenu, 4));
    // Building the menu seeded the file; the rows show the first-run values.
    EXPECT_FALSE(controller->gridRows()[0]->checkbox()->isChecked());
    EXPECT_EQ(controller->gridRows()[2]->pctLabel()->text(), QStringLiteral("35%"));
    EXPECT_EQ(controller->gridAllRow()->pctLabel()->text(), QStringLiteral("30%"));
    EXPECT_EQ(GridSettings::load().value(QStringLiteral("modeParams")).toDict().size(), 3);
}

TEST_F(HelperFixture, gridSubmenu_isGated_whileTheDefaultThemeShows)
{
    writeThemeState(true);
    makeController();
    QMenu *submenu = controller->gridSubmenu();
    for (int opening = 0; opening < 3; ++opening)
        emit submenu->aboutToShow();
    EXPECT_EQ(describe(submenu), QStringList({"Unavailable with the Default theme", "-"}) + kRows);
    EXPECT_FALSE(submenu->actions()[0]->isEnabled());
    for (const QPointer<GridLevelRowView> &row : controller->gridRows()) {
        EXPECT_FALSE(row->checkbox()->isEnabled());
        if (row->slider()) {
            EXPECT_FALSE(row->slider()->isEnabled());
        }
    }
    auto *section = viewAt<GridColorModeSectionView>(submenu, 4);
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->segment(1)->isEnabled());
    EXPECT_FALSE(section->vibRow()->slider()->isEnabled());
    EXPECT_FALSE(controller->gridAllRow()->slider()->isEnabled());

    writeThemeState(false); // the application applied another theme
    emit submenu->aboutToShow();
    EXPECT_EQ(describe(submenu), kRows);
    for (const QPointer<GridLevelRowView> &row : controller->gridRows())
        EXPECT_TRUE(row->checkbox()->isEnabled());
    EXPECT_TRUE(controller->gridAllRow()->slider()->isEnabled());
}

TEST_F(HelperFixture, gridSubmenu_modeSwitch_updatesTheOpenRows)
{
    makeController();
    QMenu *submenu = controller->gridSubmenu();
    emit submenu->aboutToShow();
    auto *section = viewAt<GridColorModeSectionView>(submenu, 2);
    ASSERT_NE(section, nullptr);
    section->segment(2)->click(); // Greyscale to Tint, the submenu still open
    // Tint's defaults: masterOpacity 0.3, barOpacity 1.0, beatOpacity 0.5, divOpacity 0.25.
    EXPECT_EQ(controller->gridAllRow()->slider()->doubleValue(), 0.3);
    EXPECT_EQ(controller->gridRows()[1]->slider()->doubleValue(), 1.0);
    EXPECT_EQ(controller->gridRows()[1]->pctLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(controller->gridRows()[2]->pctLabel()->text(), QStringLiteral("50%"));
    EXPECT_EQ(controller->gridRows()[3]->pctLabel()->text(), QStringLiteral("25%"));

    // Back to Greyscale after a change in Tint: greyscale's values return.
    controller->gridRows()[1]->slider()->setSliderPosition(GridSlider::kSteps / 10);
    EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("barOpacity"), -1), 0.1);
    section->segment(0)->click();
    EXPECT_EQ(controller->gridRows()[1]->pctLabel()->text(), QStringLiteral("70%"));
    EXPECT_EQ(controller->gridRows()[2]->pctLabel()->text(), QStringLiteral("35%"));
}
