/*
 * Checks which tree nodes are shown for a host version, which values pass as colours, and how
 * values are gathered from a tree of leaves. The visibility and colour tests go through the one
 * shared NSTreeNodeUtility, so they start a host and set the backup dictionary before asking it
 * anything. The remaining tests call static functions on a tree built with unflattenTree.
 */
#include "colorizethemehelper.h"
#include "testsupport/modelfixture.h"
#include "utility.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

std::shared_ptr<VTNodeData> keyNode(const QStringList &keyPaths)
{
    auto n = VTNodeData::create();
    n->setContainer(false);
    n->setKeyPaths(keyPaths);
    return n;
}

// Makes the parent folders first, since opening a file for writing does not create them. The
// single byte is no image, so a test can rely only on the path being there.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

TEST(ShowNode, generativeCatalogueKeysFollowTheVersionCode)
{
    // Asset_Car_GI is shown on 11.0.0 and hidden on 10.8.1, while Asset_Car is shown on both older
    // hosts. The last row is the control: with an empty dictionary, an ordinary unknown key stays
    // hidden.
    struct Case
    {
        const char *version;
        const char *keyPath;
        bool shown;
    } cases[] = {
        {"11.0.0", "Asset_Car_GI.Colors.Pad", true},
        {"10.8.1", "Asset_Car_GI.Colors.Pad", false},
        {"10.8.1", "Asset_Car.Colors.Track", true},
        {"10.5.0", "Asset_Car.Colors.Track", true},
        {"10.8.1", "AudioPlugin.useTrackColorAsStripBackground", true},
        {"10.8.1", "AudioPlugin.Mixer.useSharedFader?audio", true},
        {"10.8.1", "MAGUI.Colors.NotInTheHost", false},
    };
    for (const Case &c : cases) {
        startWithHost(QLatin1String(c.version));
        // Emptied for each row, because a key found in the backup dictionary is shown whatever the
        // host and would mask the version rule.
        NSTreeNodeUtility::sharedInstance().setDictFromBackup({});
        EXPECT_EQ(NSTreeNodeUtility::sharedInstance().showNode(*keyNode({QLatin1String(c.keyPath)})), c.shown)
            << c.version << " " << c.keyPath;
    }
    // The backup asset dictionary holding the key path shows it on any host.
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(PlistDict{
        {"MAGUI", PlistValue(PlistDict{
                      {"Colors", PlistValue(PlistDict{{"Known", PlistValue("sRGBColor:{1,2,3,100}")}})}})}});
    EXPECT_TRUE(NSTreeNodeUtility::sharedInstance().showNode(*keyNode({"MAGUI.Colors.Known"})));
}

TEST(ShowNode, imageNodesNeedTheHostImageAndAReferenceCopy)
{
    const QString resources = useScratchBundle();
    Utility &u = startWithHost(QStringLiteral("10.8.1"));
    EXPECT_TRUE(plist::writeFile(resources + QStringLiteral("/ReferenceImageCollection.plist"),
                                 PlistValue(PlistDict{{"sub.png", PlistValue("own.png")}})));
    // Comes after the plist is written: a shared helper built earlier could still hold the
    // substitutions it had then.
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup({});
    for (const char *name : {"own.png", "sub.png", "noref.png"})
        touch(u.GetResourceImagePathForName(QLatin1String(name)).value());
    // Only own.png gets a reference copy. sub.png reaches it through the plist entry, and
    // noref.png has neither.
    touch(resources + QStringLiteral("/Images/10.7/own.png"));

    // A key path under Asset_Car is enough to show a plain leaf on 10.8.1, so a hidden result here
    // comes from the image check. Passing plistPath as true hands the decision back to the key
    // path.
    const auto image = [](const char *name, bool plistPath = false) {
        auto n = VTNodeData::create();
        n->setContainer(false);
        n->setImageCollection(PlistDict{{QLatin1String(name), PlistValue("sRGBColor:{1,2,3,100}")}});
        n->setKeyPaths(QStringList{"Asset_Car.Colors.Image"});
        n->setIsImageNodeContainPlistPath(plistPath);
        return n;
    };
    NSTreeNodeUtility &t = NSTreeNodeUtility::sharedInstance();
    EXPECT_TRUE(t.showNode(*image("own.png")));
    EXPECT_TRUE(t.showNode(*image("sub.png")));          // through the substitute's reference copy
    EXPECT_FALSE(t.showNode(*image("noref.png")));       // no reference copy at all
    EXPECT_FALSE(t.showNode(*image("absent.png")));      // not in the host
    EXPECT_TRUE(t.showNode(*image("absent.png", true))); // its key paths decide
}

