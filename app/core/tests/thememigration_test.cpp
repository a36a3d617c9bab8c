/*
 * Checks how NSTreeNodeUtility::FixColor moves the values of a theme file into a tree of leaves,
 * and which older keys and value changes apply to which format version. The common path goes
 * through migrated(), which builds a tiny tree, runs one migration and hands back the value of a
 * single leaf. Distinct colours for the leaf, the file and a decoy show from the result alone
 * which source won. Steps are probed on both sides of their version threshold, so a limit that
 * moves by 0.01 makes a test fail. Before its first migration a test calls useScratchBundle() or
 * startWithHost(), because some steps depend on the host. Two tests write themes to disk and go
 * through treeFromTheme() instead.
 */
#include "common/hexstring.h"
#include "migrationrenames.h"
#include "testsupport/modelfixture.h"
#include "thememigration.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

const QString kOwn = QStringLiteral("sRGBColor:{99,99,99,100}"); // every leaf's value before the migration
// The value a file normally supplies. A leaf that ends up with it was reached by the file, while
// one still at kOwn was not.
const QString kNew = QStringLiteral("sRGBColor:{10,20,30,100}");
// A third colour for decoys, such as the key of the wrong host or a backup that must not be used.
// It has to differ from kOwn and kNew, or a wrong choice would go unseen.
const QString kOther = QStringLiteral("sRGBColor:{70,70,70,100}");

// A macro and not a QString, so that it joins with the literal written after it at compile time.
// It ends in a colon, so what follows must start with the next part of the key.
#define MIXER "AssetSets:Windows:Mixer:channel strip Components:"
// The two spaces before "button" belong to the key. Keys are compared as text, so tidying them
// would make the lookups miss.
#define BLUE "AssetSets:Global:Global  button:Global blue buttons:"

// The input of one migration. The tests fill it by position, so the order of the fields must stay
// as it is; the defaults let a case stop after the version.
struct MigrationRun
{
    // Key path of the leaf under test, used both to build the tree and to read the result.
    QString leafKey;
    // The contents of the theme file, from key path to value. An empty one stands for a file that
    // names nothing.
    PlistDict collection;
    double version;
    // True in the cases where a built-in theme has the same name as the file; some steps then keep
    // the leaf's value instead of the file's.
    bool bundle = false;
    // Fallback values by leaf key, which the steps tied to the track colour flags can put in place
    // of the file's value.
    PlistDict backups = {};
    // What the leaf holds beforehand, and so what remains when nothing in the file reaches it.
    // Cases replace it when the old number or alpha matters.
    PlistValue own = PlistValue(kOwn);
};

// The value of one leaf (next to a few neighbours) after the migration.
PlistValue migrated(const MigrationRun &run)
{
    // The leaf sits inside a group and the neighbour directly under the root, so each run covers a
    // nested leaf as well as a top-level one.
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(group(
        "root", {group("G", {leaf(run.leafKey, run.own)}), leaf("Colors.Neighbour", PlistValue(kOwn))}));
    // The same root goes in twice, as the node to migrate and as the last argument. The tree is
    // changed in place, which is why the result is read from root afterwards.
    NSTreeNodeUtility::FixColor(root.get(), run.collection, run.version, run.bundle, &run.backups,
                                PlistDict(), root.get());
    // An EXPECT and not an ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns one. No file in these tests names the neighbour, so the
    // check holds for each call.
    EXPECT_EQ(valueAt(root, "Colors.Neighbour"), PlistValue(kOwn))
        << "a leaf the file does not name keeps its value";
    return valueAt(root, run.leafKey);
}

// Lets a test compare single channels where the whole text could differ in its alpha. The result
// is optional, so callers must check it before reading a channel.
std::optional<Color> colorOf(const PlistValue &v)
{
    return HexString::fromString(v.toString(), true);
}

// One key step: below its threshold (or at it, for an equality step) the leaf N reads the file's
// value under the older key; otherwise it reads its own key, which the file lacks.
struct KeyCase
{
    // Only a label for failure messages; the host test passes the host version here.
    const char *step;
    QString leafKey;
    QString fileKey;
    // A version at which the step must run: 0.01 below the threshold, or the exact version for an
    // equality step.
    double applies;
    // Versions at which the step must not run. A threshold step lists the threshold itself, an
    // equality step one version on either side, such as 4.12 and 4.14 around 4.13.
    std::vector<double> doesNot;
};

// Runs one case at each of its versions. For step 2 that means kNew at 3.39, read through the
// older key, and kOwn at 3.4, where only the leaf's own key counts. The host must be set up
// beforehand, as it is not part of the case.
void expectKeyStep(const KeyCase &c)
{
    // The leaf's own key is left out on purpose. If it were here, the leaf would get a file value
    // at the later versions too and the two outcomes could not be told apart.
    const PlistDict file{{c.fileKey, PlistValue(kNew)}};
    EXPECT_EQ(migrated({c.leafKey, file, c.applies}), PlistValue(kNew)) << c.step << " at " << c.applies;
    for (const double v : c.doesNot)
        EXPECT_EQ(migrated({c.leafKey, file, v}), PlistValue(kOwn)) << c.step << " at " << v;
}

} // namespace

