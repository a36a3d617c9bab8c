// The apply: one theme file written into the host, from the asset lists to the last image.
#include "colorizethemehelper.h"
#include "common/defaultskeys.h"
#include "common/hostversion.h"
#include "coreconstants.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QThreadPool>
#include <atomic>

namespace {

const QString kThemeType = QLatin1String(defaultskeys::kLastSelectedThemeType);
const QLatin1String kThemeExtension(".qorvt");
std::atomic<bool> g_serialImages{false};

// Calls the caller's completion once, whichever way the run ends.
class Completion
{
public:
    explicit Completion(std::function<void()> f) : m_state(std::make_shared<State>(std::move(f))) {}
    void operator()() const
    {
        if (m_state->called.exchange(true))
            return;
        if (m_state->f)
            m_state->f();
    }

private:
    struct State
    {
        explicit State(std::function<void()> fn) : f(std::move(fn)) {}
        std::function<void()> f;
        std::atomic<bool> called{false};
    };
    std::shared_ptr<State> m_state;
};

void setThemeType()
{
    if (!UserDefaults::standard().setObject(kThemeType, PlistValue("Theme")))
        qCWarning(lcPorting) << "cannot store the theme type in" << UserDefaults::standard().filePath();
}

// A killed apply can leave temporary files beside any file it writes; the next apply sweeps them,
// beside the host's files, beside the two files it writes outside the host and beside Tintora's own
// defaults (the theme's name and type).
void removeInterruptedWrites(Utility &u)
{
    u.removeInterruptedWrites();
    atomicfile::removeLeftoverTemporariesOf(u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper));
    const QString preferences = ColorizeThemeHelper::hostPreferencesFile();
    if (!preferences.isEmpty())
        atomicfile::removeLeftoverTemporariesOf(preferences);
    UserDefaults::standard().removeInterruptedWrites();
}

} // namespace

bool ColorizeThemeHelper::isThemeFileName(const QString &themeFileName)
{
    return themeFileName.endsWith(kThemeExtension) && !themeFileName.contains(QLatin1Char('/')) &&
           !themeFileName.contains(QChar(0)) && themeFileName != QLatin1String(".") &&
           themeFileName != QLatin1String("..");
}

void ColorizeThemeHelper::setSerialImageStepForTesting(bool serial)
{
    g_serialImages = serial;
}

bool ColorizeThemeHelper::ApplyTheme(const QString &themeFileName, std::function<void()> completion)
{
    const Completion done(std::move(completion));
    Utility &u = Utility::sharedInstance();
    const PlistDict backupDictionary = NSTreeNodeUtility::sharedInstance().dictFromBackup();

    if (themeFileName == QLatin1String("Default.qorvt")) {
        const bool restored = u.RestoreLogicState();
        setThemeType();
        u.removeCustomImages();
        done();
        return restored;
    }
    // Only one plain file name of the theme folder: anything else could name a file elsewhere.
    if (!isThemeFileName(themeFileName)) {
        qCWarning(lcPorting) << "not a theme file name, nothing applied:" << themeFileName;
        done();
        return false;
    }
    std::optional<PlistDict> hostDictionary = u.GetAssetDictionary();
    if (!hostDictionary) {
        qCWarning(lcPorting) << "cannot read the host's asset lists, nothing applied";
        done();
        return false;
    }
    PlistDict dictionary = CreateMutableCopy(PlistValue(*hostDictionary)).toDict();
    const QString themePath = u.getThemeFolderPath() + QLatin1Char('/') + themeFileName;
    const NSTreeNode::Ptr rootTreeNode = NSTreeNodeUtility::sharedInstance().treeFromTheme(themePath);
    if (!rootTreeNode || rootTreeNode->childNodes().empty()) {
        qCWarning(lcPorting) << "no theme to apply in" << themePath << "- nothing applied";
        done();
        return false;
    }

    removeInterruptedWrites(u);
    bool ok = true;
    if (UserDefaults::standard().string(kThemeType) == QLatin1String("Skin"))
        ok = u.RestoreLogicState() && ok;

    AssetCarColorCollection assetCarColorCollection;
    ImageNodeMap imageNodes;
    PlistDict svgKeyPaths;
    updateCustomImagesData(dictionary, backupDictionary, rootTreeNode.get());
    UpdateColors(rootTreeNode.get(), imageNodes, assetCarColorCollection, dictionary, backupDictionary,
                 rootTreeNode.get(), svgKeyPaths);
    fixImageNodes(imageNodes);
    updatePluginGroups(imageNodes, rootTreeNode.get(), svgKeyPaths, dictionary, backupDictionary);
    ok = u.UpdateAssetDictionary(dictionary) && ok;
    u.UpdateAssetCar(assetCarColorCollection);
    setThemeType();
    updateImages(imageNodes, rootTreeNode.get(), svgKeyPaths, backupDictionary, done);
    return ok;
}

