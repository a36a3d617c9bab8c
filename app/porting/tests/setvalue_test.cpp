/*
 * Writes values into small hand-built property lists through ColorizeThemeHelper and checks what
 * ends up at the key path, or that nothing changed. Each test first starts a host of a chosen
 * version, because the same call writes or refuses some key paths depending on it. The cases then
 * take a fresh dictionary, make the call and read the result back through the Utility, through
 * keypath::find or by comparing whole dictionaries. A second group applies track grid settings and
 * looks at the colour collection, the dictionary and the preferences file on disk.
 */
#include "colorizethemehelper.h"
#include "common/keypath.h"
#include "foundation/userdefaults.h"
#include "testsupport/portingfixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a new dictionary on each call, so a test can change one copy and still compare it with an
// untouched one or pass another as the backup. A key path such as "Colors.Plain" leads to
// AssetSets, Colors, Plain here, while "MAGUI" and "MAMixer" paths start at the top level.
PlistDict hostDictionary()
{
    // Several entries hold a different form of value, since the form already stored decides how a
    // new colour is written. "Broken" is text in a form that does not count as a host colour, and
    // "List" has two elements, so 0 and 1 are its only indexes.
    PlistDict colors{
        {"Gray", PlistValue("GrayColor:{10,100}")},
        {"Byte", PlistValue("sRGBByteColor:{1,2,3,255}")},
        {"Symbol", PlistValue("SystemSymbolWhiteImage:{gear,13.000,1,2,0.500}")},
        {"Plain", PlistValue("sRGBColor:{1,1,1,100}")},
        {"Broken", PlistValue("rgba(1,2,3,0.5)")},
        {"Number", PlistValue(3)},
        {"Ref", PlistValue("sRGBColor:{9,8,7,100}")},
        {"Hue", PlistValue(PlistDict{{"BaseHue", PlistValue(0)}})},
        {"List",
         PlistValue(PlistArray{PlistValue("sRGBColor:{0,0,0,100}"), PlistValue("sRGBColor:{0,0,0,100}")})},
    };
    // Window and Strip both start as black, so a written {1,2,3,100} can be told from a write that
    // was held back by the host version.
    return PlistDict{
        {"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(colors)}})},
        {"MAGUI", PlistValue(PlistDict{
                      {"Colors", PlistValue(PlistDict{{"Window", PlistValue("sRGBColor:{0,0,0,100}")}})}})},
        {"MAMixer", PlistValue(PlistDict{
                        {"Colors", PlistValue(PlistDict{{"Strip", PlistValue("sRGBColor:{0,0,0,100}")}})}})},
    };
}

} // namespace

