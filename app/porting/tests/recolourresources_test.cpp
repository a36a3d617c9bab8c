// The generated recolouring tables and reference images of the built application against the
// default tree and generated stand-in hosts: every image node is covered, and every way of
// recolouring is taken by at least one real image.
#include "editorbridge.h"
#include "hostinstaller.h"
#include "imagetestsupport.h"
#include "testsupport/hostversionnames.h"
#include "testsupport/portingfixture.h"
#include "vocabulary/vocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace imagetest;

namespace {

const QString kVersion107Prefix = QStringLiteral("LOGIC10_7:");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool exists(const std::optional<QString> &path)
{
    return path && QFileInfo::exists(*path);
}

// A theme colour unlike any the host draws, different per node so that nodes stay apart.
QString themeColor(int index)
{
    return QStringLiteral("sRGBColor:{%1,%2,%3,100}").arg(200 - index % 50).arg(20 + index % 30).arg(150);
}

// The default tree's image nodes as the apply pipeline collects them: image name -> nodes, each
// node carrying a theme colour of its own.
ImageNodeMap defaultImageNodes()
{
    ImageNodeMap map;
    int index = 0;
    for (const VocabularyNode *leaf : Vocabulary::builtIn().leaves()) {
        if (!leaf->isImageNode())
            continue;
        auto n = VTNodeData::create();
        n->setContainer(false);
        PlistDict collection;
        for (const auto &[image, color] : leaf->imageCollection)
            collection.insert(image, color);
        n->setImageCollection(collection);
        QStringList keyPaths;
        for (const GatedKeyPath &k : leaf->keyPaths)
            keyPaths.append(k.path);
        n->setKeyPaths(keyPaths);
        if (!leaf->imageNodeType.isEmpty())
            n->setImageNodeType(leaf->imageNodeType);
        n->setColorNameRef(PlistValue(themeColor(index++)));
        for (const auto &[image, color] : leaf->imageCollection) {
            if (image.startsWith(kVersion107Prefix))
                continue;
            auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == image; });
            if (it == map.end())
                it = map.insert(map.end(), {image, {}});
            it->second.push_back(n);
        }
    }
    return map;
}

// Records what is handed to the renderer and completes at once.
class RecordingBridge final : public EditorBridge
{
public:
    void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                std::function<void()> completion) override
    {
        requests.push_back(svgCollections);
        completion();
    }
    std::vector<PlistDict> requests;
};

// A generated stand-in host of the given version, recorded as start-up does, with the built
// application's tables loaded for it.
class RecolourResources : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        const QString version = QString::fromLatin1(GetParam());
        const auto host = hostinstaller::install(version, standardpaths::applications());
        ASSERT_TRUE(host) << host.error.toStdString();
        ASSERT_TRUE(Utility::sharedInstance().isSupportedLogicProVersion(host.bundlePath));
        // As start-up does: a host image is only changed when it has its backup copy.
        ASSERT_TRUE(recordHost(host.bundlePath).CreateBackup());
        ColorizeThemeHelper::resetSharedInstanceForTesting();
    }

    // The reference copy updateImage recolours, and the name its parameters are looked up under.
    static std::optional<std::pair<QString, QString>> reference(const QString &imageName)
    {
        Utility &u = Utility::sharedInstance();
        if (const auto own = u.GetImageResourcePath(imageName); exists(own))
            return std::pair{*own, imageName};
        const auto substitute = ColorizeThemeHelper::sharedInstance().getReferenceImage(imageName);
        if (substitute && !substitute->isEmpty()) {
            if (const auto path = u.GetImageResourcePath(*substitute); exists(path))
                return std::pair{*path, *substitute};
        }
        return std::nullopt;
    }
};

} // namespace

TEST_P(RecolourResources, everyImageNodeOfTheDefaultTreeHasAReferenceCopy)
{
    Utility &u = Utility::sharedInstance();
    int covered = 0;
    for (const auto &[imageName, nodes] : defaultImageNodes()) {
        // Images this host does not have are not recoloured (nor shown) on it.
        if (!exists(u.GetResourceImagePathForName(imageName)) && !u.isCustomImage(imageName))
            continue;
        EXPECT_TRUE(reference(imageName).has_value()) << imageName.toStdString();
        ++covered;
    }
    EXPECT_GT(covered, 50);
}

