#include "colorlist.h"

#include "foundation/atomicfile.h"
#include "foundation/plistio.h"

#include <algorithm>

ColorList::ColorList(const QString &name) : m_name(name)
{}

QStringList ColorList::allKeys() const
{
    QStringList keys;
    for (const Entry &e : m_entries)
        keys.append(e.key);
    return keys;
}

std::optional<Color> ColorList::colorWithKey(const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (e.key == key)
            return e.color;
    }
    return std::nullopt;
}

void ColorList::insertColor(const Color &color, const QString &key, qsizetype index)
{
    removeColorWithKey(key);
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_entries.size()));
    m_entries.insert(m_entries.begin() + index, Entry{key, color.toSRGB().value_or(color)});
}

void ColorList::appendNewColor(const Color &color, const QString &key)
{
    m_entries.push_back(Entry{key, color.toSRGB().value_or(color)});
}

void ColorList::removeColorWithKey(const QString &key)
{
    std::erase_if(m_entries, [&key](const Entry &e) { return e.key == key; });
}

bool ColorList::writeToFile(const QString &path) const
{
    const QByteArray bytes = fileBytes();
    return !bytes.isEmpty() && atomicfile::write(path, bytes);
}

QByteArray ColorList::fileBytes() const
{
    PlistArray colors;
    for (const Entry &e : m_entries) {
        colors.append(PlistValue(PlistDict{{QStringLiteral("Key"), PlistValue(e.key)},
                                           {QStringLiteral("Red"), PlistValue(e.color.r)},
                                           {QStringLiteral("Green"), PlistValue(e.color.g)},
                                           {QStringLiteral("Blue"), PlistValue(e.color.b)},
                                           {QStringLiteral("Alpha"), PlistValue(e.color.a)}}));
    }
    const PlistDict file{{QStringLiteral("Name"), PlistValue(m_name)},
                         {QStringLiteral("Colors"), PlistValue(colors)}};
    return plist::serialize(PlistValue(file));
}

std::optional<ColorList> ColorList::fromFile(const QString &path)
{
    const std::optional<PlistDict> file = plist::readDictionaryFile(path);
    if (!file || !file->value(QStringLiteral("Name")).isString())
        return std::nullopt;
    ColorList list(file->value(QStringLiteral("Name")).toString());
    for (const PlistValue &v : file->value(QStringLiteral("Colors")).toArray()) {
        const PlistDict &e = v.toDict();
        if (!e.value(QStringLiteral("Key")).isString())
            continue;
        const Color c = Color::srgb(e.value(QStringLiteral("Red")).toDouble(),
                                    e.value(QStringLiteral("Green")).toDouble(),
                                    e.value(QStringLiteral("Blue")).toDouble(),
                                    e.value(QStringLiteral("Alpha")).toDouble(1.0))
                            .clamped(); // a list file may hold any real
        list.insertColor(c, e.value(QStringLiteral("Key")).toString(), qsizetype(list.m_entries.size()));
    }
    return list;
}
