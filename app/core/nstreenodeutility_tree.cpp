// Theme trees: a theme file's values over the default tree, the dictionary form and look-ups.
#include "common/defaultskeys.h"
#include "common/hostversion.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/keptfile.h"
#include "nstreenodeutility.h"
#include "thememodellogging.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// The key path indexes alive, few at a time. The count lets a lookup in a tree without one skip
// the lock: missing an index just registered only costs that lookup the search.
// Never destroyed: an apply's index is let go on the pool, which may still run as the process ends.
struct KeyPathIndexes
{
    std::shared_mutex mutex;
    std::vector<const NSTreeNodeUtility::KeyPathIndex *> live;
};
std::atomic<int> g_keyPathIndexCount{0};
KeyPathIndexes &keyPathIndexes()
{
    static KeyPathIndexes *const indexes = new KeyPathIndexes;
    return *indexes;
}

// The nodes treeNodeForKeyPath meets, in its order, by their first key path.
void keyPathsInSearchOrder(NSTreeNode *node, std::vector<std::pair<QString, NSTreeNode *>> &found)
{
    const VTNodeData *record = node->representedObject().get();
    if (!record)
        return;
    const bool container = record->readRecord([&](const VTNodeData::Record &r) {
        if (r.keyPaths && !r.keyPaths->isEmpty())
            found.emplace_back(r.keyPaths->first(), node);
        return r.container;
    });
    if (!container)
        return;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (child)
            keyPathsInSearchOrder(child.get(), found);
    }
}

const QString kTrackGridsKeyPath = QStringLiteral("Asset Sets:Track Grids");
const QString kPluginGroupsKeyPath = QStringLiteral("Asset Sets:PluginGroups");

// Built-in themes of the same name as a user theme of these versions were made over the host's
// default colours, all others over the built-in theme's colours.
constexpr double kNamesakeLow = 3.4;
constexpr double kVersionEpsilon = 0.0001;
constexpr double kNamesakeSpan = 0.3001;

struct DisplayNameRow
{
    const char *keyPath;
    const char *gradientName; // hosts below code 17 draw gradients
    const char *flatName;
};
constexpr std::array<DisplayNameRow, 3> kHostDisplayNames{{
    {"Colors.TrackHeader.GradientTop", "Gradient Top", "Normal"},
    {"Colors.TrackHeader.SelectedGradientTop", "Selected Gradient Top", "Selected"},
    {"Colors.Ruler.GradientTop", "Gradient Top", "Normal"},
}};

std::optional<QString> textOf(const PlistValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> keyPathsOf(const PlistValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList paths;
    for (const PlistValue &p : v.toArray()) {
        if (p.isString())
            paths.append(p.toString());
    }
    return paths;
}

bool flagOf(const PlistValue &v)
{
    return v.toBool(false);
}

NSTreeNode::Ptr unflattenNode(const PlistDict &dict, int versionCode)
{
    auto record = VTNodeData::create();
    record->setName(textOf(dict.value(QStringLiteral("name"))));
    record->setDisplayName(textOf(dict.value(QStringLiteral("displayName"))));
    record->setImageNodeType(textOf(dict.value(QStringLiteral("imageNodeType"))));
    record->setKeyPaths(keyPathsOf(dict.value(QStringLiteral("keyPaths"))));
    record->setColorNameRef(dict.value(QStringLiteral("colorNameRef")));
    const PlistValue &images = dict.value(QStringLiteral("imageCollection"));
    record->setImageCollection(images.isDict() ? std::optional<PlistDict>(images.toDict()) : std::nullopt);
    record->setIsHidden(flagOf(dict.value(QStringLiteral("isHidden"))));
    record->setBackupColorNameRef(dict.value(QStringLiteral("backupColorNameRef")));
    record->setIsImageNodeContainPlistPath(flagOf(dict.value(QStringLiteral("isImageNodeContainPlistPath"))));
    const PlistValue &grid = dict.value(QLatin1String(defaultskeys::kTrackGridSettings));
    record->setTrackGridSettings(grid.isDict() ? std::optional<PlistDict>(grid.toDict()) : std::nullopt);
    const PlistValue &groups = dict.value(QStringLiteral("pluginGroups"));
    if (groups.isArray()) {
        PluginGroupList list;
        for (const PlistValue &g : groups.toArray()) {
            if (g.isDict())
                list.push_back(PluginGroup::fromPlistDictionary(g.toDict()));
        }
        record->setPluginGroups(list);
    }

    NSTreeNode::Ptr node = NSTreeNode::treeNodeWithRepresentedObject(record);
    for (const PlistValue &child : dict.value(QStringLiteral("children")).toArray()) {
        if (child.isDict())
            node->appendChild(unflattenNode(child.toDict(), versionCode));
    }
    const bool container = !node->childNodes().empty();
    record->setContainer(container);
    record->setExpandable(container);

    const std::optional<QString> first = record->firstKeyPath();
    if (!container && first && first->section(QLatin1Char('.'), -1) == QLatin1String("BaseHue"))
        record->setIsHidden(true);
    if (first) {
        for (const DisplayNameRow &row : kHostDisplayNames) {
            if (*first == QLatin1String(row.keyPath))
                record->setDisplayName(
                    QLatin1String(versionCode < hostversion::k10_7_0 ? row.gradientName : row.flatName));
        }
    }
    return node;
}

} // namespace

