// The tree walk of an apply: every node of the theme tree goes where the host reads it.
#include "colorizethemehelper.h"
#include "common/keypath.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "vtnodedata.h"

#include <QHash>
#include <optional>

namespace {

const QLatin1String kAssetCar("Asset_Car");
const QLatin1String kSVGImages("SVGImages");
const QLatin1String kRegionValues("Colors.Regions.Values.");
const QLatin1String kTrackGrids("Asset Sets:Track Grids");

// Lists the image nodes by name in the order first met. Looking a name up in the list itself
// would cost a pass over it for each of the tree's hundreds of image names.
class ImageLister
{
public:
    explicit ImageLister(ImageNodeMap &imageNodes) : m_imageNodes(imageNodes)
    {
        for (size_t at = 0; at < imageNodes.size(); ++at)
            m_index.insert(imageNodes[at].first, at);
    }
    void add(const std::shared_ptr<VTNodeData> &data, const PlistDict &imageCollection)
    {
        for (const auto &[name, value] : imageCollection) {
            // The 10.7 variants are recoloured with their base image, never on their own.
            if (name.startsWith(QLatin1String("LOGIC10_7")))
                continue;
            auto at = m_index.constFind(name);
            if (at == m_index.cend()) {
                at = m_index.insert(name, m_imageNodes.size());
                m_imageNodes.emplace_back(name, VTNodeList());
            }
            m_imageNodes[*at].second.push_back(data);
        }
    }

private:
    ImageNodeMap &m_imageNodes;
    QHash<QString, size_t> m_index;
};

struct Walk
{
    ImageLister *imageNodes; // none when the caller listed them beforehand
    AssetCarColorCollection &collection;
    PlistDict &dictionary;
    const PlistDict &backup;
    NSTreeNode *root;
    PlistDict &svgKeyPaths;
    ResultCollector &writes;     // the preference file's
    const keypath::Rules &rules; // taken once: every value written needs them
};

void setValue(const Walk &w, const QString &keyPath, const PlistValue &value)
{
    ColorizeThemeHelper::SetValueForKeyPath(keyPath, value, w.dictionary, w.backup, w.root, false, w.rules);
}

std::optional<Color> colourOf(const Walk &w, const PlistValue &value)
{
    return NSTreeNodeUtility::colorForKey(value, w.backup, w.root, true);
}

QString treeText(const Walk &w, const char *keyPath)
{
    return NSTreeNodeUtility::valueForKeyPath(QLatin1String(keyPath), w.root).toString();
}

// The track header is drawn over the track colour or over a gradient of its own: it stays opaque
// only when neither shows through, that is when the track colour is not the strip background and
// the gradient tops are the folder strip colours.
bool trackHeaderIsOpaque(const Walk &w)
{
    // An absent flag reads as false, as the platform's does.
    const bool useTrackColor =
        NSTreeNodeUtility::valueForKeyPath(
            QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground"), w.root)
            .toBool();
    // Texts only: an absent colour equals nothing.
    auto sameText = [&](const char *a, const char *b) {
        const PlistValue x = NSTreeNodeUtility::valueForKeyPath(QLatin1String(a), w.root);
        const PlistValue y = NSTreeNodeUtility::valueForKeyPath(QLatin1String(b), w.root);
        return x.isString() && y.isString() && x.toString() == y.toString();
    };
    return !useTrackColor &&
           sameText("Colors.TrackHeader.GradientTop", "AudioPlugin.arrangeFolderStripBackgroundColor") &&
           sameText("Colors.TrackHeader.SelectedGradientTop",
                    "AudioPlugin.arrangeFolderSelectedStripBackgroundColor");
}

void storeCatalogueColour(const Walk &w, const QString &keyPath, const PlistValue &value,
                          bool trackHeaderRule)
{
    std::optional<Color> c = colourOf(w, value);
    if (!c)
        return; // an unresolvable colour is left out of the catalogues; the walk goes on
    if (trackHeaderRule &&
        (keyPath == QLatin1String("Asset_Car.Colors.TrackHeader.Background") ||
         keyPath == QLatin1String("Asset_Car.Colors.TrackHeader.SelectedBackground")) &&
        !trackHeaderIsOpaque(w))
        c->a = 0.01;
    w.collection.insert(keyPath, *c);
}

// The fields of a node the walk reads, taken together under the node's lock without copying the
// rest of its record (its image, names and groups): the walk visits every node of the tree.
struct WalkFields
{
    bool container = false;
    bool isImageNodeContainPlistPath = false;
    PlistValue colorNameRef;
    std::optional<PlistDict> imageCollection;
    std::optional<QStringList> keyPaths;
    std::optional<PlistDict> trackGridSettings;
};

WalkFields walkFieldsOf(const VTNodeData &data)
{
    return data.readRecord([](const VTNodeData::Record &r) {
        return WalkFields{r.container,    r.isImageNodeContainPlistPath,
                          r.colorNameRef, r.imageCollection,
                          r.keyPaths,     r.trackGridSettings};
    });
}

// The image part of walkNode alone, in the same order.
void listImageNodes(const NSTreeNode *node, ImageLister &imageNodes)
{
    const std::shared_ptr<VTNodeData> &data = node->representedObject();
    if (!data)
        return;
    const auto [container, imageCollection] = data->readRecord(
        [](const VTNodeData::Record &r) { return std::make_pair(r.container, r.imageCollection); });
    if (container) {
        for (const NSTreeNode::Ptr &child : node->childNodes()) {
            if (child && child->representedObject())
                listImageNodes(child.get(), imageNodes);
        }
        return;
    }
    if (imageCollection && !imageCollection->isEmpty())
        imageNodes.add(data, *imageCollection);
}

void walkNode(const NSTreeNode *node, const Walk &w);

void walkChildren(const NSTreeNode *node, const Walk &w)
{
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (child && child->representedObject())
            walkNode(child.get(), w);
    }
}

void walkNode(const NSTreeNode *node, const Walk &w)
{
    const std::shared_ptr<VTNodeData> &data = node->representedObject();
    if (!data)
        return;
    const WalkFields d = walkFieldsOf(*data);
    if (d.container) {
        walkChildren(node, w);
        return;
    }
    const QStringList keyPaths = d.keyPaths.value_or(QStringList());
    const QString first = keyPaths.value(0);
    const PlistValue &value = d.colorNameRef;

    if (d.imageCollection && !d.imageCollection->isEmpty()) {
        if (w.imageNodes)
            w.imageNodes->add(data, *d.imageCollection);
        if (d.isImageNodeContainPlistPath && !keyPaths.isEmpty() &&
            ColorizeThemeHelper::isValidColor(value, first, w.dictionary)) {
            for (const QString &k : keyPaths) {
                if (k.startsWith(kAssetCar))
                    storeCatalogueColour(w, k, value, false);
                else
                    setValue(w, k, value);
            }
        }
        return;
    }

    if (keyPaths.isEmpty())
        return;
    // The first key path decides the node's kind, whatever the later ones would pass.
    if (ColorizeThemeHelper::isValidColor(value, first, w.dictionary)) {
        for (const QString &k : keyPaths) {
            if (k.startsWith(kAssetCar))
                storeCatalogueColour(w, k, value, true);
            else
                setValue(w, k, value);
        }
        return;
    }
    for (const QString &k : keyPaths) {
        if (k.startsWith(kSVGImages)) {
            const qsizetype question = k.indexOf(QLatin1Char('?'));
            const QString query = question < 0 ? QString() : k.mid(question + 1);
            // A track type drawn with the shared panner or fader has no image of its own.
            if (!query.isEmpty() && NSTreeNodeUtility::useSharedTypesWithRootNode(w.root, k, query))
                continue;
            w.svgKeyPaths.insert(k, value);
        } else if (k.startsWith(kRegionValues)) {
            setValue(w, k, PlistValue(value.toInteger()));
        } else if (k == kTrackGrids) {
            w.writes.add(ColorizeThemeHelper::UpdateTrackGridPreferences(
                {.settings = d.trackGridSettings,
                 .collection = &w.collection,
                 .contentBarBGColor = treeText(w, "Colors.GlobalTracks.ContentBar_BG"),
                 .dictionary = &w.dictionary,
                 .backupDict = &w.backup,
                 .rootTreeNode = w.root}));
        }
    }
}

} // namespace

