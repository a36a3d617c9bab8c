/*
 * Turns a list of element key paths into matching lists of key paths, template pages and colour
 * pairings, taking each symbol from a node tree. collectSymbolLists first gathers the key paths it
 * will need, lets KeyPathIndex find them in one walk, then takes the elements in order to choose
 * symbols and pages. An element may carry an option after a question mark, and a boolean node
 * elsewhere in the tree decides whether it uses its base's symbol. The tree can change too: an
 * element without a usable page gets "default" written to its node.
 */
#include "symbollists.h"

#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "templatename.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace symbollists {

PlistArray readSvgKeyPathList()
{
    const std::optional<PlistValue> list =
        plist::readFile(Bundle::main().resourcePath() + QStringLiteral("/svgKeyPathList.plist"));
    if (!list || !list->isArray())
        return {};
    return list->toArray();
}

namespace {

// The word "fader" in any letter case picks the fader switch, anything else the panner one:
// "Strip.volumeFader?Left" with option "Left" gives "AudioPlugin.useSharedFader?Left".
QString sharedStyleKey(const QString &element, const QString &option)
{
    return (element.contains(QLatin1String("Fader"), Qt::CaseInsensitive)
                ? QStringLiteral("AudioPlugin.useSharedFader?")
                : QStringLiteral("AudioPlugin.useSharedPanner?")) +
           option;
}

bool isSharedStyle(const PlistValue &value)
{
    return Utility::isNumberTypeBool(value) && value.toBool();
}

} // namespace

// The key is returned even when the style is not shared; without an option there is none, and
// setNodeColorNameRef does nothing when given no key.
std::pair<bool, std::optional<QString>> sharedStyleOption(const NSTreeNode *root, const QString &element,
                                                          const QString &option)
{
    if (option.isEmpty())
        return {false, std::nullopt};
    const QString key = sharedStyleKey(element, option);
    return {isSharedStyle(nodeValueAtKeyPath(key, root)), key};
}

void setNodeColorNameRef(const std::optional<QString> &keyPath, const std::optional<QString> &value,
                         NSTreeNode *root)
{
    if (!keyPath)
        return;
    NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(root, *keyPath);
    if (!node || !node->representedObject())
        return;
    // A missing value overwrites the old reference with an empty one instead of leaving it.
    node->representedObject()->setColorNameRef(value ? PlistValue(*value) : PlistValue());
}

namespace {

QString templatePage(const QString &base, const QString &symbol)
{
    const qsizetype hash = base.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return base + QLatin1Char('/') + symbol + QLatin1String(".html");
    // Text between the first and last # is dropped: "A#b#c" with symbol "s" gives "A/s/c.html",
    // while plain "A" gives "A/s.html".
    const QString last = base.mid(base.lastIndexOf(QLatin1Char('#')) + 1);
    return base.left(hash) + QLatin1Char('/') + symbol + QLatin1Char('/') + last + QLatin1String(".html");
}

// The first node, in the order a key path search visits them, of each key path asked for: one walk
// over the tree in place of a search from the root for each element, its base and its option.
class KeyPathIndex
{
public:
    KeyPathIndex(NSTreeNode *root, QSet<QString> wanted) : m_wanted(std::move(wanted)) { visit(root); }

    // Null for a key path outside the wanted set, even if the tree has it.
    NSTreeNode *node(const QString &keyPath) const { return m_nodes.value(keyPath); }
    PlistValue value(const QString &keyPath) const
    {
        const NSTreeNode *found = node(keyPath);
        // The reference is read at the time of the call, so a "default" written for one element is
        // seen by later elements based on it.
        return found ? found->representedObject()->colorNameRef() : PlistValue();
    }

private:
    // The rules of NSTreeNodeUtility::treeNodeForKeyPath: a node is matched before its children, and
    // neither a node without a record nor a leaf is looked into.
    void visit(NSTreeNode *node)
    {
        if (!node || m_nodes.size() == m_wanted.size())
            return;
        const std::shared_ptr<VTNodeData> record = node->representedObject();
        if (!record)
            return;
        if (const std::optional<QString> keyPath = record->firstKeyPath();
            keyPath && m_wanted.contains(*keyPath) && !m_nodes.contains(*keyPath))
            m_nodes.insert(*keyPath, node);
        if (!record->isContainer())
            return;
        for (const NSTreeNode::Ptr &child : node->childNodes())
            visit(child.get());
    }

    QSet<QString> m_wanted;
    QHash<QString, NSTreeNode *> m_nodes;
};

std::optional<QString> optionOf(const QStringList &parts)
{
    // "a?b?c" gives "b", "a?" gives an empty option and "a" gives none.
    return parts.size() >= 2 ? std::optional<QString>(parts.at(1)) : std::nullopt;
}

} // namespace

void collectSymbolLists(NSTreeNode *root, const PlistArray &elements, const QString &pagesFolder,
                        const SymbolOptionTable &options, SymbolLists &lists)
{
    QSet<QString> wanted;
    for (const PlistValue &entry : elements) {
        if (!entry.isString())
            continue;
        const QString element = entry.toString();
        const QStringList parts = element.split(QLatin1Char('?'));
        // Every path the second loop looks up must be added here, or the index will not find it.
        wanted << element << (parts.isEmpty() ? element : parts.at(0));
        if (const std::optional<QString> option = optionOf(parts); option && !option->isEmpty())
            wanted << sharedStyleKey(element, *option);
    }
    const KeyPathIndex index(root, std::move(wanted));

    for (const PlistValue &entry : elements) {
        if (!entry.isString())
            continue;
        const QString element = entry.toString();
        NSTreeNode *node = index.node(element);
        if (!node || !node->representedObject())
            continue;
        const PlistValue value = node->representedObject()->colorNameRef();
        if (!value.isString())
            continue;
        QString symbol = value.toString();

        const QStringList parts = element.split(QLatin1Char('?'));
        const std::optional<QString> option = optionOf(parts);
        const QString base = parts.isEmpty() ? element : parts.at(0);
        // No step below skips the element, so the lists stay in step.
        lists.svgKeyPaths << element;

        const bool shared =
            !option || option->isEmpty() || isSharedStyle(index.value(sharedStyleKey(element, *option)));
        // "A?x" with its switch on, or "A?", takes the symbol of "A". Without an option the
        // element counts as shared for the pairing but keeps its own symbol.
        if (option && shared) {
            const PlistValue baseValue = index.value(base);
            symbol = baseValue.isString() ? baseValue.toString() : QStringLiteral("default");
        }

        // The symbol comes from a theme file: it may only name one template of the folder.
        QString page = templatePage(base, symbol);
        // The name is tested first, so a symbol that fails never reaches the file lookup. The
        // element's own node is reset, even when the symbol came from its base.
        if (!isTemplateName(symbol) || !QFileInfo(pagesFolder + QLatin1Char('/') + page).isFile()) {
            node->representedObject()->setColorNameRef(PlistValue(QStringLiteral("default")));
            page = templatePage(base, QStringLiteral("default"));
        }
        lists.svgKeyPathsValue << QStringLiteral("./") + page;
        lists.svgColorMapping << options.pairing(shared ? QString() : option.value_or(QString()));
    }
}

} // namespace symbollists
