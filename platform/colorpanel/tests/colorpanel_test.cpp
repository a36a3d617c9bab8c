/*
 * Drives the one shared DockableColorPanel as a widget: its swatch list, its colour reports,
 * docking into a popover and the focus test. Swatches arrive either by setSwatches or through the
 * installed colorpanel interface, for which WidgetsColorPanel is the adapter. A case that docks
 * the panel must undock it before its local popover goes, since a Qt parent deletes its children
 * and TearDown still uses the panel.
 */
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpanel/widgets/widgetscolorpanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The panel is process-wide: each case starts with it undocked, hidden and without swatches.
class DockableColorPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        panel = DockableColorPanel::shared();
        // The values are parent, flags, geometry, palette and visibility, in the order in which
        // placement() fills them.
        panel->restorePlacement({nullptr, Qt::Tool, QRect(50, 50, 300, 400), QApplication::palette(), false});
        panel->setSwatches({});
    }
    void TearDown() override
    {
        panel->restorePlacement({nullptr, Qt::Tool, QRect(50, 50, 300, 400), QApplication::palette(), false});
        // The installed pointer is not owned, so it must be cleared once a case's local adapter is
        // gone.
        colorpanel::install(nullptr);
    }
    DockableColorPanel *panel = nullptr;
};

QColor itemColor(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).value<QColor>();
}

} // namespace

TEST_F(DockableColorPanelTest, anAttachedListOfTwentyShowsEveryEntryWithItsAlphaAndName)
{
    WidgetsColorPanel adapter;
    colorpanel::install(&adapter);
    std::vector<colorpanel::Swatch> swatches;
    for (int i = 0; i < 20; ++i) {
        // Every third entry is half transparent; the names are the colour list's "[count] - hex".
        const double alpha = i % 3 == 0 ? 0.5 : 1.0;
        // Red rises and blue falls along the list, so a wrong order shows. Entry 0 is "[40] - 0"
        // with red 0, blue 1 and alpha 0.5; entry 19 is "[21] - 404040" with red 1, blue 0 and
        // alpha 1.
        swatches.push_back(
            {QStringLiteral("[%1] - %2").arg(40 - i).arg(QString::number(0x101010 * (i % 15), 16)), i / 19.0,
             0.25, 1 - i / 19.0, alpha});
    }
    colorpanel::attachColorList(QStringLiteral("Tintora"), swatches);

    QListWidget *list = panel->swatchList();
    ASSERT_EQ(list->count(), 20); // more than the dialog's 16 custom slots
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(i)->text(), swatches[size_t(i)].name);
        const QColor c = itemColor(list->item(i));
        // One step of an 8-bit channel is allowed for rounding.
        EXPECT_NEAR(c.alphaF(), swatches[size_t(i)].alpha, 1.0 / 255);
        EXPECT_NEAR(c.redF(), swatches[size_t(i)].red, 1.0 / 255);
        EXPECT_NEAR(c.blueF(), swatches[size_t(i)].blue, 1.0 / 255);
    }

    // A later list replaces the earlier one whole.
    colorpanel::attachColorList(QStringLiteral("Tintora"), {{QStringLiteral("[1] - FF0000"), 1, 0, 0, 1}});
    EXPECT_EQ(list->count(), 1);
}

// Neither the fixture nor this case installs a panel, so the free function finds null and the
// swatch set directly must remain.
TEST_F(DockableColorPanelTest, withoutAnInstalledPanelAttachingDoesNothing)
{
    panel->setSwatches({{QStringLiteral("[2] - 00FF00"), 0, 1, 0, 1}});
    colorpanel::attachColorList(QStringLiteral("Tintora"), {{QStringLiteral("x"), 1, 0, 0, 1}});
    ASSERT_EQ(panel->swatchList()->count(), 1);
    EXPECT_EQ(panel->swatchList()->item(0)->text(), QStringLiteral("[2] - 00FF00"));
}

TEST_F(DockableColorPanelTest, everyColourChangeIsReportedOnce_byCodeOrByPickingASwatch)
{
    QSignalSpy spy(panel, &DockableColorPanel::currentColorChanged);
    panel->setColor(Color::srgb(1, 0, 0, 0.5));
    panel->setColor(Color::srgb(1, 0, 0, 0.5)); // the same colour again is still a report
    panel->setSwatches({{QStringLiteral("[3] - 0000FF"), 0, 0, 1, 0.25}});
    // Emitting the list's own signal takes the place of a mouse click; the connected lambda runs
    // at once, so the spy has its report by the next line.
    emit panel->swatchList()->itemClicked(panel->swatchList()->item(0));

    // Two setColor calls and one pick; filling the swatch list reports nothing.
    ASSERT_EQ(spy.count(), 3);
    const Color first = spy.at(0).at(0).value<Color>();
    EXPECT_EQ(first.space, Color::Space::SRGB);
    EXPECT_NEAR(first.r, 1, 1e-6);
    EXPECT_NEAR(first.a, 0.5, 1.0 / 255);
    const Color picked = spy.at(2).at(0).value<Color>();
    EXPECT_NEAR(picked.b, 1, 1e-6);
    EXPECT_NEAR(picked.a, 0.25, 1.0 / 255);
    EXPECT_NEAR(panel->color().a, 0.25, 1.0 / 255);
}

TEST_F(DockableColorPanelTest, showsTheAlphaControlAndNoButtons)
{
    EXPECT_TRUE(panel->dialog()->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(panel->dialog()->testOption(QColorDialog::NoButtons));
}

TEST_F(DockableColorPanelTest, docksOverTheContentInsetThreeLeftAndRightTwoHigher_andRestoresItsPlacement)
{
    QWidget popover;
    auto *content = new QWidget(&popover);
    content->setGeometry(10, 30, 240, 300);
    popover.resize(260, 340);
    popover.show();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));

    const DockableColorPanel::Placement before = panel->placement();
    panel->dockInto(content, dark);
    EXPECT_TRUE(panel->isDockedIn(content));
    // Relative to content, so its own position at 10, 30 plays no part: a width of 240 less 3 on
    // each side is 234, and the top moves from 0 to -2.
    EXPECT_EQ(panel->geometry(), QRect(3, -2, 234, 300));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(40, 40, 40));

    panel->restorePlacement(before);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->geometry(), QRect(50, 50, 300, 400));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(DockableColorPanelTest, focusCountsAsInsideOnlyOnAControlOfThePanel)
{
    QWidget popover;
    auto *content = new QWidget(&popover);
    auto *other = new QLineEdit(&popover);
    content->setGeometry(0, 0, 240, 300);
    popover.show();
    panel->dockInto(content, popover.palette());

    // Whichever line edit findChild meets first will do; the case needs only a control inside the
    // panel.
    QLineEdit *hexField = panel->dialog()->findChild<QLineEdit *>();
    ASSERT_NE(hexField, nullptr);
    struct Case
    {
        const char *name;
        QWidget *focus;
        bool inside;
    };
    // The panel itself is a case because docking gives it the focus, which must not count as
    // inside.
    for (const Case &c :
         {Case{"the panel itself", panel, false}, Case{"a field of the panel", hexField, true},
          Case{"a control beside the panel", other, false}}) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(panel->hasFocusInside(), c.inside);
    }
    panel->restorePlacement({nullptr, Qt::Tool, QRect(50, 50, 300, 400), QApplication::palette(), false});
}