// Runs one write per case and compares the value at the path before and after. A colour takes on
// the form the host already uses, an integer accepts an integer, and a missing key is created only
// with force and only when its parent group exists.
TEST(SetValueForKeyPath, writesInTheHostsKindOfValue)
{
    Utility &u = startWithHost("10.8.1");
    struct Case
    {
        const char *keyPath;
        PlistValue value;
        bool force;
        std::optional<PlistValue> expected; // none: nothing changes
    };
    // Alpha changes scale with the byte form: 50 percent of 255 is 127.5, which is stored as 128.
    // In the symbol form the name and the three numbers after it stay, and the single 0.500 gives
    // way to three components, 1.000,0.000,0.000 for red. An AssetRef is replaced by the colour it
    // points to, so Plain receives {9,8,7,100} and not the reference. For BaseHue only the hue is
    // kept, 120 for pure green.
    const Case cases[] = {
        {"Colors.Plain", PlistValue("sRGBColor:{255,0,0,100}"), false, PlistValue("sRGBColor:{255,0,0,100}")},
        {"Colors.Gray", PlistValue("sRGBColor:{255,0,0,100}"), false, PlistValue("sRGBColor:{255,0,0,100}")},
        {"Colors.Byte", PlistValue("sRGBColor:{255,0,0,50}"), false,
         PlistValue("sRGBByteColor:{255,0,0,128}")},
        {"Colors.Symbol", PlistValue("sRGBColor:{255,0,0,100}"), false,
         PlistValue("SystemSymbolRGBImage:{gear,13.000,1,2,1.000,0.000,0.000}")},
        {"Colors.Plain", PlistValue("AssetRef:Colors.Ref"), false, PlistValue("sRGBColor:{9,8,7,100}")},
        {"Colors.Hue.BaseHue", PlistValue("sRGBColor:{0,255,0,100}"), false, PlistValue(120)},
        {"Colors.List.[1]", PlistValue("sRGBColor:{1,2,3,100}"), false, PlistValue("sRGBColor:{1,2,3,100}")},
        {"Colors.List.[2]", PlistValue("sRGBColor:{1,2,3,100}"), true, std::nullopt},
        {"Colors.Broken", PlistValue("sRGBColor:{1,2,3,100}"), false, std::nullopt}, // not a host colour
        {"Colors.Number", PlistValue("sRGBColor:{1,2,3,100}"), false, std::nullopt}, // another kind of value
        {"Colors.Number", PlistValue(7), false, PlistValue(7)},
        {"Colors.Missing", PlistValue("sRGBColor:{1,2,3,100}"), false, std::nullopt},
        {"Colors.Missing", PlistValue("sRGBColor:{1,2,3,100}"), true, PlistValue("sRGBColor:{1,2,3,100}")},
        {"Colors.NoSuchGroup.Missing", PlistValue("sRGBColor:{1,2,3,100}"), true, std::nullopt},
        {"MAGUI.Colors.Window", PlistValue("sRGBColor:{1,2,3,100}"), true,
         std::nullopt}, // MAGUI only below 17
        {"MAMixer.Colors.Strip", PlistValue("sRGBColor:{1,2,3,100}"), false,
         PlistValue("sRGBColor:{1,2,3,100}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keyPath) + " " + c.value.debugText().toStdString());
        const PlistDict backup = hostDictionary();
        PlistDict d = hostDictionary();
        // Read before the write, because a case without an expected value passes when the same
        // lookup gives the same answer afterwards, including no value at all for a missing key.
        const auto before = u.objectAtKeyPath(QLatin1String(c.keyPath), d);
        ColorizeThemeHelper::SetValueForKeyPath(QLatin1String(c.keyPath), c.value, d, backup, nullptr,
                                                c.force);
        // The BaseHue case goes through keypath::find, whose result is dereferenced at once, so a
        // path ending in BaseHue must exist in the dictionary.
        const auto after = QLatin1String(c.keyPath).endsWith(QLatin1String("BaseHue"))
                               ? std::optional<PlistValue>(*keypath::find(QLatin1String(c.keyPath), d,
                                                                          {u.frameworkNamePrefixes(), 28}))
                               : u.objectAtKeyPath(QLatin1String(c.keyPath), d);
        EXPECT_EQ(after, c.expected ? c.expected : before);
        // The kind is compared as well as the value, so a colour stored as text and a hue stored
        // as a number each keep their type.
        if (c.expected) {
            EXPECT_EQ(after->type(), c.expected->type());
        }
    }
}

// Pins how loosely the text between the brackets is read: empty counts as 0, trailing letters are
// ignored, and a space or plus sign in front is accepted. Writer and reader have to agree,
// otherwise a value would land in one element and be looked up in another.
TEST(SetValueForKeyPath, indexesAreReadAsTheKeyPathReaderReadsThem)
{
    Utility &u = startWithHost("10.8.1");
    const keypath::Rules rules{u.frameworkNamePrefixes(), u.getLogicProversion()};
    struct Case
    {
        const char *keyPath;
        qsizetype index; // -1: nothing is written
    };
    // The list has two elements, so -1 and 2 both fall outside it and must leave it as it was; the
    // list is not extended to make room for index 2.
    for (const Case &c :
         {Case{"Colors.List.[]", 0}, Case{"Colors.List.[1x]", 1}, Case{"Colors.List.[ +1]", 1},
          Case{"Colors.List.[-1]", -1}, Case{"Colors.List.[2]", -1}}) {
        SCOPED_TRACE(c.keyPath);
        PlistDict d = hostDictionary();
        ColorizeThemeHelper::SetValueForKeyPath(QLatin1String(c.keyPath), PlistValue("sRGBColor:{1,2,3,100}"),
                                                d, hostDictionary(), nullptr, false);
        // Taken from a fresh dictionary and not from d, so it shows the list as it was before the
        // write.
        PlistArray expected = hostDictionary()["AssetSets"].toDict()["Colors"].toDict()["List"].toArray();
        if (c.index >= 0) {
            expected[c.index] = PlistValue("sRGBColor:{1,2,3,100}");
            // The reader finds the value where it was written.
            EXPECT_EQ(*keypath::find(QLatin1String(c.keyPath), d, rules),
                      PlistValue("sRGBColor:{1,2,3,100}"));
        }
        // Comparing the whole list also catches a write to the neighbouring element or an added
        // one, which reading a single index would miss.
        EXPECT_EQ(d["AssetSets"].toDict()["Colors"].toDict()["List"].toArray(), expected);
    }
}

// Tries four unsuitable texts on an existing colour, a list element, a missing key and an integer.
// Without force all four are refused everywhere; with force only the texts that hold control
// characters, one of them also very long, are expected to be refused.
TEST(SetValueForKeyPath, onlyWholePrintableShortColourStringsGoIntoTheHostFile)
{
    startWithHost("10.8.1");
    const QString head = QStringLiteral("sRGBColor:{1,2,3,100}");
    // Starts with a complete colour, so a check that stops at the closing brace would accept it.
    // Control characters and 1048576 letters follow, which breaks both the printable and the short
    // condition.
    const QString hostile = head + QStringLiteral("\x01\x02\r\n") + QString(1 << 20, QLatin1Char('A'));
    struct Case
    {
        QString value;
        bool refusedWithForce;
    };
    // Forced values are the application's own: only what is not printable and short is refused.
    const Case values[] = {{hostile, true},
                           {head + QStringLiteral("\x07"), true},
                           {head + QStringLiteral("junk"), false},
                           {QStringLiteral("sRGBColor:{1,2,3,100"), false}};
    for (const char *keyPath : {"Colors.Plain", "Colors.List.[0]", "Colors.Missing", "Colors.Number"}) {
        for (const auto &[value, refusedWithForce] : values) {
            for (const bool force : {false, true}) {
                // The two printable, short texts are skipped with force, because this test makes
                // no claim about what a forced write of them does.
                if (force && !refusedWithForce)
                    continue;
                // Thirty characters keep the trace readable: for the long text that is the 21 of
                // the colour, the four control characters and five letters.
                SCOPED_TRACE(std::string(keyPath) + " " + value.left(30).toStdString());
                PlistDict d = hostDictionary();
                ColorizeThemeHelper::SetValueForKeyPath(QLatin1String(keyPath), PlistValue(value), d,
                                                        hostDictionary(), nullptr, force);
                // The whole dictionary is compared, so a refused value may not leave a new key, an
                // altered neighbour or a half-written list either.
                EXPECT_EQ(d, hostDictionary());
            }
        }
    }
    // Numeric keys take text only when it is printable and short.
    PlistDict d{{"AudioPlugin", PlistValue(PlistDict{{"UseTrackColor_MixerOpacity", PlistValue("50")}})}};
    // Here d serves both as the dictionary to change and as its own backup. Force is on, so the
    // refusal comes from the text itself and not from a missing permission.
    ColorizeThemeHelper::SetValueForKeyPath("AudioPlugin.UseTrackColor_MixerOpacity", PlistValue(hostile), d,
                                            d, nullptr, true);
    EXPECT_EQ(d["AudioPlugin"].toDict()["UseTrackColor_MixerOpacity"], PlistValue("50"));
    ColorizeThemeHelper::SetValueForKeyPath("AudioPlugin.UseTrackColor_MixerOpacity", PlistValue("60"), d, d,
                                            nullptr, true);
    // The same call with a short printable text goes through, which shows that the refusal above
    // was not caused by the key. The value stays text and does not become the integer 60.
    EXPECT_EQ(d["AudioPlugin"].toDict()["UseTrackColor_MixerOpacity"], PlistValue("60"));
}

// The application's own values are names of its images, not colours: with force they are written
// over a colour, over another kind of value and where the host has none; without force they are not.
TEST(SetValueForKeyPath, forcedImageNamesAreWrittenAndThemeOnesAreNot)
{
    Utility &u = startWithHost("10.8.1");
    // Has neither a colour prefix nor braces, so it cannot be taken for a colour, yet it is
    // printable and short enough for a forced write.
    const PlistValue name("mute_button_segmented_matte_active_sm");
    for (const char *keyPath : {"Colors.Plain", "Colors.Number", "Colors.Missing", "Colors.List.[1]"}) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(testing::Message() << keyPath << " force " << force);
            PlistDict d = hostDictionary();
            ColorizeThemeHelper::SetValueForKeyPath(QLatin1String(keyPath), name, d, hostDictionary(),
                                                    nullptr, force);
            // With force, reading the path back is enough, even for the key that did not exist
            // before. Without force the entire dictionary must be equal to a fresh one.
            if (force)
                EXPECT_EQ(u.objectAtKeyPath(QLatin1String(keyPath), d), std::optional<PlistValue>(name));
            else
                EXPECT_EQ(d, hostDictionary());
        }
    }
}

