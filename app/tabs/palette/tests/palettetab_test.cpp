// The region palette tab driven through its real controls: sliders, number fields, the rows popup,
// the swatch table with the hue popover, the template controls' states and the edit guard.
#include "beep.h"
#include "palettefixture.h"
#include "testsupport/sliderdrag.h"
#include "workspace/urlopener.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

using namespace palettetest;

namespace {

const int kReset = testsupport::addTestReset([] {
    feedback::setBeepForTesting({});
    workspace::setURLOpenerForTesting({});
});

struct BeepCounter
{
    int beeps = 0;
    BeepCounter()
    {
        feedback::setBeepForTesting([this] { ++beeps; });
    }
    ~BeepCounter() { feedback::setBeepForTesting({}); }
};

void typeAndConfirm(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QImage cellImage(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(Qt::DecorationRole).value<QPixmap>().toImage() : QImage();
}

// The centre of the cell at (row, column) in the table's viewport.
QPoint cellCentre(const QTableWidget *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

class PaletteControls : public PaletteWindow
{
};

} // namespace

// Each slider: while dragged the model and the swatches follow and nothing is written; the release
// writes the final value once, and one undo writes back the value the tree held before.
TEST_F(PaletteControls, sliderDrag_rebuildsLive_writesOnceAtRelease)
{
    const struct
    {
        const char *name;
        QSlider *LogicColorPaletteTab::*slider;
        QLineEdit *LogicColorPaletteTab::*field;
        QString keyPath;
        qint64 from;
        int to;
    } cases[] = {
        {"base saturation", &LogicColorPaletteTab::saturationBaseSlider,
         &LogicColorPaletteTab::saturationBase, kSaturation, 50, 80},
        {"base brightness", &LogicColorPaletteTab::brightnessBaseSlider,
         &LogicColorPaletteTab::brightnessBase, kBrightness, 50, 80},
        {"saturation step", &LogicColorPaletteTab::saturationDiffSlider,
         &LogicColorPaletteTab::saturationDiff, kSaturationDiff, 10, 40},
        {"brightness step", &LogicColorPaletteTab::brightnessDiffSlider,
         &LogicColorPaletteTab::brightnessDiff, kBrightnessDiff, 10, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSlider *slider = tab->*c.slider;
        ASSERT_EQ(slider->value(), c.from);
        EXPECT_EQ(slider->minimum(), 1);
        EXPECT_EQ(slider->maximum(), 100);
        const QByteArray fileBefore = bytesOf(path);
        const QImage topBefore = cellImage(tab->tableView, 0, 0);
        ASSERT_FALSE(topBefore.isNull());

        sliderdrag::pressKnob(slider);
        const int middle = int(c.from + (c.to - c.from) / 2);
        sliderdrag::moveKnobTo(slider, middle);
        EXPECT_EQ((tab->*c.field)->text(), QString::number(middle));
        sliderdrag::moveKnobTo(slider, c.to);
        EXPECT_EQ((tab->*c.field)->text(), QString::number(c.to));
        EXPECT_NE(cellImage(tab->tableView, 0, 0), topBefore) << "the swatches follow the drag";
        EXPECT_EQ(value(c.keyPath), PlistValue(c.from));
        EXPECT_EQ(bytesOf(path), fileBefore);
        EXPECT_FALSE(undo().canUndo());

        sliderdrag::releaseKnob(slider);
        EXPECT_EQ(value(c.keyPath), PlistValue(qint64(c.to)));
        EXPECT_EQ(saved(c.keyPath), PlistValue(qint64(c.to)));
        ASSERT_TRUE(undo().canUndo());
        undo().undo();
        EXPECT_FALSE(undo().canUndo()) << "one write, one step";
        EXPECT_EQ(value(c.keyPath), PlistValue(c.from));
        EXPECT_EQ(saved(c.keyPath), PlistValue(c.from));
        EXPECT_EQ(slider->value(), c.from);
        EXPECT_EQ(cellImage(tab->tableView, 0, 0), topBefore);
        undo().removeAllActions();
    }
}

// A number field takes whole numbers 0 to 100 keystroke by keystroke; the value it already shows
// writes nothing; 0 is taken although the sliders stop at 1.
TEST_F(PaletteControls, numberField_refusesWithABeep_andWritesOnlyChanges)
{
    const struct
    {
        const char *typed;
        int beeps;
        const char *shown;
        std::optional<qint64> written;
    } cases[] = {
        {"50", 0, "50", std::nullopt},
        {"101", 1, "10", 10},
        {"7a", 1, "7", 7},
        {"0", 0, "0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        open(QStringLiteral("Mine"));
        const QByteArray fileBefore = bytesOf(path);
        BeepCounter counter;
        typeAndConfirm(tab->brightnessBase, QString::fromLatin1(c.typed));
        EXPECT_EQ(counter.beeps, c.beeps);
        EXPECT_EQ(tab->brightnessBase->text(), QString::fromLatin1(c.shown));
        if (!c.written) {
            EXPECT_FALSE(undo().canUndo());
            EXPECT_EQ(bytesOf(path), fileBefore);
            EXPECT_EQ(value(kBrightness), PlistValue(qint64(50)));
            continue;
        }
        EXPECT_EQ(value(kBrightness), PlistValue(*c.written));
        EXPECT_EQ(saved(kBrightness), PlistValue(*c.written));
        EXPECT_EQ(model().currentBrightness, *c.written);
        EXPECT_EQ(tab->brightnessBaseSlider->value(), std::max<qint64>(*c.written, 1));
        undo().undo();
        EXPECT_EQ(value(kBrightness), PlistValue(qint64(50)));
        undo().removeAllActions();
        // The file holds what was typed; the next case starts from the theme as written.
        writeTheme();
    }
}

// The rows popup: the item already current writes nothing; another item writes its row count and
// the table shows that many rows.
TEST_F(PaletteControls, rowsPopup_writesOnlyAnotherRowCount)
{
    QComboBox *popup = tab->groupsPopup;
    EXPECT_EQ(popup->currentData().toInt(), 5);
    ASSERT_EQ(tab->tableView->rowCount(), 5);
    const QByteArray fileBefore = bytesOf(path);

    const auto choose = [popup](int rows) {
        popup->setFocus();
        popup->showPopup();
        QAbstractItemView *list = popup->view();
        list->setCurrentIndex(list->model()->index(popup->findData(rows), 0));
        QTest::keyClick(list, Qt::Key_Return);
    };
    choose(5);
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(bytesOf(path), fileBefore);

    choose(3);
    EXPECT_EQ(value(kGroups), PlistValue(qint64(3)));
    EXPECT_EQ(saved(kGroups), PlistValue(qint64(3)));
    EXPECT_EQ(tab->tableView->rowCount(), 3);
    undo().undo();
    EXPECT_EQ(value(kGroups), PlistValue(qint64(5)));
    EXPECT_EQ(tab->tableView->rowCount(), 5);
    EXPECT_EQ(popup->currentData().toInt(), 5);
}

// A swatch's image: 27 x 19, transparent at the corners and the margin, the palette colour inside.
TEST_F(PaletteControls, swatchImage_isARoundedSwatchOfThePaletteColour)
{
    const QImage image = tab->swatchImage(2, 4);
    EXPECT_EQ(image.size(), QSize(27, 19));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(13, 18)), 0) << "the swatch ends at 17";
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "a rounded corner";
    const Color expected = model().colorPaletteColorCollection[2][4];
    const QRgb centre = image.pixel(13, 9);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_NEAR(qRed(centre), expected.r * 255, 1);
    EXPECT_NEAR(qGreen(centre), expected.g * 255, 1);
    EXPECT_NEAR(qBlue(centre), expected.b * 255, 1);
}

// A click beside the swatches opens nothing; one on row 3, column 5 presets the popover to the
// fifth base hue, and accepting 359 stores the pure colour of 359/360 at column 05's key path,
// read back as 359.
TEST_F(PaletteControls, swatchClick_opensTheHuePopover_andStoresTheAcceptedHue)
{
    HueSelectionPopover &popover = HueSelectionPopover::shared();
    QTableWidget *table = tab->tableView;
    const QRect lastRow = table->visualRect(table->model()->index(4, 0));
    ASSERT_LT(lastRow.bottom() + 5, table->viewport()->height()) << "room below the rows";
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(lastRow.center().x(), lastRow.bottom() + 5));
    EXPECT_FALSE(popover.isShown());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, 2, 4));
    ASSERT_TRUE(popover.isShown());
    EXPECT_EQ(popover.shownEdge(), Popover::MaxXEdge);
    HueSelectionViewController *content = popover.contentViewController();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->slider->value(), 60) << "data.bin's fifth hue";
    EXPECT_EQ(content->textField->text(), QStringLiteral("60"));

    content->textField->setFocus();
    content->textField->selectAll();
    QTest::keyClicks(content->textField, QStringLiteral("359"));
    QTest::keyClick(content->textField, Qt::Key_Return);
    // Hue 359/360 at full saturation and brightness: red 255, blue 255 * 1/60 = 4.25.
    EXPECT_EQ(value(hueKey(5)), PlistValue("sRGBColor:{255,0,4,100}"));
    EXPECT_EQ(saved(hueKey(5)), PlistValue("sRGBColor:{255,0,4,100}"));
    EXPECT_EQ(value(hueKey(4)), PlistValue("sRGBColor:{255,191,0,100}")) << "other columns keep theirs";
    EXPECT_EQ(model().currentHueValues[4], 359);
    EXPECT_FALSE(popover.isShown());
    model().loadRegionPaletteValues();
    EXPECT_EQ(model().currentHueValues[4], 359);
    undo().undo();
    EXPECT_EQ(model().currentHueValues[4], 60);
}

