// Plug-in groups into a generated host: group images, asset sets and the bundle's group map.
#include "colorizethemehelper.h"
#include "coreconstants.h"
#include "hostfiles.h"
#include "hostinstaller.h"
#include "imagefile.h"
#include "plugingroup.h"
#include "testsupport/portingfixture.h"
#include "vtnodedata.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each call makes a fresh random id and the same name, so the tests below tell groups apart by
// their place in the list and by their plug-in ids.
std::shared_ptr<PluginGroup> group(const QSet<QString> &ids, qint64 style,
                                   const PluginGroup::Colors &colors = {})
{
    return PluginGroup::initWithId(QUuid::createUuid(), QStringLiteral("Group"), colors, style, ids);
}

// Tests call startHost first: it records the host, takes the backup and seeds the default tree
// that apply then reads through the shared instances. apply runs the colour step and the group
// step and hands back the dictionary it wrote. groupImages looks at the files on disk, while
// groupSets and groupMap look into that dictionary, so a test can check both sides of one apply.
class PluginGroups : public testing::Test
{
protected:
    // A generated host of that version with its backup taken, and the default theme tree over it.
    Utility &startHost(const char *version)
    {
        const QString apps = standardpaths::applications() + "/" + version;
        // The folder is per version, and a host already found there is used again instead of being
        // generated anew.
        if (!QFileInfo::exists(apps)) {
            EXPECT_TRUE(hostinstaller::install(version, apps));
        }
        Utility &u = recordHost(apps + "/" + hostinstaller::defaultBundleName(version));
        // The backup has to exist before the next line, which dereferences the backup dictionary
        // without a check. The ASSERT_ macros return void and so cannot stand in a function with a
        // result; a failed EXPECT_ is recorded and the function goes on.
        EXPECT_TRUE(u.CreateBackup());
        NSTreeNodeUtility::sharedInstance().setDictFromBackup(*u.GetBackupAssetDictionary());
        return u;
    }

    // One apply's group step with these groups; the dictionary is written back as the apply does.
    PlistDict apply(const PluginGroupList &groups, const std::function<void(PlistDict &)> &change = {})
    {
        Utility &u = Utility::sharedInstance();
        // Kept in the fixture because the calls below take raw pointers into the tree.
        root = NSTreeNodeUtility::sharedInstance().defaultTree();
        EXPECT_TRUE(root);
        NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups");
        EXPECT_TRUE(node);
        // updatePluginGroups has no parameter for the groups. They travel in the tree, on this
        // node, and the step finds them through the root.
        node->representedObject()->setPluginGroups(groups);
        // A test may apply more than once; without this the nodes of the earlier apply would still
        // be in the map that UpdateColors is given.
        imageNodes.clear();
        AssetCarColorCollection collection;
        // The colour step runs here for the image nodes it collects. Its dictionary changes go
        // into this copy and are dropped, so the result below differs from the host's dictionary
        // by the caller's change and the group step alone.
        PlistDict scratch = *u.GetAssetDictionary();
        PlistDict svg;
        const PlistDict backup = NSTreeNodeUtility::sharedInstance().dictFromBackup();
        EXPECT_TRUE(ColorizeThemeHelper::UpdateColors(root.get(), &imageNodes, collection, scratch, backup,
                                                      root.get(), svg));
        PlistDict d = *u.GetAssetDictionary();
        // Runs before the group step, so a test can take away entries which that step looks for.
        if (change)
            change(d);
        // The group step works on copies: the theme's nodes, which the image step reads later, stay.
        std::vector<std::pair<PlistValue, std::optional<PlistDict>>> insertNodes;
        // The lookup can give null, hence the test of the pointer. Values are copied instead of
        // the node pointers, since a node altered in place would otherwise be compared with
        // itself.
        if (const VTNodeList *list =
                ColorizeThemeHelper::findImageNodes(imageNodes, "mixer_insert_audio.tif"))
            for (const auto &n : *list)
                insertNodes.emplace_back(n->colorNameRef(), n->imageCollection());
        // With nothing recorded, the comparison after the group step would prove nothing.
        EXPECT_FALSE(insertNodes.empty());
        EXPECT_TRUE(
            ColorizeThemeHelper::sharedInstance().updatePluginGroups(imageNodes, root.get(), svg, d, backup));
        size_t i = 0;
        for (const auto &n : *ColorizeThemeHelper::findImageNodes(imageNodes, "mixer_insert_audio.tif")) {
            EXPECT_EQ(n->colorNameRef(), insertNodes[i].first);
            // The index moves on here, after both comparisons of a node have used the same
            // recorded entry.
            EXPECT_EQ(n->imageCollection(), insertNodes[i++].second);
        }
        // The next apply reads its dictionary from the host again, so it starts from what this one
        // wrote.
        EXPECT_TRUE(u.UpdateAssetDictionary(d));
        return d;
    }