NSTreeNode::Ptr NSTreeNodeUtility::unflattenTree(const PlistDict &dict)
{
    return unflattenNode(dict, Utility::sharedInstance().getLogicProversion());
}

std::optional<PlistDict> NSTreeNodeUtility::readDefaultTreeDictionary()
{
    // Parsing "data.bin" is a large share of every apply and the file does not change while the
    // application runs, so the parse is kept and read again only when the file is another one.
    // Copies share the kept storage.
    // Never destroyed: pool tasks may read the tree as the process ends.
    static keptfile::Kept<PlistDict> *const kept = new keptfile::Kept<PlistDict>;
    const QString path = Bundle::main().pathForResource(QStringLiteral("data"), QStringLiteral("bin"));
    std::optional<PlistDict> dict = kept->value(path, readDictionaryFromFile);
    if (!dict)
        qCWarning(lcThemeModel) << "the default theme tree resource is missing or unreadable";
    return dict;
}

NSTreeNode::Ptr NSTreeNodeUtility::defaultTree()
{
    const std::optional<PlistDict> dict = readDefaultTreeDictionary();
    return dict ? unflattenTree(*dict) : nullptr;
}

PlistDict NSTreeNodeUtility::flattenTree(const NSTreeNode *node, bool saveAllNodes)
{
    PlistDict dict;
    const std::shared_ptr<VTNodeData> record = node ? node->representedObject() : nullptr;
    if (!record)
        return dict;
    if (saveAllNodes) {
        if (const auto v = record->name())
            dict.insert(QStringLiteral("name"), PlistValue(*v));
        if (const auto v = record->displayName())
            dict.insert(QStringLiteral("displayName"), PlistValue(*v));
        if (const auto v = record->imageNodeType())
            dict.insert(QStringLiteral("imageNodeType"), PlistValue(*v));
        if (const auto v = record->imageCollection())
            dict.insert(QStringLiteral("imageCollection"), PlistValue(*v));
        if (record->isHidden())
            dict.insert(QStringLiteral("isHidden"), PlistValue(true));
        if (record->isImageNodeContainPlistPath())
            dict.insert(QStringLiteral("isImageNodeContainPlistPath"), PlistValue(true));
    }
    if (const auto paths = record->keyPaths()) {
        PlistArray list;
        for (const QString &p : *paths)
            list.append(PlistValue(p));
        dict.insert(QStringLiteral("keyPaths"), PlistValue(list));
    }
    if (const PlistValue value = record->colorNameRef(); !value.isNull())
        dict.insert(QStringLiteral("colorNameRef"), value);
    if (const auto grid = record->trackGridSettings())
        dict.insert(QLatin1String(defaultskeys::kTrackGridSettings), PlistValue(*grid));
    if (const auto groups = record->pluginGroups()) {
        PlistArray list;
        for (const auto &g : *groups) {
            if (g)
                list.append(PlistValue(g->toPlistDictionary()));
        }
        dict.insert(QStringLiteral("pluginGroups"), PlistValue(list));
    }
    PlistArray children;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (child->representedObject())
            children.append(PlistValue(flattenTree(child.get(), saveAllNodes)));
    }
    if (!children.isEmpty())
        dict.insert(QStringLiteral("children"), PlistValue(children));
    return dict;
}

void NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(PlistDict &collection, const PlistDict &dictionary,
                                                       PlistDict *backupColordictionary)
{
    const PlistArray &children = dictionary.value(QStringLiteral("children")).toArray();
    if (!children.isEmpty()) {
        for (const PlistValue &child : children) {
            if (child.isDict())
                GetCollectionOfColorAndKeyPath(collection, child.toDict(), backupColordictionary);
        }
        return;
    }
    const PlistValue &value = dictionary.value(QStringLiteral("colorNameRef"));
    // The leaf's key paths are read in place: a list of them for every leaf was a good part of
    // the theme's read.
    const PlistArray &keyPaths = dictionary.value(QStringLiteral("keyPaths")).toArray();
    const auto firstKeyPath =
        std::find_if(keyPaths.begin(), keyPaths.end(), [](const PlistValue &p) { return p.isString(); });
    if (value.isNull()) {
        if (firstKeyPath == keyPaths.end())
            return;
        const QString first = firstKeyPath->toString();
        if (first == kTrackGridsKeyPath &&
            dictionary.contains(QLatin1String(defaultskeys::kTrackGridSettings)))
            collection.insert(kTrackGridsKeyPath,
                              dictionary.value(QLatin1String(defaultskeys::kTrackGridSettings)));
        else if (first == kPluginGroupsKeyPath && dictionary.contains(QStringLiteral("pluginGroups")))
            collection.insert(kPluginGroupsKeyPath, dictionary.value(QStringLiteral("pluginGroups")));
        return;
    }
    if (backupColordictionary) {
        const PlistValue &backup = dictionary.value(QStringLiteral("backupColorNameRef"));
        for (const PlistValue &keyPath : keyPaths) {
            if (!keyPath.isString())
                continue;
            collection.insert(keyPath.toString(), value);
            if (!backup.isNull())
                backupColordictionary->insert(keyPath.toString(), backup);
        }
        return;
    }
    for (const PlistValue &path : keyPaths) {
        if (!path.isString())
            continue;
        const QString keyPath = path.toString();
        if (collection.contains(keyPath))
            qCWarning(lcThemeModel).noquote()
                << QStringLiteral("Duplicate key path, we should fix this  %1").arg(keyPath);
        collection.insert(keyPath, value);
    }
}

NSTreeNodeUtility::KeyPathIndex::KeyPathIndex(NSTreeNode::Ptr root) : m_root(std::move(root))
{
    std::vector<std::pair<QString, NSTreeNode *>> found;
    if (m_root)
        keyPathsInSearchOrder(m_root.get(), found);
    m_nodes.reserve(qsizetype(found.size()));
    // Backwards, so that of nodes sharing a key path the first the search meets is the one kept.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        m_nodes.insert(it->first, it->second);
    KeyPathIndexes &indexes = keyPathIndexes();
    const std::unique_lock lock(indexes.mutex);
    indexes.live.push_back(this);
    ++g_keyPathIndexCount;
}

NSTreeNodeUtility::KeyPathIndex::~KeyPathIndex()
{
    KeyPathIndexes &indexes = keyPathIndexes();
    const std::unique_lock lock(indexes.mutex);
    std::erase(indexes.live, this);
    --g_keyPathIndexCount;
}

NSTreeNode *NSTreeNodeUtility::treeNodeForKeyPath(const NSTreeNode *node, const QString &keyPath)
{
    if (node && g_keyPathIndexCount.load(std::memory_order_relaxed) > 0) {
        KeyPathIndexes &indexes = keyPathIndexes();
        const std::shared_lock lock(indexes.mutex);
        for (const KeyPathIndex *index : indexes.live) {
            if (index->m_root.get() == node)
                return index->m_nodes.value(keyPath);
        }
    }
    const VTNodeData *record = node ? node->representedObject().get() : nullptr;
    if (!record)
        return nullptr;
    // One look at each record, without copying its key path: this search runs over the whole tree
    // for every reference an apply resolves.
    const auto [matches, container] = record->readRecord([&](const VTNodeData::Record &r) {
        return std::pair(r.keyPaths && !r.keyPaths->isEmpty() && r.keyPaths->first() == keyPath, r.container);
    });
    if (matches)
        return const_cast<NSTreeNode *>(node);
    if (!container)
        return nullptr;
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (NSTreeNode *found = treeNodeForKeyPath(child.get(), keyPath))
            return found;
    }
    return nullptr;
}

PlistValue NSTreeNodeUtility::valueForKeyPath(const QString &keyPath, const NSTreeNode *rootTreeNode)
{
    const NSTreeNode *node = treeNodeForKeyPath(rootTreeNode, keyPath);
    return node ? node->representedObject()->colorNameRef() : PlistValue();
}

// The theme file is read on the pool while the caller builds the default tree, which does not
// depend on it. A read the pool has not begun by the time the caller needs it is done by the
// caller: a busy pool never holds it up.
struct NSTreeNodeUtility::ThemeValues
{
    PlistValue version; // the file's "Version": null without one, or when it did not read
    PlistDict collection;
    PlistDict backupCollection;
};

class NSTreeNodeUtility::ThemeRead
{
public:
    // The file's dictionary is needed only for the values taken from it. The thread that parsed it
    // lets it go once they are handed over: freed on another thread, its thousands of small blocks
    // left the allocator slower for the next apply's parse and tree.
    explicit ThemeRead(const QString &path) : ThemeRead(path, std::make_shared<std::optional<PlistDict>>()) {}

