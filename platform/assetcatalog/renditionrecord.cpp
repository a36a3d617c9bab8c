/*
 * Builds and decodes rendition records as flat little-endian byte arrays with fields at fixed
 * offsets. makeColor() and makeOther() both start from header(), which allocates the whole record
 * and writes the common fields, and then fill the tail behind the extension area. read() goes the
 * other way and returns as much as the size allows, so its callers must test the optional colour
 * fields.
 */
#include "renditionrecord.h"

#include <QtEndian>
#include <cstring>

namespace rendition {

namespace {

const char kRecordTag[4] = {'R', 'N', 'D', 'R'};
const char kColorTag[4] = {'C', 'O', 'L', 'R'};
constexpr quint32 kRecordVersion = 1;

// Neither put() nor get() checks bounds: header() sizes the buffer before any put(), and read()
// compares the size before each group of get() calls.
template<typename T> void put(QByteArray &out, qsizetype offset, T value)
{
    qToLittleEndian<T>(value, out.data() + offset);
}

template<typename T> T get(const char *data, qsizetype offset)
{
    return qFromLittleEndian<T>(data + offset);
}

std::optional<QByteArray> header(quint32 kind, quint16 layout, const QString &name,
                                 const QByteArray &extension, qsizetype tailSize)
{
    const QByteArray utf8 = name.toUtf8();
    // At most 127 bytes fit, as the last of the 128 must stay NUL. A NUL inside the name would
    // make read() cut it there.
    if (utf8.size() >= kNameCapacity || utf8.contains('\0'))
        return std::nullopt;
    // The zero fill supplies the name's terminator and the bytes between fields that are not
    // written.
    QByteArray out(kExtensionOffset + extension.size() + tailSize, '\0');
    std::memcpy(out.data(), kRecordTag, sizeof kRecordTag);
    put<quint32>(out, 4, kRecordVersion);
    put<quint32>(out, kKindOffset, kind);
    put<quint16>(out, kLayoutOffset, layout);
    std::memcpy(out.data() + kNameOffset, utf8.constData(), size_t(utf8.size()));
    put<quint32>(out, kExtensionLengthOffset, quint32(extension.size()));
    if (!extension.isEmpty())
        std::memcpy(out.data() + kExtensionOffset, extension.constData(), size_t(extension.size()));
    return out;
}

} // namespace

std::optional<QByteArray> makeColor(const ColorRecord &record)
{
    const auto L = quint32(record.extension.size());
    // The tail is 16 bytes up to the first component plus 8 for each: with L = 12 and four
    // components, 212 - 184 - 12 + 32 = 48.
    const qsizetype tail =
        componentsOffset(L) - kExtensionOffset - L + qsizetype(record.components.size()) * 8;
    std::optional<QByteArray> out = header(kColorKind, kColorLayout, record.name, record.extension, tail);
    if (!out)
        return std::nullopt;
    put<quint32>(*out, kWidthOffset, record.width);
    put<quint32>(*out, kHeightOffset, record.height);
    put<quint32>(*out, kScaleOffset, record.scaleHundredths);
    std::memcpy(out->data() + kExtensionOffset + L, kColorTag, sizeof kColorTag);
    (*out)[colorSpaceOffset(L)] = char(record.colorSpace);
    put<quint32>(*out, componentCountOffset(L), quint32(record.components.size()));
    for (size_t i = 0; i < record.components.size(); ++i)
        put<double>(*out, componentsOffset(L) + qsizetype(i) * 8, record.components[i]);
    return out;
}

std::optional<QByteArray> makeOther(quint32 kind, quint16 layout, const QString &name,
                                    const QByteArray &payload, const QByteArray &extension)
{
    std::optional<QByteArray> out = header(kind, layout, name, extension, payload.size());
    if (out && !payload.isEmpty())
        std::memcpy(out->data() + kExtensionOffset + extension.size(), payload.constData(),
                    size_t(payload.size()));
    return out;
}

std::optional<Fields> read(const char *data, qsizetype size)
{
    if (!data || size < kExtensionOffset)
        return std::nullopt;
    Fields f;
    f.width = get<quint32>(data, kWidthOffset);
    f.height = get<quint32>(data, kHeightOffset);
    f.scaleHundredths = get<quint32>(data, kScaleOffset);
    f.kind = get<quint32>(data, kKindOffset);
    f.layout = get<quint16>(data, kLayoutOffset);
    // The search for the NUL is limited to the name field, so an unterminated name gives 128 bytes
    // and does not run into the next field.
    f.name = QString::fromUtf8(data + kNameOffset, qstrnlen(data + kNameOffset, kNameCapacity));
    f.extensionLength = get<quint32>(data, kExtensionLengthOffset);
    if (qsizetype(f.extensionLength) > size - kExtensionOffset)
        return f; // a broken length: the rest cannot be placed
    f.extension = QByteArray(data + kExtensionOffset, f.extensionLength);
    const quint32 L = f.extensionLength;
    if (f.kind != kColorKind || f.layout != kColorLayout || size < componentsOffset(L))
        return f;
    f.colorSpace = quint8(data[colorSpaceOffset(L)]);
    f.componentCount = get<quint32>(data, componentCountOffset(L));
    // Whole doubles that are present limit the loop, not the stored count: 20 bytes left hold two,
    // even if the count says four.
    const qsizetype available = (size - componentsOffset(L)) / 8;
    const qsizetype n = std::min<qsizetype>(available, *f.componentCount);
    for (qsizetype i = 0; i < n; ++i)
        f.components.push_back(get<double>(data, componentsOffset(L) + i * 8));
    return f;
}

} // namespace rendition
