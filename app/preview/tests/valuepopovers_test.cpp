/*
 * Drives the slider, hue and search suggestion popovers with synthetic key, mouse and knob events,
 * then compares the controls with what the callbacks reported. Two scene structs set up a shown
 * window and a start value of 10 and collect the reports in vectors; the two drag tests run once
 * with closures and once without, to show that the callbacks are optional. The suggestion tests
 * feed generated rows through colorData and reloadData(), then check sizes and clicks.
 */
#include "beep.h"
#include "huepopover.h"
#include "searchsuggestionpopover.h"
#include "sliderpopover.h"
#include "testsupport/sliderdrag.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Counts the beeps that refuse an edit.
struct BeepCounter
{
    int beeps = 0;
    BeepCounter()
    {
        // The hook captures this counter, so the destructor has to clear it; a later beep would
        // otherwise write to a dead object.
        feedback::setBeepForTesting([this] { ++beeps; });
    }
    ~BeepCounter() { feedback::setBeepForTesting({}); }
};

// Sends the text one key at a time, so a validator sees every intermediate state as it would from
// a person. A QLineEdit emits returnPressed for the closing Return only when its content is
// acceptable.
void typeAndConfirm(QLineEdit *field, const QString &text)
{
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The view controller is a child of the window and is deleted with it. The closure captures the
// scene's address, so a scene must stay where it was built.
struct SliderScene
{
    QWidget window;
    SliderPopoverViewController *vc = new SliderPopoverViewController(&window);
    std::vector<int> values;

    explicit SliderScene(bool withClosures)
    {
        vc->resize(300, 110);
        // Set before the closure is installed, so the start value cannot appear in `values`.
        vc->setValue(10);
        if (withClosures)
            vc->onValueChange = [this](int v) {
                values.push_back(v);
            };
        window.resize(320, 130);
        window.show();
        // A wide groove lets the knob land on exact values: 240 pixels leave roughly two for each
        // step up to 100.
        vc->slider->resize(240, vc->slider->height());
    }
};

} // namespace

TEST(SliderPopover, draggingReportsEveryValueAndOnceMoreAtRelease_theFieldFollows)
{
    for (bool withClosures : {true, false}) {
        SCOPED_TRACE(withClosures ? "with closures" : "without closures");
        SliderScene s(withClosures);
        sliderdrag::pressKnob(s.vc->slider);
        EXPECT_TRUE(s.values.empty()); // a press alone sends nothing
        sliderdrag::moveKnobTo(s.vc->slider, 20);
        sliderdrag::moveKnobTo(s.vc->slider, 30);
        sliderdrag::moveKnobTo(s.vc->slider, 40);
        EXPECT_EQ(s.vc->valueTextField->text(), QStringLiteral("40"));
        sliderdrag::releaseKnob(s.vc->slider);
        EXPECT_EQ(s.vc->slider->value(), 40);
        EXPECT_EQ(s.vc->valueTextField->text(), QStringLiteral("40"));
        if (withClosures) {
            // A move may report values on its way, so only a lower bound is certain. The release
            // repeats the last value, which is why the final two entries are both 40; is_sorted
            // accepts such equal neighbours.
            ASSERT_GE(s.values.size(), 4u); // the three moves, then the release
            EXPECT_EQ(s.values.back(), 40);
            EXPECT_EQ(s.values[s.values.size() - 2], 40);
            EXPECT_TRUE(std::is_sorted(s.values.begin(), s.values.end()));
            // The first report is already past the start value of 10, so grabbing the knob did not
            // report where it stood.
            EXPECT_GT(s.values.front(), 10);
        } else {
            EXPECT_TRUE(s.values.empty());
        }
    }
}

