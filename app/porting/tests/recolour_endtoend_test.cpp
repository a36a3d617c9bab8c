// A built-in theme's images written into a generated host: the images whose nodes the theme
// changes carry the theme's colours afterwards, the others are the host's own again.
#include "hostinstaller.h"
#include "imagetestsupport.h"
#include "nstreenodeutility.h"
#include "testsupport/portingfixture.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so the test checks
// for content before it judges an image.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Walks the tree depth first and takes nodes from leaves. A node naming several images is added
// under each of them, and an image named by several nodes gathers them in tree order. The map is
// searched from the front and extended at its end, so images stay in the order first met.
void collectImageNodes(const NSTreeNode *node, ImageNodeMap &map)
{
    if (node->isLeaf()) {
        const auto &data = node->representedObject();
        if (!data || !data->isImageNode())
            return;
        for (const auto &[image, color] : data->imageCollection().value_or(PlistDict())) {
            if (image.startsWith(QLatin1String("LOGIC10_7:")))
                continue;
            auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == image; });
            if (it == map.end())
                it = map.insert(map.end(), {image, {}});
            it->second.push_back(data);
        }
        return;
    }
    for (const auto &child : node->childNodes())
        collectImageNodes(child.get(), map);
}

// First key path -> the default tree's value, as the apply pipeline compares node values with it.
void collectDefaults(const NSTreeNode *node, PlistDict &defaults)
{
    if (node->isLeaf()) {
        const auto &data = node->representedObject();
        const QStringList keyPaths = data ? data->keyPaths().value_or(QStringList()) : QStringList();
        // A leaf without data or key paths has nothing to be filed under and is left out.
        if (!keyPaths.isEmpty())
            defaults.insert(keyPaths.front(), data->colorNameRef());
        return;
    }
    for (const auto &child : node->childNodes())
        collectDefaults(child.get(), defaults);
}

// Fully transparent pixels are skipped, as their colour does not show. The mask drops the alpha
// byte, so 0x80c81e1e and 0xffc81e1e both count as 0xc81e1e.
QSet<QRgb> colorsOf(const QImage &image)
{
    QSet<QRgb> colors;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            if (rgba.pixelColor(x, y).alpha() > 0)
                colors.insert(rgba.pixelColor(x, y).rgb() & 0xffffff);
    return colors;
}

// Each channel may be off by up to 2: a wanted red of 200 accepts 198 to 202. All three channels
// must fit in the same colour.
bool holdsColor(const QSet<QRgb> &colors, QColor wanted)
{
    return std::any_of(colors.begin(), colors.end(), [&](QRgb c) {
        return std::abs(qRed(c) - wanted.red()) <= 2 && std::abs(qGreen(c) - wanted.green()) <= 2 &&
               std::abs(qBlue(c) - wanted.blue()) <= 2;
    });
}

} // namespace

TEST(RecolourEndToEnd, aBuiltInThemesImagesCarryItsColoursInTheHost)
{
    const auto host = hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    ASSERT_TRUE(host) << host.error.toStdString();
    ASSERT_TRUE(Utility::sharedInstance().isSupportedLogicProVersion(host.bundlePath));
    Utility &u = recordHost(host.bundlePath);
    ASSERT_TRUE(u.CreateBackup());
    // Comes after the host is recorded, so the helper fetched below is not one left from an
    // earlier host.
    ColorizeThemeHelper::resetSharedInstanceForTesting();

    NSTreeNodeUtility &trees = NSTreeNodeUtility::sharedInstance();
    // Read right after the backup and before an image is touched, so the live dictionary can serve
    // as the backup one here.
    const PlistDict backupDict = u.GetAssetDictionary().value();
    // Has to come before the theme and default trees are asked for, as they are built over this
    // dictionary.
    trees.setDictFromBackup(backupDict);
    const NSTreeNode::Ptr theme =
        trees.treeFromTheme(NSTreeNodeUtility::builtInThemeFolder() + "/Ocean.qorvt");
    ASSERT_TRUE(theme);
    const NSTreeNode::Ptr defaultTree = trees.defaultTree();
    ASSERT_TRUE(defaultTree);
    PlistDict defaults;
    collectDefaults(defaultTree.get(), defaults);

    ImageNodeMap images;
    collectImageNodes(theme.get(), images);
    const ColorizeThemeHelper &helper = ColorizeThemeHelper::sharedInstance();
    // Counted so that a loop which skips nearly everything cannot pass.
    int recoloured = 0, putBack = 0;
    for (const auto &[name, nodes] : images) {
        const auto live = u.GetResourceImagePathForName(name);
        const auto backup = u.GetBackupImagePathForName(name);
        // Left out are images this host lacks and those in the SVG collection.
        if (!live || !backup || !QFile::exists(*live) || helper.svgImageCollection().contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        // Taken before the update, to tell afterwards whether the file was rewritten with other
        // bytes.
        const QByteArray shipped = readFile(*live);
        helper.updateImage(name, nodes, defaults, *live, *backup, {}, theme.get(), backupDict, false);
        const QByteArray now = readFile(*live);
        // With its nodes at their default values the image must equal the backup byte for byte,
        // not just look alike.
        if (ColorizeThemeHelper::isUnchanged(nodes, defaults)) {
            EXPECT_EQ(now, readFile(*backup)) << "the host's own image is put back";
            ++putBack;
            continue;
        }
        ASSERT_FALSE(now.isEmpty());
        if (now == shipped)
            continue; // the theme colours nodes this image's pixels do not show
        ++recoloured;
        // Some node's theme colour is now in the image (sources matched exactly or within margins
        // take the target colour itself).
        const QSet<QRgb> present = colorsOf(decode(now).frames.front().image);
        // One node's colour is enough: the flag is joined with "or" over the nodes, and a node
        // whose colour does not resolve is passed over.
        bool carries = false;
        for (const auto &n : nodes) {
            const auto target =
                NSTreeNodeUtility::colorForKey(n->colorNameRef(), backupDict, theme.get(), false);
            if (!target)
                continue;
            // The colour is looked for in two forms, from its own components and converted to
            // sRGB. Where the conversion gives nothing, the unconverted colour is used for both.
            const Color s = target->toSRGB().value_or(*target);
            carries = carries || holdsColor(present, stored(target->r, target->g, target->b)) ||
                      holdsColor(present, QColor::fromRgbF(float(s.r), float(s.g), float(s.b)));
        }
        EXPECT_TRUE(carries);
    }
    EXPECT_GT(recoloured, 20);
    EXPECT_GT(putBack, 0) << "the theme leaves some images at their default colours";

    // The built-in theme changes the mute buttons' colours, so the marker image is rewritten.
    const QString mute = QStringLiteral("mute_button_segmented_matte_sm.tif");
    const auto it =
        std::find_if(images.begin(), images.end(), [&](const auto &e) { return e.first == mute; });
    // The loop skips images it cannot find, but this one must be there, and the iterator has to be
    // valid for the checks on this image to mean anything.
    ASSERT_NE(it, images.end());
    EXPECT_NE(readFile(u.GetResourceImagePathForName(mute).value()),
              readFile(u.GetBackupImagePathForName(mute).value()));
}
