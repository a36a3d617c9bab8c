/*
 * Keeps colours in a vector whose order is the list's order, finds them by scanning for the key,
 * and converts the list to a property list and back. Colours are brought to sRGB as they enter, or
 * kept as given where that conversion yields nothing, so fileBytes() writes the components as
 * stored. writeToFile() hands those bytes to an atomic write, and fromFile() fills a new list
 * through insertColor(), which keeps the keys unique.
 */
#include "colorlist.h"

#include "foundation/atomicfile.h"
#include "foundation/plistio.h"
#include "foundation/plistxmlstream.h"

#include <algorithm>

namespace {

// The file's keys, in the order they are written.
const QString kName = QStringLiteral("Name");
const QString kColors = QStringLiteral("Colors");
const QString kKey = QStringLiteral("Key");
const QString kRed = QStringLiteral("Red");
const QString kGreen = QStringLiteral("Green");
const QString kBlue = QStringLiteral("Blue");
const QString kAlpha = QStringLiteral("Alpha");

} // namespace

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
    // Removed before the index is clamped, so the index counts places in the list without the old
    // entry: with A, B, C, inserting A at 2 gives B, C, A.
    removeColorWithKey(key);
    index = std::clamp<qsizetype>(index, 0, qsizetype(m_entries.size()));
    m_entries.insert(m_entries.begin() + index, Entry{key, color.toSRGB().value_or(color)});
}

// A key that is already listed would end up there twice: colorWithKey() would return the older
// colour, and removeColorWithKey() would remove both.
void ColorList::appendNewColor(const Color &color, const QString &key)
{
    m_entries.push_back(Entry{key, color.toSRGB().value_or(color)});
}

void ColorList::removeColorWithKey(const QString &key)
{
    std::erase_if(m_entries, [&key](const Entry &e) { return e.key == key; });
}

Result<void> ColorList::writeToFile(const QString &path) const
{
    const QByteArray bytes = fileBytes();
    // Checked before the write, so a list that cannot be encoded leaves the existing file as it
    // was.
    if (bytes.isEmpty())
        return Failure(QStringLiteral("Cannot write “%1”: the colour list cannot be encoded.").arg(path));
    return atomicfile::write(path, bytes);
}

QByteArray ColorList::fileBytes() const
{
    // Written straight as text: the list is written again on every colour edit, and a tree of one
    // dictionary per colour cost more than the text. What the text writer leaves to the tree (a
    // component that is not finite, U+0000 in a text) goes the tree's way, so the bytes are the same.
    plist::XmlStream out;
    out.beginDict();
    out.key(kName);
    out.string(m_name);
    out.key(kColors);
    out.beginArray();
    for (const Entry &e : m_entries) {
        out.beginDict();
        out.key(kKey);
        out.string(e.key);
        out.key(kRed);
        out.real(e.color.r);
        out.key(kGreen);
        out.real(e.color.g);
        out.key(kBlue);
        out.real(e.color.b);
        out.key(kAlpha);
        out.real(e.color.a);
        out.endDict();
    }
    out.endArray();
    out.endDict();
    if (std::optional<QByteArray> text = out.finish())
        return *std::move(text);

    // Must name the same keys as the stream above, or the file's layout would depend on the values
    // in the list.
    PlistArray colors;
    for (const Entry &e : m_entries) {
        colors.append(PlistValue(PlistDict{{kKey, PlistValue(e.key)},
                                           {kRed, PlistValue(e.color.r)},
                                           {kGreen, PlistValue(e.color.g)},
                                           {kBlue, PlistValue(e.color.b)},
                                           {kAlpha, PlistValue(e.color.a)}}));
    }
    return plist::serialize(
        PlistValue(PlistDict{{kName, PlistValue(m_name)}, {kColors, PlistValue(colors)}}));
}

std::optional<ColorList> ColorList::fromFile(const QString &path)
{
    const std::optional<PlistDict> file = plist::readDictionaryFile(path);
    // Without a text as its name the whole file is refused, whereas an entry without a text key is
    // only skipped.
    if (!file || !file->value(kName).isString())
        return std::nullopt;
    ColorList list(file->value(kName).toString());
    for (const PlistValue &v : file->value(kColors).toArray()) {
        const PlistDict &e = v.toDict();
        if (!e.value(kKey).isString())
            continue;
        // An entry without an alpha value is taken as opaque.
        const Color c = Color::srgb(e.value(kRed).toDouble(), e.value(kGreen).toDouble(),
                                    e.value(kBlue).toDouble(), e.value(kAlpha).toDouble(1.0))
                            .clamped(); // a list file may hold any real
        // For a repeated key the later entry wins and moves to the end: with A, B listed, another
        // A is given index 2, which is clamped to 1 once the old A is gone, leaving B, A.
        list.insertColor(c, e.value(kKey).toString(), qsizetype(list.m_entries.size()));
    }
    return list;
}
