/*
 * Finds values in nested property-list data by dotted key paths, and builds colour strings from
 * hues. The first component decides where a path starts: a part key starts at the dictionary
 * itself, anything else inside its AssetSets entry. From there one walk serves both the const and
 * the mutable lookup, taking a dictionary key or an array index per component. A step that does
 * not fit the data ends in null, and nothing is created on the way.
 */
#include "keypath.h"

#include "common/color.h"
#include "common/hexstring.h"
#include "common/hostparts.h"

#include <cmath>

namespace {

enum class Start { None, Top, AssetSets };

const QString kAssetSets = QStringLiteral("AssetSets");
const QString kAudioPlugin = QLatin1String(hostparts::part(hostparts::kPluginHelper).keyPrefix);

// Chooses the starting point from the first component. That component is not used up: the walk
// still looks it up, either at the top or within AssetSets.
Start startOf(const QString &keyPath, const QStringList &components, const keypath::Rules &rules)
{
    const qsizetype part = rules.partKeys.indexOf(components.first());
    if (part < 0)
        return Start::AssetSets;
    // The bare part key is let through for every version; only paths below it are checked against
    // the keys listed here.
    if (components.first() == kAudioPlugin && rules.versionCode < hostversion::kOldestSupportedCode &&
        keyPath != kAudioPlugin) {
        // Hosts the version table does not know had only the track-colour and shared-control keys.
        const QString &last = components.last();
        const bool known = last.startsWith(QLatin1String("UseTrackColor")) ||
                           last.startsWith(QLatin1String("useSharedPanner")) ||
                           last.startsWith(QLatin1String("useSharedFader"));
        return known ? Start::Top : Start::None;
    }
    return Start::Top;
}

// "[ n]" -> n read as the platform reads integers (sign and leading space allowed, no digits: 0).
std::optional<qint64> indexOf(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('[')) || !name.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QString inner = name.mid(1, name.size() - 2);
    qsizetype i = 0;
    while (i < inner.size() && inner[i].isSpace())
        ++i;
    bool negative = false;
    if (i < inner.size() && (inner[i] == QLatin1Char('-') || inner[i] == QLatin1Char('+')))
        negative = inner[i++] == QLatin1Char('-');
    qint64 v = 0;
    // Capped at 2^40 after each digit, so a long run of digits cannot overflow; such an index is
    // then simply out of range.
    for (; i < inner.size() && inner[i].isDigit(); ++i)
        v = std::min<qint64>(v * 10 + inner[i].digitValue(), qint64(1) << 40);
    return negative ? -v : v;
}

// One body for both lookups: Value and Dict are either both const or both mutable. With "a" as a
// part key, "a.[2].bDOTc" takes entry a of the dictionary, the third element of that array, then
// the key "b.c" in it.
template<typename Value, typename Dict>
Value *walk(const QString &keyPath, Dict &dict, const keypath::Rules &rules)
{
    // Only a null path stops here. An empty one splits into a single empty component, so first()
    // and last() always have something to return.
    if (keyPath.isNull())
        return nullptr;
    const QStringList components = keyPath.split(QLatin1Char('.'));
    const Start start = startOf(keyPath, components, rules);
    if (start == Start::None)
        return nullptr;
    // While atTop, the walk stands on the combined dictionary itself (not a value inside it).
    bool atTop = start == Start::Top;
    Value *s = nullptr;
    if (!atTop) {
        // The const side asks contains first, so a missing key gives null and not the address of a
        // fallback value.
        if constexpr (std::is_const_v<Value>)
            s = dict.contains(kAssetSets) ? &dict.value(kAssetSets) : nullptr;
        else
            s = dict.find(kAssetSets);
        if (!s)
            return nullptr;
    }
    for (const QString &raw : components) {
        QString name = raw;
        // A dot would split the path, so keys containing one spell it DOT; it is put back after
        // the split.
        name.replace(QLatin1String("DOT"), QLatin1String("."));
        if (const auto index = indexOf(name)) {
            // An index needs an array to stand on, and the top is a dictionary.
            if (atTop || !s->isArray())
                return nullptr;
            // As an unsigned number a negative index becomes huge, so the one test below refuses
            // both -1 and an index past the end.
            const quint64 i = quint64(*index);
            if (i >= quint64(s->toArray().size()))
                return nullptr;
            if constexpr (std::is_const_v<Value>)
                s = &s->toArray().at(qsizetype(i));
            else
                s = &s->array()[qsizetype(i)];
            continue;
        }
        if (atTop) {
            if constexpr (std::is_const_v<Value>)
                s = dict.contains(name) ? &dict.value(name) : nullptr;
            else
                s = dict.find(name);
            atTop = false;
        } else if (s->isDict()) {
            if constexpr (std::is_const_v<Value>)
                s = s->toDict().contains(name) ? &s->toDict().value(name) : nullptr;
            else
                s = s->dict().find(name);
        } else {
            return nullptr;
        }
        if (!s)
            return nullptr;
    }
    return atTop ? nullptr : s;
}

} // namespace

namespace keypath {

const PlistValue *find(const QString &keyPath, const PlistDict &dict, const Rules &rules)
{
    return walk<const PlistValue, const PlistDict>(keyPath, dict, rules);
}

PlistValue *findMutable(const QString &keyPath, PlistDict &dict, const Rules &rules)
{
    return walk<PlistValue, PlistDict>(keyPath, dict, rules);
}

int frameworkType(const QString &keyPath, const QStringList &partKeys)
{
    // The position in partKeys of the text before the first dot, or -1 when it is not a part key.
    return int(partKeys.indexOf(keyPath.section(QLatin1Char('.'), 0, 0)));
}

// Full saturation and value, so one channel is 1, one is 0 and one moves with f. 90 degrees gives
// h 0.25, sector 1.5, i 1 and q 0.5, hence red 0.5, green 1, blue 0.
QString colorStringForHue(qint64 degrees)
{
    double h = double(degrees) / 360.0;
    // floor also brings negative angles into range: -90 degrees becomes 0.75.
    h = h - std::floor(h); // 360 degrees is red again
    const double sector = h * 6.0;
    const int i = int(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    const double q = 1.0 - f, t = f;
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = 1, g = t, b = 0; break;
    case 1: r = q, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = t; break;
    case 3: r = 0, g = q, b = 1; break;
    case 4: r = t, g = 0, b = 1; break;
    default: r = 1, g = 0, b = q; break;
    }
    // Empty when the colour has no string form.
    return HexString::toStringValue(Color::srgb(r, g, b, 1.0)).value_or(QString());
}

} // namespace keypath