// On this older host the MAGUI colour changes and the MAMixer one stays black. Both calls leave
// out the force argument, so they run with its declared default.
TEST(SetValueForKeyPath, guiKeysOnlyForOldHosts)
{
    Utility &u = startWithHost("10.6.3");
    PlistDict d = hostDictionary();
    ColorizeThemeHelper::SetValueForKeyPath("MAGUI.Colors.Window", PlistValue("sRGBColor:{1,2,3,100}"), d,
                                            hostDictionary(), nullptr);
    ColorizeThemeHelper::SetValueForKeyPath("MAMixer.Colors.Strip", PlistValue("sRGBColor:{1,2,3,100}"), d,
                                            hostDictionary(), nullptr);
    EXPECT_EQ(u.objectAtKeyPath("MAGUI.Colors.Window", d), PlistValue("sRGBColor:{1,2,3,100}"));
    EXPECT_EQ(u.objectAtKeyPath("MAMixer.Colors.Strip", d), PlistValue("sRGBColor:{0,0,0,100}"));
}

// Applies settings with mode 0 and a dark workspace colour, then checks three places: the
// collection, the dictionary and the host's preferences file. The content bar colour goes to
// ArrangeWorkspaceColor and the dark workspace colour goes to ArrangeWorkspaceBrightColor, in the
// collection and the dictionary alike.
TEST(TrackGridPreferences, anApplyWritesWorkspaceColoursAndTheBrightModeForADarkWorkspace)
{
    startWithHost("12.0.1");
    // Has to happen before the apply, because the host file is updated only when it exists; the
    // next test covers the case without it. The starting values 1 and 2 make the later changes of
    // type and number visible.
    testsupport::writeHostPreferences(
        {{"TracksBackgroundMode", PlistValue(1)}, {"PianoRollColor", PlistValue(2)}});
    AssetCarColorCollection collection;
    PlistDict d{{"AudioPlugin", PlistValue(PlistDict{
                                    {"ArrangeWorkspaceColor", PlistValue("sRGBColor:{0,0,0,100}")},
                                    {"ArrangeWorkspaceBrightColor", PlistValue("sRGBColor:{0,0,0,100}")}})}};
    const PlistDict settings{{"TracksBackgroundMode", PlistValue(0)},
                             {"TracksGridAutomatic", PlistValue(false)},
                             {"arrangeWorkspaceDarkColor", PlistValue("sRGBColor:{20,20,20,100}")}};
    // The dictionary is its own backup here as well. Both colours in it start as black, so any
    // value other than black after the call comes from the apply.
    ColorizeThemeHelper::UpdateTrackGridPreferences({.settings = settings,
                                                     .collection = &collection,
                                                     .contentBarBGColor = "sRGBColor:{10,20,30,100}",
                                                     .dictionary = &d,
                                                     .backupDict = &d});

    // The collection holds components from 0 to 1, so 10 becomes 10/255 and an alpha of 100
    // percent becomes 1. The dictionary checks below expect the text form of the same colours.
    EXPECT_EQ(collection.value("Asset_Car.Colors/ArrangeWorkspaceColor"),
              Color::srgb(10 / 255.0, 20 / 255.0, 30 / 255.0, 1));
    EXPECT_EQ(collection.value("Asset_Car.Colors/ArrangeWorkspaceBrightColor"),
              Color::srgb(20 / 255.0, 20 / 255.0, 20 / 255.0, 1));
    EXPECT_EQ(d.value("AudioPlugin").toDict().value("ArrangeWorkspaceColor"),
              PlistValue("sRGBColor:{10,20,30,100}"));
    EXPECT_EQ(d.value("AudioPlugin").toDict().value("ArrangeWorkspaceBrightColor"),
              PlistValue("sRGBColor:{20,20,20,100}"));
    const PlistDict host = readPlist(standardpaths::preferencesFile("com.apple.logic10"));
    // The settings ask for mode 0, yet the file receives 1, and as text where an integer stood
    // before. PianoRollColor goes from 2 to 0, and TracksGridAutomatic is added from the settings.
    EXPECT_EQ(host.value("TracksBackgroundMode"), PlistValue("1"));
    EXPECT_EQ(host.value("PianoRollColor"), PlistValue(0));
    EXPECT_EQ(host.value("TracksGridAutomatic"), PlistValue(false));
}