TEST(SliderPopover, theFieldTakesWholeNumbersUpTo100_othersAreRefusedWithABeep)
{
    struct Case
    {
        const char *typed;
        int beeps;
        const char *fieldAfter;
        int slider;
        std::vector<int> reported;
    };
    // Each row lists one value in `reported` although several keys are typed: 75 gives {75}, not
    // {7, 75}, because only Return reports. A refused key leaves the earlier text in place, so
    // "5a" beeps once and confirms 5.
    const Case cases[] = {
        {"75", 0, "75", 75, {75}},
        {"120", 1, "12", 12, {12}}, // the 0 that would make 120 is refused
        {"5a", 1, "5", 5, {5}},
        {"100", 0, "100", 100, {100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Declared before the scene, so the counter listens before the popover exists and is
        // removed only after the popover is gone.
        BeepCounter counter;
        SliderScene s(true);
        typeAndConfirm(s.vc->valueTextField, QString::fromLatin1(c.typed));
        EXPECT_EQ(counter.beeps, c.beeps);
        EXPECT_EQ(s.vc->valueTextField->text(), QLatin1String(c.fieldAfter));
        EXPECT_EQ(s.vc->slider->value(), c.slider);
        EXPECT_EQ(s.values, c.reported);
    }
}

TEST(SliderPopover, theUseTrackColorButtonReportsItsState)
{
    SliderScene s(true);
    std::vector<bool> states;
    s.vc->useTrackColorButton->click(); // no closure: nothing
    s.vc->onUseTrackColorChange = [&](bool on) {
        states.push_back(on);
    };
    s.vc->useTrackColorButton->click();
    // The click without a closure still switched the button. The states run off, on (unreported),
    // off, on, so the first report is false.
    EXPECT_EQ(states, std::vector<bool>{false});
    s.vc->useTrackColorButton->click();
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

namespace {

// The closures are set on the popover while the tests act on its view controller, so these tests
// also cover the path from one to the other. As in the slider scene, the start hue is set before
// anyone listens.
struct HueScene
{
    HueSelectionPopover popover;
    HueSelectionViewController *vc = popover.contentViewController();
    QWidget window;
    std::vector<int> provisional, final;

    explicit HueScene(bool withClosures)
    {
        window.resize(300, 100);
        window.show();
        vc->setHue(10);
        if (withClosures) {
            popover.updateToValue = [this](int h) {
                provisional.push_back(h);
            };
            popover.didChangeToValue = [this](int h) {
                final.push_back(h);
            };
        }
        popover.showRelativeTo(QRect(10, 10, 4, 4), &window, Popover::MaxYEdge);
    }
};

} // namespace

TEST(HuePopover, dragReportsProvisionalHues_thenOneFinalHueAtRelease)
{
    for (bool withClosures : {true, false}) {
        SCOPED_TRACE(withClosures ? "with closures" : "without closures");
        HueScene s(withClosures);
        ASSERT_NE(s.vc, nullptr);
        // Hue is an angle, and 360 would be the same colour as 0.
        EXPECT_EQ(s.vc->slider->maximum(), 359);
        sliderdrag::drag(s.vc->slider, {90, 180, 270});
        EXPECT_EQ(s.vc->slider->value(), 270);
        EXPECT_EQ(s.vc->textField->text(), QStringLiteral("270"));
        if (withClosures) {
            // Each of the three stops reports at least once, possibly with hues in between, while
            // the release gives exactly one final hue.
            EXPECT_GE(s.provisional.size(), 3u);
            EXPECT_EQ(s.provisional.back(), 270);
            EXPECT_EQ(s.final, std::vector<int>{270});
        } else {
            EXPECT_TRUE(s.provisional.empty() && s.final.empty());
        }
    }
}

TEST(HuePopover, changesWithoutDraggingAreFinal)
{
    struct Case
    {
        const char *name;
        std::function<void(HueSelectionViewController *)> act;
        int hue;
    };
    // All cases start from hue 10. The right arrow adds a single step, giving 11. The groove click
    // adds a page step, which is read from a fresh QSlider; with Qt's default of 10 the result is
    // 20.
    const std::vector<Case> cases = {
        {"typing 120 and confirming", [](auto *vc) { typeAndConfirm(vc->textField, QStringLiteral("120")); },
         120},
        {"a key on the slider", [](auto *vc) { QTest::keyClick(vc->slider, Qt::Key_Right); }, 11},
        {"a click in the groove", [](auto *vc) { sliderdrag::clickGrooveRightOfKnob(vc->slider); },
         10 + QSlider().pageStep()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HueScene s(true);
        c.act(s.vc);
        EXPECT_EQ(s.vc->slider->value(), c.hue);
        EXPECT_EQ(s.vc->textField->text(), QString::number(c.hue));
        EXPECT_EQ(s.final, std::vector<int>{c.hue});
        EXPECT_TRUE(s.provisional.empty());
    }
}

namespace {

// Makes rows of a six-digit upper-case hex text and a falling count: row 0 is 111111 with 100, row
// 1 is 222222 with 99. Row 14 reaches FFFFFF, and row 15 starts again at 111111.
std::vector<QStringList> suggestions(int n)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("%1").arg(0x111111 * (i % 15 + 1), 6, 16, QLatin1Char('0')).toUpper(),
                        QString::number(100 - i)});
    return rows;
}

} // namespace

TEST(SearchSuggestionPopover, contentHeightFollowsTheRowsUpToTwenty)
{
    struct Case
    {
        int rows;
        int height;
    };
    // The height is 24 for each row plus 16, with at most 20 rows counted: 3 * 24 + 16 = 88 and 20
    // * 24 + 16 = 496. With 25 rows it stays at 496, and with none only the 16 remain.
    for (const Case c : {Case{3, 88}, Case{25, 496}, Case{20, 496}, Case{0, 16}}) {
        SCOPED_TRACE(c.rows);
        SearchSuggestionPopover popover;
        SearchSuggestionViewController *vc = popover.contentViewController();
        ASSERT_NE(vc, nullptr);
        vc->colorData = suggestions(c.rows);
        vc->reloadData();
        EXPECT_EQ(vc->tableView->rowCount(), c.rows);
        EXPECT_EQ(vc->constraintContentViewHeight(), c.height);
        // The popover has taken over the new height although it was never shown, so reloadData()
        // alone must pass it on.
        EXPECT_EQ(popover.contentSize().height(), c.height);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(vc->tableView->rowHeight(r), 24);
    }
}

TEST(SearchSuggestionPopover, aClickOnARowHandsItsEntryOn_belowTheRowsNothing_noRowIsEverSelected)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    SearchSuggestionPopover popover;
    SearchSuggestionViewController *vc = popover.contentViewController();
    vc->colorData = suggestions(3);
    vc->reloadData();
    std::vector<QStringList> clicked;
    popover.onCellClick = [&](QStringList entry) {
        clicked.push_back(entry);
    };
    popover.setShouldHideAnchor(true);
    popover.showRelativeTo(QRect(10, 10, 100, 20), &window, Popover::MaxYEdge);

    QWidget *viewport = vc->tableView->viewport();
    // Rows are 24 high, so y = 36 is the middle of the row at index 1.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 24 + 12)); // the second row
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], vc->colorData[1]);
    EXPECT_TRUE(vc->tableView->selectionModel()->selectedIndexes().isEmpty());

    // The rows end at y = 72. The table is made taller so that the click at y = 92 lands inside
    // the viewport but on no row.
    vc->tableView->resize(vc->tableView->width(), 200); // room below the last row
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 3 * 24 + 20));
    EXPECT_EQ(clicked.size(), 1u);

    popover.onCellClick = nullptr; // no closure: a click does nothing
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_TRUE(vc->tableView->selectionModel()->selectedIndexes().isEmpty());
}

