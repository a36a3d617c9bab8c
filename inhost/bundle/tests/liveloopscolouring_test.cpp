// The Live Loops grid's colour classes: each getter answers its own key's colour or the host's,
// and a second installation changes nothing.

#include "browsertestclasses.h"
#include "bundlefixture.h"
#include "categorytable.h"
#include "hostkit/colors.h"
#include "themeutility.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace browsertest;

// The same getter name occurs in several classes, for example backgroundColor in five of the six,
// so a getter is identified only together with its class. The keys are all different, which lets a
// test tell by colour which key was answered.
struct Getter
{
    const char *getter;
    const char *key;
};

// The order of the classes and of their getters counts: setFullTheme and the tests that check a
// full theme number the getters by walking both lists with a running index. A new entry shifts the
// later colours in all of those walks alike, so no expected value has to be edited.
struct ColourClass
{
    // Looked up in the runtime by this exact name, both to make an instance and to send the class
    // its installation message.
    const char *className;
    std::vector<Getter> getters;
};

// Each class's getters with the key each answers.
const ColourClass kClasses[] = {
    {"LiveLoopsGridHeaderColors",
     {{"backgroundColor", "LiveLoopsGridHeaderBGColor"},
      {"lineColor", "LiveLoopsGridHeaderLineColor"},
      {"globalTrackPlaceholderBackgroundColor", "LiveLoopsGlobalTrackBGColor"},
      {"globalTrackPlaceholderBottomLineColor", "LiveLoopsGlobalTrackBottomLineColor"},
      {"globalTrackPlaceholderLineColor", "LiveLoopsGlobalTrackLineColor"}}},
    {"LiveLoopsGeneralColors",
     {{"backgroundColor", "LiveLoopsBackgroundColor"},
      {"backgroundColorInsideSubfolder", "LiveLoopsBGColorInsideSubfolder"}}},
    {"LiveLoopsGridClockColors",
     {{"backgroundColor", "LiveLoopsGridClockBackgroundColor"},
      {"foregroundColor", "LiveLoopsGridClockForegroundColor"}}},
    {"LiveLoopsDividerHeaderAndFooterColors",
     {{"basicBackgroundColor", "LiveLoopsDividerHnFBGColor"},
      {"backgroundPressedStateColor", "LiveLoopsDividerHnFPressedBGColor"},
      {"backgroundMouseoverColor", "LiveLoopsDividerHnFMouseoverBGColor"},
      {"glyphColor", "LiveLoopsDividerHnFGlyphColor"},
      {"borderColor", "LiveLoopsDividerHnFBorderColor"}}},
    {"LiveLoopsSceneTriggerColors",
     {{"foregroundTextColor", "LiveLoopsSTTextColor"},
      {"backgroundColor", "LiveLoopsSTBGColor"},
      {"backgroundSelectedColor", "LiveLoopsSTSelectedBGColor"},
      {"mouseoverButtonBackgroundColor", "LiveLoopsSTMouseoverButtonBGColor"},
      {"mouseoverButtonBackgroundColorForFocusScene", "LiveLoopsSTMouseoverButtonBGColorFocusScene"},
      {"mousePressedButtonGlyphColor", "LiveLoopsSTButtonPressedGlyphColor"},
      {"buttonGlyphColor", "LiveLoopsSTGlyphColor"},
      {"borderColor", "LiveLoopsSTBorderColor"},
      {"flashColor", "LiveLoopsSTFlashColor"},
      {"mouseoverColor", "LiveLoopsSTMouseOverColor"},
      {"excessSceneTriggerBackgroundColor", "LiveLoopsSTExcessBGColor"}}},
    {"LiveLoopsRowTriggerColors",
     {{"glyphColor", "LiveLoopsRTGlyphColor"},
      {"glyphHighlightedColor", "LiveLoopsRTGlyphHighlightColor"},
      {"backgroundColor", "LiveLoopsRTBGColor"},
      {"backgroundHighlightedColor", "LiveLoopsRTBGHighlightColor"},
      {"mouseoverBackgroundColor", "LiveLoopsRTMouseoverBGColor"},
      {"mouseoverBackgroundHighlightedColor", "LiveLoopsRTMouseoverHighlightedBGColor"},
      {"pressedStateBackgroundColor", "LiveLoopsRTPressedBGColor"},
      {"pressedStateBackgroundHighlightedColor", "LiveLoopsRTPressedHighlightedBGColor"},
      {"borderColor", "LiveLoopsRTBorderColor"},
      {"borderHighlightedColor", "LiveLoopsRTHighlightedBorderColor"},
      {"rowSeparatorColor", "LiveLoopsRTRowSeparatorColor"},
      {"rowSeparatorHighlightedColor", "LiveLoopsRTRowSeparatorHighlightedColor"},
      {"excessBackgroundColor", "LiveLoopsRTExcessBGColor"}}},
};

// A theme colour of its own for each key, by its place in the list.
Color themeColourAt(int index)
{
    // Red rises by 1 and blue by 2 with each place, while green stays at 200. Index 0 gives 1,
    // 200, 3 and the last of the 38 getters, index 37, gives 38, 200, 77. Blue limits the list:
    // index 126 reaches 255, and a further entry would leave the 0 to 1 range.
    return Color::srgb((index + 1) / 255.0, 200 / 255.0, (2 * index + 3) / 255.0);
}

