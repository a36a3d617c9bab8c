/*
 * Drives a real slider with drags, presses, keys and code, and compares the reports collected with
 * the expected values and their final flags. SliderScene attaches the reporter to a slider of
 * known range, step and value, and the callback appends to its list in order of arrival.
 */
#include "testsupport/sliderdrag.h"
#include "widgets/sliderreports.h"

#include <gtest/gtest.h>

namespace {

struct Reported
{
    int value;
    bool final;
    bool operator==(const Reported &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it must
// stay in the namespace of `Reported`.
void PrintTo(const Reported &r, std::ostream *os)
{
    *os << r.value << (r.final ? " final" : " provisional");
}

struct SliderScene
{
    QSlider slider{Qt::Horizontal};
    std::vector<Reported> reports;

    SliderScene()
    {
        slider.setRange(0, 100);
        slider.setPageStep(10);
        slider.setValue(10);
        slider.resize(300, 30);
        slider.show();
        // Not leaked: the reporter makes the slider its parent and is deleted with it.
        new SliderReports(&slider, [this](int v, bool final) { reports.push_back({v, final}); });
    }
};

} // namespace

TEST(SliderReports, aDragReportsProvisionalValuesThenTheReleasedValueAsFinal)
{
    SliderScene s;
    sliderdrag::drag(&s.slider, {20, 30, 40});
    // Stops the test here if there are fewer than two reports, since the index size() - 2 below
    // would otherwise wrap around.
    ASSERT_GE(s.reports.size(), 2u);
    EXPECT_EQ(s.reports.back(), (Reported{40, true}));
    for (size_t i = 0; i + 1 < s.reports.size(); ++i)
        EXPECT_FALSE(s.reports[i].final) << i;
    // The last value arrives twice, as 40 provisional from the drag and then as 40 final from the
    // release.
    EXPECT_EQ(s.reports[s.reports.size() - 2], (Reported{40, false}));
    EXPECT_EQ(s.slider.value(), 40);
}

TEST(SliderReports, changesMadeWithoutDraggingAreFinal_pressesAndCodeReportNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(QSlider *)> act;
        std::vector<Reported> expected;
    };
    // The expected values follow from the scene's start at 10: a groove click adds the page step
    // of 10 and gives 20, the arrow key adds the default single step of 1 and gives 11, and Home
    // goes to the minimum, 0. Releasing an unmoved knob still reports 10 as final.
    const std::vector<Case> cases = {
        {"a press and release on the knob",
         [](QSlider *sl) {
             sliderdrag::pressKnob(sl);
             sliderdrag::releaseKnob(sl);
         },
         {{10, true}}},
        {"a press alone", [](QSlider *sl) { sliderdrag::pressKnob(sl); }, {}},
        {"a click in the groove", [](QSlider *sl) { sliderdrag::clickGrooveRightOfKnob(sl); }, {{20, true}}},
        {"the right arrow key", [](QSlider *sl) { QTest::keyClick(sl, Qt::Key_Right); }, {{11, true}}},
        {"the Home key", [](QSlider *sl) { QTest::keyClick(sl, Qt::Key_Home); }, {{0, true}}},
        {"a value set by code", [](QSlider *sl) { sl->setValue(70); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new slider at 10, because the one before may have moved it or left the
        // knob pressed.
        SliderScene s;
        c.act(&s.slider);
        EXPECT_EQ(s.reports, c.expected);
    }
}