TEST(ColorSuggestionTableCellView, showsASwatchAndHexColonCount_orWhatTextsItHas)
{
    struct Case
    {
        QStringList data;
        QColor swatch; // invalid: empty swatch
        const char *text;
    };
    // The hex text is accepted in either case and shown as given. With a single entry the
    // separator is left out too, and an empty list gives an empty text.
    const Case cases[] = {
        {{"FF8000", "12"}, QColor(255, 128, 0), "FF8000 : 12"},
        {{"00ff7f", "1"}, QColor(0, 255, 127), "00ff7f : 1"},
        {{"FF8000"}, QColor(), "FF8000"},
        {{"12345", "3"}, QColor(), "12345 : 3"}, // five digits read as no colour
        {{}, QColor(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.join(QLatin1Char(',')).toStdString());
        ColorSuggestionTableCellView cell;
        cell.setData(c.data);
        EXPECT_EQ(cell.textField->text(), QLatin1String(c.text));
        EXPECT_EQ(cell.swatchColor(), c.swatch);
        // An invalid colour has no palette entry to compare with, so the box is checked only when
        // a swatch is expected.
        if (c.swatch.isValid()) {
            EXPECT_EQ(cell.colorBox->palette().color(QPalette::Window), c.swatch);
        }
    }
}
