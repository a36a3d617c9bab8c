/*
 * Recolours named colours in a compiled asset catalogue, either in the file itself or in a
 * detached copy returned as bytes. Both ways share one pass over the rendition records, which
 * picks colour records by kind and layout, looks their names up in the collection and writes new
 * components. Records with four components are edited in a copy, while grey ones with two are
 * rebuilt from a four-component record met earlier, so the order of records matters. Changes are
 * gathered first and stored after the pass.
 */
#include "assetcarhelper.h"

#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "portinglogging.h"

#include <cstring>
#include <vector>

namespace {

// Copies the bytes because a field may lie at an unaligned offset. There is no bounds check: the
// caller must know that the whole field lies inside the array.
template<typename T> T readAt(const QByteArray &bytes, qsizetype offset)
{
    T v{};
    std::memcpy(&v, bytes.constData() + offset, sizeof v); // little-endian, as the file is
    return v;
}

void writeDoubleAt(QByteArray &bytes, qsizetype offset, double v)
{
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// Writes the four components, in Display P3 when the record's colour space asks for it.
void writeComponents(QByteArray &record, quint32 extensionLength, const Color &color)
{
    const quint8 space = quint8(record.at(rendition::colorSpaceOffset(extensionLength)));
    // A colour that has no sRGB form is written with its components as they are.
    const Color c = space == rendition::kDisplayP3 ? color.toDisplayP3() : color.toSRGB().value_or(color);
    // The components are four doubles, 32 bytes in all, and their place shifts with the
    // extension's length. The record must already be long enough.
    const qsizetype at = rendition::componentsOffset(extensionLength);
    writeDoubleAt(record, at, c.r);
    writeDoubleAt(record, at + 8, c.g);
    writeDoubleAt(record, at + 16, c.b);
    writeDoubleAt(record, at + 24, c.a);
}

// A name that fills its field has no terminating zero, so the length is capped at the field's
// capacity.
QString nameOf(const QByteArray &record)
{
    const char *name = record.constData() + rendition::kNameOffset;
    return QString::fromUtf8(name, qsizetype(strnlen(name, rendition::kNameCapacity)));
}

// Changes the colour renditions of an open writable storage; a failure when it has none.
Result<void> changeColors(AssetStorage &storage, const QString &path, const QHash<QString, Color> &collection)
{
    std::unique_ptr<AssetTree> tree =
        storage.openTree(QStringLiteral("RENDITIONS"), assetcatalog::Mode::Writable);
    if (!tree) {
        qCWarning(lcPorting) << "the catalogue" << path << "has no renditions";
        return Failure(QStringLiteral("The asset catalogue “%1” has no colours to change.").arg(path));
    }

    // Held back until the iteration ends, so that the tree does not change under its iterator.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    // The first complete four-component record, whether or not its name is in the collection.
    // Later grey records are rebuilt from it.
    std::optional<QByteArray> templ;
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next()) {
        if (it.valueSize() <= 0 || !it.value())
            continue;
        const QByteArray value(it.value(), it.valueSize());
        // Every field read below must lie inside the record: a damaged record is left alone.
        if (value.size() < rendition::kExtensionLengthOffset + 4)
            continue;
        if (readAt<quint32>(value, rendition::kKindOffset) != rendition::kColorKind ||
            readAt<quint16>(value, rendition::kLayoutOffset) != rendition::kColorLayout)
            continue;
        const quint32 L = readAt<quint32>(value, rendition::kExtensionLengthOffset);
        // The length is compared on its own first: a damaged value such as 4000000000 in a
        // 300-byte record is turned away before an offset is worked out from it.
        if (qint64(L) > value.size() || value.size() < rendition::componentCountOffset(L) + 4)
            continue;
        const QString name = nameOf(value);
        const quint32 count = readAt<quint32>(value, rendition::componentCountOffset(L));
        const bool fitsFour = value.size() >= rendition::componentsOffset(L) + 32;

        if (count == 4 && fitsFour) {
            if (!templ)
                templ = value;
            const auto found = collection.constFind(name);
            if (found == collection.cend())
                continue;
            QByteArray changed = value;
            writeComponents(changed, L, *found);
            keys.push_back(it.key());
            values.push_back(changed);
        } else if (count == 2) {
            // A grey record met before any four-component one has no template and stays as it was.
            const auto found = collection.constFind(name);
            if (found == collection.cend() || !templ)
                continue;
            // The grey rendition becomes a full colour rendition built from the template.
            std::memcpy(templ->data() + rendition::kMetadataOffset,
                        value.constData() + rendition::kMetadataOffset, rendition::kMetadataSize);
            const quint32 templL = readAt<quint32>(*templ, rendition::kExtensionLengthOffset);
            // The extension lies before the components, so one of another length would not fit the
            // template's offsets; then the template keeps the extension it has.
            if (L != 0 && L == templL)
                std::memcpy(templ->data() + rendition::kExtensionOffset,
                            value.constData() + rendition::kExtensionOffset, L);
            // The record now has the template's layout, so the template's extension length and
            // colour space apply, not those of the grey record.
            writeComponents(*templ, templL, *found);
            keys.push_back(it.key());
            values.push_back(
                *templ); // a copy as it is now: the next grey rendition changes the template again
        } else if (collection.contains(name)) {
            // Reached by other component counts and by four-component records too short for their
            // values; they are logged and left unchanged.
            qCWarning(lcPorting).noquote() << "Need to handle this path" + name;
        }
    }
    // Keys and values were added in pairs, so one index serves both. When no name matched, nothing
    // is written and the result is still a success.
    for (size_t i = 0; i < keys.size(); ++i)
        tree->setValue(keys[i], values[i]);
    tree->close();
    return {};
}

} // namespace

Result<void> AssetCarHelper::updateColors(const QString &path, const QHash<QString, Color> &collection)
{
    std::unique_ptr<AssetStorage> storage = AssetStorage::open(path, assetcatalog::Mode::Writable);
    if (!storage) {
        qCWarning(lcPorting) << "cannot open the catalogue" << path;
        return Failure(QStringLiteral("Cannot open the asset catalogue “%1”.").arg(path));
    }
    if (Result<void> changed = changeColors(*storage, path, collection); !changed)
        return changed;
    // Closing can fail too, and its result is passed on, so the caller should not take the colours
    // as changed before seeing it.
    return storage->close();
}

Result<QByteArray> AssetCarHelper::updatedColors(const QString &source,
                                                 const QHash<QString, Color> &collection)
{
    std::unique_ptr<AssetStorage> storage = AssetStorage::openDetached(source);
    if (!storage) {
        qCWarning(lcPorting) << "cannot open the catalogue" << source;
        return Failure(QStringLiteral("Cannot open the asset catalogue “%1”.").arg(source));
    }
    // The error is wrapped anew because this method's result type carries bytes and the helper's
    // carries nothing.
    if (Result<void> changed = changeColors(*storage, source, collection); !changed)
        return Failure(changed.error());
    return storage->serialize();
}