TEST(ThemeMigration, currentVersionIsAPlainCopyByKeyPath)
{
    useScratchBundle();
    // These two leaves take structured settings instead of a colour, so they start without a
    // value.
    PlistDict grid = leaf("Asset Sets:Track Grids");
    PlistDict groups = leaf("Asset Sets:PluginGroups");
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(
        group("root", {leaf("Colors.A", PlistValue(kOwn)), leaf("Colors.B", PlistValue(kOwn)),
                       leaf("Colors.TrackHeader.GradientTop", PlistValue(kOwn)), grid, groups}));
    // Holds values that older formats would have altered: a reference that leads nowhere and an
    // alpha of 0, which files below 4.07 get dropped or raised to 1. At 5.19 both must arrive
    // unchanged. Colors.B is missing here, and Colors.Unknown has no leaf.
    const PlistDict file{
        {"Colors.A", PlistValue("AssetRef:Colors.Nowhere")},
        {"Colors.TrackHeader.GradientTop", PlistValue("sRGBColor:{1,2,3,0}")},
        {"Colors.Unknown", PlistValue(kNew)},
        {"Asset Sets:Track Grids", PlistValue(PlistDict{{"TracksGridAutomatic", PlistValue(true)}})},
        {"Asset Sets:PluginGroups",
         PlistValue(PlistArray{PlistValue(PlistDict{{"name", PlistValue("G")}}), PlistValue(3)})}};
    // Passing nullptr for the backups is allowed here, as a file in the current format takes
    // nothing from them.
    NSTreeNodeUtility::FixColor(root.get(), file, 5.19, false, nullptr, PlistDict(), root.get());
    EXPECT_EQ(valueAt(root, "Colors.A"), PlistValue("AssetRef:Colors.Nowhere"));
    EXPECT_EQ(valueAt(root, "Colors.B"), PlistValue(kOwn));
    EXPECT_EQ(valueAt(root, "Colors.TrackHeader.GradientTop"), PlistValue("sRGBColor:{1,2,3,0}"))
        << "no value step";
    const auto gridNode =
        NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:Track Grids")->representedObject();
    EXPECT_EQ(gridNode->trackGridSettings(), file.value("Asset Sets:Track Grids").toDict());
    // The dictionary goes to the grid settings only; the colour slot of the same node must stay
    // null.
    EXPECT_TRUE(gridNode->colorNameRef().isNull());
    const auto groupNode =
        NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups")->representedObject();
    // Fatal, because the next lines read through this pointer, and front() needs a list that is
    // not empty.
    ASSERT_TRUE(groupNode->pluginGroups());
    // The file's array has two entries, a dictionary and the number 3. The number is not a group
    // and is skipped, which leaves one.
    ASSERT_EQ(groupNode->pluginGroups()->size(), 1u);
    EXPECT_EQ(groupNode->pluginGroups()->front()->name(), "G");

    // Entries of the wrong kind leave the sentinels alone.
    const PlistDict wrong{{"Asset Sets:Track Grids", PlistValue("grid")},
                          {"Asset Sets:PluginGroups", PlistValue(PlistDict{})}};
    // Runs on the tree filled above, so the old settings can only survive if the string and the
    // empty dictionary were both ignored. Clearing them on a type mismatch would fail here.
    NSTreeNodeUtility::FixColor(root.get(), wrong, 5.19, false, nullptr, PlistDict(), root.get());
    EXPECT_EQ(gridNode->trackGridSettings(), file.value("Asset Sets:Track Grids").toDict());
    EXPECT_EQ(groupNode->pluginGroups()->size(), 1u);
}

// A file in the current format is spread over the tree by several threads: each leaf, at any
// depth and beside groups of any size or none, still gets the file's value once, and only it.
TEST(ThemeMigration, currentVersionReachesEveryLeafOfAnUnevenTree)
{
    useScratchBundle();
    std::vector<PlistDict> many;
    PlistDict file;
    // Each of the 40 leaves gets its own grey, {7,7,7,100} for leaf 7 for instance, so a value
    // that lands on the wrong leaf is noticed. One shared colour would hide such a swap.
    for (int i = 0; i < 40; ++i) {
        const QString key = QStringLiteral("Colors.Many.%1").arg(i);
        many.push_back(leaf(key, PlistValue(kOwn)));
        file.insert(key, PlistValue(srgb(i, i, i, 100)));
    }
    // The shape is uneven on purpose: leaves at depths one to four, a group with no children, and
    // one group much larger than the rest.
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(
        group("root", {leaf("Colors.Top", PlistValue(kOwn)),
                       group("G1", {leaf("Colors.One", PlistValue(kOwn)),
                                    group("G2", {leaf("Colors.Two", PlistValue(kOwn)),
                                                 group("G3", {leaf("Colors.Three", PlistValue(kOwn))})})}),
                       group("Empty", {}), group("Many", many), leaf("Colors.Unnamed", PlistValue(kOwn))}));
    // Colors.Unnamed is left out, so that the last check can show that a leaf missing from the
    // file keeps its value.
    for (const char *key : {"Colors.Top", "Colors.One", "Colors.Two", "Colors.Three"})
        file.insert(QLatin1String(key), PlistValue(kNew));
    NSTreeNodeUtility::FixColor(root.get(), file, 5.19, false, nullptr, PlistDict(), root.get());
    for (const char *key : {"Colors.Top", "Colors.One", "Colors.Two", "Colors.Three"})
        EXPECT_EQ(valueAt(root, QLatin1String(key)), PlistValue(kNew)) << key;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(valueAt(root, QStringLiteral("Colors.Many.%1").arg(i)), PlistValue(srgb(i, i, i, 100)));
    EXPECT_EQ(valueAt(root, "Colors.Unnamed"), PlistValue(kOwn));
}

