// The 10.7 and 10.7.5 builds' class initialisation hook of NSView, on small host view classes of
// the test's own: the grid background replaced only when the host makes it almost transparent, the
// clock colours on whichever clock view is initialised first, and nothing under "Default".

#include "buildtables.h"
#include "bundlefixture.h"
#include "loaderclass.h"
#include "olderbuilds.h"
#include "olderhostviews.h"
#include "themeutility.h"

#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace olderbuildstest;

class OlderBuildHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bundle::registerLoaderClass(helperbuilds::table10_7_5());
        helperbuilds::registerViewInitializeHook(helperbuilds::ViewHookForm::Older);
        writeSelectedTheme(QStringLiteral("Midnight"));
        writeTheme(true);
    }

    static void writeTheme(bool withGridBackground)
    {
        std::vector<std::pair<QString, hk::Obj>> entries = {
            {QStringLiteral("LiveLoopsGridClockBackgroundColor"), hk::str(colourText(kThemeClockBackground))},
            {QStringLiteral("LiveLoopsGridClockForegroundColor"), hk::str(colourText(kThemeClockForeground))},
            {QStringLiteral("ListArea_NotePad_BG"), hk::str(colourText(kThemeNotePad))},
        };
        if (withGridBackground)
            entries.emplace_back(QStringLiteral("LiveLoopsBackgroundColor"), hk::str(colourText(kThemeGrid)));
        writePluginHelper(entries);
        ThemeUtility::reloadOnNextUseForTesting();
    }
};

} // namespace

TEST_F(OlderBuildHookTest, gridBackground_replacedOnlyWhenAlmostTransparent)
{
    const hk::Obj grid = makeView("LiveLoopsGridView");
    const struct
    {
        double alpha;
        bool themeHasColour;
        QColor expected;
        double expectedAlpha;
    } cases[] = {
        {0.01, true, kThemeGrid, 1.0},
        {0.5, true, kHostGrid, 0.5},
        {0.01, false, kHostGrid, 0.01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "alpha " << c.alpha << (c.themeHasColour ? "" : ", no theme colour"));
        writeTheme(c.themeHasColour);
        rt::send(grid, "setBackgroundColor:"_sel, colour(kHostGrid, c.alpha).get());
        const hk::Obj set = rt::send<hk::Obj>(grid, "backgroundColor"_sel);
        ASSERT_TRUE(set);
        EXPECT_EQ(rgbOf(set), c.expected);
        EXPECT_NEAR(rt::send<double>(set, "alphaComponent"_sel), c.expectedAlpha, 1e-9);
    }
}

TEST_F(OlderBuildHookTest, gridClockInitialisedFirst_onlyItGetsTheClockColours)
{
    const hk::Obj gridClock = makeView("LiveLoopsGridClockView");
    const hk::Obj rulerClock = makeView("LiveLoopsRulerClockDisplayView");
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(gridClock, "backgroundColor"_sel)), kThemeClockBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(gridClock, "glyphColor"_sel)), kThemeClockForeground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(rulerClock, "backgroundColor"_sel)), kHostClockBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(rulerClock, "glyphColor"_sel)), kHostClockGlyph);
}

TEST_F(OlderBuildHookTest, notesArea_swappedUnderATheme_untouchedWhenFirstUsedUnderDefault)
{
    // The note pad's class is first used while "Default" is selected: it keeps the host's colour
    // even once a theme is selected, since a class is initialised only once.
    writeSelectedTheme(QStringLiteral("Default"));
    const hk::Obj pad = makeView("NotePadBackgroundView");
    writeSelectedTheme(QStringLiteral("Midnight"));
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(pad, "backgroundColor"_sel)), kHostNotePad);

    const hk::Obj list = makeView("CLgDocwNotesListView");
    EXPECT_TRUE(
        swaps().join(QLatin1Char('\n')).contains(QLatin1String("exchange -[CLgDocwNotesListView drawRect:]")))
        << swaps().join(QLatin1Char('\n')).toStdString();
    const int before = hostNotesListDraws();
    rt::send(list, "drawRect:"_sel, rt::Rect{{0, 0}, {10, 10}});
    EXPECT_EQ(hostNotesListDraws(), before + 1);
}
