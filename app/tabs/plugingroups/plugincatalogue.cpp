#include "plugincatalogue.h"

#include "common/pluginid.h"
#include "components/components.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QCollator>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace plugincatalogue {

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kSubtype = QStringLiteral("subtype");
const QString kManufacturer = QStringLiteral("manufacturer");
const QString kId = QStringLiteral("id");

void printLine(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

std::uint32_t codeOf(const PlistValue &value)
{
    if (value.isInteger()) {
        const qint64 v = value.toInteger();
        return v >= 0 && v <= qint64(UINT32_MAX) ? std::uint32_t(v) : 0;
    }
    if (value.isReal()) {
        const double v = value.toDouble();
        return v >= 0 && v <= double(UINT32_MAX) && v == double(std::uint32_t(v)) ? std::uint32_t(v) : 0;
    }
    return 0;
}

QCollator collator()
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

} // namespace

QString fourCharCodeText(std::uint32_t code)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char byte = char((code >> shift) & 0xFF);
        if (byte == 0)
            break;
        bytes.append(byte);
    }
    return QString::fromUtf8(bytes);
}

std::pair<QString, QString> splitComponentName(const QString &name, const QString &manufacturerText)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return {manufacturerText, name};
    const QString maker = trimSpacesAndTabs(QStringView(name).left(colon));
    const QString plugin = trimSpacesAndTabs(QStringView(name).mid(colon + 1));
    return {maker.isEmpty() ? manufacturerText : maker, plugin.isEmpty() ? name : plugin};
}

PlistDict installedEffectPlugins(const Bundle &resources)
{
    PlistDict catalogue;
    for (const components::Component &c : components::findAll()) {
        const components::Description &d = c.description;
        if (!c.name)
            continue;
        const QString typeText = fourCharCodeText(d.type);
        if (typeText != QLatin1String("aufx") && typeText != QLatin1String("aumf"))
            continue;
        const auto [maker, plugin] = splitComponentName(*c.name, fourCharCodeText(d.manufacturer));
        PlistDict entry;
        entry.insert(kName, plugin);
        entry.insert(kType, qint64(d.type));
        entry.insert(kSubtype, qint64(d.subType));
        entry.insert(kManufacturer, qint64(d.manufacturer));
        // Stored groups hold identifiers made in this order.
        entry.insert(kId, pluginIDString(d.subType, d.type, d.manufacturer));
        PlistArray list = catalogue.value(maker).isArray() ? catalogue.value(maker).toArray() : PlistArray();
        list.append(entry);
        catalogue.insert(maker, list);
    }
    catalogue.insert(QString(kBuiltInManufacturer), loadBuiltInPluginList(resources));
    return catalogue;
}

PlistArray loadBuiltInPluginList(const Bundle &resources)
{
    const QString path =
        resources.pathForResource(QStringLiteral("LogicProPluginList"), QStringLiteral("plist"));
    if (path.isEmpty()) {
        printLine("pluginmapping.plist not found");
        return {};
    }
    const std::optional<PlistValue> value = plist::readFile(path);
    bool valid = value && value->isArray();
    if (valid)
        for (const PlistValue &item : value->toArray())
            valid = valid && item.isDict();
    if (!valid) {
        printLine("Failed to read pluginmapping.plist");
        return {};
    }
    return value->toArray();
}

Catalogue buildCatalogue(const PlistDict &plugins)
{
    const QCollator order = collator();
    QStringList keys = plugins.keys();
    std::sort(keys.begin(), keys.end(),
              [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
    Catalogue nodes;
    nodes.reserve(std::size_t(keys.size()));
    for (const QString &key : keys) {
        ManufacturerNode node{key, {}};
        const PlistValue &list = plugins.value(key);
        if (list.isArray()) {
            for (const PlistValue &item : list.toArray()) {
                const PlistDict &d = item.toDict();
                PluginInfo info;
                const PlistValue &name = d.value(kName);
                info.name = name.isString() ? name.toString() : QStringLiteral("Unknown");
                info.type = codeOf(d.value(kType));
                info.subtype = codeOf(d.value(kSubtype));
                info.manufacturer = codeOf(d.value(kManufacturer));
                const PlistValue &id = d.value(kId);
                // "type" and "subtype" are the component's codes: the installed component's order.
                info.id = id.isString() ? id.toString()
                                        : pluginIDString(info.subtype, info.type, info.manufacturer);
                node.plugins.push_back(std::move(info));
            }
        }
        std::stable_sort(
            node.plugins.begin(), node.plugins.end(),
            [&](const PluginInfo &a, const PluginInfo &b) { return order.compare(a.name, b.name) < 0; });
        nodes.push_back(std::move(node));
    }
    return nodes;
}

Catalogue filterCatalogue(const Catalogue &all, const QString &searchText)
{
    const QString query = searchText.trimmed().toLower();
    if (query.isEmpty())
        return all;
    Catalogue filtered;
    for (const ManufacturerNode &node : all) {
        const bool makerMatches = node.name.toLower().contains(query);
        ManufacturerNode kept{node.name, {}};
        for (const PluginInfo &p : node.plugins)
            if (makerMatches || p.name.toLower().contains(query))
                kept.plugins.push_back(p);
        if (!kept.plugins.empty())
            filtered.push_back(std::move(kept));
    }
    return filtered;
}

Catalogue groupMembers(const Catalogue &all, const QSet<QString> &pluginIDs)
{
    Catalogue members;
    for (const ManufacturerNode &node : all) {
        ManufacturerNode kept{node.name, {}};
        for (const PluginInfo &p : node.plugins)
            if (pluginIDs.contains(p.id))
                kept.plugins.push_back(p);
        if (!kept.plugins.empty())
            members.push_back(std::move(kept));
    }
    return members;
}

} // namespace plugincatalogue
