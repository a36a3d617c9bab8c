/*
 * Checks how colorForKey turns a property-list value into a colour: directly from a colour string,
 * or by following "AssetRef:" key paths through two sources. Those sources are the host dictionary
 * kHost and the theme tree built by themeTree(), and their entries overlap on purpose so that
 * precedence and loops between them show. Tests that pass both expect the tree to win. The last
 * test leaves the sources out and relies on the dictionary stored in the shared utility instance.
 */
#include "testsupport/modelfixture.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Takes channels from 0 to 255 but alpha from 0 to 1, whereas the srgb() strings in the tables
// give alpha in percent: srgb(10, 20, 30, 100) is expected to resolve to rgb(10, 20, 30).
std::optional<Color> rgb(int r, int g, int b, double a = 1.0)
{
    return Color::srgb(r / 255.0, g / 255.0, b / 255.0, a);
}

// References start at "Colors.", one level below "AssetSets", so the resolver has to step into
// that entry itself. Themed and SelfNode also exist in themeTree() with other values; changing
// either side alone alters what the tests prove.
const PlistDict kHost{
    {"AssetSets",
     PlistValue(PlistDict{
         {"Colors",
          PlistValue(PlistDict{
              {"Mixer", PlistValue(PlistDict{
                            {"Plain", PlistValue(srgb(10, 20, 30, 100))},
                            {"Themed", PlistValue(srgb(1, 1, 1, 100))},
                            {"Self", PlistValue("AssetRef:Colors.Mixer.Self")},
                            {"ChannelStrip_Insert_Audio_Title_Dim",
                             PlistValue("AssetRef:Colors.Mixer.ChannelStrip_Insert_Audio_Title_Dim")},
                            {"Number", PlistValue(5)},
                            {"Word", PlistValue("MAGUI:window")},
                            {"LoopA", PlistValue("AssetRef:Colors.Mixer.LoopB")},
                            {"LoopB", PlistValue("AssetRef:Colors.Mixer.LoopA")},
                            {"ToPlain", PlistValue("AssetRef:Colors.Mixer.Plain")},
                            {"SelfNode", PlistValue(srgb(5, 5, 5, 100))},
                        })}})}})}};

// Leaves are listed flat with dotted names, and unflattenTree turns them into the nested tree that
// lookups walk.
NSTreeNode::Ptr themeTree()
{
    return NSTreeNodeUtility::unflattenTree(
        group("root", {leaf("Colors.Mixer.Themed", PlistValue(srgb(200, 0, 0, 100))),
                       leaf("Colors.Tree.Only", PlistValue(srgb(0, 200, 0, 100))),
                       leaf("Colors.Tree.Self", PlistValue("AssetRef:Colors.Tree.Self")),
                       leaf("Colors.Tree.X", PlistValue("AssetRef:Colors.Tree.Y")),
                       leaf("Colors.Tree.Y", PlistValue("AssetRef:Colors.Tree.X")),
                       leaf("Colors.Tree.ToHostLoop", PlistValue("AssetRef:Colors.Mixer.LoopA")),
                       leaf("Colors.Mixer.SelfNode", PlistValue("AssetRef:Colors.Mixer.SelfNode"))}));
}

} // namespace