// Covers the key steps that can be tested without a host. A step that reads several older keys has
// one row for each leaf tested, which is why some labels repeat.
TEST(ThemeMigration, everyKeyStepAppliesJustBelowItsThresholdAndNotAtIt)
{
    useScratchBundle();
    // Labels that say "equal" belong to steps that run at one version only:
    // Colors.Ruler.GradientBottom reads the GradientTop key at 4.13, but not at 4.12 or 4.14. The
    // other rows pair the last version below a threshold with the threshold. When a threshold
    // changes, both numbers of its row must change together.
    const KeyCase cases[] = {
        {"1 (equal 1.0)",
         "AssetSets:Global:global popovers:Inner",
         "AssetSets:Global:global popovers",
         1.0,
         {0.99, 1.01}},
        {"2",
         "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner knob:background "
         "selected",
         "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Panner:track header panner knob:track header "
         "panner background",
         3.39,
         {3.4}},
        {"3", MIXER "Pan:Knob:knobbackgroundselected", MIXER "Pan:Knob:knob background", 3.59, {3.6}},
        {"3", MIXER "Send:Fader:knob background selected", MIXER "Send:Fader:knob background", 3.59, {3.6}},
        {"6",
         "AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:On",
         "AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off",
         4.08,
         {4.09, 5.0}},
        {"7",
         "AudioPlugin.PianoRoll_InlineInspectorBackground",
         "Colors.TrackHeader.EmptyAreaBelow",
         4.10,
         {4.11}},
        {"8",
         "Asset_Car.Colors.PianoRoll.InlineInspectorBackground",
         "Colors.TrackHeader.EmptyAreaBelow",
         4.11,
         {4.12}},
        {"9 (equal 4.13)", "Colors.Ruler.GradientBottom", "Colors.Ruler.GradientTop", 4.13, {4.12, 4.14}},
        {"9 (equal 4.13)",
         "Colors.TrackHeader.SelectedGradientBottom",
         "Colors.TrackHeader.SelectedGradientTop",
         4.13,
         {4.12, 4.14}},
        {"10", "AudioPlugin.LoopPacksMenuTitleColor", "Colors.MAKit.controlTextColor", 4.13, {4.14}},
        {"11",
         "PopUpButton.MatteActiveSmallBlue.titleColor",
         "SegmentedControl.Nudge.textAttributes.NSColor",
         4.15,
         {4.16}},
        {"12",
         MIXER "Automation:Modes:Read:On",
         MIXER "Audio FX & Software Instruments:audio Insert Button:audio Insert Button Elements:On",
         4.16,
         {4.17}},
        {"13",
         "AudioPlugin.scale0DBTickMarkColor",
         "Colors.Mixer.ChannelStrip_Fader_0dB_TickMark",
         4.19,
         {4.2}},
        {"15",
         BLUE "global blue buttons off: transparent black",
         BLUE "global blue buttons off",
         4.21,
         {4.22}},
        {"16",
         "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:Automation:Modes:Latch:On",
         MIXER "Automation:Modes:Latch:On",
         4.22,
         {4.23}},
        {"17", "AssetSets:V3:ON Off transparent", "AssetSets:V3:ON + Off transparent", 4.29, {4.3}},
        {"18", "AudioPlugin.pannerKnobPointerSelectedColor", MIXER "Pan:Knob:knob pointer", 4.99, {5.0}},
        {"19", "Colors.SmartControls.SmartControl_BG", "Colors.Arrange.Background", 5.0, {5.01}},
        {"20",
         "AudioPlugin.MuteBlinkOnGlyphSymbolColor",
         "AssetSets:Windows:Main/Arrange:Tracks:Track state:Mute state:Symbols mute state:Mute On State",
         5.02,
         {5.03}},
        {"22",
         "AudioPlugin.LiveLoopsBackgroundColor",
         "AudioPlugin.liveLoopsBackgroundDarkColor",
         5.05,
         {5.06}},
        {"23", "Mixer.StereoPanner.fillColor", "Mixer.StereoBalancer.fillColor", 5.06, {5.07}},
        {"24", "Colors.Dark.controlTextColorOff", "Colors.Dark.controlTextColor", 5.07, {5.08}},
        {"25",
         "ArrangeTrackHeader.Hide Track.onNormalGlyph",
         "AssetSets:Global:Global glyph symbols",
         5.08,
         {5.09}},
        {"27", "AudioPlugin.folderStripBackgroundColor", "Colors.Mixer.ChannelStrip_BG", 5.12, {5.13}},
        {"27",
         "AudioPlugin.UseTrackColor_MixerFolderOpacity",
         "AudioPlugin.UseTrackColor_MixerOpacity",
         5.12,
         {5.13}},
        {"28",
         "AudioPlugin.auxStripHighlightBackgroundColor",
         "Colors.Mixer.ChannelStrip_SelectedBG",
         5.15,
         {5.16}},
        {"29", "AudioPlugin.useSharedPanner?audio", "AudioPlugin.useSharedPanner", 5.17, {5.18}},
    };
    for (const KeyCase &c : cases)
        expectKeyStep(c);
}

