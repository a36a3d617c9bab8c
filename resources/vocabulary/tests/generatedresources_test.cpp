/*
 * Checks what the generated functions build from a vocabulary, in two ways. Small vocabularies
 * written as text in the tests pin down single rules with values that can be followed by eye,
 * while the BuiltInHosts tests check counts, names and values of the built-in vocabulary. The
 * usual path is to parse, stop if the vocabulary is invalid, generate for one or more version
 * codes, then look values up through the helpers at and tableOf. Many codes are chosen in pairs
 * around a change, such as 16 and 17, so that both sides of a version gate are seen.
 */
#include "common/hexstring.h"
#include "vocabulary/generatedresources.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Tests address the leaves of Strip by position: Strip is 0, Hue 3, the image node 10 and Grid 11.
// A new leaf belongs at the end of the group, or those indexes shift. In the gates "@20" means
// from code 20 on and "@-16" means up to and including code 16.
const char kText[] = R"(group Mixer
  group Strip
    leaf Strip = sRGBColor:{50,50,52,100} : Colors.Mixer.ChannelStrip_BG ; MAGUI.Colors.ChannelStrip_BG @-16 ; MAMixer.Colors.ChannelStrip_BG
    leaf Later = sRGBColor:{9,9,9,100} : Colors.Mixer.Later @20
    leaf Ref = AssetRef:Colors.Mixer.ChannelStrip_BG : Colors.Mixer.Ref
    leaf +hidden Hue = sRGBColor:{0,255,0,100} : Colors.Regions.01.BaseHue
    leaf Rows = 4 : Colors.Regions.Values.groups
    leaf Header = sRGBColor:{10,20,30,100} : Asset_Car.Colors.TrackHeader.Background
    leaf Editor = sRGBColor:{255,204,0,100} : Asset_Car_GI.GIEditorYellow
    leaf Aux = sRGBColor:{60,60,60,100} : AudioPlugin.auxStripBackgroundColor
    leaf Shared = false : AudioPlugin.useSharedPanner?audio
    leaf Radius = 4 : AudioPlugin.emptySlotBGCornerRadius
    image +type=off Insert Off = sRGBColor:{40,40,40,100} : AssetSets:Windows:Mixer:Insert:Off
      uses mixer_insert_audio.tif = sRGBColor:{40,40,40,100}
      uses LOGIC10_7:mixer_insert_audio.tif = sRGBColor:{44,44,44,100}
      uses MAMixer:mixer_insert_audio_dot.tif = sRGBColor:{40,40,40,100}
    leaf Grid : Asset Sets:Track Grids
      setting TracksBackgroundMode = 0
set Colors.Mixer.Meter.gradient.[0].location = 0.0
set MAMixer.AssetSets.Buttons.AudioPlugIn.#SELF = mixer_insert_audio
set MAGUI.AssetSets.Buttons.AudioPlugIn.#SELF @-16 = mixer_insert_audio
picture +pages=2 mixer_insert_audio.tif
picture MAMixer:mixer_insert_audio_dot.tif = sRGBColor:{103,255,127,100}
picture +custom mute_button_segmented_matte_alternate_sm.tif
pref TracksGridAutomatic = true
)";

// Parses kText anew for each test, since googletest builds a fresh fixture object every time. The
// member is initialised before SetUp runs, and a failed ASSERT there keeps the test body from
// running on a broken vocabulary.
class GeneratedResources : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(v.isValid()) << v.diagnostics().value(0).message.toStdString(); }
    const Vocabulary v = Vocabulary::parse({{QStringLiteral("t.voc"), QString::fromUtf8(kText)}});
};

// Walks nested dictionaries one key per step and gives the null value for an empty path. The path
// is a list because a single key may itself contain dots, such as
// "Colors.Meter.gradient.[0].color". Arrays are not stepped into; callers fetch the array and
// index it. The result is a reference, so the dictionary passed in has to live as long as it is
// used.
const PlistValue &at(const PlistDict &d, const QStringList &path)
{
    const PlistValue *v = &PlistValue::null();
    const PlistDict *current = &d;
    for (const QString &p : path) {
        v = &current->value(p);
        current = &v->toDict();
    }
    return *v;
}

// Follows Root, Mixer and Strip down to the leaves by position, then checks one leaf of each
// shape: plain colour, hidden, image and track grid.
TEST_F(GeneratedResources, defaultTree_isTheLongForm)
{
    const PlistDict root = generated::defaultTree(v);
    EXPECT_EQ(root.value("name"), PlistValue("Root"));
    const PlistDict mixer = root.value("children").toArray().at(0).toDict();
    EXPECT_EQ(mixer.value("displayName"), PlistValue("Mixer"));
    const PlistArray leaves = mixer.value("children").toArray().at(0).toDict().value("children").toArray();
    const PlistDict strip = leaves.at(0).toDict();
    // All three key paths are there, including the one gated to codes up to 16: the tree describes
    // the nodes for all hosts at once and applies no version gate.
    EXPECT_EQ(strip.value("keyPaths").toArray().size(), 3);
    EXPECT_EQ(strip.value("colorNameRef"), PlistValue("sRGBColor:{50,50,52,100}"));
    EXPECT_FALSE(strip.contains("children"));
    EXPECT_EQ(leaves.at(3).toDict().value("isHidden"), PlistValue(true));
    const PlistDict insert = leaves.at(10).toDict();
    EXPECT_EQ(insert.value("imageNodeType"), PlistValue("off"));
    // One entry for each "uses" line; the LOGIC10_7 variant counts as an entry of its own beside
    // the plain file name.
    EXPECT_EQ(insert.value("imageCollection").toDict().size(), 3);
    const PlistDict grid = leaves.at(11).toDict();
    // Grid has no "=" value in the vocabulary, so the field is left out instead of being written
    // as an empty text.
    EXPECT_FALSE(grid.contains("colorNameRef"));
    EXPECT_EQ(grid.value("trackGridSettings").toDict().value("TracksBackgroundMode"), PlistValue(0));
    EXPECT_FALSE(root.contains("Version"));
}