// Without a preferences file the apply still fills the collection but does not create the file.
// The dictionary starts empty, so only the collection is checked for colours.
TEST(TrackGridPreferences, withoutHostPreferencesTheColoursStillGoIn)
{
    startWithHost("12.0.1");
    AssetCarColorCollection collection;
    PlistDict d;
    ColorizeThemeHelper::UpdateTrackGridPreferences(
        {.settings = PlistDict{{"TracksBackgroundMode", PlistValue(1)}},
         .collection = &collection,
         .contentBarBGColor = "sRGBColor:{10,20,30,100}",
         .dictionary = &d,
         .backupDict = &d});
    // The settings give mode 1 and no workspace colour, and the bright colour then comes out as
    // the grey 178 in each channel.
    EXPECT_EQ(collection.value("Asset_Car.Colors/ArrangeWorkspaceBrightColor"),
              Color::srgb(178 / 255.0, 178 / 255.0, 178 / 255.0, 1));
    EXPECT_FALSE(QFileInfo::exists(standardpaths::preferencesFile("com.apple.logic10")));
}

// The mixer framework arrived with version code 17: MAGUI keys are written below it, MAMixer keys
// from it on.
TEST(SetValueForKeyPath, theFrameworkGateSwitchesBetweenCodes16And17)
{
    struct Case
    {
        const char *version;
        bool guiWritten;
        bool mixerWritten;
    };
    // These two versions lie directly on either side of the switch, so a limit that is off by one
    // fails one of them.
    for (const Case &c : {Case{"10.6.3", true, false}, Case{"10.7.0", false, true}}) {
        SCOPED_TRACE(c.version);
        Utility &u = startWithHost(c.version);
        // Force does not open the gate: both passes expect the same result for a given version.
        for (const bool force : {false, true}) {
            PlistDict d = hostDictionary();
            const PlistValue v("sRGBColor:{1,2,3,100}");
            ColorizeThemeHelper::SetValueForKeyPath("MAGUI.Colors.Window", v, d, hostDictionary(), nullptr,
                                                    force);
            ColorizeThemeHelper::SetValueForKeyPath("MAMixer.Colors.Strip", v, d, hostDictionary(), nullptr,
                                                    force);
            EXPECT_EQ(u.objectAtKeyPath("MAGUI.Colors.Window", d) == v, c.guiWritten);
            EXPECT_EQ(u.objectAtKeyPath("MAMixer.Colors.Strip", d) == v, c.mixerWritten);
        }
    }
}