    const QString &path() const { return m_path; }
    // Once only.
    ThemeValues take() { return m_values.take(); }

private:
    ThemeRead(const QString &path, const std::shared_ptr<std::optional<PlistDict>> &parsed)
        : m_path(path),
          m_values(
              [path, parsed] {
                  ThemeValues values;
                  *parsed = readDictionaryFromFile(path);
                  if (*parsed) {
                      values.version = (*parsed)->value(QStringLiteral("Version"));
                      GetCollectionOfColorAndKeyPath(values.collection, **parsed, &values.backupCollection);
                  }
                  return values;
              },
              [parsed] { parsed->reset(); })
    {}

    const QString m_path;
    dispatch::Ahead<ThemeValues> m_values;
};

std::shared_ptr<NSTreeNodeUtility::ThemeRead> NSTreeNodeUtility::beginThemeRead(const QString &path)
{
    return std::make_shared<ThemeRead>(path);
}

NSTreeNode::Ptr NSTreeNodeUtility::treeFromTheme(const QString &path)
{
    return treeFromThemeOver(beginThemeRead(path), nullptr);
}

NSTreeNode::Ptr
NSTreeNodeUtility::treeFromTheme(const QString &path, const PlistDict &defaultTreeDictionary,
                                 std::optional<PlistDict> *hostColours,
                                 const std::function<void(const NSTreeNode::Ptr &)> &whileReading)
{
    return treeFromThemeOver(beginThemeRead(path), &defaultTreeDictionary, hostColours, whileReading);
}

NSTreeNode::Ptr
NSTreeNodeUtility::treeFromTheme(std::shared_ptr<ThemeRead> read, const PlistDict &defaultTreeDictionary,
                                 std::optional<PlistDict> *hostColours,
                                 const std::function<void(const NSTreeNode::Ptr &)> &whileReading)
{
    return treeFromThemeOver(std::move(read), &defaultTreeDictionary, hostColours, whileReading);
}

NSTreeNode::Ptr
NSTreeNodeUtility::treeFromThemeOver(std::shared_ptr<ThemeRead> read, const PlistDict *defaultTreeDictionary,
                                     std::optional<PlistDict> *hostColours,
                                     const std::function<void(const NSTreeNode::Ptr &)> &whileReading)
{
    const QString &path = read->path();
    // The default tree coloured from the backup, before the theme's values go over it.
    const auto keepHostColours = [&](const NSTreeNode *tree) {
        if (!hostColours)
            return;
        PlistDict colours;
        getAllColorsForTheme(tree, colours);
        *hostColours = std::move(colours);
    };
    const QString namesake = builtInThemeFolder() + QLatin1Char('/') + QFileInfo(path).fileName();
    const bool hasNamesake = QFileInfo::exists(namesake);
    const PlistDict backupDict = dictFromBackup();
    NSTreeNode::Ptr root;
    // Without a built-in namesake every version starts from the host's default colours.
    PlistDict keptColours;
    const std::function<NSTreeNode::Ptr()> keptCopy =
        defaultTreeDictionary && !hasNamesake
            ? copyKeptColouredTree(*defaultTreeDictionary, backupDict, keptColours)
            : nullptr;
    if (keptCopy) {
        root = keptCopy();
        if (root && hostColours)
            *hostColours = std::move(keptColours);
    } else {
        root = defaultTreeDictionary ? unflattenTree(*defaultTreeDictionary) : defaultTree();
        if (root && !hasNamesake) {
            reloadColorForTheme(root.get(), backupDict);
            keepHostColours(root.get());
        }
    }
    if (root && whileReading)
        whileReading(root);
    ThemeValues theme = read->take();

    if (theme.version.isNull())
        return nullptr;
    const std::optional<double> version = versionNumber(theme.version);
    if (!version)
        return nullptr;
    const double V = *version;
    PlistDict &collection = theme.collection;
    PlistDict &backupCollection = theme.backupCollection;
    if (!root)
        return nullptr;

    bool isBundleTheme = false;
    if (hasNamesake) {
        if (kNamesakeLow - V < kVersionEpsilon && kNamesakeLow - V > -kNamesakeSpan) {
            reloadColorForTheme(root.get(), backupDict);
            keepHostColours(root.get());
        } else {
            PlistDict builtIn;
            PlistDict builtInBackup;
            if (const auto builtInDict = readDictionaryFromFile(namesake))
                GetCollectionOfColorAndKeyPath(builtIn, *builtInDict, &builtInBackup);
            FixColor(root.get(), builtIn, kCurrentVersionNumber, false, &builtInBackup, backupDict,
                     root.get());
            isBundleTheme = true;
        }
    }

    FixColor(root.get(), collection, V, isBundleTheme, &backupCollection, backupDict, root.get());
    // The tree is good either way; a failed save is logged and the file is migrated next time.
    if (kCurrentVersionNumber - V > kVersionEpsilon)
        (void)saveTheme(root.get(), path, false);
    // The theme's collections are freed on the pool: that is a noticeable share of the time
    // the caller waits for its tree.
    dispatch::globalAsync([theme = std::move(theme)] {});
    return root;
}
