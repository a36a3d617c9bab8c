#include "keypath.h"

#include "color.h"
#include "hexstring.h"
#include "hostparts.h"
#include "numbers.h"

#include <QStringTokenizer>
#include <cmath>

namespace {

enum class Start { None, Top, AssetSets };

const QLatin1String kEscapedDot("DOT");

// A component as written, "DOT" standing for a literal dot.
QString unescaped(QStringView written)
{
    return written.toString().replace(kEscapedDot, QLatin1String("."));
}

const QString kAssetSets = QStringLiteral("AssetSets");
const QString kAudioPlugin = QLatin1String(hostparts::part(hostparts::kPluginHelper).keyPrefix);

// Reads the first and last components of the path as written (before "DOT" is read as a dot).
Start startOf(const QString &keyPath, const keypath::Rules &rules)
{
    const qsizetype firstDot = keyPath.indexOf(QLatin1Char('.'));
    const QStringView first = firstDot < 0 ? QStringView(keyPath) : QStringView(keyPath).first(firstDot);
    const qsizetype part = rules.partKeys.indexOf(first);
    if (part < 0)
        return Start::AssetSets;
    if (first == kAudioPlugin && rules.versionCode < hostversion::kOldestSupportedCode &&
        keyPath != kAudioPlugin) {
        // Hosts the version table does not know had only the track-colour and shared-control keys.
        const QStringView last = QStringView(keyPath).mid(keyPath.lastIndexOf(QLatin1Char('.')) + 1);
        const bool known = last.startsWith(QLatin1String("UseTrackColor")) ||
                           last.startsWith(QLatin1String("useSharedPanner")) ||
                           last.startsWith(QLatin1String("useSharedFader"));
        return known ? Start::Top : Start::None;
    }
    return Start::Top;
}

} // namespace

namespace keypath {

std::optional<qint64> arrayIndex(QStringView name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('[')) || !name.endsWith(QLatin1Char(']')))
        return std::nullopt;
    return numbers::intValue(name.mid(1, name.size() - 2));
}

} // namespace keypath

namespace {

// What a dictionary's value() found, or null when the key is absent: one lookup, not two.
const PlistValue *present(const PlistValue &found)
{
    return &found == &PlistValue::null() ? nullptr : &found;
}

template<typename Value, typename Dict>
Value *walk(const QString &keyPath, Dict &dict, const keypath::Rules &rules)
{
    if (keyPath.isNull())
        return nullptr;
    const Start start = startOf(keyPath, rules);
    if (start == Start::None)
        return nullptr;
    // While atTop, the walk stands on the combined dictionary itself (not a value inside it).
    bool atTop = start == Start::Top;
    Value *s = nullptr;
    if (!atTop) {
        if constexpr (std::is_const_v<Value>)
            s = dict.contains(kAssetSets) ? &dict.value(kAssetSets) : nullptr;
        else
            s = dict.find(kAssetSets);
        if (!s)
            return nullptr;
    }
    // The components are looked up as views of the path, taken one at a time rather than listed:
    // every value an apply writes walks here.
    QString escapedName;
    for (const QStringView written : QStringView(keyPath).tokenize(u'.')) {
        QStringView name = written;
        if (written.contains(kEscapedDot)) {
            escapedName = unescaped(written);
            name = escapedName;
        }
        if (const auto index = keypath::arrayIndex(name)) {
            if (atTop || !s->isArray())
                return nullptr;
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
                s = present(dict.value(name));
            else
                s = dict.find(name);
            atTop = false;
        } else if (s->isDict()) {
            if constexpr (std::is_const_v<Value>)
                s = present(s->toDict().value(name));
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

namespace {

bool insertInto(PlistValue &slot, const QStringList &components, qsizetype i, const PlistValue &value);

bool insertIntoArray(PlistArray &array, qsizetype index, const QStringList &components, qsizetype i,
                     const PlistValue &value)
{
    while (array.size() <= index)
        array.append(PlistValue());
    return insertInto(array[index], components, i + 1, value);
}

// Walks one level: components[i] names the entry of `slot`, which becomes a container if it is none.
bool insertInto(PlistValue &slot, const QStringList &components, qsizetype i, const PlistValue &value)
{
    if (i == components.size()) {
        if (!slot.isNull() && slot.isDict() != value.isDict())
            return false;
        slot = value;
        return true;
    }
    const QString &c = components.at(i);
    if (const auto index = keypath::arrayIndex(c)) {
        if (*index < 0)
            return false;
        if (slot.isNull())
            slot = PlistValue(PlistArray());
        if (!slot.isArray())
            return false;
        return insertIntoArray(slot.array(), *index, components, i, value);
    }
    if (slot.isNull())
        slot = PlistValue(PlistDict());
    if (!slot.isDict())
        return false;
    PlistDict &dict = slot.dict();
    if (!dict.contains(c))
        dict.insert(c, PlistValue());
    return insertInto(*dict.find(c), components, i + 1, value);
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

QStringList components(const QString &keyPath)
{
    // Most paths have no escaped dot: their components are used as split.
    if (!keyPath.contains(kEscapedDot))
        return keyPath.split(QLatin1Char('.'));
    QStringList names;
    for (const QStringView written : QStringView(keyPath).split(QLatin1Char('.')))
        names.append(unescaped(written));
    return names;
}

int frameworkType(const QString &keyPath, const QStringList &partKeys)
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    return int(partKeys.indexOf(dot < 0 ? QStringView(keyPath) : QStringView(keyPath).first(dot)));
}

QString colorStringForHue(qint64 degrees)
{
    const auto [r, g, b] = numbers::rgbFromHsb(double(degrees) / 360.0, 1.0, 1.0); // 360 degrees is red again
    return HexString::toStringValue(Color::srgb(r, g, b, 1.0)).value_or(QString());
}

bool insert(PlistDict &container, const QStringList &components, const PlistValue &value)
{
    if (components.isEmpty())
        return false;
    PlistValue wrapper{container};
    // The wrapper shares storage with the caller's dictionary until it changes; write it back.
    if (!insertInto(wrapper, components, 0, value))
        return false;
    container = wrapper.toDict();
    return true;
}

} // namespace keypath
