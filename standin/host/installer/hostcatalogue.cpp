/*
 * Builds an asset catalogue from a list of colours and converts colours between sRGB and Display
 * P3. Each colour gets a number from its place in the list; that number picks its colour space and
 * extension length, forms its rendition keys and is filed under its name in the facet tree. A
 * reader can thus go from name to identifier to rendition. Fixed images and one three-component
 * colour follow under identifiers of their own.
 */
#include "hostcatalogue.h"

#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace hostcatalogue {

namespace {

using Matrix = double[3][3];
// Each row sums to 1 within rounding, so white and greys keep their values in both spaces.
constexpr Matrix kSrgbToP3 = {
    {0.8224621, 0.1775380, 0.0000000}, {0.0331941, 0.9668058, 0.0000000}, {0.0170827, 0.0723974, 0.9105199}};

// The exact inverse, so a colour stored in Display P3 reads back as the sRGB colour it came from.
struct Inverse
{
    Matrix m;
    Inverse()
    {
        const auto &a = kSrgbToP3;
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Cyclic indices give each cofactor its sign without a separate factor, and taking
                // rows from j and columns from i transposes the result. For i=0, j=1 this is
                // 0.0723974 * 0 - 0.9105199 * 0.1775380, about -0.1617 before the division.
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                m[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
            }
        }
    }
};
// Computed at program start from a constexpr matrix, which is ready before any dynamic
// initialisation.
const Inverse kP3ToSrgb;

double decode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double encode(double v)
{
    // Display P3 colours outside sRGB are clipped here: pure P3 red gives about 1.225 linear red
    // and a negative green, stored as 1 and 0.
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The matrix holds for linear light only, so the curve is undone before it and applied again after
// it. Alpha passes unchanged.
Color transform(const Color &c, const Matrix &m)
{
    const double lin[3] = {decode(c.r), decode(c.g), decode(c.b)};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = encode(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]);
    return Color::srgb(out[0], out[1], out[2], c.a);
}

// The tag and the identifier take 8 bytes; a shorter area stays zero, and a longer one ends in
// zeros. Unlike the keys, the identifier is little-endian here.
QByteArray extensionFor(quint16 identifier, int length)
{
    QByteArray ext(length, '\0');
    if (length >= 8) {
        std::memcpy(ext.data(), "TNTX", 4);
        qToLittleEndian<quint32>(identifier, ext.data() + 4);
    }
    return ext;
}

QByteArray pixels(int side, quint8 shade)
{
    QByteArray bytes(side * side * 4, char(shade));
    for (int i = 3; i < bytes.size(); i += 4)
        bytes[i] = char(0xff);
    return bytes;
}

} // namespace

// For example, appearance 1, identifier 0x4001, scale 2 and element 0 give the bytes 00 01 40 01
// 00 02 00 00.
QByteArray renditionKey(quint16 appearance, quint16 identifier, quint16 scale, quint16 element)
{
    QByteArray key(8, '\0');
    qToBigEndian<quint16>(appearance, key.data());
    qToBigEndian<quint16>(identifier, key.data() + 2);
    qToBigEndian<quint16>(scale, key.data() + 4);
    qToBigEndian<quint16>(element, key.data() + 6);
    return key;
}

Color toDisplayP3(const Color &srgb)
{
    return transform(srgb, kSrgbToP3);
}
Color fromDisplayP3(const Color &p3)
{
    return transform(p3, kP3ToSrgb.m);
}
bool storesInDisplayP3(quint16 identifier)
{
    return identifier % 3 == 0;
}

bool write(const QString &path, const std::vector<generated::CatalogueColor> &colors)
{
    QFile::remove(path);
    std::unique_ptr<AssetStorage> storage = AssetStorage::create(path);
    std::unique_ptr<AssetTree> renditions = storage->createTree(QStringLiteral("RENDITIONS"));
    std::unique_ptr<AssetTree> facets = storage->createTree(QStringLiteral("FACETKEYS"));
    // Uses the same big-endian form as the identifier inside a rendition key.
    auto facet = [&facets](const QString &name, quint16 identifier) {
        QByteArray id(2, '\0');
        qToBigEndian<quint16>(identifier, id.data());
        facets->setValue(name.toUtf8(), id);
    };

    quint16 identifier = 0;
    for (const generated::CatalogueColor &c : colors) {
        // Counted even for a colour that is skipped below, so an identifier is always the list
        // position plus one.
        ++identifier;
        // Vary the extension area, so readers must place the colour fields by its length.
        rendition::ColorRecord rgba;
        rgba.name = c.renditionName;
        rgba.extension = extensionFor(identifier, identifier % 2 ? 0 : 12);
        const bool p3 = storesInDisplayP3(identifier);
        const Color stored = p3 ? toDisplayP3(c.color) : c.color;
        rgba.colorSpace = p3 ? rendition::kDisplayP3 : rendition::kSRGB;
        rgba.components = {stored.r, stored.g, stored.b, stored.a};

        rendition::ColorRecord grey;
        grey.name = c.renditionName;
        // Chosen apart from the RGBA length: identifier 2 has 12 bytes there and 20 here,
        // identifier 3 has none there and 20 here.
        grey.extension = extensionFor(identifier, identifier % 4 == 0 ? 12 : (identifier % 4 == 1 ? 0 : 20));
        grey.colorSpace = rendition::kGrey;
        // Weighs the original sRGB components, not the stored P3 ones, so the grey does not depend
        // on the colour space chosen above. Pure red gives 0.2126.
        grey.components = {0.2126 * c.color.r + 0.7152 * c.color.g + 0.0722 * c.color.b, c.color.a};

        const std::optional<QByteArray> rgbaRecord = rendition::makeColor(rgba);
        const std::optional<QByteArray> greyRecord = rendition::makeColor(grey);
        if (!rgbaRecord || !greyRecord)
            continue; // a name too long for a record; the vocabulary keeps them short
        renditions->setValue(renditionKey(kDefaultAppearance, identifier, 1, 0), *rgbaRecord);
        renditions->setValue(renditionKey(kDarkAppearance, identifier, 1, 0), *greyRecord);
        facet(c.renditionName, identifier);
    }

    // Renditions no colour rewrite may touch: two images and a three-component colour.
    const quint16 imageBase = 0x4000;
    for (quint16 i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("Images/Badge%1").arg(i + 1);
        // Both scales share one identifier and one facet, with pictures of 8 by 8 and 16 by 16
        // pixels.
        for (quint16 scale = 1; scale <= 2; ++scale) {
            const std::optional<QByteArray> record = rendition::makeOther(
                rendition::kImageKind, rendition::kImageLayout, name, pixels(8 * scale, quint8(0x40 + i)));
            renditions->setValue(renditionKey(kDefaultAppearance, imageBase + i, scale, 0), *record);
        }
        facet(name, imageBase + i);
    }
    rendition::ColorRecord legacy;
    legacy.name = QStringLiteral("Colors/Internal/LegacyRGB");
    legacy.components = {0.5, 0.5, 0.5};
    renditions->setValue(renditionKey(kDefaultAppearance, 0x5000, 1, 0), *rendition::makeColor(legacy));
    facet(legacy.name, 0x5000);

    renditions->close();
    facets->close();
    return storage->close().hasValue();
}

} // namespace hostcatalogue