TEST(ColorForKey, resolvesColourStringsAndReferences)
{
    useScratchBundle();
    const NSTreeNode::Ptr tree = themeTree();
    struct Case
    {
        PlistValue value;
        std::optional<Color> expected;
    };
    // Gray gives one level and a percentage, so {51,50} becomes 51 in each channel at alpha 0.5.
    // Text after '#' and spaces around path parts are ignored. A host entry that names itself
    // still yields a colour, though kHost holds neither expected value: white for Self, and a
    // specific blue for the ChannelStrip entry.
    const Case cases[] = {
        {PlistValue(5), std::nullopt},
        {PlistValue(), std::nullopt},
        {PlistValue(srgb(10, 20, 30, 100) + "#the mixer's colour"), rgb(10, 20, 30)},
        {PlistValue("GrayColor:{51,50}"), rgb(51, 51, 51, 0.5)},
        {PlistValue("rgba(1,2,3,0.5)"), std::nullopt},
        {PlistValue("Colors.Mixer.Plain"), std::nullopt},
        {PlistValue("AssetRef:Colors.Mixer.Plain"), rgb(10, 20, 30)},
        {PlistValue("AssetRef:Colors. Mixer . Plain #spaces"), rgb(10, 20, 30)},
        {PlistValue("AssetRef:Colors.Mixer.ToPlain"), rgb(10, 20, 30)},
        {PlistValue("AssetRef:Colors.Mixer.Themed"), rgb(200, 0, 0)}, // the theme wins
        {PlistValue("AssetRef:Colors.Mixer.Self"), rgb(255, 255, 255)},
        {PlistValue("AssetRef:Colors.Mixer.ChannelStrip_Insert_Audio_Title_Dim"), rgb(136, 187, 249, 0.5)},
        {PlistValue("AssetRef:Colors.Tree.Only"), rgb(0, 200, 0)},
        {PlistValue("AssetRef:Colors.Nowhere"), std::nullopt},
        {PlistValue("AssetRef:Colors.Mixer.Number"), std::nullopt},
        {PlistValue("AssetRef:Colors.Mixer.Word"), std::nullopt},
        {PlistValue("AssetRef:Colors.Mixer.Plain.Deeper"), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSTreeNodeUtility::colorForKey(c.value, kHost, tree.get(), true), c.expected)
            << c.value.debugText().toStdString();
    }
    // With the last argument false the same string is read into the calibrated space instead of
    // sRGB.
    const auto calibrated =
        NSTreeNodeUtility::colorForKey(PlistValue(srgb(255, 0, 0, 100)), kHost, tree.get(), false);
    ASSERT_TRUE(calibrated);
    EXPECT_EQ(calibrated->space, Color::Space::Calibrated);
}

// SelfNode shows that there is no falling back: the host has a plain colour at that path, but the
// tree's node is found first and its loop decides the result.
TEST(ColorForKey, referenceLoopsEndWithoutAColour)
{
    useScratchBundle();
    const NSTreeNode::Ptr tree = themeTree();
    for (const char *value : {"AssetRef:Colors.Mixer.LoopA",     // host A -> B -> A
                              "AssetRef:Colors.Tree.Self",       // a node naming its own key path
                              "AssetRef:Colors.Tree.X",          // tree X -> Y -> X
                              "AssetRef:Colors.Tree.ToHostLoop", // into a host loop
                              "AssetRef:Colors.Mixer.SelfNode"}) // host colour, node naming itself
        EXPECT_FALSE(NSTreeNodeUtility::colorForKey(PlistValue(value), kHost, tree.get(), true)) << value;
}

TEST(ColorForKey, longChainsEndWithoutExhaustingTheStack)
{
    // Resolution recurses once per reference: a chain one past the cap ends with no colour instead
    // of going deeper.
    useScratchBundle();
    constexpr int kCap = NSTreeNodeUtility::kMaxReferenceChain;
    for (const int length : {10, kCap, kCap + 1}) {
        std::vector<PlistDict> leaves;
        for (int i = 0; i < length; ++i) {
            // Every leaf but the last points to its successor. With length 10, C0 to C8 are
            // references and C9 holds the colour.
            const QString next =
                i + 1 < length ? QStringLiteral("AssetRef:Colors.C%1").arg(i + 1) : srgb(1, 2, 3, 100);
            leaves.push_back(leaf(QStringLiteral("Colors.C%1").arg(i), PlistValue(next)));
        }
        const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(group("root", leaves));
        // The empty host dictionary leaves the tree as the sole source, so the chain length alone
        // decides the outcome.
        const auto c =
            NSTreeNodeUtility::colorForKey(PlistValue("AssetRef:Colors.C0"), PlistDict(), tree.get(), true);
        EXPECT_EQ(c.has_value(), length <= kCap) << length;
    }
}

TEST(ColorForKey, shortFormUsesTheBackupDictionaryAndSRGB)
{
    useScratchBundle();
    // The two-argument form has no host parameter, so the dictionary must be set on the shared
    // instance before the call.
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(kHost);
    EXPECT_EQ(NSTreeNodeUtility::colorForKey(PlistValue("AssetRef:Colors.Mixer.Plain"), nullptr),
              rgb(10, 20, 30));
}