    // With no image name after the colon the path is that of the part's image folder. Cleaning it
    // drops a trailing slash, so callers add "/" and a file name. Code 16 gives the MAGUI folder,
    // 17 and above the MAMixer one.
    QString imageFolder() const
    {
        Utility &u = Utility::sharedInstance();
        const char *part = u.getLogicProversion() < 17 ? "MAGUI:" : "MAMixer:";
        return QDir::cleanPath(*u.GetResourceImagePathForName(part));
    }

    QStringList groupImages() const
    {
        QStringList names = QDir(imageFolder()).entryList({"mixer_insert_audio_*"}, QDir::Files);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const QString &n) { return !hostfiles::isPluginGroupImageName(n); }),
                    names.end());
        return names;
    }

    // A key missing on the way gives an empty dictionary, which the case that removes "Buttons"
    // relies on.
    static PlistDict buttons(const PlistDict &d, const char *part = "MAMixer")
    {
        return d.value(part).toDict().value("AssetSets").toDict().value("Buttons").toDict();
    }

    // The underscore in the prefix keeps the template set "AudioPlugIn" itself out of the list.
    static QStringList groupSets(const PlistDict &d, const char *part = "MAMixer")
    {
        QStringList out;
        for (const QString &name : buttons(d, part).keys())
            if (name.startsWith("AudioPlugIn_"))
                out << name;
        return out;
    }

    // Mind the spelling: this part is "AudioPlugin", while the button sets are named
    // "AudioPlugIn".
    static PlistDict groupMap(const PlistDict &d)
    {
        return d.value("AudioPlugin").toDict().value("PluginGroupMapV2").toDict();
    }

    NSTreeNode::Ptr root;
    ImageNodeMap imageNodes;
};

// The off-text and dim-text colours stay unset, so a map entry made from these colours has
// "onTextColorStr" as its one text key.
const PluginGroup::Colors kColours{.onColor = "sRGBColor:{200,30,30,100}",
                                   .offColor = "sRGBColor:{30,30,200,100}",
                                   .onTextColor = "sRGBColor:{1,1,1,100}"};

} // namespace