// Dragging the popover's hue previews it in the swatches without writing; the release writes once.
TEST_F(PaletteControls, hueDrag_previewsThenWritesOnce)
{
    QTableWidget *table = tab->tableView;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, 0, 0));
    HueSelectionPopover &popover = HueSelectionPopover::shared();
    ASSERT_TRUE(popover.isShown());
    QSlider *hue = popover.contentViewController()->slider;
    const QImage before = cellImage(table, 0, 0);
    sliderdrag::pressKnob(hue);
    sliderdrag::moveKnobTo(hue, 120);
    EXPECT_EQ(model().currentHueValues[0], 120);
    EXPECT_NE(cellImage(table, 0, 0), before);
    EXPECT_EQ(value(hueKey(1)), PlistValue("sRGBColor:{255,0,0,100}"));
    EXPECT_FALSE(undo().canUndo());
    sliderdrag::releaseKnob(hue);
    EXPECT_EQ(value(hueKey(1)), PlistValue("sRGBColor:{0,255,0,100}"));
    undo().undo();
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(value(hueKey(1)), PlistValue("sRGBColor:{255,0,0,100}"));
}

// The template controls: delete and update are off while "Default" is selected; with the Default
// theme open all six are off.
TEST_F(PaletteControls, templateControls_followTheSelectionAndTheTheme)
{
    const struct
    {
        const char *theme;
        const char *selected;
        bool deleteAndUpdate;
        bool others;
    } cases[] = {
        {"Mine", "Bold", true, true},
        {"Mine", "Default", false, true},
        {"Default", "Bold", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.theme) + ", " + c.selected);
        tab->colorSchemePopupButton->setCurrentText(QString::fromLatin1(c.selected));
        open(QString::fromLatin1(c.theme));
        EXPECT_EQ(tab->deleteTemplateButton->isEnabled(), c.deleteAndUpdate);
        EXPECT_EQ(tab->updateTemplateButton->isEnabled(), c.deleteAndUpdate);
        const QList<QWidget *> others = {tab->importTemplateButton, tab->exportTemplateButton,
                                         tab->saveAsTemplateButton, tab->colorSchemePopupButton};
        for (QWidget *control : others)
            EXPECT_EQ(control->isEnabled(), c.others);
        EXPECT_EQ(tab->updateTemplateButton->toolTip(),
                  QStringLiteral("Update %1 Template").arg(QString::fromLatin1(c.selected)));
    }
}

