/*
 * Builds a catalogue of effect plug-ins grouped by manufacturer, from the installed components
 * plus a built-in list or from a dictionary, and narrows a finished one by search text or by a set
 * of identifiers. Components pass through installedNodes and dictionary entries through
 * infoFromDictionary; both yield ManufacturerNode values, which sorted() puts in order. The two
 * narrowing functions copy matching entries in the order they find them, so they need no sorting
 * of their own. Nothing is cached: a call that needs the components or the built-in list reads
 * them again.
 */
#include "plugincatalogue.h"

#include "common/pluginid.h"
#include "components/components.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdio>

namespace plugincatalogue {

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kSubtype = QStringLiteral("subtype");
const QString kManufacturer = QStringLiteral("manufacturer");
const QString kId = QStringLiteral("id");
constexpr std::uint32_t kEffectType = 0x61756678;      // 'aufx'
constexpr std::uint32_t kMusicEffectType = 0x61756D66; // 'aumf'

void printLine(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Flushed at once, since stdout is usually block-buffered when it is not a terminal.
    std::fflush(stdout);
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Text made up only of blanks gives an empty string: the first loop runs up to the end and leaves
// the second nothing to do. splitComponentName relies on that to spot a missing part.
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

// Reads a four-byte code stored as an integer or as a real; whatever does not fit exactly gives 0.
// The real 1635083896.0 is accepted as 0x61756678, while 1.5 is cut to 1, differs from it and is
// refused.
std::uint32_t codeOf(const PlistValue &value)
{
    if (value.isInteger()) {
        const qint64 v = value.toInteger();
        return v >= 0 && v <= qint64(UINT32_MAX) ? std::uint32_t(v) : 0;
    }
    if (value.isReal()) {
        const double v = value.toDouble();
        // The range tests must come before the cast, because converting an out-of-range double to
        // an unsigned integer is undefined. NaN fails the first test.
        return v >= 0 && v <= double(UINT32_MAX) && v == double(std::uint32_t(v)) ? std::uint32_t(v) : 0;
    }
    return 0;
}

// Uses the default locale, so the order of names can differ between systems.
QCollator collator()
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

} // namespace

// Takes the bytes from the highest down and stops at the first zero: 0x61756678 gives "aufx",
// 0x61620000 gives "ab" and 0 gives an empty text.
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

// Splits at the first colon only: "Acme: Delay: Pro" gives "Acme" and "Delay: Pro". With ": Delay"
// the maker falls back to manufacturerText, and with "Acme:" the plug-in keeps the whole name. A
// name without a colon is returned untrimmed.
std::pair<QString, QString> splitComponentName(const QString &name, const QString &manufacturerText)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return {manufacturerText, name};
    const QString maker = trimSpacesAndTabs(QStringView(name).left(colon));
    const QString plugin = trimSpacesAndTabs(QStringView(name).mid(colon + 1));
    return {maker.isEmpty() ? manufacturerText : maker, plugin.isEmpty() ? name : plugin};
}