TEST_F(GeneratedResources, defaultNodeColors_holdOnlyWhatNoAssetListHolds)
{
    const PlistDict colors = generated::defaultNodeColors(v);
    // The comparison includes the order, which is that of the vocabulary: sorted by character
    // code, "AssetSets" would come before "Asset_Car". Paths of the asset lists and the
    // AudioPlugin settings are missing because those files already hold their colours.
    EXPECT_EQ(colors.keys(),
              (QStringList{"Asset_Car.Colors.TrackHeader.Background", "Asset_Car_GI.GIEditorYellow",
                           "AssetSets:Windows:Mixer:Insert:Off"}));
}

TEST_F(GeneratedResources, pluginHelperDefaults_keepTheirTypes)
{
    // The keys lose their "AudioPlugin." prefix but keep an option suffix such as "?audio".
    const PlistDict settings = generated::pluginHelperDefaults(v);
    EXPECT_EQ(settings.value("auxStripBackgroundColor"), PlistValue("sRGBColor:{60,60,60,100}"));
    // Equality of texts would not be enough here: false has to arrive as a boolean and 4 as an
    // integer, not as the words of the vocabulary.
    EXPECT_TRUE(settings.value("useSharedPanner?audio").isBool());
    EXPECT_TRUE(settings.value("emptySlotBGCornerRadius").isInteger());
    EXPECT_TRUE(settings.value("supportedVersions").isArray());
    // Three AudioPlugin leaves plus "supportedVersions"; a root or catalogue path that slipped in
    // would raise the count.
    EXPECT_EQ(settings.size(), 4);
}

// Codes 16 and 33 lie on either side of the gates in kText: "@-16" entries exist in the first and
// not in the second, "@20" entries the other way round, and MAMixer has a list only from 17.
TEST_F(GeneratedResources, hostAssetLists_followTheVersionGates)
{
    const generated::HostAssetLists old = generated::hostAssetLists(v, 16);
    EXPECT_EQ(at(old.resources, {"AssetSets", "Colors", "Mixer", "ChannelStrip_BG"}),
              PlistValue("sRGBColor:{50,50,52,100}"));
    EXPECT_TRUE(at(old.resources, {"AssetSets", "Colors", "Mixer", "Later"}).isNull());
    // A framework path starts at the top of its own list, so there is no "AssetSets" step here,
    // whereas root paths lie below it. The button entry further down has that step because its key
    // path spells it out.
    EXPECT_EQ(at(old.gui, {"Colors", "ChannelStrip_BG"}), PlistValue("sRGBColor:{50,50,52,100}"));
    EXPECT_EQ(at(old.gui, {"AssetSets", "Buttons", "AudioPlugIn", "#SELF"}),
              PlistValue("mixer_insert_audio"));
    EXPECT_TRUE(old.mixer.isEmpty());
    // A BaseHue leaf is written as a colour but stored as whole degrees: pure green {0,255,0}
    // becomes 120.
    EXPECT_EQ(at(old.resources, {"AssetSets", "Colors", "Regions", "01", "BaseHue"}), PlistValue(120));
    // References stay as text in the list; they are not replaced by the colour they point to.
    EXPECT_EQ(at(old.resources, {"AssetSets", "Colors", "Mixer", "Ref"}),
              PlistValue("AssetRef:Colors.Mixer.ChannelStrip_BG"));
    EXPECT_EQ(at(old.resources, {"AssetSets", "Colors", "Regions", "Values", "groups"}), PlistValue(4));
    // Catalogue colours belong to the compiled catalogue, so no "Asset_Car" branch may appear in
    // the property list.
    EXPECT_TRUE(at(old.resources, {"AssetSets", "Asset_Car"}).isNull());

    const generated::HostAssetLists current = generated::hostAssetLists(v, 33);
    EXPECT_TRUE(at(current.gui, {"Colors", "ChannelStrip_BG"}).isNull());
    // The one entry below MAGUI's AssetSets ends at code 16, and no empty dictionary is left
    // behind for it.
    EXPECT_TRUE(at(current.gui, {"AssetSets"}).isNull());
    EXPECT_EQ(at(current.mixer, {"Colors", "ChannelStrip_BG"}), PlistValue("sRGBColor:{50,50,52,100}"));
    EXPECT_EQ(at(current.mixer, {"AssetSets", "Buttons", "AudioPlugIn", "#SELF"}),
              PlistValue("mixer_insert_audio"));
    EXPECT_EQ(at(current.resources, {"AssetSets", "Colors", "Mixer", "Later"}),
              PlistValue("sRGBColor:{9,9,9,100}"));
    const PlistArray gradient =
        at(current.resources, {"AssetSets", "Colors", "Mixer", "Meter", "gradient"}).toArray();
    // The "[0]" component makes an array with one dictionary in it. The ASSERT protects the
    // element access that follows.
    ASSERT_EQ(gradient.size(), 1);
    // The vocabulary says 0.0, and the value must stay a real number although it would fit an
    // integer.
    EXPECT_TRUE(gradient.at(0).toDict().value("location").isReal());
}