// The order matters: the run without a host has to come first, since startWithHost() sets a host
// that stays in effect for the runs after it.
TEST(ThemeMigration, keyStepsThatDependOnTheHost)
{
    useScratchBundle();
    // Step 14 needs a host of version code 10 or more.
    const KeyCase knobShadow{"14",
                             MIXER "Fader:Fader knob & background:Knob Shadow",
                             MIXER "Fader:Level Indicators - Vu meter:vu meter background",
                             4.2,
                             {4.21}};
    // 4.2 is below the step's threshold of 4.21, so only the absent host can keep the file's value
    // away from the leaf.
    EXPECT_EQ(migrated({knobShadow.leafKey, {{knobShadow.fileKey, PlistValue(kNew)}}, 4.2}), PlistValue(kOwn))
        << "no host";
    startWithHost("10.5.0");
    expectKeyStep(knobShadow);

    // Step 21: the older key depends on whether the host's code is below 27.
    struct Case
    {
        const char *host;
        const char *leafKey;
        const char *fileKey;
    };
    // 10.7.9 and 10.8 lie on either side of code 27, so the same leaf expects a different older
    // key for each. The button title, for example, reads the insert title below 27 and the MIDI
    // title from 27 on.
    const Case cases[] = {
        {"10.7.9", "AudioPlugin.InputInstButtonTitleColor",
         "AttributedStringStyles.Mixer_CSInsertButtonTitle.NSColor"},
        {"10.8", "AudioPlugin.InputInstButtonTitleColor",
         "AttributedStringStyles.Mixer_CSMIDIButtonTitle.NSColor"},
        {"10.7.9", MIXER "Input Output:Instrument insert Button Elements:Symbols",
         MIXER "Audio FX:audio Insert Button:audio Insert Button Elements:Symbols"},
        {"12.0.1", MIXER "Input Output:Instrument insert Button Elements:Symbols",
         MIXER "Midi FX:Midi Insert:Insert Button Elements:Symbols"},
    };
    for (const Case &c : cases) {
        startWithHost(c.host);
        // The host version takes the place of the step label, so a failure shows which host was
        // active.
        expectKeyStep({c.host, c.leafKey, c.fileKey, 5.04, {5.05}});
    }
}

TEST(ThemeMigration, keyStepsThatSetOrKeepTheLeafValue)
{
    useScratchBundle();
    // Step 4: fixed colours whatever the file says.
    const QString dim = "AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor";
    // The file names this very leaf, and its value still loses to the fixed colour below 4.02. The
    // next check has an empty file, so the colour does not depend on an entry being there.
    EXPECT_EQ(migrated({dim, {{dim, PlistValue(kNew)}}, 4.01}), PlistValue("sRGBColor:{136,187,249,50}"));
    EXPECT_EQ(migrated({"AttributedStringStyles.Mixer_CSSendButtonTitleLowLatency.NSColor", {}, 4.01}),
              PlistValue("sRGBColor:{255,159,26,100}"));
    EXPECT_EQ(migrated({dim, {{dim, PlistValue(kNew)}}, 4.02}), PlistValue(kNew));

    // Steps 2 and 3 keep the built-in theme's value when the file has a namesake.
    struct Case
    {
        QString key;
        // The last version at which the built-in value is kept, and the first at which the file's
        // value counts again.
        double below, at;
    };
    const Case kept[] = {{"Colors.ListArea.NotePad_BG", 3.39, 3.4},
                         {"AssetSets:Windows:Transport (aka \"Control Bar\"):Background", 3.39, 3.4},
                         {"AssetSets:Global:Menus:progress bar color fill (in progress)", 3.59, 3.6}};
    // Two conditions must hold together for the file's value to be dropped: a version below the
    // threshold and a built-in theme of the same name. Each of the last two checks removes one of
    // them, and the file's value comes through.
    for (const Case &c : kept) {
        const PlistDict file{{c.key, PlistValue(kNew)}};
        EXPECT_EQ(migrated({c.key, file, c.below, true}), PlistValue(kOwn)) << c.key.toStdString();
        EXPECT_EQ(migrated({c.key, file, c.below, false}), PlistValue(kNew)) << c.key.toStdString();
        EXPECT_EQ(migrated({c.key, file, c.at, true}), PlistValue(kNew)) << c.key.toStdString();
    }

    // Step 5 follows only a file value that referred to the gradient.
    const QString line = "Colors.Divider.Line3";
    // The blanks around the reference show that it is trimmed before it is compared. Below 4.06
    // the line takes the gradient's colour from the file; from 4.06 on the text is copied as it
    // stands, blanks included.
    const PlistDict referring{{line, PlistValue(" AssetRef:Colors.TrackHeader.GradientTop ")},
                              {"Colors.TrackHeader.GradientTop", PlistValue(kNew)}};
    EXPECT_EQ(migrated({line, referring, 4.05}), PlistValue(kNew));
    EXPECT_EQ(migrated({line, referring, 4.06}), referring.value(line));
    // Here the line has a colour of its own, so the gradient's {1,1,1,100} must not replace it,
    // although the version is one where the step runs.
    const PlistDict own{{line, PlistValue(kNew)},
                        {"Colors.TrackHeader.GradientTop", PlistValue("sRGBColor:{1,1,1,100}")}};
    EXPECT_EQ(migrated({line, own, 4.05}), PlistValue(kNew));
}