TEST(IsValidColorAtKeyPath, specialKeysAcceptAnyValue)
{
    startWithHost(QStringLiteral("10.8.1"));
    NSTreeNodeUtility &t = NSTreeNodeUtility::sharedInstance();
    t.setDictFromBackup({});
    // 120 passes under BaseHue and fails under Background, so the key path, not the value, selects
    // the looser rule.
    struct Case
    {
        PlistValue value;
        const char *keyPath;
        bool valid;
    } cases[] = {
        {PlistValue(120), "MAGUI.Colors.Region.BaseHue", true},
        {PlistValue(120), "MAGUI.Colors.Region.Background", false},
        {PlistValue("dark"), "SVGImages.Panel", true},
        {PlistValue(4), "MAGUI.Mixer.emptySlotBGCornerRadius", true},
        {PlistValue(true), "AudioPlugin.UseTrackColorForStrips", true},
        {PlistValue(true), "AudioPlugin.useSharedPanner?audio", true},
        {PlistValue("sRGBColor:{1,2,3,100}"), "MAGUI.Colors.Region.Background", true},
        {PlistValue("not a colour"), "MAGUI.Colors.Region.Background", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.isValidColor(c.value, QLatin1String(c.keyPath)), c.valid) << c.keyPath;
}

TEST(GetAllColorsForTheme, collectsEveryLeafValueUnderEachKeyPath)
{
    PlistDict twoPaths = leaf("A.one", PlistValue("sRGBColor:{1,1,1,100}"));
    twoPaths.insert("keyPaths", PlistValue(strings({"A.one", "A.alias"})));
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(
        group("root", {group("g", {twoPaths, leaf("A.two", PlistValue(3))}), leaf("A.empty"),
                       leaf("A.one", PlistValue("sRGBColor:{2,2,2,100}"))}));
    ASSERT_TRUE(root);
    PlistDict colors;
    // Later leaves overwrite earlier ones key by key: the first sets A.one and A.alias to 1,1,1,
    // then the last changes A.one to 2,2,2 and leaves the alias alone. A.empty has no value and
    // adds no entry.
    NSTreeNodeUtility::getAllColorsForTheme(root.get(), colors);
    EXPECT_EQ(colors.value("A.one"), PlistValue("sRGBColor:{2,2,2,100}")); // the later leaf wins
    EXPECT_EQ(colors.value("A.alias"), PlistValue("sRGBColor:{1,1,1,100}"));
    EXPECT_EQ(colors.value("A.two"), PlistValue(3));
    EXPECT_FALSE(colors.contains("A.empty"));
}

TEST(UseSharedTypes, readsTheBooleanLeafOfTheTrackType)
{
    // The key looked up joins the control found in the image name with the track type: pan.svg and
    // bus give AudioPlugin.useSharedPanner?bus. A type without such a leaf gives false.
    const NSTreeNode::Ptr root = NSTreeNodeUtility::unflattenTree(
        group("root", {leaf("AudioPlugin.useSharedFader?audio", PlistValue(true)),
                       leaf("AudioPlugin.useSharedPanner?audio", PlistValue(1)),
                       leaf("AudioPlugin.useSharedPanner?bus", PlistValue(true))}));
    ASSERT_TRUE(root);
    QString key;
    EXPECT_TRUE(
        NSTreeNodeUtility::useSharedTypesWithRootNode(root.get(), "Images/channel_fader.svg", "audio", &key));
    EXPECT_EQ(key, QStringLiteral("AudioPlugin.useSharedFader?audio"));
    // The key is handed back even when the answer is false.
    EXPECT_FALSE(NSTreeNodeUtility::useSharedTypesWithRootNode(root.get(), "pan.svg", "audio",
                                                               &key)); // 1, not a boolean
    EXPECT_EQ(key, QStringLiteral("AudioPlugin.useSharedPanner?audio"));
    EXPECT_TRUE(NSTreeNodeUtility::useSharedTypesWithRootNode(root.get(), "pan.svg", "bus"));
    EXPECT_FALSE(NSTreeNodeUtility::useSharedTypesWithRootNode(root.get(), "pan.svg", "midi"));
    EXPECT_FALSE(NSTreeNodeUtility::useSharedTypesWithRootNode(root.get(), "pan.svg", ""));
}