// Each catalogue is asked for just below and at its first code: 16 and 17 for the resources, 28
// and 29 for the generative instruments. kText has one colour for each, so a size of 1 also shows
// that the two do not mix.
TEST_F(GeneratedResources, catalogueColors_perCatalogueAndVersion)
{
    using generated::Catalogue;
    EXPECT_TRUE(generated::catalogueColors(v, 16, Catalogue::Resources).empty());
    const auto resources = generated::catalogueColors(v, 17, Catalogue::Resources);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].renditionName, QStringLiteral("Colors/TrackHeader/Background"));
    // The vocabulary gives channels as 0 to 255 and Color holds 0 to 1, so green 20 becomes
    // 20/255; the tiny tolerance allows for floating-point rounding only.
    EXPECT_NEAR(resources[0].color.g, 20 / 255.0, 1e-12);
    EXPECT_TRUE(generated::catalogueColors(v, 28, Catalogue::GenerativeInstruments).empty());
    EXPECT_EQ(generated::catalogueColors(v, 29, Catalogue::GenerativeInstruments).size(), 1u);
}

TEST_F(GeneratedResources, hostImages_carryTheSourceColoursOfTheirVersion)
{
    const auto old = generated::hostImages(v, 16);
    ASSERT_EQ(old.size(), 1u) << "the mixer image needs code 17, the custom one is never shipped";
    EXPECT_EQ(old[0].pages, 2);
    // The picture has no "+size" option, so this is the default size.
    EXPECT_EQ(old[0].size, QSize(16, 16));
    ASSERT_EQ(old[0].colors.size(), 1u);
    EXPECT_NEAR(old[0].colors[0].r, 40 / 255.0, 1e-12);

    const auto current = generated::hostImages(v, 25);
    ASSERT_EQ(current.size(), 2u);
    // From code 17 the "LOGIC10_7:" use replaces the plain one of the same file, giving 44 where
    // code 16 had 40.
    EXPECT_NEAR(current[0].colors[0].r, 44 / 255.0, 1e-12) << "the 10.7 source colour from code 17";
    EXPECT_EQ(current[1].part, 3);
    EXPECT_EQ(current[1].fileName, QStringLiteral("mixer_insert_audio_dot.tif"));
    // {103,255,127} comes from the picture line and {40,40,40} from the node that uses it; a
    // picture with both needs both colours in its pixels.
    EXPECT_EQ(current[1].colors.size(), 2u) << "its own marker colour and the node's";
}

// Covers the three primaries, the wrap at the end of the circle and grey. For (1, 0, 0.002) the
// hue is 60 * (0 - 0.002) = -0.12 degrees, that is 359.88, which rounds to 360 and has to be
// stored as 0 to stay within 0-359. Grey has no hue and gives 0.
TEST(GeneratedResourcesHue, hueDegrees_roundsAndWraps)
{
    EXPECT_EQ(generated::hueDegrees(Color::srgb(1, 0, 0)), 0);
    EXPECT_EQ(generated::hueDegrees(Color::srgb(0, 1, 0)), 120);
    EXPECT_EQ(generated::hueDegrees(Color::srgb(0, 0, 1)), 240);
    EXPECT_EQ(generated::hueDegrees(Color::srgb(1, 0, 0.002)), 0) << "359.9 rounds to 360, stored as 0";
    EXPECT_EQ(generated::hueDegrees(Color::srgb(0.5, 0.5, 0.5)), 0);
}

} // namespace

namespace {

// Each picture carries a different detail, so that a value found in a table can be traced to one
// line here. The source colours tell the versions apart, 40 below code 17 and 44 from it on, and
// an alpha of 35 marks the translucent uses that the alpha lists collect. old.tif ends at code 16,
// while layered.tif lies in MAMixer, which starts at 17.
const char kRecolourText[] = R"(group Mixer
  group Strip
    image +type=on Knob = sRGBColor:{40,40,40,100} : AssetSets:Windows:Mixer:Knob
      uses knob.tif = sRGBColor:{40,40,40,100}
      uses LOGIC10_7:knob.tif = sRGBColor:{44,44,44,100}
      uses MAGUI:old.tif = sRGBColor:{40,40,40,35}
      uses MAMixer:layered.tif = sRGBColor:{40,40,40,100}
      uses LOGIC10_7:MAMixer:layered.tif = sRGBColor:{44,44,44,35}
    leaf Fader = "default" : SVGImages/fader
    leaf Start = sRGBColor:{1,2,3,100} : Colors.Meter.gradient.[0].color
picture +pages=2 knob.tif
  blend CompareHueMargin = 3
  rect 0 1 8 4 = AssetSets:Windows:Mixer:Knob
picture +alpha MAGUI:old.tif @-16
picture +layers=3 +alpha MAMixer:layered.tif
  svg = SVGImages/fader
picture +custom +markers alternate.tif
  substitute = knob.tif
picture +size=48x20 meter.png
  gradient = 2 3 40 12 90 4
supply Colors.Meter.gradient.[0].color = sRGBColor:{9,9,9,100}
)";