// Takes its cases from the rename tables themselves, so a new entry is tested as soon as it is
// added. It proves that each entry works within its version range, not that the keys in it are the
// right ones.
TEST(ThemeMigration, renameTablesMoveEveryKeyOnlyForTheirFormats)
{
    using namespace migrationrenames;
    useScratchBundle();
    // The tables have different entry types. Rows bring them into one form, with the version at
    // which a table applies and the first at which it no longer does.
    struct Row
    {
        const char *table;
        double applies, doesNot;
        const char *leaf, *fileKey;
    };
    std::vector<Row> rows;
    for (const Rename &r : kFormat1_0)
        rows.push_back({"1.0", 1.0, 1.01, r.leaf, r.fileKey});
    // These entries each carry their own threshold, unlike the other tables, where one limit holds
    // for the whole table.
    for (const TimedRename &r : kSingleRenames)
        rows.push_back({"single", r.below - 0.01, r.below, r.leaf, r.fileKey});
    for (const Rename &r : kBelow4_3)
        rows.push_back({"below 4.3", 4.29, 4.3, r.leaf, r.fileKey});
    for (const Rename &r : kBelow5_03)
        rows.push_back({"below 5.03", 5.02, 5.03, r.leaf, r.fileKey});
    // Pins the table sizes, 117 rows in all, because a loop over the tables alone would not notice
    // a lost entry. Adding or removing a rename means changing the matching number here.
    EXPECT_EQ(rows.size(), 4u + 34u + 45u + 34u);
    for (const Row &r : rows) {
        // Adds the table and the leaf to a failure message, as the checks below are shared by all
        // rows.
        SCOPED_TRACE(std::string(r.table) + ": " + r.leaf);
        const PlistDict file{{QString::fromUtf8(r.fileKey), PlistValue(kNew)}};
        // Later value steps may change the alpha; the colour must be the file's.
        const auto got = colorOf(migrated({QString::fromUtf8(r.leaf), file, r.applies}));
        // Fatal, since the channels are read through this optional next.
        ASSERT_TRUE(got);
        // Channels are fractions of 1, so the 10 in kNew's text is read as 10/255 and is scaled
        // back for the comparison.
        EXPECT_EQ(got->r * 255, 10);
        EXPECT_EQ(got->b * 255, 30);
        // The whole value can be compared here: the file has no entry under the leaf's key, so the
        // leaf is not touched.
        EXPECT_EQ(migrated({QString::fromUtf8(r.leaf), file, r.doesNot}), PlistValue(kOwn));
    }
}

TEST(ThemeMigration, renamesDecidedByTheFilesValue)
{
    using namespace migrationrenames;
    useScratchBundle();
    EXPECT_EQ(std::size(kBelow4_06ByValue), 8u);
    for (const ValueRename &r : kBelow4_06ByValue) {
        SCOPED_TRACE(r.leaf);
        const QString leaf = QString::fromUtf8(r.leaf), older = QString::fromUtf8(r.fileKey);
        const QString trigger = QStringLiteral(" %1\t").arg(QString::fromUtf8(r.trigger)); // trimmed first
        // Both keys are present, so the result shows which one won. Below 4.06 the trigger sends
        // the leaf to the older key; at 4.06 the leaf's own entry counts, and its padding survives
        // because nothing trims it.
        const PlistDict moved{{leaf, PlistValue(trigger)}, {older, PlistValue(kNew)}};
        EXPECT_EQ(migrated({leaf, moved, 4.05}), PlistValue(kNew));
        EXPECT_EQ(migrated({leaf, moved, 4.06}), PlistValue(trigger));
        // A reference to anything but the trigger must stay, even though the older key is there to
        // be read. Without this check, a rename that always ran would pass.
        const PlistDict other{{leaf, PlistValue("AssetRef:Colors.Elsewhere")}, {older, PlistValue(kNew)}};
        EXPECT_EQ(migrated({leaf, other, 4.05}), PlistValue("AssetRef:Colors.Elsewhere"));
    }
}

TEST(ThemeMigration, renamesDecidedByTheHost)
{
    using namespace migrationrenames;
    EXPECT_EQ(std::size(kBelow5_05ByHost), 8u);
    // Two hosts around the limit of code 27 and one well above it.
    for (const char *host : {"10.7.9", "10.8", "12.0.1"}) {
        // The side is worked out from the host that was just started, so the expectation follows
        // the code that the migration sees.
        const bool newer = startWithHost(host).getLogicProversion() >= 27;
        for (const HostRename &r : kBelow5_05ByHost) {
            SCOPED_TRACE(std::string(host) + ": " + r.leaf);
            const QString leaf = QString::fromUtf8(r.leaf);
            // The file holds both older keys, with kNew under the one this host should read and
            // kOther under the other. Reading the wrong one gives kOther, and reading none gives
            // kOwn.
            const PlistDict file{
                {QString::fromUtf8(newer ? r.fromCode27 : r.belowCode27), PlistValue(kNew)},
                {QString::fromUtf8(newer ? r.belowCode27 : r.fromCode27), PlistValue(kOther)}};
            EXPECT_EQ(migrated({leaf, file, 5.04}), PlistValue(kNew));
            EXPECT_EQ(migrated({leaf, file, 5.05}), PlistValue(kOwn));
        }
    }
}

// For these leaves the older key supplies only red, green and blue. The alpha comes from the
// leaf's own entry in the file.
TEST(ThemeMigration, coloursTakenFromAnotherKeyKeepTheLeafsAlpha)
{
    using namespace migrationrenames;
    useScratchBundle();
    EXPECT_EQ(std::size(kBelow5_04ColourSources), 22u);
    for (const Rename &r : kBelow5_04ColourSources) {
        SCOPED_TRACE(r.leaf);
        const QString leaf = QString::fromUtf8(r.leaf);
        // The alphas differ, 40 for the leaf and 100 for the source, so {200,100,50,40} can only
        // be a mix of both entries. From 5.04 on the leaf's entry is used whole.
        const PlistDict file{{leaf, PlistValue("sRGBColor:{0,0,0,40}")},
                             {QString::fromUtf8(r.fileKey), PlistValue("sRGBColor:{200,100,50,100}")}};
        EXPECT_EQ(migrated({leaf, file, 5.03}), PlistValue("sRGBColor:{200,100,50,40}"));
        EXPECT_EQ(migrated({leaf, file, 5.04}), PlistValue("sRGBColor:{0,0,0,40}"));
    }
}

