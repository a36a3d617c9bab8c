#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The value of a "RENDITIONS" entry: one rendition record. The fixed offsets are those every reader
// and rewriter of the host's catalogues relies on; README.md beside this file draws the whole layout.
// This file only builds and reads records; it changes none.
namespace rendition {

inline constexpr qsizetype kWidthOffset = 8;
inline constexpr qsizetype kHeightOffset = 12;
inline constexpr qsizetype kScaleOffset = 16;
inline constexpr qsizetype kKindOffset = 24;
inline constexpr qsizetype kMetadataOffset = 32;
inline constexpr qsizetype kMetadataSize = 136; // 32..167, holds the layout and the name
inline constexpr qsizetype kLayoutOffset = 36;
inline constexpr qsizetype kNameOffset = 40;
inline constexpr qsizetype kNameCapacity = 128; // NUL-terminated
inline constexpr qsizetype kExtensionLengthOffset = 168;
inline constexpr qsizetype kExtensionOffset = 184;

constexpr qsizetype colorSpaceOffset(quint32 extensionLength)
{
    return 192 + qsizetype(extensionLength);
}
constexpr qsizetype componentCountOffset(quint32 extensionLength)
{
    return 196 + qsizetype(extensionLength);
}
constexpr qsizetype componentsOffset(quint32 extensionLength)
{
    return 200 + qsizetype(extensionLength);
}

inline constexpr quint32 kColorKind = 0;
inline constexpr quint32 kImageKind = 1;
inline constexpr quint16 kColorLayout = 1009;
inline constexpr quint16 kImageLayout = 12;

// Colour space byte of a colour record.
inline constexpr quint8 kSRGB = 1;
inline constexpr quint8 kGrey = 2;
inline constexpr quint8 kDisplayP3 = 3;

struct ColorRecord
{
    QString name; // at most 127 UTF-8 bytes
    quint8 colorSpace = kSRGB;
    std::vector<double> components; // red, green, blue, alpha (4); white, alpha (2); or any other count
    QByteArray extension;           // the extension area, any length
    quint32 width = 0, height = 0, scaleHundredths = 100;
};

// A colour rendition (kind 0, layout 1009). None when the name does not fit.
std::optional<QByteArray> makeColor(const ColorRecord &record);
// Any other rendition: the payload follows the extension area.
std::optional<QByteArray> makeOther(quint32 kind, quint16 layout, const QString &name,
                                    const QByteArray &payload, const QByteArray &extension = {});

// What a record holds, as far as it can be read. None when it is shorter than its fixed fields.
struct Fields
{
    quint32 kind = 0;
    quint16 layout = 0;
    QString name;
    quint32 width = 0, height = 0, scaleHundredths = 0;
    quint32 extensionLength = 0;
    QByteArray extension;
    // Present only for colour records (kind 0, layout 1009) long enough to hold them.
    std::optional<quint8> colorSpace;
    std::optional<quint32> componentCount;
    std::vector<double> components;
};
std::optional<Fields> read(const char *data, qsizetype size);
inline std::optional<Fields> read(const QByteArray &value)
{
    return read(value.constData(), value.size());
}

} // namespace rendition