// Gives every table as a dictionary, putting the content of a list table under the key "list". A
// missing name is reported as a failure here because the empty dictionary returned for it would
// let a check for an absent entry pass unnoticed.
PlistDict tableOf(const std::vector<std::pair<QString, PlistValue>> &tables, const char *name)
{
    for (const auto &[n, content] : tables) {
        if (n == QLatin1String(name))
            return content.isDict() ? content.toDict() : PlistDict{{"list", content}};
    }
    ADD_FAILURE() << "no table " << name;
    return {};
}

} // namespace

TEST(RecolourTables, eachPictureDetailGoesToTheTablesOfTheVersionsItExistsIn)
{
    const Vocabulary v = Vocabulary::parse({{QStringLiteral("t.voc"), QString::fromUtf8(kRecolourText)}});
    ASSERT_TRUE(v.isValid()) << v.diagnostics().value(0).message.toStdString();
    const auto tables = generated::recolourTables(v);
    // The ten tables are the ten names looked up below, so a new table changes this count and
    // needs a check of its own.
    ASSERT_EQ(tables.size(), 10u);

    const PlistDict reference = tableOf(tables, "ReferenceImageCollection");
    // A custom picture has no host original; its entry names the picture it is made from, taken
    // from the "substitute" line.
    EXPECT_EQ(reference.value("alternate.tif"), PlistValue("knob.tif"));
    // The "supply" value {9,9,9} is recorded, not the leaf's own {1,2,3}. The whole dotted key
    // path is a single key in this mapping.
    EXPECT_EQ(at(reference, {"customImageDataMapping", "Colors.Meter.gradient.[0].color"}),
              PlistValue("sRGBColor:{9,9,9,100}"));

    // the rectangle names the node's source colour as each version's images hold it
    EXPECT_EQ(at(tableOf(tables, "newBlendImageCollection"),
                 {"knob.tif", "RectToSourceColorCollection", "0 1 8 4"}),
              PlistValue("sRGBColor:{40,40,40,100}"));
    // Same picture and same rectangle, but the node's colour is now the one of its LOGIC10_7 use:
    // the rectangle has to name a colour that really occurs in that version's image.
    EXPECT_EQ(at(tableOf(tables, "newBlendImageCollection10_7"),
                 {"knob.tif", "RectToSourceColorCollection", "0 1 8 4"}),
              PlistValue("sRGBColor:{44,44,44,100}"));
    EXPECT_EQ(at(tableOf(tables, "newBlendImageCollection10_7"), {"knob.tif", "CompareHueMargin"}),
              PlistValue(3));

    // alpha lists: the translucent source colours, per version; MAGUI's picture exists only before 17
    EXPECT_EQ(tableOf(tables, "ignoreAlphaImagesOld").value("MAGUI:old.tif"),
              PlistValue(PlistArray{PlistValue("sRGBColor:{40,40,40,35}")}));
    EXPECT_FALSE(tableOf(tables, "ignoreAlphaImages").contains("MAGUI:old.tif"));
    // layered.tif has an opaque use, {40,40,40,100}, and a translucent LOGIC10_7 use; the list for
    // 17 and later takes the translucent one.
    EXPECT_EQ(tableOf(tables, "ignoreAlphaImages").value("MAMixer:layered.tif"),
              PlistValue(PlistArray{PlistValue("sRGBColor:{44,44,44,35}")}));

    // Entries in the lists keep the part prefix, so pictures of the same file name in two
    // frameworks stay apart.
    EXPECT_EQ(tableOf(tables, "MultilayerImages_10_7").value("list"),
              PlistValue(PlistArray{PlistValue("MAMixer:layered.tif")}));
    EXPECT_EQ(tableOf(tables, "specialBlendImageCollection").value("list"),
              PlistValue(PlistArray{PlistValue("alternate.tif")}));
    EXPECT_EQ(tableOf(tables, "SVGImages").value("MAMixer:layered.tif"), PlistValue("SVGImages/fader"));
    // meter.png has no version gate and therefore appears in both gradient tables, with its
    // numbers kept as one text.
    EXPECT_EQ(tableOf(tables, "gradientImageCollection").value("meter.png"), PlistValue("2 3 40 12 90 4"));
    EXPECT_EQ(tableOf(tables, "gradientImageCollection10_7").value("meter.png"),
              PlistValue("2 3 40 12 90 4"));
}

TEST(RecolourTables, referenceImagesAreTheHostImagesOfEachVersionFolder)
{
    const Vocabulary v = Vocabulary::parse({{QStringLiteral("t.voc"), QString::fromUtf8(kRecolourText)}});
    ASSERT_TRUE(v.isValid());
    QHash<QString, generated::HostImage> byPath;
    for (const generated::ReferenceImage &r : generated::referenceImages(v))
        byPath.insert(r.path, r.image);
    EXPECT_TRUE(byPath.contains("Images/10.3/knob.tif"));
    // The part prefix of an image name turns into a folder: "MAGUI:old.tif" is found below
    // "MAGUI/".
    EXPECT_TRUE(byPath.contains("Images/10.3/MAGUI/old.tif"));
    EXPECT_TRUE(byPath.contains("Images/10.7/knob.tif"));
    EXPECT_TRUE(byPath.contains("Images/10.7/MAMixer/layered.tif"));
    EXPECT_FALSE(byPath.contains("Images/10.3/MAMixer/layered.tif"));
    EXPECT_FALSE(byPath.contains("Images/10.7/alternate.tif")) << "custom images come from their substitute";
    EXPECT_EQ(byPath.value("Images/10.7/MAMixer/layered.tif").layers, 3);
    // the reference copies hold the colours each version's nodes look for
    EXPECT_EQ(std::lround(byPath.value("Images/10.3/knob.tif").colors.at(0).r * 255), 40);
    EXPECT_EQ(std::lround(byPath.value("Images/10.7/knob.tif").colors.at(0).r * 255), 44);
    // nothing differs on later hosts here, so the later folders stay empty
    for (const QString &path : byPath.keys())
        EXPECT_FALSE(path.startsWith("Images/10.7.8/") || path.startsWith("Images/11.0/"))
            << path.toStdString();
}