// On the Default theme every way of writing gets the alert and writes nothing: a field, a slider
// release, the rows popup and a swatch click (which opens no popover).
TEST_F(PaletteControls, defaultTheme_refusesEveryWrite_withTheAlert)
{
    open(QStringLiteral("Default"));
    const std::vector<PlistValue> before = paletteValues();
    auto &alerts = testsupport::ModalResponder::current().alerts;
    const struct
    {
        const char *name;
        std::function<void()> act;
    } cases[] = {
        {"field",
         [&] {
             typeAndConfirm(tab->saturationBase, QStringLiteral("33"));
         }},
        {"slider",
         [&] {
             sliderdrag::drag(tab->saturationBaseSlider, {40, 30});
         }},
        {"rows popup",
         [&] {
             tab->groupsPopup->setFocus();
             tab->groupsPopup->showPopup();
             QAbstractItemView *list = tab->groupsPopup->view();
             list->setCurrentIndex(list->model()->index(tab->groupsPopup->findData(2), 0));
             QTest::keyClick(list, Qt::Key_Return);
         }},
        {"swatch",
         [&] {
             QTest::mouseClick(tab->tableView->viewport(), Qt::LeftButton, {},
                               cellCentre(tab->tableView, 0, 0));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        c.act();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Editing not allowed!"));
        EXPECT_EQ(paletteValues(), before);
        EXPECT_FALSE(undo().canUndo());
        EXPECT_FALSE(HueSelectionPopover::shared().isShown());
    }
    // The slider path reloads from the tree at once.
    EXPECT_EQ(tab->saturationBaseSlider->value(), before[26].toInteger());
}

// The tutorial button opens the address of the setting, or ours without one.
TEST_F(PaletteControls, tutorialButton_opensTheConfiguredAddress)
{
    QStringList opened;
    workspace::setURLOpenerForTesting([&](const QString &url) {
        opened << url;
        return true;
    });
    tab->watchTutorialButton->click();
    windowtest::setDefault(LogicColorPaletteTab::kTutorialURLKey, PlistValue("https://example.org/palette"));
    tab->watchTutorialButton->click();
    EXPECT_EQ(opened,
              QStringList({LogicColorPaletteTab::kDefaultTutorialURL, "https://example.org/palette"}));
}
