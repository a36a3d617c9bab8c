// The default tree coloured from the backup, kept between applies: building it (unflattening
// "data.bin" and reading every leaf's colour from the backup) was the larger part of each apply's
// tree, and a copy of the kept one costs a fraction of that.
#include "foundation/blockarena.h"
#include "foundation/dispatch.h"
#include "nstreenodeutility.h"
#include "utility.h"
#include "vtnodedata.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Everything the coloured tree is made from. The dictionaries compare in constant time while they
// share storage with the kept ones, which they do until "data.bin" or the backup is read again;
// the host's tables are replaced, never changed, when another host is recorded.
struct Inputs
{
    PlistDict defaultTree;
    PlistDict backup;
    std::shared_ptr<const Utility::Tables> tables;
    int versionCode = 0;

    bool sameHost(Utility &u) const { return tables == u.tables() && versionCode == u.getLogicProversion(); }
    bool operator==(const Inputs &other) const
    {
        return tables == other.tables && versionCode == other.versionCode &&
               defaultTree == other.defaultTree && backup == other.backup;
    }
};

struct Coloured
{
    NSTreeNode::Ptr tree; // never changed once kept: every apply gets its own copy
    PlistDict hostColours;
};

struct Kept
{
    std::mutex mutex;
    std::optional<Inputs> inputs;
    std::shared_ptr<const Coloured> coloured;
    bool building = false;
};

// Never destroyed: a pool task may still be filling it while the process ends.
Kept &kept()
{
    static Kept *k = new Kept;
    return *k;
}

Coloured colour(const PlistDict &defaultTree, const PlistDict &backup)
{
    Coloured c;
    c.tree = NSTreeNodeUtility::unflattenTree(defaultTree);
    if (c.tree) {
        NSTreeNodeUtility::reloadColorForTheme(c.tree.get(), backup);
        NSTreeNodeUtility::getAllColorsForTheme(c.tree.get(), c.hostColours);
    }
    return c;
}

using NodeAllocator = foundation::ArenaAllocator<char>;

// The node alone, without its children.
template<typename Allocator> NSTreeNode::Ptr copyRecord(const NSTreeNode &node, const Allocator &allocator)
{
    const std::shared_ptr<VTNodeData> &object = node.representedObject();
    std::shared_ptr<VTNodeData> record = object ? object->copy(allocator) : nullptr;
    // A record's copy shares its plug-in groups, which an apply may change.
    if (record) {
        if (std::optional<PluginGroupList> groups = record->pluginGroups()) {
            for (std::shared_ptr<PluginGroup> &group : *groups) {
                if (group)
                    group = std::make_shared<PluginGroup>(*group);
            }
            record->setPluginGroups(groups);
        }
    }
    return NSTreeNode::treeNodeWithRepresentedObject(std::move(record), allocator);
}

template<typename Allocator> NSTreeNode::Ptr copyNode(const NSTreeNode &node, const Allocator &allocator)
{
    NSTreeNode::Ptr copy = copyRecord(node, allocator);
    copy->reserveChildren(node.childNodes().size());
    for (const NSTreeNode::Ptr &child : node.childNodes()) {
        if (child)
            copy->appendChild(copyNode(*child, allocator));
    }
    return copy;
}

// A copy of the kept tree made a top-level subtree at a time by a few pool tasks and by whoever
// waits for it, which takes the subtrees no task has begun: a busy pool never holds it up.
class ParallelCopy
{
public:
    explicit ParallelCopy(std::shared_ptr<const Coloured> source)
        : m_source(std::move(source)), m_children(m_source->tree->childNodes().size())
    {}

    // Each thread copies into an arena of its own.
    void copySome()
    {
        const std::vector<NSTreeNode::Ptr> &from = m_source->tree->childNodes();
        std::optional<NodeAllocator> allocator;
        for (size_t at = m_next++; at < from.size(); at = m_next++) {
            if (!allocator)
                allocator.emplace(std::make_shared<foundation::BlockArena>());
            NSTreeNode::Ptr child = from[at] ? copyNode(*from[at], *allocator) : nullptr;
            const std::lock_guard lock(m_mutex);
            m_children[at] = std::move(child);
            if (++m_copied == from.size())
                m_allCopied.notify_all();
        }
    }

    NSTreeNode::Ptr take()
    {
        copySome();
        {
            std::unique_lock lock(m_mutex);
            m_allCopied.wait(lock, [this] { return m_copied == m_children.size(); });
        }
        NSTreeNode::Ptr root = copyRecord(*m_source->tree, std::allocator<char>());
        root->reserveChildren(m_children.size());
        for (NSTreeNode::Ptr &child : m_children) {
            if (child)
                root->appendChild(std::move(child));
        }
        return root;
    }

private:
    std::shared_ptr<const Coloured> m_source;
    std::vector<NSTreeNode::Ptr> m_children;
    std::atomic<size_t> m_next = 0;
    std::mutex m_mutex;
    std::condition_variable m_allCopied;
    size_t m_copied = 0;
};

// Keeps the coloured tree of these inputs, built on the pool, unless the host changed meanwhile.
void keepInBackground(Inputs inputs)
{
    dispatch::globalAsync([inputs = std::move(inputs)] {
        Utility &u = Utility::sharedInstance();
        auto built = inputs.sameHost(u)
                         ? std::make_shared<const Coloured>(colour(inputs.defaultTree, inputs.backup))
                         : nullptr;
        const bool good = built && built->tree && inputs.sameHost(u);
        Kept &k = kept();
        const std::lock_guard lock(k.mutex);
        k.building = false;
        if (good) {
            k.inputs = inputs;
            k.coloured = std::move(built);
        }
    });
}

} // namespace

std::function<NSTreeNode::Ptr()>
NSTreeNodeUtility::copyKeptColouredTree(const PlistDict &defaultTreeDictionary,
                                        const PlistDict &backupDictionary, PlistDict &hostColours)
{
    Utility &u = Utility::sharedInstance();
    Inputs inputs{defaultTreeDictionary, backupDictionary, u.tables(), u.getLogicProversion()};
    std::shared_ptr<const Coloured> coloured;
    {
        Kept &k = kept();
        const std::lock_guard lock(k.mutex);
        if (k.coloured && k.inputs && *k.inputs == inputs) {
            coloured = k.coloured;
        } else if (!k.building) {
            // The first call builds its own tree as before while the pool builds the kept one, so
            // it is no slower than without the kept tree.
            k.building = true;
            k.inputs.reset();
            k.coloured.reset();
            keepInBackground(inputs);
        }
    }
    if (!coloured)
        return {};
    hostColours = coloured->hostColours;
    auto copy = std::make_shared<ParallelCopy>(coloured);
    // Three tasks: the largest of the real tree's subtrees holds about two fifths of its nodes.
    const size_t tasks = std::min<size_t>(3, coloured->tree->childNodes().size());
    for (size_t i = 0; i < tasks; ++i)
        dispatch::globalAsync([copy] { copy->copySome(); });
    return [copy] {
        return copy->take();
    };
}
