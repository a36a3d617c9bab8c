// Colours of a theme tree: default colours from the host and the resolution of a node's value.
#include "common/hexstring.h"
#include "coreconstants.h"
#include "nstreenodeutility.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QSet>

namespace {

const QString kAssetRef = QStringLiteral("AssetRef:");
const QString kAssetRefColors = QStringLiteral("AssetRef:Colors.");
const QString kDimTitleRef = QStringLiteral("AssetRef:Colors.Mixer.ChannelStrip_Insert_Audio_Title_Dim");

constexpr int kMaxReferenceChain = NSTreeNodeUtility::kMaxReferenceChain;

// Tests the prefix only; whether the rest can be read as a colour is decided by HexString.
bool isColorString(const QString &text)
{
    for (const char *kind : core::kColorStringKinds) {
        if (text.startsWith(QLatin1String(kind)))
            return true;
    }
    return false;
}

// The host's colour at "AssetSets" -> "Colors" -> the reference's parts, or null.
const PlistValue *hostColorFor(const QString &reference, const PlistDict &dict)
{
    // "AssetRef:Colors.Mixer.X" leaves "Mixer.X", looked up as "Mixer" and then "X". The returned
    // pointer leads into dict, so it must not outlive it.
    QString rest = reference;
    if (rest.startsWith(kAssetRefColors))
        rest = rest.mid(kAssetRefColors.size());
    const PlistValue *s = &dict.value(QStringLiteral("AssetSets"));
    if (!s->isDict() || !s->toDict().contains(QStringLiteral("Colors")))
        return nullptr;
    s = &s->toDict().value(QStringLiteral("Colors"));
    for (const QString &part : rest.split(QLatin1Char('.'))) {
        const QString name = part.trimmed();
        if (!s->isDict() || !s->toDict().contains(name))
            return nullptr;
        s = &s->toDict().value(name);
    }
    return s;
}

// Follows one value through the host's dictionary and the theme tree until it reaches a colour
// string. The set of followed references grows along the chain and is never cleared, so each
// lookup needs its own object. The dictionary and tree are only referred to and must outlive it.
class Resolver
{
public:
    Resolver(const PlistDict &dict, const NSTreeNode *root, bool srgb)
        : m_dict(dict), m_root(root), m_srgb(srgb)
    {}

    std::optional<Color> resolve(const PlistValue &value)
    {
        if (!value.isString())
            return std::nullopt;
        QString text = value.toString();
        // Text from "#" on is dropped before anything is compared, so references that differ only
        // there count as the same one in the loop check.
        const qsizetype comment = text.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            text.truncate(comment);
        if (isColorString(text))
            return HexString::fromString(text, m_srgb);
        if (!text.startsWith(kAssetRef))
            return std::nullopt; // "rgba(" values among them
        // A reference met again means the chain went round: it has no colour.
        if (m_followed.contains(text) || m_followed.size() >= kMaxReferenceChain)
            return std::nullopt;
        // Recorded before any recursion, or a loop would not be noticed. With 256 references
        // already followed, the next one gives none.
        m_followed.insert(text);

        const QString keyPath = text.mid(kAssetRef.size());
        const PlistValue *found = hostColorFor(text, m_dict);
        if (!found) {
            // The host has no entry, so the tree alone decides. Its key path keeps the "Colors."
            // part that the host lookup strips.
            const NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(m_root, keyPath);
            return node ? resolve(node->representedObject()->colorNameRef()) : std::nullopt;
        }
        // A reference that stops at a group finds a dictionary, which has no colour.
        if (!found->isString())
            return std::nullopt;
        const QString hostValue = found->toString();
        // A host entry that is itself a reference is followed without asking the tree about this
        // key path. If A refers to B, a theme's value at B counts here, but one at A does not.
        if (hostValue.startsWith(kAssetRef)) {
            if (hostValue == text) {
                // The host's own self-references stand for these fixed colours.
                return resolve(PlistValue(text == kDimTitleRef
                                              ? QStringLiteral("sRGBColor:{136,187,249,50}")
                                              : QStringLiteral("sRGBColor:{255,255,255,100}")));
            }
            return resolve(*found);
        }
        // Parsed before the tree is searched: an unreadable host colour ends the lookup even when
        // the theme has a node for the key path.
        const std::optional<Color> hostColor = HexString::fromString(hostValue, m_srgb);
        if (!hostColor)
            return std::nullopt;
        // The theme's colour for that key path wins over the host's.
        if (const NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(m_root, keyPath))
            return resolve(node->representedObject()->colorNameRef());
        // Reached only when the tree has no such node. A node whose value fails to resolve, for
        // instance by referring to its own key path, gives none and not this colour.
        return hostColor;
    }

private:
    const PlistDict &m_dict;
    const NSTreeNode *m_root;
    const bool m_srgb;
    QSet<QString> m_followed;
};

} // namespace

void NSTreeNodeUtility::reloadColorForTheme(NSTreeNode *node)
{
    // Fetched once here, so the whole recursion works from the same dictionary.
    reloadColorForTheme(node, sharedInstance().dictFromBackup());
}

void NSTreeNodeUtility::reloadColorForTheme(NSTreeNode *node, const PlistDict &dictionary)
{
    const std::shared_ptr<VTNodeData> record = node ? node->representedObject() : nullptr;
    if (!record)
        return;
    // Containers only pass the call on; colours are set on the leaves.
    if (record->isContainer()) {
        for (const NSTreeNode::Ptr &child : node->childNodes())
            reloadColorForTheme(child.get(), dictionary);
        return;
    }
    const std::optional<QStringList> keyPaths = record->keyPaths();
    if (!keyPaths || keyPaths->isEmpty())
        return;
    Utility &u = Utility::sharedInstance();
    // The application's own default comes before the host's, and only the first key path is asked.
    if (const std::optional<QString> color = u.defaultColorForNode(keyPaths->first())) {
        record->setColorNameRef(PlistValue(*color));
        return;
    }
    // Image nodes take no colour from the host dictionary.
    if (record->isImageNode())
        return;
    // The first key path with a valid colour string wins. When none has one, the record keeps the
    // value it had.
    for (const QString &keyPath : *keyPaths) {
        const std::optional<PlistValue> value = u.objectAtKeyPath(keyPath, dictionary);
        if (value && value->isString() && u.isValidColorString(*value, dictionary)) {
            record->setColorNameRef(*value);
            return;
        }
    }
}

std::optional<Color> NSTreeNodeUtility::colorForKey(const PlistValue &key, const PlistDict &backupDict,
                                                    const NSTreeNode *rootTreeNode, bool useSRGBColorSpace)
{
    // A fresh resolver starts with no followed references, so earlier lookups cannot look like
    // loops.
    return Resolver(backupDict, rootTreeNode, useSRGBColorSpace).resolve(key);
}

std::optional<Color> NSTreeNodeUtility::colorForKey(const PlistValue &key, const NSTreeNode *rootTreeNode)
{
    // Fetches the stored dictionary under its lock on each call; code resolving many values can
    // fetch it once and use the other overload.
    return colorForKey(key, sharedInstance().dictFromBackup(), rootTreeNode, true);
}