namespace {

// Pictures the host repainted in a later release: the application keeps that release's copy.
const char kRepaintText[] = R"(group Mixer
  group Strip
    image Slot = sRGBColor:{40,40,40,100} : AssetSets:Windows:Mixer:Slot
      uses slot.tif = sRGBColor:{40,40,40,100}
      uses plus.png = sRGBColor:{40,40,40,100}
      uses both.png = sRGBColor:{40,40,40,100}
      uses MAMixer:framed.tif = sRGBColor:{40,40,40,100}
picture +pages=2 slot.tif
  repainted @25 = sRGBColor:{30,31,34,100}
picture plus.png
  repainted @29 = sRGBColor:{18,19,22,100} ; sRGBColor:{1,2,3,100}
picture both.png
  repainted @25 = sRGBColor:{30,31,34,100}
  repainted @29 = sRGBColor:{18,19,22,100}
picture MAMixer:framed.tif
  repainted @25 = sRGBColor:{30,31,34,100}
)";

// Flattens colours into r, g, b triples from 0 to 255, leaving alpha out. Rounding undoes the
// division by 255, so results can be compared exactly, and one colour adds three numbers to the
// size.
std::vector<int> bytesOf(const std::vector<Color> &colors)
{
    std::vector<int> out;
    for (const Color &c : colors) {
        out.push_back(int(std::lround(c.r * 255)));
        out.push_back(int(std::lround(c.g * 255)));
        out.push_back(int(std::lround(c.b * 255)));
    }
    return out;
}

} // namespace