VTNodeList &ColorizeThemeHelper::imageNodesFor(ImageNodeMap &imageNodes, const QString &name)
{
    for (auto &[key, list] : imageNodes) {
        if (key == name)
            return list;
    }
    imageNodes.emplace_back(name, VTNodeList());
    return imageNodes.back().second;
}

const VTNodeList *ColorizeThemeHelper::findImageNodes(const ImageNodeMap &imageNodes, const QString &name)
{
    for (const auto &[key, list] : imageNodes) {
        if (key == name)
            return &list;
    }
    return nullptr;
}

Result<void> ColorizeThemeHelper::UpdateColors(const NSTreeNode *node, ImageNodeMap *imageNodes,
                                               AssetCarColorCollection &assetCarColorCollection,
                                               PlistDict &dictionary, const PlistDict &backupDictionary,
                                               NSTreeNode *rootTreeNode, PlistDict &svgKeyPaths)
{
    if (!node)
        return {};
    ResultCollector writes;
    Utility &u = Utility::sharedInstance();
    const keypath::Rules rules{u.frameworkNamePrefixes(), u.getLogicProversion()};
    std::optional<ImageLister> lister;
    if (imageNodes)
        lister.emplace(*imageNodes);
    const Walk w{lister ? &*lister : nullptr,
                 assetCarColorCollection,
                 dictionary,
                 backupDictionary,
                 rootTreeNode,
                 svgKeyPaths,
                 writes,
                 rules};
    walkNode(node, w);
    return writes.result();
}

ImageNodeMap ColorizeThemeHelper::listImageNodes(const NSTreeNode *node)
{
    ImageNodeMap imageNodes;
    ImageLister lister(imageNodes);
    if (node)
        ::listImageNodes(node, lister);
    return imageNodes;
}