// An index needs both square brackets. A bare number, a single bracket or round brackets must not
// be read as an index, nor may force turn them into a new key, so the whole dictionary is
// compared.
TEST(SetValueForKeyPath, aMalformedIndexWritesNothing)
{
    startWithHost("10.8.1");
    for (const char *keyPath : {"Colors.List.1", "Colors.List.[1", "Colors.List.1]", "Colors.List.(1)"}) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(testing::Message() << keyPath << " force " << force);
            PlistDict d = hostDictionary();
            ColorizeThemeHelper::SetValueForKeyPath(QLatin1String(keyPath),
                                                    PlistValue("sRGBColor:{1,2,3,100}"), d, hostDictionary(),
                                                    nullptr, force);
            EXPECT_EQ(d, hostDictionary());
        }
    }
}

// A hue is a whole number of degrees from 0 to 359: a red just short of a full turn is 0, not 360;
// a value that is no colour leaves the stored hue.
TEST(SetValueForKeyPath, baseHueIsWholeDegreesBelow360)
{
    Utility &u = startWithHost("10.8.1");
    struct Case
    {
        const char *value;
        qint64 hue;
    };
    // For {255,0,1} the hue is 60 * (0 - 1) / 255, about -0.24 and so 359.76 degrees. Rounding
    // gives 360, which has to be stored as 0. The last two entries expect 200, the hue put in
    // before the write.
    const Case cases[] = {
        {"sRGBColor:{255,0,0,100}", 0},     {"sRGBColor:{255,0,1,100}", 0},
        {"sRGBColor:{0,255,0,100}", 120},   {"sRGBColor:{0,0,255,100}", 240},
        {"sRGBColor:{255,0,255,100}", 300}, {"not a colour", 200},
        {"AssetRef:Colors.Nowhere", 200},
    };
    const keypath::Rules rules{u.frameworkNamePrefixes(), u.getLogicProversion()};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        PlistDict d = hostDictionary();
        // The host's own hue is 0, which is also the right answer for red, so a skipped write
        // could not be noticed. With 200 in place it can, and a hue taken from the backup would
        // show up as 0.
        keypath::findMutable("Colors.Hue", d, rules)->dict().insert("BaseHue", PlistValue(200));
        ColorizeThemeHelper::SetValueForKeyPath("Colors.Hue.BaseHue", PlistValue(c.value), d,
                                                hostDictionary(), nullptr, false);
        const PlistValue *stored = keypath::find("Colors.Hue.BaseHue", d, rules);
        // Stops the test when the key is gone, because the pointer is dereferenced next.
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, PlistValue(c.hue));
        // A hue has to be stored as an integer and not as a real number of equal value.
        EXPECT_TRUE(stored->isInteger());
    }
}