// Goes through the files on disk, because the migrated result is saved and has to survive being
// read again. By then the version is current and the older keys no longer apply, so each leaf must
// have been stored under its own key.
TEST(ThemeMigration, sharedOlderKeysOfFormat5_0ReachEveryLeafThroughLoading)
{
    const QString resources = useScratchBundle();
    const QString mixerMute = "AssetSets:Windows:Mixer:ChannelStripComponents:TrackState:MuteBackground:On";
    const QString arrangeMute = "AssetSets:Windows:Main/Arrange:Tracks:TrackState:MuteBackground:On";
    const QString arrangeSolo = "AssetSets:Windows:Main/Arrange:Tracks:TrackState:SoloBackground:On";
    const QString blink = "AudioPlugin.MuteBlinkOnGlyphSymbolColor";
    // The tree that loading starts from. Both mute leaves are in it because they share one older
    // key.
    writeDefaultTree(resources,
                     group("root", {group("Mute", {leaf(mixerMute, PlistValue(kOwn)),
                                                   leaf(arrangeMute, PlistValue(kOwn))}),
                                    leaf(arrangeSolo, PlistValue(kOwn)), leaf(blink, PlistValue(kOwn))}));
    const QString file = QDir::tempPath() + "/user/Format50.qorvt";
    // Three older keys feed four leaves: "global cyan" colours both mute backgrounds, "global
    // yellow" the solo background, and the mute symbol the blinking glyph. A rename that used up
    // its source after the first leaf would leave one of the mute leaves at kOwn.
    writeTheme(file, themeDict({{BLUE "global cyan", PlistValue(srgb(0, 200, 200, 100))},
                                {BLUE "global yellow", PlistValue(srgb(250, 220, 0, 100))},
                                {"AssetSets:Windows:Main/Arrange:Tracks:Track state:Mute state:Symbols mute "
                                 "state:Mute On State",
                                 PlistValue(srgb(1, 2, 3, 100))}},
                               PlistValue("5.0")));
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    for (int load = 0; load < 2; ++load) { // the second load reads the file saved in the current format
        SCOPED_TRACE(load);
        const NSTreeNode::Ptr tree = u.treeFromTheme(file);
        ASSERT_TRUE(tree);
        EXPECT_EQ(valueAt(tree, mixerMute), PlistValue(srgb(0, 200, 200, 100)));
        EXPECT_EQ(valueAt(tree, arrangeMute), PlistValue(srgb(0, 200, 200, 100)));
        EXPECT_EQ(valueAt(tree, arrangeSolo), PlistValue(srgb(250, 220, 0, 100)));
        EXPECT_EQ(valueAt(tree, blink), PlistValue(srgb(1, 2, 3, 100)));
    }
    // The file was written with version 5.0, so finding 5.19 shows that loading has saved the
    // migrated theme over it.
    EXPECT_EQ(NSTreeNodeUtility::readDictionaryFromFile(file)->value("Version"), PlistValue("5.19"));
}