// Runs each table's images through the recolouring as updateImage would, and checks the pixels of
// the part each way of recolouring works on.
TEST_P(RecolourResources, everyWayOfRecolouringIsTakenByARealImage)
{
    const ColorizeThemeHelper &helper = ColorizeThemeHelper::sharedInstance();
    const bool from107 = Utility::sharedInstance().getLogicProversion() >= 17;
    QSet<QString> taken;
    for (const auto &[imageName, nodes] : defaultImageNodes()) {
        const auto ref = reference(imageName);
        if (!ref || helper.svgImageCollection().contains(imageName))
            continue;
        const auto &[path, refName] = *ref;
        const QByteArray before = readFile(path);
        const PlistValue &blend = helper.newBlendImageCollection().value(refName);
        const std::optional<PlistDict> params = blend.isDict() ? std::optional(blend.toDict()) : std::nullopt;
        const PlistValue alphas = helper.ignoreImageAlphaCollection().value(refName);
        const std::optional<PlistArray> alphaList =
            alphas.isArray() ? std::optional(alphas.toArray()) : std::nullopt;
        const bool markers = helper.specialBlendImageCollection().contains(refName);
        const bool layered = helper.multilayerImageCollection().contains(refName);
        const std::optional<QString> refArg = refName == imageName ? std::nullopt : std::optional(refName);
        const auto after = layered ? helper.applyTransformationToMultiLayerImages(
                                         before, nodes, params, imageName, alphaList, refArg, nullptr, {})
                                   : helper.applyTransformation(before, nodes, params, imageName, markers,
                                                                alphaList, refArg, nullptr, {});
        ASSERT_TRUE(after) << imageName.toStdString();
        const imagefile::File in = decode(before);
        const imagefile::File out = decode(*after);
        const QImage &a = in.frames.front().image;
        const QImage &b = out.frames.front().image;
        const auto changedIn = [&](QRect area) {
            area = area.intersected(a.rect());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (pixel(a, x, y) != pixel(b, x, y))
                        return true;
            return false;
        };
        SCOPED_TRACE(imageName.toStdString());
        if (layered) {
            ASSERT_GT(in.frames.size(), 1u);
            EXPECT_EQ(out.frames.size(), 1u);
            taken.insert(QStringLiteral("multi-layer"));
        } else if (markers) {
            // the bottom row holds only marker colours, which no source colour matches
            ASSERT_EQ(in.frames.size(), out.frames.size());
            EXPECT_TRUE(changedIn(QRect(0, a.height() - 1, a.width(), 1)));
            taken.insert(QStringLiteral("markers"));
        } else if (params && params->contains(QStringLiteral("RectToSourceColorCollection"))) {
            for (const auto &[key, color] :
                 params->value(QStringLiteral("RectToSourceColorCollection")).toDict()) {
                const QStringList n = key.split(QLatin1Char(' '));
                EXPECT_TRUE(changedIn(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())))
                    << key.toStdString();
            }
            taken.insert(QStringLiteral("rectangles"));
        } else if (params) {
            EXPECT_TRUE(changedIn(a.rect()));
            taken.insert(QStringLiteral("node colours"));
        } else {
            EXPECT_TRUE(changedIn(a.rect()));
            taken.insert(QStringLiteral("exact replacement"));
        }
        if (alphaList)
            taken.insert(QStringLiteral("alpha list"));
    }

    // Gradients: the gradient nodes of the default tree paint each gradient image.
    VTNodeList gradientNodes;
    int index = 0;
    for (const VocabularyNode *leaf : Vocabulary::builtIn().leaves()) {
        if (leaf->firstKeyPath().contains(QLatin1String("gradient.[")))
            gradientNodes.push_back(
                node(QString(), QString(), themeColor(index++), QString(), leaf->firstKeyPath()));
    }
    for (const auto &[imageName, value] : helper.gradientImageCollection()) {
        const auto ref = reference(imageName);
        ASSERT_TRUE(ref) << imageName.toStdString();
        const auto after = helper.applyGradientTransformation(readFile(ref->first), gradientNodes,
                                                              value.toString(), nullptr, {});
        ASSERT_TRUE(after) << imageName.toStdString();
        const QImage b = decode(*after).frames.front().image;
        bool painted = false;
        for (int y = 0; y < b.height() && !painted; ++y)
            for (int x = 0; x < b.width() && !painted; ++x)
                painted = pixel(b, x, y).alpha() > 0;
        EXPECT_TRUE(painted) << imageName.toStdString();
        taken.insert(QStringLiteral("gradients"));
    }

    // Template images go to the renderer.
    RecordingBridge bridge;
    std::optional<EditorBridge::Registration> registration;
    registration.emplace(bridge);
    helper.applyTransformationToSVGImages(std::nullopt, {}, defaultImageNodes(), [](const Result<void> &) {});
    registration.reset();
    for (const PlistDict &request : bridge.requests) {
        for (const auto &[templatePath, entry] : request) {
            EXPECT_FALSE(entry.toDict().value(QStringLiteral("imageCollection")).toArray().isEmpty());
            taken.insert(QStringLiteral("templates"));
        }
    }

    QStringList expected = {"exact replacement", "markers", "node colours", "alpha list", "gradients"};
    if (from107)
        expected << "rectangles"
                 << "multi-layer"
                 << "templates";
    for (const QString &way : expected)
        EXPECT_TRUE(taken.contains(way)) << way.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hosts, RecolourResources, ::testing::Values("10.6.3", "10.7.7", "11.0.0", "12.0.1"),
                         testsupport::hostVersionCaseName);
