/*
 * Checks how dotted key paths are looked up in the combined theme dictionary and how their first
 * part is classed. Each test starts a recorded host first, because the answers depend on its
 * version, and then asks the Utility it gets back. The lookups run over one shared dictionary,
 * built so that each rule of the grammar has an entry that meets or breaks it.
 */
#include "testsupport/portingfixture.h"

#include <gtest/gtest.h>

namespace {

// Colors sits under AssetSets, yet key paths start at "Colors" without naming that level, while
// MAGUI and AudioPlugin are named in full. "Dotted.Name" holds a real dot to exercise the DOT
// escape, and the BaseHue entries are plain numbers that the lookup turns into colours.
PlistDict combined()
{
    PlistArray gradient{PlistValue(PlistDict{{"color", PlistValue("sRGBColor:{1,1,1,100}")}}),
                        PlistValue(PlistDict{{"color", PlistValue("sRGBColor:{2,2,2,100}")}})};
    PlistDict colors{
        {"TrackHeader", PlistValue(PlistDict{{"GradientTop", PlistValue("sRGBColor:{10,20,30,100}")}})},
        {"Dotted.Name", PlistValue(PlistDict{{"Value", PlistValue("GrayColor:{12,100}")}})},
        {"SmartControlsInspector",
         PlistValue(PlistDict{
             {"LayoutBackgroundGradient", PlistValue(PlistDict{{"gradient", PlistValue(gradient)}})}})},
        {"Hues", PlistValue(PlistDict{{"Red", PlistValue(PlistDict{{"BaseHue", PlistValue(0)}})},
                                      {"Green", PlistValue(PlistDict{{"BaseHue", PlistValue(120)}})},
                                      {"Full", PlistValue(PlistDict{{"BaseHue", PlistValue(360)}})}})},
    };
    return PlistDict{
        {"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(colors)}})},
        {"MAGUI", PlistValue(PlistDict{
                      {"Colors", PlistValue(PlistDict{{"Window", PlistValue("sRGBColor:{5,5,5,100}")}})}})},
        {"AudioPlugin", PlistValue(PlistDict{{"auxStripBackgroundColor", PlistValue("sRGBColor:{7,7,7,100}")},
                                             {"useSharedPanner?audio", PlistValue(true)}})},
    };
}

} // namespace

TEST(KeyPath, grammar)
{
    Utility &u = startWithHost("10.7.8");
    const PlistDict d = combined();
    struct Case
    {
        const char *keyPath;
        // nullopt means the path leads to nothing, which is distinct from finding an empty value.
        std::optional<PlistValue> expected;
    };
    // DOT stands for a dot inside a key and does not separate parts, so "ColorsDOTx" is one
    // unknown name. In an index a space is ignored and empty brackets mean 0; with two gradient
    // entries, -1 and 2 are out of range. Hue 120 gives pure green, and 0 and 360 both give red.
    const Case cases[] = {
        {"Colors.TrackHeader.GradientTop", PlistValue("sRGBColor:{10,20,30,100}")},
        {"MAGUI.Colors.Window", PlistValue("sRGBColor:{5,5,5,100}")},
        {"Colors.Window", std::nullopt}, // not under AssetSets
        {"ColorsDOTx", std::nullopt},
        {"Colors.DottedDOTName.Value", PlistValue("GrayColor:{12,100}")},
        {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[1].color",
         PlistValue("sRGBColor:{2,2,2,100}")},
        {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[ 1].color",
         PlistValue("sRGBColor:{2,2,2,100}")},
        {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[].color",
         PlistValue("sRGBColor:{1,1,1,100}")},
        {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[-1].color", std::nullopt},
        {"Colors.SmartControlsInspector.LayoutBackgroundGradient.gradient.[2].color", std::nullopt},
        {"Colors.TrackHeader.[0]", std::nullopt}, // an index into a dictionary
        {"Colors.TrackHeader.GradientTop.More", std::nullopt},
        {"Colors.Hues.Green.BaseHue", PlistValue("sRGBColor:{0,255,0,100}")},
        {"Colors.Hues.Red.BaseHue", PlistValue("sRGBColor:{255,0,0,100}")},
        {"Colors.Hues.Full.BaseHue", PlistValue("sRGBColor:{255,0,0,100}")},
        {".Colors.TrackHeader.GradientTop", std::nullopt},
        {"AudioPlugin.auxStripBackgroundColor", PlistValue("sRGBColor:{7,7,7,100}")},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyPath);
        EXPECT_EQ(u.objectAtKeyPath(QLatin1String(c.keyPath), d), c.expected);
    }
    // The table's last case passes an empty string; this one passes a null QString, which must
    // find nothing as well.
    EXPECT_FALSE(u.objectAtKeyPath(QString(), d));
}

// Version code 0 marks a host the table does not know. There the shared panner setting is still
// found but the strip colour is not, whereas 10.5.0 finds both from the same dictionary.
TEST(KeyPath, bundleSettingsOnHostsTheTableDoesNotKnow)
{
    const PlistDict d = combined();
    Utility &old = startWithHost("10.4");
    ASSERT_EQ(old.getLogicProversion(), 0);
    old.initializeFrameworkInfo();
    EXPECT_TRUE(old.objectAtKeyPath("AudioPlugin.useSharedPanner?audio", d));
    EXPECT_FALSE(old.objectAtKeyPath("AudioPlugin.auxStripBackgroundColor", d));
    Utility &supported = startWithHost("10.5.0");
    EXPECT_TRUE(supported.objectAtKeyPath("AudioPlugin.useSharedPanner?audio", d));
    EXPECT_TRUE(supported.objectAtKeyPath("AudioPlugin.auxStripBackgroundColor", d));
}

// The whole first part must match a known name: "MAGUIx" gives -1, not the 1 of "MAGUI". An empty
// first part, as in ".X", gives 0, which is different from the -1 of an unlisted name such as
// "Colors".
TEST(KeyPath, frameworkPartOfAKeyPath)
{
    Utility &u = startWithHost("12.0.1");
    struct Case
    {
        const char *keyPath;
        int part;
    };
    for (const Case &c :
         {Case{"Colors.X", -1}, Case{".X", 0}, Case{"MAGUI.Colors.X", 1}, Case{"AudioPlugin.x", 2},
          Case{"MAMixer.Colors.X", 3}, Case{"MAGInstrumentsUI.Colors.X", 4}, Case{"MAGUIx.Y", -1},
          Case{"Asset_Car.Colors.X", -1}})
        EXPECT_EQ(u.logicProFrameworkType(QLatin1String(c.keyPath)), c.part) << c.keyPath;
}
