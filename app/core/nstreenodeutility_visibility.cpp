// Which nodes the editor shows for the installed host, which values a key path accepts, and the
// colour search over a theme tree.
#include "colorizethemehelper.h"
#include "common/hostparts.h"
#include "nstreenodeutility.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QFileInfo>

namespace {

// An empty optional and a path to a missing file both give false; the && keeps an empty optional
// from being dereferenced.
bool exists(const std::optional<QString> &path)
{
    return path && QFileInfo::exists(*path);
}

} // namespace

// An image node is judged by its images first, and by its key paths only when
// isImageNodeContainPlistPath() allows it. Other nodes show as soon as one key path qualifies.
// Without images or key paths a node stays hidden.
bool NSTreeNodeUtility::showNode(const VTNodeData &node)
{
    Utility &u = Utility::sharedInstance();
    const PlistDict backup = dictFromBackup();
    const auto keyPathQualifies = [&](const QString &keyPath) {
        if (keyPath.startsWith(QLatin1String("Asset_Car.")))
            return true;
        if (keyPath.startsWith(QLatin1String("Asset_Car_GI.")))
            return hostparts::existsIn(hostparts::kMAGenerativeInstrumentsUI, u.getLogicProversion()) ||
                   u.objectAtKeyPath(keyPath, backup);
        // Presence decides here; the value found is not looked at.
        return u.objectAtKeyPath(keyPath, backup).has_value();
    };
    const QStringList keyPaths = node.keyPaths().value_or(QStringList());

    if (node.isImageNode()) {
        const PlistDict images = node.imageCollection().value_or(PlistDict());
        for (const auto &[imageName, value] : images) {
            if (!exists(u.GetResourceImagePathForName(imageName)) && !u.isCustomImage(imageName))
                continue;
            if (exists(u.GetImageResourcePath(imageName)))
                return true;
            // An image without a file of its own can still show the node through its reference
            // image's file.
            const std::optional<QString> reference =
                ColorizeThemeHelper::sharedInstance().getReferenceImage(imageName);
            if (reference && !reference->isEmpty() && exists(u.GetImageResourcePath(*reference)))
                return true;
        }
        if (!node.isImageNodeContainPlistPath())
            return false;
        // With no key paths any_of gives false, so such an image node is hidden.
        return std::any_of(keyPaths.begin(), keyPaths.end(), keyPathQualifies);
    }

    for (const QString &keyPath : keyPaths) {
        if (keyPath == QLatin1String("AudioPlugin.useTrackColorAsStripBackground") ||
            keyPath == QLatin1String("AudioPlugin.useTrackColorAsArrangeStripBackground"))
            return true;
        // The last part may carry a query, as in "useSharedFader?x", so the tests below compare
        // its start and not the whole.
        const QString last = keyPath.section(QLatin1Char('.'), -1);
        if (last.startsWith(QLatin1String("useSharedPanner")) ||
            last.startsWith(QLatin1String("useSharedFader")))
            return true;
        if (keyPathQualifies(keyPath))
            return true;
    }
    return false;
}

// The exempt key paths are accepted before the value is looked at, even if it is null; the rest
// must pass isValidColorString.
bool NSTreeNodeUtility::isValidColor(const PlistValue &value, const QString &keyPath)
{
    const QString last = keyPath.section(QLatin1Char('.'), -1);
    if (last == QLatin1String("BaseHue") || keyPath.startsWith(QLatin1String("SVGImages")) ||
        keyPath.endsWith(QLatin1String("emptySlotBGCornerRadius")))
        return true;
    if (last.startsWith(QLatin1String("UseTrackColor")) ||
        last.startsWith(QLatin1String("useSharedPanner")) || last.startsWith(QLatin1String("useSharedFader")))
        return true;
    return Utility::sharedInstance().isValidColorString(value, dictFromBackup());
}

void NSTreeNodeUtility::getAllColorsForTheme(const NSTreeNode *node, PlistDict &dictionary)
{
    if (!node)
        return;
    if (!node->isLeaf()) {
        for (const NSTreeNode::Ptr &child : node->childNodes()) {
            // A child without data is skipped together with its whole subtree. Because the test is
            // made on the child, a root without data is still walked.
            if (child->representedObject())
                getAllColorsForTheme(child.get(), dictionary);
        }
        return;
    }
    const std::shared_ptr<VTNodeData> &data = node->representedObject();
    if (!data)
        return;
    const std::optional<QStringList> keyPaths = data->keyPaths();
    const PlistValue value = data->colorNameRef();
    if (!keyPaths || value.isNull())
        return;
    // The leaf's one value goes under each of its key paths. The dictionary is not cleared first,
    // so the caller's entries under other key paths remain.
    for (const QString &keyPath : *keyPaths)
        dictionary.insert(keyPath, value);
}

bool NSTreeNodeUtility::useSharedTypesWithRootNode(const NSTreeNode *rootNode, const QString &svgPath,
                                                   const QString &query, QString *path)
{
    if (query.isEmpty())
        return false;
    // With query "x", a path containing "fader" in any letter case gives
    // "AudioPlugin.useSharedFader?x"; other paths give "AudioPlugin.useSharedPanner?x".
    const QString key = svgPath.contains(QLatin1String("Fader"), Qt::CaseInsensitive)
                            ? QStringLiteral("AudioPlugin.useSharedFader?%1").arg(query)
                            : QStringLiteral("AudioPlugin.useSharedPanner?%1").arg(query);
    // The key is handed back even when the answer turns out false; an empty query has returned
    // earlier and leaves *path untouched.
    if (path)
        *path = key;
    const NSTreeNode *node = treeNodeForKeyPath(rootNode, key);
    if (!node || !node->representedObject())
        return false;
    const PlistValue value = node->representedObject()->colorNameRef();
    return Utility::isNumberTypeBool(value) && value.toBool();
}