// A test first sets a theme, then asks the getters through answer and compares each colour with
// the theme's or with the host's for that class and getter.
class LiveLoopsColouringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBrowserHost();
        resetHostRecords();
        writeSelectedTheme(QStringLiteral("Night"));
    }

    static void setTheme(const std::vector<std::pair<QString, hk::Obj>> &entries)
    {
        // The file has to be written before the reload is requested, since a reload in between
        // could pick up the previous entries.
        writePluginHelper(entries);
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // Makes a new instance for each question, sends it the getter by name and converts the
    // returned object to sRGB components for comparison.
    static Color answer(const char *className, const char *getter)
    {
        const hk::Obj colours =
            rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(className), "alloc"_sel), "init"_sel);
        const hk::Obj colour = rt::send<hk::Obj>(colours, rt::sel(getter));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a null answer is
        // recorded as a failure and the conversion below still runs.
        EXPECT_TRUE(colour);
        return hk::srgbOf(colour);
    }

    // Every key with its own colour.
    static void setFullTheme()
    {
        std::vector<std::pair<QString, hk::Obj>> theme;
        int index = 0;
        for (const ColourClass &cls : kClasses)
            for (const Getter &g : cls.getters) {
                const Color c = themeColourAt(index++);
                // The components were made as whole steps of 255, so rounding restores exactly the
                // integers they came from: 6 / 255.0 becomes 6 again.
                theme.emplace_back(QString::fromLatin1(g.key),
                                   sRGB(qRound(c.r * 255), qRound(c.g * 255), qRound(c.b * 255)));
            }
        setTheme(theme);
    }
};

TEST_F(LiveLoopsColouringTest, everyGetter_answersItsOwnKey)
{
    setFullTheme();
    // Starts at 0 and advances once per getter, as in setFullTheme. The backgroundColor of
    // LiveLoopsGeneralColors follows the five header getters, so it has index 5 and must answer 6,
    // 200, 13.
    int index = 0;
    for (const ColourClass &cls : kClasses)
        for (const Getter &g : cls.getters) {
            SCOPED_TRACE(std::string(cls.className) + " " + g.getter);
            expectNear(answer(cls.className, g.getter), themeColourAt(index++));
        }
}

TEST_F(LiveLoopsColouringTest, emptyTheme_everyGetterAnswersTheHosts)
{
    // With no entries no getter finds its key, so each has to fall back to the host's colour for
    // its own class.
    setTheme({});
    for (const ColourClass &cls : kClasses)
        for (const Getter &g : cls.getters) {
            SCOPED_TRACE(std::string(cls.className) + " " + g.getter);
            expectNear(answer(cls.className, g.getter), liveLoopsHostColorFor(cls.className, g.getter));
        }
}

TEST_F(LiveLoopsColouringTest, flashColourAlone_changesOnlyTheFlash)
{
    setTheme({{QStringLiteral("LiveLoopsSTFlashColor"), sRGB(250, 0, 5)}});
    for (const ColourClass &cls : kClasses)
        for (const Getter &g : cls.getters) {
            SCOPED_TRACE(std::string(cls.className) + " " + g.getter);
            // Compared as a std::string because == on two char pointers would compare addresses,
            // not text.
            const bool flash = std::string(g.key) == "LiveLoopsSTFlashColor";
            expectNear(answer(cls.className, g.getter), flash
                                                            ? Color::srgb(250 / 255.0, 0, 5 / 255.0)
                                                            : liveLoopsHostColorFor(cls.className, g.getter));
        }
}

TEST_F(LiveLoopsColouringTest, triggers_answerTheirOwnClassesKeys)
{
    // Scene and row triggers share the getter names backgroundColor and borderColor. The four
    // colours differ only in red, by single steps of 255, so the comparison must be finer than 1 /
    // 255 for a mixed-up key to show.
    setTheme({{QStringLiteral("LiveLoopsSTBGColor"), sRGB(1, 0, 0)},
              {QStringLiteral("LiveLoopsRTBGColor"), sRGB(2, 0, 0)},
              {QStringLiteral("LiveLoopsSTBorderColor"), sRGB(3, 0, 0)},
              {QStringLiteral("LiveLoopsRTBorderColor"), sRGB(4, 0, 0)}});
    expectNear(answer("LiveLoopsSceneTriggerColors", "backgroundColor"), Color::srgb(1 / 255.0, 0, 0));
    expectNear(answer("LiveLoopsRowTriggerColors", "backgroundColor"), Color::srgb(2 / 255.0, 0, 0));
    expectNear(answer("LiveLoopsSceneTriggerColors", "borderColor"), Color::srgb(3 / 255.0, 0, 0));
    expectNear(answer("LiveLoopsRowTriggerColors", "borderColor"), Color::srgb(4 / 255.0, 0, 0));
    // The other classes with the same getter names keep the host's colours.
    expectNear(answer("LiveLoopsGeneralColors", "backgroundColor"),
               liveLoopsHostColorFor("LiveLoopsGeneralColors", "backgroundColor"));
    expectNear(answer("LiveLoopsDividerHeaderAndFooterColors", "borderColor"),
               liveLoopsHostColorFor("LiveLoopsDividerHeaderAndFooterColors", "borderColor"));
}

TEST_F(LiveLoopsColouringTest, secondInstallation_changesNothing)
{
    setFullTheme();
    // Cleared after the theme is set and just before the repeated installation, so that the log
    // holds only what the loop below causes.
    rt::clearSwapLog();
    for (const ColourClass &cls : kClasses)
        rt::send(rt::lookUpClass(cls.className), "addSwizzleMethod"_sel);
    EXPECT_TRUE(swaps().isEmpty()) << swaps().join(QLatin1Char('\n')).toStdString();
    // The getters are asked again because exchanging a pair of methods twice would bring the
    // host's implementation back, and the theme's colours would be gone.
    int index = 0;
    for (const ColourClass &cls : kClasses)
        for (const Getter &g : cls.getters) {
            SCOPED_TRACE(std::string(cls.className) + " " + g.getter);
            expectNear(answer(cls.className, g.getter), themeColourAt(index++));
        }
}

} // namespace