// A repaint from code 25 leads to a copy in the 10.7.8 folder and one from code 29 to a copy in
// 11.0. The new colours come first and the nodes' source colours after them. With two repaints
// they add up, oldest first: both.png in 11.0 holds 30,31,34, then 18,19,22, then 40,40,40.
TEST(RecolourTables, repaintedPictures_getTheReferenceCopyOfTheReleaseThatChangedThem)
{
    const Vocabulary v = Vocabulary::parse({{QStringLiteral("t.voc"), QString::fromUtf8(kRepaintText)}});
    ASSERT_TRUE(v.isValid()) << v.diagnostics().value(0).message.toStdString();
    QHash<QString, generated::HostImage> byPath;
    for (const generated::ReferenceImage &r : generated::referenceImages(v))
        byPath.insert(r.path, r.image);

    const struct
    {
        const char *path;
        std::vector<int> colors; // r, g, b of each band, top down
    } present[] = {
        {"Images/10.7/slot.tif", {40, 40, 40}},
        {"Images/10.7.8/slot.tif", {30, 31, 34, 40, 40, 40}},
        {"Images/10.7/plus.png", {40, 40, 40}},
        {"Images/11.0/plus.png", {18, 19, 22, 1, 2, 3, 40, 40, 40}},
        {"Images/10.7.8/both.png", {30, 31, 34, 40, 40, 40}},
        {"Images/11.0/both.png", {30, 31, 34, 18, 19, 22, 40, 40, 40}},
        {"Images/10.3/slot.tif", {40, 40, 40}},
    };
    for (const auto &p : present) {
        SCOPED_TRACE(p.path);
        // Stops the test at the first missing path, since a default image would only add a
        // misleading colour mismatch.
        ASSERT_TRUE(byPath.contains(QLatin1String(p.path)));
        EXPECT_EQ(bytesOf(byPath.value(QLatin1String(p.path)).colors), p.colors);
    }
    // The later copy takes over the picture's other properties, here its two pages, and differs in
    // its colours alone.
    EXPECT_EQ(byPath.value("Images/10.7.8/slot.tif").pages, 2);
    // A folder gets a copy only for a change made in its own release: slot.tif did not change at
    // 29, nor plus.png at 25. framed.tif is repainted at 25 but belongs to MAMixer and gets no
    // later copy, which is checked with and without the part folder.
    for (const char *absent : {"Images/11.0/slot.tif", "Images/10.7.8/plus.png", "Images/10.7.8/framed.tif",
                               "Images/10.7.8/MAMixer/framed.tif"})
        EXPECT_FALSE(byPath.contains(QLatin1String(absent))) << absent;

    // The host of each release ships its own version.
    const auto slotIn = [&](int code) {
        for (const generated::HostImage &i : generated::hostImages(v, code))
            if (i.name == QLatin1String("slot.tif"))
                return bytesOf(i.colors);
        // An image the host does not ship gives an empty list, which equals none of the expected
        // values and so fails the check.
        return std::vector<int>();
    };
    // 24 is the last code before the repaint and 25 the first with it; 33 shows that the change
    // stays in later hosts.
    EXPECT_EQ(slotIn(24), (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(slotIn(25), (std::vector<int>{30, 31, 34, 40, 40, 40}));
    EXPECT_EQ(slotIn(33), (std::vector<int>{30, 31, 34, 40, 40, 40}));
}

// What the built-in vocabulary adds for the apply: values of every kind the host keeps, template
// key paths per track type, the supplied values and the pictures later releases changed.
class BuiltInHosts : public ::testing::Test
{
protected:
    const Vocabulary &v = Vocabulary::builtIn();
    void SetUp() override { ASSERT_TRUE(v.isValid()); }
};

TEST_F(BuiltInHosts, assetLists_holdEveryKindOfColourString)
{
    // The three codes span the old layout, 17 and later, and the latest host used here; these
    // values have no version gate and must read the same in all of them.
    for (const int code : {16, 24, 33}) {
        SCOPED_TRACE(code);
        const PlistDict lists = generated::hostAssetLists(v, code).resources;
        const struct
        {
            const char *keyPath;
            const char *value;
        } cases[] = {
            {"ControlBar.CountIn.onNormalGlyph", "CharacterWhiteImage:{1,11.000,0.910}"},
            {"ControlBar.Replace.onNormalGlyph", "CharacterRGBImage:{R,11.000,0.960,0.780,0.200}"},
            {"ControlBar.Metronome.onNormalGlyph", "SystemSymbolWhiteImage:{metronome,13.000,0,1,0.880}"},
            {"ControlBar.LowLatency.onNormalGlyph",
             "SystemSymbolRGBImage:{bolt.fill,12.000,0,1,0.980,0.800,0.120}"},
            {"ControlBar.Tuner.onNormalGlyph", "CustomSymbolWhiteImage:{tuningfork,13.000,0,1,0.860}"},
            {"ControlBar.Autopunch.onNormalGlyph",
             "CustomSymbolRGBImage:{punch.inout,12.000,0,1,0.900,0.300,0.280}"},
            {"ControlBar.LCD.dimTextColor", "GrayColor:{128,100}"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.keyPath);
            // Only the key path is split at its dots. Dots inside a value, as in "bolt.fill", are
            // part of its text.
            QStringList path = QString::fromLatin1(c.keyPath).split(u'.');
            path.prepend("AssetSets");
            const PlistValue &value = at(lists, path);
            // The texts are compared character by character, so the written form counts too:
            // "11.000" must not come back as "11".
            EXPECT_EQ(value, PlistValue(c.value));
            EXPECT_TRUE(HexString::isWholeColorString(value.toString())) << "every field reads";
        }
    }
}

TEST_F(BuiltInHosts, svgTemplates_haveAKeyPathPerTrackTypeThatNoHostFileHolds)
{
    const PlistDict tree = generated::defaultTree(v);
    QStringList queried;
    // The lambda calls itself, which needs a named std::function captured by reference; auto could
    // not be used within its own initialiser.
    const std::function<void(const PlistDict &)> walk = [&](const PlistDict &node) {
        // Collects template paths with an option suffix from all levels of the tree. Each such
        // node must have "default" as its value, meaning that no template has been chosen for that
        // track type.
        for (const PlistValue &k : node.value("keyPaths").toArray())
            if (k.toString().startsWith("SVGImages") && k.toString().contains(u'?')) {
                queried.append(k.toString());
                EXPECT_EQ(node.value("colorNameRef"), PlistValue("default")) << k.toString().toStdString();
            }
        for (const PlistValue &child : node.value("children").toArray())
            walk(child.toDict());
    };
    walk(tree);
    for (const char *type : {"audio", "instrument", "aux", "bus", "master", "folder", "stereo_out"}) {
        EXPECT_TRUE(queried.contains(QStringLiteral("SVGImages/mixer_stereo_panner?%1").arg(type))) << type;
        EXPECT_TRUE(queried.contains(QStringLiteral("SVGImages/mixer_fader?%1").arg(type))) << type;
    }
    // Two templates times seven track types. Together with the lookups above, the count rules out
    // duplicates and variants of further templates.
    EXPECT_EQ(queried.size(), 14);
    // Templates are the application's: neither the host's lists nor the bundle's settings hold them.
    for (const auto &[key, value] : generated::pluginHelperDefaults(v))
        EXPECT_FALSE(key.startsWith("SVGImages")) << key.toStdString();
    // Without the SvgTemplate home these paths would count as root paths and could end up below
    // "AssetSets".
    EXPECT_TRUE(
        generated::hostAssetLists(v, 33).resources.value("AssetSets").toDict().value("SVGImages").isNull());
}

TEST_F(BuiltInHosts, suppliedValues_nameTheCustomImagesWhereTheHostsSetsHaveAPlace)
{
    const auto tables = generated::recolourTables(v);
    const PlistDict supplied =
        tableOf(tables, "ReferenceImageCollection").value("customImageDataMapping").toDict();
    EXPECT_EQ(supplied.size(), 18);
    EXPECT_EQ(supplied.value("Buttons.TrackStateMute.alternate"),
              PlistValue("mute_button_segmented_matte_alternate_sm"));
    EXPECT_EQ(supplied.value("Buttons.TrackStateHide.active"),
              PlistValue("hide_button_segmented_matte_active_sm"));
    // The same image is supplied for both frameworks, because the place lies in MAGUI on hosts up
    // to 16 and in MAMixer from 17 on.
    EXPECT_EQ(supplied.value("MAMixer.AssetSets.Buttons.CustomInstrument.input"),
              PlistValue("mixer_insert_instrument_input"));
    EXPECT_EQ(supplied.value("MAGUI.AssetSets.Buttons.CustomInstrument.input"),
              PlistValue("mixer_insert_instrument_input"));

    // Each supplied image name is one of the host-less pictures, at 1x and 2x: all 36 of them.
    QSet<QString> shown;
    for (const auto &[keyPath, value] : supplied) {
        // The supplied value is a bare image name. The picture's full name also needs the
        // framework prefix, which follows from the key path, and then the suffix for each
        // resolution.
        const QString prefix = keyPath.startsWith("MAMixer.") ? QStringLiteral("MAMixer:")
                               : keyPath.startsWith("MAGUI.") ? QStringLiteral("MAGUI:")
                                                              : QString();
        for (const char *suffix : {".tif", "@2x.tif"}) {
            const QString name = prefix + value.toString() + QLatin1String(suffix);
            const Picture *p = v.picture(name);
            // The pointer is tested first, since a name without a picture must fail the check
            // rather than crash the test.
            EXPECT_TRUE(p && p->custom) << name.toStdString();
            shown.insert(name);
        }
    }
    int custom = 0;
    for (const Picture &p : v.pictures())
        custom += p.custom ? 1 : 0;
    // 18 key paths times two resolutions make 36 names. As each name found above is a custom
    // picture and all 36 differ, equal counts mean that no custom picture is left without a key
    // path that shows it.
    EXPECT_EQ(custom, 36);
    EXPECT_EQ(shown.size(), 36);

    // The host's own sets show the plain image there, in the frameworks of each release.
    const generated::HostAssetLists current = generated::hostAssetLists(v, 33);
    // The host's value lacks the "_alternate" part of the supplied name: the custom images exist
    // only in the application's table, and the host's list must not mention them.
    EXPECT_EQ(at(current.resources, {"AssetSets", "Buttons", "TrackStateMute", "alternate"}),
              PlistValue("mute_button_segmented_matte_sm"));
    EXPECT_EQ(at(current.resources, {"AssetSets", "Buttons", "TrackStateOnOff", "active"}),
              PlistValue("onoff_button_segmented_matte_sm"));
    EXPECT_EQ(at(current.mixer, {"AssetSets", "Buttons", "CustomInstrument", "input"}),
              PlistValue("mixer_insert_instrument"));
    // The MAGUI place is gone at code 33 and present at 16 below, so the supplied MAGUI entry
    // matters for old hosts only.
    EXPECT_TRUE(at(current.gui, {"AssetSets", "Buttons", "CustomInstrument", "input"}).isNull());
    const generated::HostAssetLists old = generated::hostAssetLists(v, 16);
    EXPECT_EQ(at(old.gui, {"AssetSets", "Buttons", "CustomInstrument", "input"}),
              PlistValue("mixer_insert_instrument"));
    EXPECT_EQ(at(old.resources, {"AssetSets", "Buttons", "TrackStateSolo", "alternate"}),
              PlistValue("solo_button_segmented_matte_sm"));
}

TEST_F(BuiltInHosts, referenceCopies_ofThePicturesReleases10_7_8And11_0Changed)
{
    QHash<QString, generated::HostImage> byPath;
    for (const generated::ReferenceImage &r : generated::referenceImages(v))
        byPath.insert(r.path, r.image);
    QStringList later;
    for (const QString &path : byPath.keys())
        if (path.startsWith("Images/10.7.8/") || path.startsWith("Images/11.0/"))
            later.append(path);
    // QHash gives its keys in no fixed order, so they are sorted before the comparison. In the
    // expected list ".tif" precedes "@2x.tif" because "." has the lower character code.
    later.sort();
    EXPECT_EQ(later,
              (QStringList{"Images/10.7.8/mixer_insert_instrument.tif",
                           "Images/10.7.8/mixer_insert_instrument@2x.tif",
                           "Images/11.0/globaltracks_plus.png", "Images/11.0/globaltracks_plus@2x.png"}));
    // The band the host added comes first: 10.7.8's dark slot edge, 11.0's plus outline.
    EXPECT_EQ(bytesOf(byPath.value("Images/10.7.8/mixer_insert_instrument.tif").colors).at(0), 30);
    // Three more numbers are exactly one more colour: the repaint adds its band and keeps those of
    // the 10.7 copy.
    EXPECT_EQ(bytesOf(byPath.value("Images/10.7.8/mixer_insert_instrument.tif").colors).size(),
              bytesOf(byPath.value("Images/10.7/mixer_insert_instrument.tif").colors).size() + 3);
    const std::vector<int> plus = bytesOf(byPath.value("Images/11.0/globaltracks_plus.png").colors);
    // Guards the begin() + 3 below, which would run past the end of a shorter vector.
    ASSERT_GE(plus.size(), 3u);
    EXPECT_EQ(std::vector<int>(plus.begin(), plus.begin() + 3), (std::vector<int>{18, 19, 22}));
    EXPECT_EQ(byPath.value("Images/10.7.8/mixer_insert_instrument.tif").pages, 2);
}

namespace {

// The editor's own names the list adds after the tree's key paths (grid 3, palette 24, images 34).
constexpr int kOwnNames = 3 + 24 + 15 + 19;

// Makes a vocabulary with exactly count leaves, each with a key path of its own, so each adds one
// base entry to the list. A single arg() call fills both "%1" places, which keeps a leaf's name
// and its path in step. The text in extra follows the leaves.
Vocabulary leaves(int count, const QString &extra = {})
{
    QString text = QStringLiteral("group Arrange\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("  leaf L%1 = sRGBColor:{1,2,3,100} : Colors.Test.L%1\n").arg(i);
    return Vocabulary::parse({{QStringLiteral("t.voc"), text + extra}});
}

} // namespace

// Four base entries take indexes 0 to 3, the 61 own names 4 to 64, empty texts 65 to 2399, and the
// two variants 2400 and 2401, hence a size of 2402. Positions carry meaning in this list, so an
// entry in the wrong slot would name a different variable.
TEST(KeyPathListLayout, variantsStartAt2400_afterEmptySlots_andOnlyThoseOfAListedBase)
{
    const Vocabulary v = Vocabulary::parse({{QStringLiteral("t.voc"), QStringLiteral(R"(group Mixer
  leaf Fill = sRGBColor:{1,2,3,100} : Colors.Fill
  leaf Fill audio = sRGBColor:{1,2,3,100} : Colors.Fill?audio
  leaf Knob = "default" : SVGImages/knob
  leaf Knob stereo out = "default" : SVGImages/knob?stereo_out
  leaf Shared = false : AudioPlugin.useSharedPanner?audio
  leaf Other = sRGBColor:{1,2,3,100} : Colors.Fill?night
)")}});
    ASSERT_TRUE(v.isValid()) << v.diagnostics().value(0).message.toStdString();
    const std::optional<PlistArray> list = generated::keyPathList(v);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2402);
    // The last two look like variants but are base entries: "AudioPlugin.useSharedPanner" without
    // an option is not in the tree, and "night" is not a track type.
    const QStringList bases{"Colors.Fill", "SVGImages/knob", "AudioPlugin.useSharedPanner?audio",
                            "Colors.Fill?night"};
    for (int i = 0; i < bases.size(); ++i)
        EXPECT_EQ(list->at(i).toString(), bases.at(i)) << i;
    EXPECT_EQ(list->at(bases.size()).toString(), QStringLiteral("Grid.vertical"));
    for (qsizetype i = bases.size() + kOwnNames; i < 2400; ++i)
        ASSERT_EQ(list->at(i), PlistValue(QString())) << i;
    EXPECT_EQ(list->at(2400).toString(), QStringLiteral("Colors.Fill?audio"));
    EXPECT_EQ(list->at(2401).toString(), QStringLiteral("SVGImages/knob?stereo_out"));

    // The SVG list has no fixed start for variants and no filler; the variant simply follows its
    // base in tree order.
    const PlistArray svg = generated::svgKeyPathList(v);
    EXPECT_EQ(svg, (PlistArray{PlistValue("SVGImages/knob"), PlistValue("SVGImages/knob?stereo_out")}));
}

// Tries the limit from both sides. 2399 - 61 = 2338 leaves give 2399 base entries, which fit and
// leave one empty slot at index 2399. One leaf more gives 2400 and must fail, so at least one
// empty text always separates base entries and variants.
TEST(KeyPathListLayout, baseEntriesReaching2400_failTheList)
{
    struct Case
    {
        int leaves;
        bool builds;
    } cases[] = {{2399 - kOwnNames, true}, {2400 - kOwnNames, false}, {2500, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leaves);
        const Vocabulary v = leaves(c.leaves);
        ASSERT_TRUE(v.isValid()) << v.diagnostics().value(0).message.toStdString();
        QString why;
        const std::optional<PlistArray> list = generated::keyPathList(v, &why);
        EXPECT_EQ(list.has_value(), c.builds);
        if (list) {
            // These vocabularies have no variants, yet the list is still filled up to the index
            // where variants would start.
            EXPECT_EQ(list->size(), 2400);
            EXPECT_EQ(list->at(2398).toString(), QStringLiteral("MixerChannelStripBackground/"
                                                                "MixerChannelStripBG_Selected_Master"));
            EXPECT_EQ(list->at(2399), PlistValue(QString()));
        } else {
            // The reason has to name the limit, so that whoever extends the vocabulary sees which
            // bound was reached.
            EXPECT_TRUE(why.contains(QStringLiteral("2400"))) << why.toStdString();
        }
    }
}

// The plug-in's name may contain spaces and runs up to the "=". Each four-letter code becomes one
// number with the first letter in the highest byte: "aufx" is 61 75 66 78, so 0x61756678.
TEST(GeneratedPluginList, builtInPlugins_withCodesAndTheInstalledComponentsIdentifier)
{
    const Vocabulary v = Vocabulary::parse(
        {{QStringLiteral("p.voc"), QStringLiteral("plugin Channel Delay = aufx dly1 stnd\n")}});
    ASSERT_TRUE(v.isValid());
    const PlistArray list = generated::builtInPluginList(v);
    ASSERT_EQ(list.size(), 1);
    const PlistDict d = list.at(0).toDict();
    EXPECT_EQ(d.value("name"), PlistValue("Channel Delay"));
    // qint64 matches the integer kind the list stores, so the comparison does not depend on the
    // type of the hex literal.
    EXPECT_EQ(d.value("type"), PlistValue(qint64(0x61756678)));
    EXPECT_EQ(d.value("subtype"), PlistValue(qint64(0x646C7931)));
    EXPECT_EQ(d.value("manufacturer"), PlistValue(qint64(0x73746E64)));
    // Subtype, type, manufacturer: as the component enumeration names an installed plug-in.
    EXPECT_EQ(d.value("id"), PlistValue("0x646C7931:0x61756678:0x73746E64"));
}