void ColorizeThemeHelper::updateCustomImagesData(PlistDict &dictionary, const PlistDict &backupDict,
                                                 const NSTreeNode *rootTreeNode) const
{
    const PlistValue &mapping = m_referenceImageCollection.value(QStringLiteral("customImageDataMapping"));
    if (!mapping.isDict())
        return;
    for (const auto &[keyPath, value] : mapping.toDict())
        SetValueForKeyPath(keyPath, value, dictionary, backupDict, rootTreeNode, true);
}

void ColorizeThemeHelper::fixImageNodes(ImageNodeMap &imageNodes)
{
    // From 10.7.8 on the host draws the swap-locators glyph itself.
    if (Utility::sharedInstance().getLogicProversion() >= hostversion::k10_7_8)
        return;
    const VTNodeList *forward =
        findImageNodes(imageNodes, QStringLiteral("transport_button_glyph_forward.tif"));
    if (!forward || forward->empty() || !forward->front())
        return;
    const VTNodeList nodes = *forward;
    VTNodeData &first = *nodes.front();
    PlistDict collection = first.imageCollection().value_or(PlistDict());
    collection.insert(QStringLiteral("transport_button_glyph_swaplocs.tif"),
                      PlistValue("sRGBColor:{255,255,255,100}"));
    collection.insert(QStringLiteral("transport_button_glyph_swaplocs@2x.tif"),
                      PlistValue("sRGBColor:{255,255,255,100}"));
    collection.insert(QStringLiteral("LOGIC10_7:transport_button_glyph_swaplocs.tif"),
                      PlistValue("sRGBColor:{76,76,76,100}"));
    collection.insert(QStringLiteral("LOGIC10_7:transport_button_glyph_swaplocs@2x.tif"),
                      PlistValue("sRGBColor:{76,76,76,100}"));
    first.setImageCollection(collection);
    imageNodesFor(imageNodes, QStringLiteral("transport_button_glyph_swaplocs.tif")) = nodes;
    imageNodesFor(imageNodes, QStringLiteral("transport_button_glyph_swaplocs@2x.tif")) = nodes;
}

void ColorizeThemeHelper::updateImages(const ImageNodeMap &imageNodes, const NSTreeNode *rootTreeNode,
                                       const PlistDict &svgKeyPaths, const PlistDict &backupDictionary,
                                       std::function<void()> completion) const
{
    // The host's own colours, against which the recolouring finds the source colours.
    std::optional<PlistDict> reference;
    const QString dataPath = Bundle::main().pathForResource(QStringLiteral("data"), QStringLiteral("bin"));
    if (const std::optional<PlistDict> data = NSTreeNodeUtility::readDictionaryFromFile(dataPath)) {
        if (const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(*data)) {
            NSTreeNodeUtility::reloadColorForTheme(tree.get(), backupDictionary);
            PlistDict collection;
            NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(
                collection, NSTreeNodeUtility::flattenTree(tree.get(), true), nullptr);
            reference = collection;
        }
    }

    auto recolour = [&](const QString &name, const VTNodeList &nodes) {
        Utility &u = Utility::sharedInstance();
        const std::optional<QString> backup = u.GetBackupImagePathForName(name);
        const std::optional<QString> live = u.GetResourceImagePathForName(name);
        // A framework part the host lacks gives no paths: that image is skipped.
        if (backup && live)
            updateImage(name, nodes, reference, *live, *backup, svgKeyPaths, rootTreeNode, backupDictionary,
                        false);
    };
    if (g_serialImages) {
        for (const auto &[name, nodes] : imageNodes)
            recolour(name, nodes);
    } else {
        // One task per image name; each writes only its own image's files. The maps do not change
        // while the tasks run.
        dispatch::Group group;
        for (const auto &[name, nodes] : imageNodes)
            group.async([&recolour, &name, &nodes] { recolour(name, nodes); });
        QThreadPool *pool = QThreadPool::globalInstance();
        const bool onPool = !dispatch::isMainThread();
        if (onPool)
            pool->releaseThread(); // a caller on a pool thread gives its slot back while it waits
        group.wait();
        if (onPool)
            pool->reserveThread();
    }

    VTNodeList gradientNodes;
    if (const NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(
            rootTreeNode, QStringLiteral("Colors.Mixer.ChannelStrip_LevelIndicatorLinearOutput"))) {
        for (const NSTreeNode::Ptr &child : node->childNodes())
            gradientNodes.push_back(child->representedObject());
    }
    updateGradientImages(gradientNodes, reference, rootTreeNode, backupDictionary);
    applyTransformationToSVGImages(reference, svgKeyPaths, imageNodes, std::move(completion));
}