TEST(ThemeMigration, valueStepsApplyJustBelowTheirThresholds)
{
    // A recent host is needed, because the meter steps and the dropping of blue buttons for a
    // built-in namesake do not run without one.
    startWithHost("12.0.1");
    const QString strip = "AudioPlugin.useTrackColorAsStripBackground";
    const QString arrange = "AudioPlugin.useTrackColorAsArrangeStripBackground";
    // This leaf is affected by two steps. With the strip flag on, a 4.07 file keeps its own
    // colour, while at 4.08 the step for files below 4.18 still runs and puts in the backup. A
    // case's second result is therefore not always the file's plain value.
    const QString takesTop = "Colors.TrackHeader.TakesTrack_GradientTop";
    const QString volume =
        "AssetSets:Windows:Main/Arrange:Tracks:TrackHeader:track header volume:track header volume "
        "fader:track header volume meter background";
    // Ends in a colon like the macros; the cases append the name of the range.
    const QString peak = MIXER "Peak Level Display db:background:";
    struct Case
    {
        const char *step;
        // Its version is the last one at which the step runs, 0.01 below the number in the label.
        // The loop works out the threshold from it.
        MigrationRun below;
        PlistValue expected;
        PlistValue expectedAtThreshold;
    };
    // Takes the run by value, so the case in the table keeps its version.
    const auto at = [](MigrationRun r, double v) {
        r.version = v;
        return r;
    };
    // Many rows change only the alpha, such as 100 to 21 for the blue buttons below 4.13. Others
    // bring back the leaf's old value: the text "3" does not replace the number 7 below 4.15, and
    // a reference that leads nowhere is dropped below 4.07. In the 5.04 row without an entry for
    // the leaf, the alpha of 60 comes from the tree.
    const Case cases[] = {
        {"4.07 alpha at least 1%",
         {"Colors.TrackHeader.GradientTop",
          {{"Colors.TrackHeader.GradientTop", PlistValue("sRGBColor:{1,2,3,0}")}},
          4.06},
         PlistValue("sRGBColor:{1,2,3,1}"),
         PlistValue("sRGBColor:{1,2,3,0}")},
        {"4.07 unresolvable value dropped",
         {"Colors.Mixer.ChannelStrip_SelectedBG",
          {{"Colors.Mixer.ChannelStrip_SelectedBG", PlistValue("AssetRef:Colors.Nowhere")}},
          4.06},
         PlistValue(kOwn),
         PlistValue("AssetRef:Colors.Nowhere")},
        {"4.08 takes track value becomes the backup",
         {takesTop,
          {{strip, PlistValue(true)}, {takesTop, PlistValue(kNew)}},
          4.07,
          false,
          {{takesTop, PlistValue("sRGBColor:{5,5,5,100}")}}},
         PlistValue(kNew),
         PlistValue("sRGBColor:{5,5,5,100}")},
        {"4.13 blue buttons alpha",
         {BLUE "global blue buttons off", {{BLUE "global blue buttons off", PlistValue(kNew)}}, 4.12},
         PlistValue("sRGBColor:{10,20,30,21}"),
         PlistValue(kNew)},
        {"4.13 dropped for a built-in namesake",
         {BLUE "global blue buttons off", {{BLUE "global blue buttons off", PlistValue(kNew)}}, 4.12, true},
         PlistValue(kOwn),
         PlistValue(kNew)},
        {"4.15 numbers from text",
         {"Colors.Regions.Values.groups",
          {{"Colors.Regions.Values.groups", PlistValue("3")}},
          4.14,
          false,
          {},
          PlistValue(7)},
         PlistValue(7),
         PlistValue("3")},
        {"4.18 strip background uses the backup",
         {"Colors.Mixer.ChannelStrip_SelectedBG",
          {{strip, PlistValue(true)}, {"Colors.Mixer.ChannelStrip_SelectedBG", PlistValue(kNew)}},
          4.17,
          false,
          {{"Colors.Mixer.ChannelStrip_SelectedBG", PlistValue("sRGBColor:{5,5,5,100}")}}},
         PlistValue("sRGBColor:{5,5,5,100}"),
         PlistValue(kNew)},
        {"4.18 strip background flag off",
         {strip, {{strip, PlistValue(true)}}, 4.17},
         PlistValue(false),
         PlistValue(true)},
        {"4.21 meter alpha",
         {MIXER "Fader:Level Indicators - Vu meter:vu meter background",
          {{MIXER "Fader:Level Indicators - Vu meter:vu meter background", PlistValue(kNew)}},
          4.2},
         PlistValue("sRGBColor:{10,20,30,50}"),
         PlistValue(kNew)},
        {"5.02 volume meter alpha",
         {volume, {{volume, PlistValue("sRGBColor:{10,20,30,80}")}}, 5.01},
         PlistValue("sRGBColor:{10,20,30,28}"),
         PlistValue("sRGBColor:{10,20,30,80}")},
        {"5.02 selected volume meter alpha",
         {volume + " Selected", {{volume + " Selected", PlistValue(kNew)}}, 5.01},
         PlistValue("sRGBColor:{10,20,30,45}"),
         PlistValue(kNew)},
        {"5.04 colour of another key with own alpha",
         {"Asset_Car_GI.GIEditorStepOff",
          {{"Colors.CSSetup.SelectionFillColor", PlistValue("sRGBColor:{200,100,50,100}")},
           {"Asset_Car_GI.GIEditorStepOff", PlistValue("sRGBColor:{0,0,0,40}")}},
          5.03},
         PlistValue("sRGBColor:{200,100,50,40}"),
         PlistValue("sRGBColor:{0,0,0,40}")},
        {"5.04 alpha from the tree",
         {"Asset_Car_GI.GIEditorYellow",
          {{"AudioPlugin.rulerClockDisplayProgressColor", PlistValue("sRGBColor:{200,100,50,100}")}},
          5.03,
          false,
          {},
          PlistValue("sRGBColor:{9,9,9,60}")},
         PlistValue("sRGBColor:{200,100,50,60}"),
         PlistValue("sRGBColor:{9,9,9,60}")},
        {"5.1 plug-in off button",
         {"AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off",
          {{"AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off",
            PlistValue("sRGBColor:{255,255,255,100}")}},
          5.09,
          true},
         PlistValue("sRGBColor:{255,255,255,9}"),
         PlistValue("sRGBColor:{255,255,255,100}")},
        {"5.1 empty group slot",
         {MIXER "Group:Background:empty selected",
          {{peak + "normal range", PlistValue(kNew)},
           {MIXER "Group:Background:empty selected", PlistValue("sRGBColor:{1,1,1,100}")}},
          5.09},
         PlistValue("sRGBColor:{10,20,30,7}"),
         PlistValue("sRGBColor:{1,1,1,100}")},
        {"5.12 region highlight alpha",
         {"Colors.PianoRoll.RegionBackgroundHighlight",
          {{"Colors.PianoRoll.RegionBackgroundHighlight", PlistValue(kNew)}},
          5.11},
         PlistValue("sRGBColor:{10,20,30,16}"),
         PlistValue(kNew)},
        {"5.13 arrange strip uses the backup",
         {takesTop,
          {{arrange, PlistValue(true)}, {takesTop, PlistValue(kNew)}},
          5.12,
          false,
          {{takesTop, PlistValue("sRGBColor:{5,5,5,100}")}}},
         PlistValue("sRGBColor:{5,5,5,100}"),
         PlistValue(kNew)},
        {"5.15 checkbox alpha",
         {"AssetSets:Global:Global  button:Global  checkboxes:global checkboxes Deselected",
          {{"AssetSets:Global:Global  button:Global  checkboxes:global checkboxes Deselected",
            PlistValue(kNew)}},
          5.14},
         PlistValue("sRGBColor:{10,20,30,19}"),
         PlistValue(kNew)},
        {"5.16 peak normal range",
         {peak + "normal range", {{peak + "normal range", PlistValue(kNew)}}, 5.15},
         PlistValue("sRGBColor:{10,20,30,35}"),
         PlistValue(kNew)},
        {"5.16 peak normal range for a namesake",
         {peak + "normal range", {{peak + "normal range", PlistValue(kNew)}}, 5.15, true},
         PlistValue(kOwn),
         PlistValue(kNew)},
        {"5.16 peaking range for a namesake",
         {peak + "Peaking range", {{peak + "Peaking range", PlistValue(kNew)}}, 5.15, true},
         PlistValue(kOwn),
         PlistValue(kNew)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(migrated(c.below), c.expected) << c.step;
        // Adding 0.01 can give a double just under the threshold, and the step would then still
        // run. Rounding to whole hundredths and dividing by 100 gives the same double as the
        // literal: 4.06 becomes 407 / 100, which equals 4.07.
        const double threshold = std::round((c.below.version + 0.01) * 100) / 100;
        EXPECT_EQ(migrated(at(c.below, threshold)), c.expectedAtThreshold) << c.step << " at " << threshold;
    }
}

// Runs the same two inputs without a host and then with one of code 16, so any difference comes
// from the host. The meter step needs a host and already runs at 16, while the blue button is
// still not dropped for a namesake there, as it is with host 12.0.1.
TEST(ThemeMigration, hostGatesOfValueSteps)
{
    useScratchBundle();
    const QString meter = MIXER "Fader:Level Indicators - Vu meter:vu meter background";
    const QString blue = BLUE "global blue buttons off";
    // Without a host (code 0) the meter steps do not run and a namesake does not drop the value.
    EXPECT_EQ(migrated({meter, {{meter, PlistValue(kNew)}}, 4.2}), PlistValue(kNew));
    // The value is not dropped, but it still goes through the alpha step, which does not need a
    // host: 100 becomes 21.
    EXPECT_EQ(migrated({blue, {{blue, PlistValue(kNew)}}, 4.12, true}),
              PlistValue("sRGBColor:{10,20,30,21}"));
    startWithHost("10.6.3"); // code 16
    EXPECT_EQ(migrated({meter, {{meter, PlistValue(kNew)}}, 4.2}), PlistValue("sRGBColor:{10,20,30,50}"));
    EXPECT_EQ(migrated({blue, {{blue, PlistValue(kNew)}}, 4.12, true}),
              PlistValue("sRGBColor:{10,20,30,21}"));
}

TEST(ThemeMigration, olderUserThemeKeepsTheBuiltInValueWhereTheFormatSaysSo)
{
    const QString resources = useScratchBundle();
    writeDefaultTree(resources, group("root", {leaf("Colors.ListArea.NotePad_BG", PlistValue(kOwn)),
                                               leaf("Colors.Arrange.Background", PlistValue(kOwn))}));
    // The built-in theme that shares its name with one of the user files below. Its colour differs
    // from kOwn, so the result tells the built-in theme from the default tree.
    writeTheme(
        resources + "/theme/Dusk.qorvt",
        themeDict({{"Colors.ListArea.NotePad_BG", PlistValue("sRGBColor:{1,1,1,100}")}}, PlistValue("5.19")));
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    // The two user files have the same contents and differ only in name. Only Dusk has a built-in
    // namesake, so the name alone must explain the different results.
    const QString file = QDir::tempPath() + "/user/Dusk.qorvt", other = QDir::tempPath() + "/user/Dawn.qorvt";
    // Version 3.3 is below the 3.4 limit under which a namesake makes this leaf keep the built-in
    // value.
    const PlistDict theme = themeDict({{"Colors.ListArea.NotePad_BG", PlistValue(kNew)}}, PlistValue("3.3"));
    writeTheme(file, theme);
    writeTheme(other, theme);
    EXPECT_EQ(valueAt(u.treeFromTheme(file), "Colors.ListArea.NotePad_BG"),
              PlistValue("sRGBColor:{1,1,1,100}"));
    EXPECT_EQ(valueAt(u.treeFromTheme(other), "Colors.ListArea.NotePad_BG"), PlistValue(kNew));
}

// Where two readings of the format history disagree, the one that keeps the file's value wins.
TEST(ThemeMigration, readingsThatLoseNoValueOfTheFile)
{
    useScratchBundle();
    const QString notePad = "Colors.ListArea.NotePad_BG";
    const PlistDict file{{notePad, PlistValue(kNew)}};
    // A built-in namesake drops the value only for files below 3.4, so a 3.5 file keeps its own.
    EXPECT_EQ(migrated({notePad, file, 3.39, true}), PlistValue(kOwn));
    // Checks a version beyond the threshold as well, so that a wider limit, up to 3.5 for
    // instance, would be caught.
    for (const double version : {3.4, 3.5})
        EXPECT_EQ(migrated({notePad, file, version, true}), PlistValue(kNew)) << version;

    // Below 4.08 the see-through alpha of the takes gradients is undone below 4.18: the file's
    // value stays, with or without a backup value.
    const QString strip = "AudioPlugin.useTrackColorAsStripBackground";
    for (const char *takes : {"Colors.TrackHeader.TakesTrack_GradientTop",
                              "Colors.TrackHeader.TakesTrack_SelectedGradientBottom"}) {
        SCOPED_TRACE(takes);
        // With this flag on, a file of version 4.08 would get the backup for the first of these
        // leaves, as the table of value steps shows. One step earlier the file's own colour has to
        // win.
        const PlistDict withFlag{{strip, PlistValue(true)}, {takes, PlistValue(kNew)}};
        EXPECT_EQ(migrated({takes, withFlag, 4.07}), PlistValue(kNew));
        // The backup is kOther, so taking it by mistake would show in the result.
        EXPECT_EQ(migrated({takes, withFlag, 4.07, false, {{takes, PlistValue(kOther)}}}), PlistValue(kNew));
    }
}
