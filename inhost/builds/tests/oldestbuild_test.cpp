// The oldest build's gate, read from the application's preference file, and its class
// initialisation hook of NSView, on small host view classes of the test's own: the grid background
// replaced whatever its alpha, the ruler clock alone among the clocks, no notes-area swaps.

#include "buildtables.h"
#include "bundlefixture.h"
#include "common/exchangepaths.h"
#include "loaderclass.h"
#include "olderbuilds.h"
#include "olderhostviews.h"
#include "themeutility.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace olderbuildstest;

// Every test starts with the theme "Midnight" written afresh, but the view classes and their swaps
// last for the process, so each test uses views that do not depend on another test's order.
class OldestBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helperbuilds::registerOldestBuild(helperbuilds::oldestTable());
        writeSelectedTheme(QStringLiteral("Midnight"));
        writePluginHelper({
            {QStringLiteral("LiveLoopsBackgroundColor"), hk::str(colourText(kThemeGrid))},
            {QStringLiteral("LiveLoopsGridClockBackgroundColor"), hk::str(colourText(kThemeClockBackground))},
            {QStringLiteral("LiveLoopsGridClockForegroundColor"), hk::str(colourText(kThemeClockForeground))},
            {QStringLiteral("ListArea_NotePad_BG"), hk::str(colourText(kThemeNotePad))},
        });
        // Without this, a theme already read by an earlier test could answer in place of the file
        // just written.
        ThemeUtility::reloadOnNextUseForTesting();
    }
};

} // namespace

TEST_F(OldestBuildTest, gate_readsTheSelectedThemeFromThePreferenceFile)
{
    const struct
    {
        // The first case removes the file and the later writers make it again, so each case sets
        // its whole starting state. Names are compared with case: "Default" turns the theme off
        // but "default" counts as a theme. A number is no name, so the gate stays closed.
        const char *name;
        std::function<void()> write;
        bool expected;
    } cases[] = {
        {"no preference file", [] { QFile::remove(exchange::applicationPreferencesFile()); }, false},
        {"Default", [] { writeSelectedTheme(QStringLiteral("Default")); }, false},
        {"a theme", [] { writeSelectedTheme(QStringLiteral("Midnight")); }, true},
        {"a theme named in other case", [] { writeSelectedTheme(QStringLiteral("default")); }, true},
        {"a number", [] { writeSelectedThemeValue(hk::number(qint64(3))); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        EXPECT_EQ(bundle::useCustomThemeFromPreferenceFile(), c.expected);
    }
}

TEST_F(OldestBuildTest, gridBackground_replacedWhateverItsAlpha)
{
    // One view serves all three alphas, since the host's setter overwrites the stored colour each
    // time. With alpha 0.5 the 10.7 builds would keep grey 90; here red 200 must come back.
    const hk::Obj grid = makeView("LiveLoopsGridView");
    for (const double alpha : {0.01, 0.5, 1.0}) {
        SCOPED_TRACE(alpha);
        rt::send(grid, "setBackgroundColor:"_sel, colour(kHostGrid, alpha).get());
        EXPECT_EQ(rgbOf(rt::send<hk::Obj>(grid, "backgroundColor"_sel)), kThemeGrid);
    }
}

TEST_F(OldestBuildTest, clocks_onlyTheRulerClockIsKnown)
{
    // The grid clock, unknown to this build, goes first and takes no once token from the ruler's.
    const hk::Obj gridClock = makeView("LiveLoopsGridClockView");
    const hk::Obj rulerClock = makeView("LiveLoopsRulerClockDisplayView");
    // The theme has both clock colours, so the host's (40, 50, 60) here means the class was passed
    // over, not that a key was missing.
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(gridClock, "backgroundColor"_sel)), kHostClockBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(gridClock, "glyphColor"_sel)), kHostClockGlyph);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(rulerClock, "backgroundColor"_sel)), kThemeClockBackground);
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(rulerClock, "glyphColor"_sel)), kThemeClockForeground);
}

TEST_F(OldestBuildTest, notesArea_notSwapped)
{
    // The theme does define ListArea_NotePad_BG, so the host's colour proves that this build
    // leaves the class alone.
    const hk::Obj pad = makeView("NotePadBackgroundView");
    EXPECT_EQ(rgbOf(rt::send<hk::Obj>(pad, "backgroundColor"_sel)), kHostNotePad);
    const hk::Obj list = makeView("CLgDocwNotesListView");
    // The log is read after the list view exists, because a swap made at class initialisation
    // would not be recorded before that.
    for (const QString &line : swaps())
        EXPECT_FALSE(line.contains(QLatin1String("CLgDocwNotesListView"))) << line.toStdString();
}
