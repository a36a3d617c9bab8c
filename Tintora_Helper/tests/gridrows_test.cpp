/*
 * Checks the rows of the grid settings against the real settings file: what they show, what they
 * store, and how their gate and layout behave. The tests write the file, build a row, move its
 * controls as a user would, and then compare labels, knobs and file contents. Rows and tests share
 * the one path from GridSettings::url(). Several tests expect no file at that path when they
 * begin, so what one test stores must not reach the next.
 */
#include "foundation/plistio.h"
#include "gridcolormodesectionview.h"
#include "gridgrayrowview.h"
#include "gridlevelrowview.h"
#include "gridrowstyle.h"
#include "gridsettings.h"
#include "gridslider.h"
#include "gridsliderrowview.h"
#include "testsupport/modalresponder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using gridrowstyle::secondaryLabelColor;
using gridrowstyle::tertiaryLabelColor;

namespace {

// Makes the folder first, as a test may be the first to write there. A failed assertion leaves
// only this helper, not the test that called it.
void writeSettings(const PlistDict &settings, plist::Format format = plist::Format::Xml)
{
    QDir().mkpath(QFileInfo(GridSettings::url()).absolutePath());
    ASSERT_TRUE(plist::writeFile(GridSettings::url(), settings, format));
}

// A missing or unreadable file gives an empty dictionary, so a test then fails on its expected
// value instead of on an empty optional.
PlistDict readSettings()
{
    return plist::readDictionaryFile(GridSettings::url()).value_or(PlistDict());
}

// Raw bytes show a rewrite that the parsed values could hide. A file that cannot be opened gives
// empty bytes, so two missing files compare as equal.
QByteArray fileBytes()
{
    QFile file(GridSettings::url());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a user's drag does to the knob: a position out of the slider's kSteps, sent on while tracking.
void dragTo(GridSlider *slider, double value)
{
    // Turns the value into its share of the slider's range: 1.26 on a range of 0 to 2.5 is 0.504,
    // and the knob goes to the nearest step at that share of kSteps.
    const double fraction =
        (value - slider->minimumValue()) / (slider->maximumValue() - slider->minimumValue());
    slider->setSliderPosition(int(std::lround(fraction * GridSlider::kSteps)));
}

QColor labelColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The row most tests use: on by default, opacity 0.7, with a width slider. The width's default is
// not passed in; the tests expect it to be 1.0.
std::unique_ptr<GridLevelRowView> barsRow()
{
    return std::make_unique<GridLevelRowView>(QStringLiteral("Bars"), QStringLiteral("barEnabled"),
                                              QStringLiteral("barOpacity"), true, 0.7,
                                              QStringLiteral("barWidth"));
}

} // namespace

TEST(GridRowText, percentAndWidth_roundAsTheRowsShowThem)
{
    struct Case
    {
        double value;
        const char *percent;
        const char *width;
    };
    // The two texts round differently. Percentages send a half away from zero, so 0.125 gives 13%
    // and -0.005 gives -1%. Widths show one decimal, so 0.125 gives 0.1. A small negative value
    // loses its sign as a percentage but keeps it as a width: -0.001 is "0%" and "-0.0".
    const Case cases[] = {
        {0.7, "70%", "0.7"},     {0.125, "13%", "0.1"}, {0.5, "50%", "0.5"},  {0.705, "71%", "0.7"},
        {0.704, "70%", "0.7"},   {1.5, "150%", "1.5"},  {0.0, "0%", "0.0"},   {-0.001, "0%", "-0.0"},
        {-0.005, "-1%", "-0.0"}, {0.025, "3%", "0.0"},  {2.5, "250%", "2.5"}, {13 * 0.1, "130%", "1.3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(gridrowstyle::percentText(c.value), QString::fromUtf8(c.percent));
        EXPECT_EQ(gridrowstyle::widthText(c.value), QLatin1String(c.width));
    }
    // NaN and both infinities have no percentage and show a dash.
    for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(gridrowstyle::percentText(value), QStringLiteral("\u2014"));
    // The later tests tell enabled from disabled labels by these two colours, which would prove
    // nothing if they were equal.
    EXPECT_NE(secondaryLabelColor(), tertiaryLabelColor());
}

TEST(GridLevelRowView, shapes_haveTheirSizesAndFrames)
{
    struct Case
    {
        const char *name;
        bool opacity, width;
        QSize size;
        QRect checkbox, slider, pct, widthSlider, widthLabel; // top-left based
    };
    // The checkbox narrows from 224 to 96 to make room: it ends at 112, the slider runs from 116
    // to 214, and the label from 218 to 254 in a row 262 wide. The width controls repeat the
    // columns 23 lower. An empty rectangle marks a control the shape lacks and is not compared.
    const Case cases[] = {
        {"master switch", false, false, {262, 26}, {16, 4, 224, 18}, {}, {}, {}, {}},
        {"opacity only", true, false, {262, 26}, {16, 4, 96, 18}, {116, 4, 98, 19}, {218, 5, 36, 16}, {}, {}},
        {"opacity and width",
         true,
         true,
         {262, 48},
         {16, 4, 96, 18},
         {116, 4, 98, 19},
         {218, 5, 36, 16},
         {116, 27, 98, 19},
         {218, 28, 36, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridLevelRowView row(QStringLiteral("Row"), QStringLiteral("enabled"),
                             c.opacity ? std::optional(QStringLiteral("barOpacity")) : std::nullopt, true,
                             0.7, c.width ? std::optional(QStringLiteral("barWidth")) : std::nullopt);
        EXPECT_EQ(row.size(), c.size);
        EXPECT_EQ(row.checkbox()->geometry(), c.checkbox);
        EXPECT_EQ(row.checkbox()->text(), QStringLiteral("Row"));
        // These are assertions because the geometry checks below use the pointers; a missing
        // control must stop the test before that.
        ASSERT_EQ(row.slider() != nullptr, c.opacity);
        ASSERT_EQ(row.pctLabel() != nullptr, c.opacity);
        ASSERT_EQ(row.widthSlider() != nullptr, c.width);
        ASSERT_EQ(row.widthLabel() != nullptr, c.width);
        if (c.opacity) {
            EXPECT_EQ(row.slider()->geometry(), c.slider);
            EXPECT_EQ(row.pctLabel()->geometry(), c.pct);
            EXPECT_TRUE(row.slider()->hasTracking()); // continuous
        }
        if (c.width) {
            EXPECT_EQ(row.widthSlider()->geometry(), c.widthSlider);
            EXPECT_EQ(row.widthLabel()->geometry(), c.widthLabel);
            EXPECT_EQ(row.widthSlider()->minimumValue(), 0.0);
            EXPECT_EQ(row.widthSlider()->maximumValue(), 2.5);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(GridSettings::url())); // building writes nothing
}

// Covers the row without a file, then with one whose values all differ from the defaults. The
// first row is gone before the file is written, so the second reads it at construction.
TEST(GridLevelRowView, construction_showsTheFileOrTheDefaults_andWritesNothing)
{
    {
        auto row = barsRow();
        EXPECT_TRUE(row->checkbox()->isChecked());
        EXPECT_EQ(row->slider()->doubleValue(), 0.7);
        EXPECT_EQ(row->pctLabel()->text(), QStringLiteral("70%"));
        EXPECT_EQ(row->widthSlider()->doubleValue(), 1.0);
        EXPECT_EQ(row->widthLabel()->text(), QStringLiteral("1.0"));
        EXPECT_FALSE(QFileInfo::exists(GridSettings::url()));
    }
    // 1.5 lies past the opacity slider's end and 1.26 between two tenths, so clamping or snapping
    // on load would show. Only the label rounds, to 1.3.
    writeSettings({{QStringLiteral("barEnabled"), false},
                   {QStringLiteral("barOpacity"), 1.5},
                   {QStringLiteral("barWidth"), 1.26}});
    const QByteArray before = fileBytes();
    auto row = barsRow();
    EXPECT_FALSE(row->checkbox()->isChecked());
    EXPECT_EQ(row->slider()->doubleValue(), 1.5); // kept as read, beyond the knob's end
    EXPECT_EQ(row->pctLabel()->text(), QStringLiteral("150%"));
    EXPECT_EQ(row->widthSlider()->doubleValue(), 1.26); // shown as stored, not snapped
    EXPECT_EQ(row->widthLabel()->text(), QStringLiteral("1.3"));
    EXPECT_EQ(fileBytes(), before);
}

// The first click goes from the default on to off and creates the file. The checkbox stays
// enabled, or the row could not be switched on again.
TEST(GridLevelRowView, checkbox_storesItsState_andGatesTheSliders)
{
    auto row = barsRow();
    row->checkbox()->click();
    EXPECT_EQ(readSettings().value(QStringLiteral("barEnabled")), PlistValue(false));
    // A row that also stored its opacity or width here would turn values that are only defaults
    // into chosen ones.
    EXPECT_EQ(readSettings().size(), 1); // the row writes its one key
    EXPECT_TRUE(row->checkbox()->isEnabled());
    EXPECT_FALSE(row->slider()->isEnabled());
    EXPECT_FALSE(row->widthSlider()->isEnabled());
    EXPECT_EQ(labelColor(row->pctLabel()), tertiaryLabelColor());
    EXPECT_EQ(labelColor(row->widthLabel()), tertiaryLabelColor());

    row->checkbox()->click();
    EXPECT_EQ(readSettings().value(QStringLiteral("barEnabled")), PlistValue(true));
    EXPECT_TRUE(row->slider()->isEnabled());
    EXPECT_TRUE(row->widthSlider()->isEnabled());
    EXPECT_EQ(labelColor(row->pctLabel()), secondaryLabelColor());
    EXPECT_EQ(labelColor(row->widthLabel()), secondaryLabelColor());

    // A row without opacity and width keys has only its checkbox, so the reload has no slider to
    // refresh and must cope with that.
    GridLevelRowView master(QStringLiteral("Show Region Grid"), QStringLiteral("enabled"), std::nullopt,
                            false, 0.0, std::nullopt);
    EXPECT_FALSE(master.checkbox()->isChecked());
    master.reloadValue(); // nothing to reload
    EXPECT_FALSE(master.checkbox()->isChecked());
    master.checkbox()->click();
    EXPECT_EQ(readSettings().value(QStringLiteral("enabled")), PlistValue(true));
}

TEST(GridLevelRowView, gate_overridesTheCheckbox)
{
    struct Case
    {
        bool checked, gate;
        bool checkboxEnabled, slidersEnabled;
    };
    // The sliders work only when both the checkbox and the gate are on. The checkbox follows the
    // gate alone, and its check mark is never changed by it.
    const Case cases[] = {{true, true, true, true},
                          {false, true, true, false},
                          {true, false, false, false},
                          {false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "checked " << c.checked << " gate " << c.gate);
        writeSettings({{QStringLiteral("barEnabled"), c.checked}});
        auto row = barsRow();
        // Closing the gate first makes the cases with an open gate test a reopening, not just the
        // state a new row starts with.
        row->setGateEnabled(false);
        row->setGateEnabled(c.gate);
        EXPECT_EQ(row->gateEnabled(), c.gate);
        EXPECT_EQ(row->checkbox()->isEnabled(), c.checkboxEnabled);
        EXPECT_EQ(row->checkbox()->isChecked(), c.checked);
        EXPECT_EQ(row->slider()->isEnabled(), c.slidersEnabled);
        EXPECT_EQ(row->widthSlider()->isEnabled(), c.slidersEnabled);
        const QColor tone = c.slidersEnabled ? secondaryLabelColor() : tertiaryLabelColor();
        EXPECT_EQ(labelColor(row->pctLabel()), tone);
        EXPECT_EQ(labelColor(row->widthLabel()), tone);
    }
}

// Dragging snaps, unlike loading: 1.26 is 12.6 tenths, which rounds to 13, and 13 times 0.1 is
// stored.
TEST(GridLevelRowView, widthDrag_snapsToTenths_andStoresTheProduct)
{
    struct Case
    {
        const char *name;
        double dragged;
        double stored;
        const char *label;
    };
    // The expected values are written as products because the comparison is exact: 3 * 0.1 is not
    // the same double as 0.3.
    const Case cases[] = {
        {"1.26", 1.26, 13 * 0.1, "1.3"},
        {"0.25, the half goes up", 0.25, 3 * 0.1, "0.3"},
        {"0.04", 0.04, 0 * 0.1, "0.0"},
        {"the end", 2.5, 25 * 0.1, "2.5"},
    };
    auto row = barsRow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dragTo(row->widthSlider(), c.dragged);
        const PlistValue stored = readSettings().value(QStringLiteral("barWidth"));
        // A whole value such as 0.0 must be stored as a real number too, not as an integer.
        ASSERT_TRUE(stored.isReal());
        EXPECT_EQ(stored.toDouble(), c.stored); // exactly n x 0.1
        EXPECT_EQ(row->widthSlider()->doubleValue(), c.stored);
        // The knob itself must jump to the snapped place, not stay where the drag left it.
        EXPECT_EQ(row->widthSlider()->sliderPosition(), row->widthSlider()->positionOf(c.stored));
        EXPECT_EQ(row->widthLabel()->text(), QLatin1String(c.label));
    }
    // Reaches the minimum by a slider action instead of a set position, so the storing must not
    // depend on a drag.
    row->widthSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(readSettings().value(QStringLiteral("barWidth")).toDouble(), 0.0);
}

// Opacity is not snapped: 0.704 and 0.705 are stored as they are, and only the label rounds them,
// to 70% and 71%.
TEST(GridLevelRowView, opacityDrag_storesTheExactValue)
{
    struct Case
    {
        double dragged;
        const char *label;
    };
    const Case cases[] = {{0.704, "70%"}, {0.705, "71%"}, {0.125, "13%"}, {1.0, "100%"}, {0.0, "0%"}};
    auto row = barsRow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dragged);
        dragTo(row->slider(), c.dragged);
        EXPECT_EQ(readSettings().value(QStringLiteral("barOpacity")), PlistValue(c.dragged));
        EXPECT_EQ(row->pctLabel()->text(), QLatin1String(c.label));
    }
}

// The file is changed behind the row's back. Reloading takes over opacity and width but leaves the
// check mark on, although the file now says off.
TEST(GridLevelRowView, reloadValue_showsTheFile_andKeepsTheCheckbox)
{
    auto row = barsRow();
    writeSettings({{QStringLiteral("barEnabled"), false},
                   {QStringLiteral("barOpacity"), 1.5},
                   {QStringLiteral("barWidth"), 0.26}});
    const QByteArray before = fileBytes();
    row->reloadValue();
    EXPECT_TRUE(row->checkbox()->isChecked());
    EXPECT_EQ(row->slider()->doubleValue(), 1.5);
    EXPECT_EQ(row->pctLabel()->text(), QStringLiteral("150%"));
    EXPECT_EQ(row->widthSlider()->doubleValue(), 0.26);
    EXPECT_EQ(row->widthLabel()->text(), QStringLiteral("0.3"));
    EXPECT_EQ(fileBytes(), before);

    // This replaces the whole file, so the width key is gone as well. The label must return to the
    // default 1.0 and not keep the 0.3 shown before.
    writeSettings({{QStringLiteral("barOpacity"), std::numeric_limits<double>::quiet_NaN()}},
                  plist::Format::Binary);
    row->reloadValue();
    EXPECT_EQ(row->pctLabel()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(row->widthLabel()->text(), QStringLiteral("1.0")); // missing: the default again
}

TEST(GridSliderRowView, showsItsDefault_andStoresTheExactValue)
{
    // Two rows with different keys and defaults, so a default taken from the wrong row would show.
    GridSliderRowView vibrance(QStringLiteral("Vibrance"), QStringLiteral("tintVibrance"), 1.0);
    GridSliderRowView strength(QStringLiteral("Strength"), QStringLiteral("adaptiveStrength"), 0.5);
    EXPECT_EQ(vibrance.pctLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(strength.pctLabel()->text(), QStringLiteral("50%"));
    EXPECT_EQ(vibrance.size(), QSize(262, 26));
    EXPECT_EQ(vibrance.slider()->geometry(), QRect(90, 4, 120, 19));
    EXPECT_EQ(vibrance.pctLabel()->geometry(), QRect(218, 5, 36, 16));
    EXPECT_FALSE(QFileInfo::exists(GridSettings::url()));

    dragTo(strength.slider(), 0.705);
    EXPECT_EQ(readSettings().value(QStringLiteral("adaptiveStrength")), PlistValue(0.705));
    EXPECT_EQ(strength.pctLabel()->text(), QStringLiteral("71%"));

    // Stored past the row, which shows the new value only after it is told to reload.
    EXPECT_TRUE(GridSettings::set(QStringLiteral("tintVibrance"), 0.125));
    vibrance.reloadValue();
    EXPECT_EQ(vibrance.slider()->doubleValue(), 0.125);
    EXPECT_EQ(vibrance.pctLabel()->text(), QStringLiteral("13%"));

    // The row has no checkbox, so the gate alone decides whether the slider works and which tone
    // the label has.
    vibrance.setGateEnabled(false);
    EXPECT_FALSE(vibrance.slider()->isEnabled());
    EXPECT_EQ(labelColor(vibrance.pctLabel()), tertiaryLabelColor());
    vibrance.setGateEnabled(true);
    EXPECT_TRUE(vibrance.slider()->isEnabled());
    EXPECT_EQ(labelColor(vibrance.pctLabel()), secondaryLabelColor());
}

// A grey of 0.0 is black and 1.0 white. The stored number is the slider's own, so 0.3333 comes
// back as it was and not rounded to one of the 256 grey levels.
TEST(GridGrayRowView, swatch_showsTheGrey_andTheSliderStoresIt)
{
    GridGrayRowView gray;
    EXPECT_EQ(gray.swatchColor(), QColor(Qt::white)); // default 1.0
    EXPECT_EQ(gray.swatch()->geometry(), QRect(218, 5, 28, 16));
    EXPECT_FALSE(QFileInfo::exists(GridSettings::url()));
    dragTo(gray.slider(), 0.0);
    EXPECT_EQ(gray.swatchColor(), QColor(Qt::black));
    EXPECT_EQ(readSettings().value(QStringLiteral("lineGray")), PlistValue(0.0));
    dragTo(gray.slider(), 0.3333);
    EXPECT_EQ(readSettings().value(QStringLiteral("lineGray")), PlistValue(0.3333));
    dragTo(gray.slider(), 1.0);
    EXPECT_EQ(gray.swatchColor(), QColor(Qt::white));
    EXPECT_EQ(gray.swatchColor().alphaF(), 1.0f);
}

TEST(GridColorModeSectionView, showsTheStoredMode_andWritesNothing)
{
    struct Case
    {
        const char *name;
        std::optional<PlistValue> stored;
        int mode;
    };
    // Numbers are brought into the range 0 to 2, so 5 and 1e300 give 2 and -4 gives 0. A missing
    // value, NaN and text give 0, even the text "2", which is not read as a number.
    const Case cases[] = {
        {"2", PlistValue(2), 2},         {"5", PlistValue(5), 2},
        {"1", PlistValue(1), 1},         {"negative", PlistValue(-4), 0},
        {"missing", std::nullopt, 0},    {"text", PlistValue("2"), 0},
        {"1e300", PlistValue(1e300), 2}, {"NaN", PlistValue(std::numeric_limits<double>::quiet_NaN()), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlistDict settings{{QStringLiteral("enabled"), true}};
        if (c.stored)
            settings.insert(QStringLiteral("colorMode"), *c.stored);
        writeSettings(settings, plist::Format::Binary);
        const QByteArray before = fileBytes();
        GridColorModeSectionView section([] {});
        EXPECT_EQ(section.currentMode(), c.mode);
        EXPECT_EQ(section.selectedSegment(), c.mode);
        // Each mode shows one row of its own: grey for 0, strength for 1 and vibrance for 2. The
        // other two are hidden.
        EXPECT_EQ(section.grayRow()->isHidden(), c.mode != 0);
        EXPECT_EQ(section.strengthRow()->isHidden(), c.mode != 1);
        EXPECT_EQ(section.vibRow()->isHidden(), c.mode != 2);
        EXPECT_EQ(fileBytes(), before);
    }
    // The file of the last case is still there, and its NaN means mode 0. That is why the grey row
    // is the one whose place is checked, below the segments at 28.
    GridColorModeSectionView section([] {});
    EXPECT_EQ(section.size(), QSize(262, 56));
    EXPECT_EQ(section.segment(0)->text(), QStringLiteral("Greyscale"));
    EXPECT_EQ(section.segment(1)->text(), QStringLiteral("Adaptive"));
    EXPECT_EQ(section.segment(2)->text(), QStringLiteral("Tint"));
    EXPECT_EQ(section.grayRow()->geometry(), QRect(0, 28, 262, 26));
}

// The seeded settings are in mode 0, so segment 0 is already selected and clicking it is no
// change.
TEST(GridColorModeSectionView, sameSegment_writesNothing_andDoesNotCallBack)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    const QByteArray before = fileBytes();
    int calls = 0;
    GridColorModeSectionView section([&] { ++calls; });
    section.segment(0)->click();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(fileBytes(), before);
}

TEST(GridColorModeSectionView, switch_writesTheFile_thenReloadsTheRows_thenCallsBackOnceLast)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    // Mode 1's kept values differ from its defaults, so a reload from the file shows.
    PlistDict settings = readSettings();
    PlistDict params = settings.value(QStringLiteral("modeParams")).toDict();
    // 0.8 differs from the strength's default of 0.5, which a row that was not reloaded would
    // still show.
    params.insert(QStringLiteral("1"), PlistDict{{QStringLiteral("adaptiveStrength"), 0.8}});
    settings.insert(QStringLiteral("modeParams"), params);
    writeSettings(settings);

    // The callback needs the view that is being built with it, so it goes through this pointer. It
    // is set before the click; a callback from the constructor would meet a null pointer.
    GridColorModeSectionView *section = nullptr;
    int calls = 0;
    GridColorModeSectionView view([&] {
        ++calls;
        // Everything else is done when the callback runs.
        EXPECT_EQ(readSettings().value(QStringLiteral("colorMode")), PlistValue(1));
        EXPECT_EQ(section->currentMode(), 1);
        EXPECT_FALSE(section->strengthRow()->isHidden());
        EXPECT_TRUE(section->grayRow()->isHidden());
        EXPECT_EQ(section->strengthRow()->slider()->doubleValue(), 0.8);
        EXPECT_EQ(section->strengthRow()->pctLabel()->text(), QStringLiteral("80%"));
    });
    section = &view;
    // From mode 0 to 1. The checks in the callback run during this click, and the count below
    // proves that they ran, and only once.
    view.segment(1)->click();
    EXPECT_EQ(calls, 1);
    // The mode that was left keeps its values under its own number, so a later return to it can
    // find them.
    EXPECT_EQ(readSettings()
                  .value(QStringLiteral("modeParams"))
                  .toDict()
                  .value(QStringLiteral("0"))
                  .toDict()
                  .value(QStringLiteral("lineGray")),
              PlistValue(1.0));
}

// A folder where the file should be: nothing can be written there, not even by root. What the
// rows show goes back to what is stored (here the defaults), and the user hears of it once per
// run of failed saves, not once per step of a drag.
TEST(GridRows, changesThatCannotBeSaved_showTheStoredValues_andAreToldOncePerEpisode)
{
    // The responder records alerts, so no one has to answer them. It is held by reference, and the
    // counts below grow as alerts come.
    auto &alerts = testsupport::ModalResponder::current().alerts;
    const QString blocker = GridSettings::url() + QStringLiteral("/in-the-way");
    ASSERT_TRUE(QDir().mkpath(blocker));
    auto row = barsRow();
    ASSERT_EQ(row->slider()->doubleValue(), 0.7);

    // Each step fails and puts the knob back to 0.7 at once, yet three failures make one alert.
    for (double dragged : {0.2, 0.3, 0.4}) {
        dragTo(row->slider(), dragged);
        EXPECT_EQ(row->slider()->doubleValue(), 0.7);
        EXPECT_EQ(row->pctLabel()->text(), QStringLiteral("70%"));
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The grid settings could not be saved."));
    EXPECT_TRUE(alerts[0].informativeText.contains(GridSettings::url()));

    // The checkbox and the mode section fail within the same episode. The count stays at 1, so the
    // episode is shared by all controls and not kept per row.
    const bool wasChecked = row->checkbox()->isChecked();
    row->checkbox()->click();
    EXPECT_EQ(row->checkbox()->isChecked(), wasChecked);

    GridColorModeSectionView section([] { ADD_FAILURE() << "a mode that was not stored was switched to"; });
    section.segment(1)->click();
    EXPECT_EQ(section.currentMode(), 0);
    EXPECT_TRUE(section.segment(0)->isChecked());
    EXPECT_EQ(alerts.size(), 1u);

    // A save that works ends the episode; the next failure is told again.
    ASSERT_TRUE(QDir(GridSettings::url()).removeRecursively());
    // With the folder gone this save works and ends the episode. The file it creates must be
    // removed before the blocking folder can take its place again.
    dragTo(row->slider(), 0.25);
    EXPECT_EQ(readSettings().value(QStringLiteral("barOpacity")), PlistValue(0.25));
    ASSERT_TRUE(QFile::remove(GridSettings::url()));
    ASSERT_TRUE(QDir().mkpath(blocker));
    dragTo(row->slider(), 0.5);
    EXPECT_EQ(alerts.size(), 2u);
    ASSERT_TRUE(QDir(GridSettings::url()).removeRecursively());
    dragTo(row->slider(), 0.6); // ends the episode for the cases that run after this one
    EXPECT_EQ(readSettings().value(QStringLiteral("barOpacity")), PlistValue(0.6));
}

// In mode 0 the strength and vibrance rows are hidden. They must follow the gate all the same, or
// a later switch of mode would show a row in the wrong state.
TEST(GridColorModeSectionView, gate_reachesTheHiddenRowsToo)
{
    GridColorModeSectionView section([] {});
    section.setGateEnabled(false);
    EXPECT_FALSE(section.segment(0)->isEnabled());
    EXPECT_FALSE(section.grayRow()->slider()->isEnabled());
    EXPECT_FALSE(section.strengthRow()->slider()->isEnabled());
    EXPECT_FALSE(section.vibRow()->slider()->isEnabled());
    EXPECT_EQ(labelColor(section.strengthRow()->pctLabel()), tertiaryLabelColor());
    EXPECT_EQ(labelColor(section.vibRow()->pctLabel()), tertiaryLabelColor());
    section.setGateEnabled(true);
    EXPECT_TRUE(section.segment(2)->isEnabled());
    EXPECT_TRUE(section.grayRow()->slider()->isEnabled());
    EXPECT_TRUE(section.strengthRow()->slider()->isEnabled());
    EXPECT_TRUE(section.vibRow()->slider()->isEnabled());
    EXPECT_EQ(labelColor(section.vibRow()->pctLabel()), secondaryLabelColor());
}
