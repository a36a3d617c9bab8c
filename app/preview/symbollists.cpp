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

namespace symbollists {

PlistArray readSvgKeyPathList()
{
    const std::optional<PlistValue> list =
        plist::readFile(Bundle::main().resourcePath() + QStringLiteral("/svgKeyPathList.plist"));
    if (!list || !list->isArray())
        return {};
    return list->toArray();
}

std::pair<bool, std::optional<QString>> sharedStyleOption(const NSTreeNode *root, const QString &element,
                                                          const QString &option)
{
    if (option.isEmpty())
        return {false, std::nullopt};
    const QString key = (element.contains(QLatin1String("Fader"), Qt::CaseInsensitive)
                             ? QStringLiteral("AudioPlugin.useSharedFader?")
                             : QStringLiteral("AudioPlugin.useSharedPanner?")) +
                        option;
    const PlistValue value = nodeValueAtKeyPath(key, root);
    return {Utility::isNumberTypeBool(value) && value.toBool(), key};
}

void setNodeColorNameRef(const std::optional<QString> &keyPath, const std::optional<QString> &value,
                         NSTreeNode *root)
{
    if (!keyPath)
        return;
    NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(root, *keyPath);
    if (!node || !node->representedObject())
        return;
    node->representedObject()->setColorNameRef(value ? PlistValue(*value) : PlistValue());
}

namespace {

QString templatePage(const QString &base, const QString &symbol)
{
    const qsizetype hash = base.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return base + QLatin1Char('/') + symbol + QLatin1String(".html");
    const QString last = base.mid(base.lastIndexOf(QLatin1Char('#')) + 1);
    return base.left(hash) + QLatin1Char('/') + symbol + QLatin1Char('/') + last + QLatin1String(".html");
}

} // namespace

void collectSymbolLists(NSTreeNode *root, const PlistArray &elements, const QString &pagesFolder,
                        const SymbolOptionTable &options, SymbolLists &lists)
{
    for (const PlistValue &entry : elements) {
        if (!entry.isString())
            continue;
        const QString element = entry.toString();
        NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(root, element);
        if (!node || !node->representedObject())
            continue;
        const PlistValue value = node->representedObject()->colorNameRef();
        if (!value.isString())
            continue;
        QString symbol = value.toString();

        const QStringList parts = element.split(QLatin1Char('?'));
        const std::optional<QString> option =
            parts.size() >= 2 ? std::optional<QString>(parts.at(1)) : std::nullopt;
        const QString base = parts.isEmpty() ? element : parts.at(0);
        lists.svgKeyPaths << element;

        const bool shared = !option || option->isEmpty() || sharedStyleOption(root, element, *option).first;
        if (option && shared) {
            const PlistValue baseValue = nodeValueAtKeyPath(base, root);
            symbol = baseValue.isString() ? baseValue.toString() : QStringLiteral("default");
        }

        // The symbol comes from a theme file: it may only name one template of the folder.
        QString page = templatePage(base, symbol);
        if (!isTemplateName(symbol) || !QFileInfo(pagesFolder + QLatin1Char('/') + page).isFile()) {
            setNodeColorNameRef(element, QStringLiteral("default"), root);
            page = templatePage(base, QStringLiteral("default"));
        }
        lists.svgKeyPathsValue << QStringLiteral("./") + page;
        lists.svgColorMapping << options.pairing(shared ? QString() : option.value_or(QString()));
    }
}

} // namespace symbollists