namespace {

// The installed effect and music-effect components as catalogue entries, by manufacturer in the
// order first met.
std::vector<ManufacturerNode> installedNodes()
{
    std::vector<ManufacturerNode> nodes;
    // Maps a maker to its index in nodes. Indexes stay valid when push_back moves the vector's
    // storage, where pointers would not.
    QHash<QString, std::size_t> where;
    std::size_t last = 0;
    for (const components::Component &c : components::findAll()) {
        const components::Description &d = c.description;
        if (!c.name)
            continue;
        // Only these two codes read as the texts "aufx" and "aumf".
        if (d.type != kEffectType && d.type != kMusicEffectType)
            continue;
        const auto [maker, plugin] = splitComponentName(*c.name, fourCharCodeText(d.manufacturer));
        // A bundle's entries mostly share their manufacturer: the last one found is asked first.
        if (last >= nodes.size() || nodes[last].name != maker) {
            auto it = where.constFind(maker);
            if (it == where.cend()) {
                // The size is taken before the push_back, so it is the index the new node is about
                // to get.
                it = where.insert(maker, nodes.size());
                nodes.push_back({maker, {}});
            }
            last = *it;
        }
        // Stored groups hold identifiers made in this order.
        nodes[last].plugins.push_back(
            {plugin, d.type, d.subType, d.manufacturer, pluginIDString(d.subType, d.type, d.manufacturer)});
    }
    return nodes;
}

// One entry of the catalogue dictionary: a mistyped name is "Unknown", mistyped codes 0, and an
// entry without "id" gets the identifier an installed component of those codes has.
PluginInfo infoFromDictionary(const PlistDict &d)
{
    PluginInfo info;
    const PlistValue &name = d.value(kName);
    info.name = name.isString() ? name.toString() : QStringLiteral("Unknown");
    info.type = codeOf(d.value(kType));
    info.subtype = codeOf(d.value(kSubtype));
    info.manufacturer = codeOf(d.value(kManufacturer));
    const PlistValue &id = d.value(kId);
    // "type" and "subtype" are the component's codes: the installed component's order.
    info.id = id.isString() ? id.toString() : pluginIDString(info.subtype, info.type, info.manufacturer);
    return info;
}

// Positions of the texts in case-insensitive collation order. Sort keys are made once per text (the
// collator's own comparison is slow over thousands of names), from the case-folded text: not every
// collation backend folds case in its keys.
std::vector<qsizetype> sortedPositions(const QCollator &order, const QStringList &texts)
{
    // Each key carries its text's original position, so callers get an order to apply to their own
    // items: "b", "A", "a" gives 1, 2, 0. The stable sort keeps equal texts, such as "A" and "a",
    // in input order.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        keys.emplace_back(order.sortKey(texts[i].toCaseFolded()), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    std::vector<qsizetype> positions;
    positions.reserve(keys.size());
    for (const auto &k : keys)
        positions.push_back(k.second);
    return positions;
}

// Manufacturers sorted, and each one's plug-ins by name.
Catalogue sorted(std::vector<ManufacturerNode> nodes)
{
    const QCollator order = collator();
    QStringList makers;
    for (const ManufacturerNode &node : nodes)
        makers.append(node.name);
    Catalogue out;
    out.reserve(nodes.size());
    for (const qsizetype m : sortedPositions(order, makers)) {
        ManufacturerNode &node = nodes[std::size_t(m)];
        // The names are copied out first, so moving the entries below cannot disturb the sort.
        // Each position occurs once in the result, so no entry is moved from twice.
        QStringList names;
        for (const PluginInfo &p : node.plugins)
            names.append(p.name);
        ManufacturerNode byName{node.name, {}};
        byName.plugins.reserve(node.plugins.size());
        for (const qsizetype i : sortedPositions(order, names))
            byName.plugins.push_back(std::move(node.plugins[std::size_t(i)]));
        out.push_back(std::move(byName));
    }
    return out;
}

} // namespace

// Produces the form that buildCatalogue reads: manufacturer names as keys, each with an array of
// entries under the keys infoFromDictionary looks up.
PlistDict installedEffectPlugins(const Bundle &resources)
{
    PlistDict catalogue;
    for (const ManufacturerNode &node : installedNodes()) {
        PlistArray list;
        for (const PluginInfo &p : node.plugins) {
            PlistDict entry;
            entry.insert(kName, p.name);
            // Widened to qint64 so that codes from 0x80000000 up stay positive; codeOf turns
            // negative integers into 0.
            entry.insert(kType, qint64(p.type));
            entry.insert(kSubtype, qint64(p.subtype));
            entry.insert(kManufacturer, qint64(p.manufacturer));
            entry.insert(kId, p.id);
            list.append(std::move(entry));
        }
        catalogue.insert(node.name, list);
    }
    catalogue.insert(QString(kBuiltInManufacturer), loadBuiltInPluginList(resources));
    return catalogue;
}

// Reaches the sorted catalogue straight from the components, without the dictionary that
// installedEffectPlugins makes. The built-in manufacturer is present even when its list could not
// be loaded, then with no plug-ins.
Catalogue installedCatalogue(const Bundle &resources)
{
    std::vector<ManufacturerNode> nodes = installedNodes();
    ManufacturerNode builtIn{QString(kBuiltInManufacturer), {}};
    for (const PlistValue &item : loadBuiltInPluginList(resources))
        builtIn.plugins.push_back(infoFromDictionary(item.toDict()));
    // The built-in list replaces whatever was installed under its name.
    const auto installed = std::find_if(nodes.begin(), nodes.end(),
                                        [&](const ManufacturerNode &n) { return n.name == builtIn.name; });
    if (installed != nodes.end())
        *installed = std::move(builtIn);
    else
        nodes.push_back(std::move(builtIn));
    return sorted(std::move(nodes));
}

// All or nothing: a single item that is not a dictionary rejects the whole list, so callers can
// call toDict on each item. An empty array is valid and prints no message.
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
    std::vector<ManufacturerNode> nodes;
    nodes.reserve(std::size_t(plugins.size()));
    for (const auto &[key, list] : plugins) {
        ManufacturerNode node{key, {}};
        for (const PlistValue &item : list.toArray())
            node.plugins.push_back(infoFromDictionary(item.toDict()));
        nodes.push_back(std::move(node));
    }
    return sorted(std::move(nodes));
}

// A match on the manufacturer keeps all of its plug-ins; otherwise each plug-in must match by
// name. For a maker Acme with Delay and Reverb, "acme" keeps both and "del" only Delay. A blank
// query returns the catalogue whole, including manufacturers without plug-ins, which a real query
// drops.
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

// Identifiers that match no entry are passed over silently, so the result can hold fewer plug-ins
// than the set. Entries sharing one identifier are all kept.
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