// Every group takes its number: a group without plug-ins leaves a gap.
TEST_F(PluginGroups, groupsAreNumberedByPositionAndAnEmptyGroupLeavesAGap)
{
    startHost("12.0.1");
    const PlistDict d = apply({group({"0xA:0x1:0xM", "0xA:0x2:0xM"}, 0, kColours), group({}, 0, kColours),
                               group({"0xC:0x1:0xM"}, 0, kColours)});
    // Two of the three groups have plug-ins and each gets a plain and an @2x file: four files,
    // numbered 1 and 3, with no 2.
    EXPECT_EQ(groupImages(), (QStringList{"mixer_insert_audio_1.tif", "mixer_insert_audio_1@2x.tif",
                                          "mixer_insert_audio_3.tif", "mixer_insert_audio_3@2x.tif"}));
    for (const QString &name : groupImages()) {
        QFile f(imageFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(imagefile::decode(f.readAll())) << name.toStdString();
    }
    EXPECT_EQ(groupSets(d), (QStringList{"AudioPlugIn_1", "AudioPlugIn_3"}));
    // The template's own "#SELF" is the base name; the third group's set must carry it with "_3"
    // added.
    const QString self = buttons(d).value("AudioPlugIn").toDict().value("#SELF").toString();
    EXPECT_EQ(buttons(d).value("AudioPlugIn_3").toDict().value("#SELF"), PlistValue(self + "_3"));
    const PlistDict map = groupMap(d);
    EXPECT_EQ(map.keys(), (QStringList{"0xA:0x1:0xM", "0xA:0x2:0xM", "0xC:0x1:0xM"}));
    // "image" holds the name of the button set, not that of the image file.
    EXPECT_EQ(map.value("0xC:0x1:0xM"),
              PlistValue(PlistDict{{"image", PlistValue("AudioPlugIn_3")},
                                   {"onTextColorStr", PlistValue("sRGBColor:{1,1,1,100}")}}));
    // The written file holds what the dictionary held.
    EXPECT_EQ(readPlist(Utility::sharedInstance().logicFrameworkAssetPlistPaths()[core::kPluginHelper])
                  .value("PluginGroupMapV2"),
              PlistValue(map));
}

TEST_F(PluginGroups, aTextOnlyGroupWithoutInsertButtonNodesGetsEntriesWithoutAnImage)
{
    startHost("12.0.1");
    const PluginGroup::Colors text{.onTextColor = "sRGBColor:{1,1,1,100}",
                                   .offTextColor = "sRGBColor:{2,2,2,100}",
                                   .dimTextColor = "sRGBColor:{3,3,3,100}"};
    Utility &u = Utility::sharedInstance();
    root = NSTreeNodeUtility::sharedInstance().defaultTree();
    // The second group has a style but no colours. With no image to name either, nothing is left
    // to put in an entry, so 0xB is missing from the expected map.
    NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups")
        ->representedObject()
        ->setPluginGroups(PluginGroupList{group({"0xA:0x1:0xM"}, 0, text), group({"0xB:0x1:0xM"}, 3, {})});
    PlistDict d = *u.GetAssetDictionary();
    // Called directly instead of through apply, with an empty node map, so there is no insert
    // button node to draw from. The text colours must reach the map all the same.
    EXPECT_TRUE(ColorizeThemeHelper::sharedInstance().updatePluginGroups({}, root.get(), {}, d, {}));
    EXPECT_EQ(groupMap(d),
              (PlistDict{{"0xA:0x1:0xM",
                          PlistValue(PlistDict{{"offTextColorStr", PlistValue("sRGBColor:{2,2,2,100}")},
                                               {"onTextColorStr", PlistValue("sRGBColor:{1,1,1,100}")},
                                               {"dimTextColorStr", PlistValue("sRGBColor:{3,3,3,100}")}})}}));
    EXPECT_TRUE(groupImages().isEmpty());
    EXPECT_TRUE(groupSets(d).isEmpty());
}

TEST_F(PluginGroups, aPluginInTwoGroupsKeepsTheLastGroupsEntry)
{
    startHost("12.0.1");
    const PlistDict d =
        apply({group({"0xA:0x1:0xM", "0xB:0x1:0xM"}, 2, kColours), group({"0xA:0x1:0xM"}, 0, kColours)});
    // 0xA is in group 1 (style 2) and group 2 (style 0). Were the first entry kept, the image
    // would be "AudioPlugIn_1" and the text colour would be missing.
    EXPECT_EQ(groupMap(d).value("0xA:0x1:0xM").toDict().value("image"), PlistValue("AudioPlugIn_2"));
    EXPECT_EQ(groupMap(d).value("0xA:0x1:0xM").toDict().value("onTextColorStr"),
              PlistValue("sRGBColor:{1,1,1,100}"));
    // A styled group's entry names its image alone.
    EXPECT_EQ(groupMap(d).value("0xB:0x1:0xM"),
              PlistValue(PlistDict{{"image", PlistValue("AudioPlugIn_1")}}));
}

// Below the mixer framework the images and sets go to the MAGUI part.
TEST_F(PluginGroups, atCode16TheGroupsGoIntoTheGuiFramework)
{
    Utility &u = startHost("10.6.3");
    // imageFolder picks its part by this code, so the checks below mean something for 16 alone.
    ASSERT_EQ(u.getLogicProversion(), 16);
    const PlistDict d = apply({group({"0xA:0x1:0xM"}, 4, kColours)});
    EXPECT_EQ(groupImages(), (QStringList{"mixer_insert_audio_1.tif", "mixer_insert_audio_1@2x.tif"}));
    EXPECT_TRUE(imageFolder().contains("MAGUI"));
    EXPECT_EQ(groupSets(d, "MAGUI"), QStringList{"AudioPlugIn_1"});
    // The group has style 4, so its entry has no text colour although kColours sets one.
    EXPECT_EQ(groupMap(d).value("0xA:0x1:0xM"),
              PlistValue(PlistDict{{"image", PlistValue("AudioPlugIn_1")}}));
}

// A second apply removes what the first wrote for groups it no longer has, and only that: the
// host's own style images stay through both.
TEST_F(PluginGroups, aSecondApplyWithFewerGroupsLeavesNoStaleImageSetOrEntry)
{
    startHost("12.0.1");
    // Listed before the first apply and without the filter of groupImages, so the host's own files
    // are in it.
    const QStringList styleImages = QDir(imageFolder()).entryList({"mixer_insert_audio_*"}, QDir::Files);
    ASSERT_FALSE(styleImages.isEmpty());
    apply({group({"0xA:0x1:0xM"}, 1, kColours), group({"0xB:0x1:0xM"}, 0, kColours),
           group({"0xC:0x1:0xM"}, 0, kColours)});
    // Three groups with two files each; the second apply has to bring these six down to two.
    EXPECT_EQ(groupImages().size(), 6);
    const PlistDict second = apply({group({"0xA:0x1:0xM"}, 1, kColours)});
    EXPECT_EQ(groupImages(), (QStringList{"mixer_insert_audio_1.tif", "mixer_insert_audio_1@2x.tif"}));
    EXPECT_EQ(groupSets(second), QStringList{"AudioPlugIn_1"});
    EXPECT_EQ(groupMap(second).keys(), QStringList{"0xA:0x1:0xM"});
    const PlistDict third = apply({});
    EXPECT_TRUE(groupImages().isEmpty());
    EXPECT_TRUE(groupSets(third).isEmpty());
    // The key itself must be gone. groupMap could not show this, as it gives an empty dictionary
    // for a missing key and for an empty map alike.
    EXPECT_FALSE(readPlist(Utility::sharedInstance().logicFrameworkAssetPlistPaths()[core::kPluginHelper])
                     .contains("PluginGroupMapV2"));
    for (const QString &name : styleImages)
        EXPECT_TRUE(QFileInfo::exists(imageFolder() + "/" + name)) << name.toStdString();
}

// Without the "Buttons" template naming its image there is no set to point at: the group gets no
// image and its entries no "image", and the other work goes on.
TEST_F(PluginGroups, withoutATemplateNoSetNoImageAndNoImageEntries)
{
    startHost("12.0.1");
    // Three ways to lack a usable template: no "Buttons" at all, "Buttons" without "AudioPlugIn",
    // and a "#SELF" that is a number instead of a name.
    const std::function<void(PlistDict &)> changes[] = {
        [](PlistDict &d) { d.find("MAMixer")->dict().find("AssetSets")->dict().remove("Buttons"); },
        [](PlistDict &d) {
            d.find("MAMixer")->dict().find("AssetSets")->dict().find("Buttons")->dict().remove("AudioPlugIn");
        },
        [](PlistDict &d) {
            d.find("MAMixer")
                ->dict()
                .find("AssetSets")
                ->dict()
                .find("Buttons")
                ->dict()
                .find("AudioPlugIn")
                ->dict()
                .insert("#SELF", PlistValue(3));
        },
    };
    for (const auto &change : changes) {
        // Needed before each case because apply writes the changed dictionary back: after the
        // first case the second would look for a "Buttons" that is no longer there.
        EXPECT_TRUE(Utility::sharedInstance().RestoreLogicState()); // the earlier case's lists back
        const PlistDict d =
            apply({group({"0xA:0x1:0xM"}, 0, kColours), group({"0xB:0x1:0xM"}, 2, kColours)}, change);
        EXPECT_TRUE(groupImages().isEmpty());
        EXPECT_TRUE(groupSets(d).isEmpty());
        // The unstyled group keeps its text colour. The styled one would have named its image
        // alone, so without an image 0xB gets no entry.
        EXPECT_EQ(groupMap(d),
                  (PlistDict{{"0xA:0x1:0xM", PlistValue(PlistDict{{"onTextColorStr",
                                                                   PlistValue("sRGBColor:{1,1,1,100}")}})}}));
    }
}

// From code 17 a styled group recolours its style image's two marker colours to its on and off
// colours (green where it sets none) and leaves the symbols as the theme has them.
TEST_F(PluginGroups, aStyledGroupRecoloursTheStyleMarkersToItsOnAndOffColours)
{
    Utility &u = startHost("12.0.1");
    const QString source = *u.GetBackupImagePathForName("MAMixer:mixer_insert_audio_brackets.tif");
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    // This format does not premultiply by alpha, so the marker channels can be compared exactly.
    const QImage marked =
        imagefile::decode(sourceFile.readAll())->frames.front().image.convertToFormat(QImage::Format_ARGB32);
    QList<QPoint> on, off;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x) {
            // The two markers differ by one step of red: 103,255,127 is on and 102,255,127 is off.
            // A tolerance here would mix them up.
            const QRgb p = marked.pixel(x, y);
            if (qAlpha(p) == 255 && qGreen(p) == 255 && qBlue(p) == 127 && qRed(p) == 103)
                on << QPoint(x, y);
            if (qAlpha(p) == 255 && qGreen(p) == 255 && qBlue(p) == 127 && qRed(p) == 102)
                off << QPoint(x, y);
        }
    ASSERT_FALSE(on.isEmpty());
    ASSERT_FALSE(off.isEmpty());

    // The off colour is left unset so that the off pixels show the green fallback.
    const PluginGroup::Colors onlyOn{.onColor = "sRGBColor:{200,30,30,100}"};
    apply({group({"0xA:0x1:0xM"}, 1, onlyOn)});
    QFile written(imageFolder() + "/mixer_insert_audio_1.tif");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QImage out =
        imagefile::decode(written.readAll())->frames.front().image.convertToFormat(QImage::Format_ARGB32);
    // The marker positions found in the source are looked up in the result, which needs images of
    // the same size.
    ASSERT_EQ(out.size(), marked.size());
    for (const QPoint &p : on) {
        const QRgb c = out.pixel(p);
        // The ranges allow some shift from 200,30,30, yet an untouched on marker fails them with
        // its red of 103 and green of 255.
        EXPECT_TRUE(qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80)
            << p.x() << "," << p.y() << " " << std::hex << c;
    }
    for (const QPoint &p : off) {
        const QRgb c = out.pixel(p);
        // An untouched off marker has enough green to pass the first test, but its red of 102 and
        // blue of 127 are over the limit of 60.
        EXPECT_TRUE(qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60)
            << p.x() << "," << p.y() << " " << std::hex << c;
    }
}
