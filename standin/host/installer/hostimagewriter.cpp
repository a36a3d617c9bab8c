/*
 * Paints small banded test pictures and encodes them as PNG or TIFF. The file name picks the
 * format: a PNG holds one picture, while a TIFF holds one directory for each scale and layer.
 * Writing encodes the whole picture in memory first and hands the finished bytes to the atomic
 * file writer, so a failed encoding leaves the target untouched.
 */
#include "hostimagewriter.h"

#include "common/recolourmarkers.h"

#include "foundation/atomicfile.h"
#include "hostinstallerlogging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <tiffio.h>

namespace hostimagewriter {

namespace {

// Clamps, then rounds to the nearest step: 0.5 becomes 127.5 and so 128.
int byte(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

bool writeTiffPage(TIFF *tiff, const QImage &image, int dpi)
{
    // This format keeps red, green, blue and alpha as bytes in that order on every platform and
    // does not premultiply, which the sample layout and the unassociated alpha tag below depend
    // on.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgba.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgba.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgba.height()));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
    // Rows are passed one by one because QImage may pad them. libtiff takes a non-const pointer,
    // hence the cast; constScanLine avoids a deep copy.
    for (int y = 0; y < rgba.height(); ++y) {
        if (TIFFWriteScanline(tiff, const_cast<uchar *>(rgba.constScanLine(y)), uint32_t(y), 0) < 0)
            return false;
    }
    // Ends this directory, so the next call's fields begin a new one in the same file.
    return TIFFWriteDirectory(tiff) != 0;
}

std::optional<QByteArray> encodeTiff(const generated::HostImage &image)
{
    // libtiff writes to a file; encode in a private folder, so the host only ever sees whole files.
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString path = dir.filePath(QStringLiteral("image.tif"));
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return std::nullopt;
    bool ok = true;
    // Pixels and resolution grow together, so every page has the same printed size: 16 pixels at
    // 72 dpi, then 32 at 144. Two pages of three layers give six directories, all layers of the
    // first scale coming first.
    for (int page = 0; page < image.pages && ok; ++page) {
        const int scale = page + 1;
        for (int layer = 0; layer < image.layers && ok; ++layer)
            ok = writeTiffPage(tiff, paint(image.colors, image.size * scale, image.markers, layer, image.layers),
                               72 * scale);
    }
    // Closing flushes the file and must come before it is read back; it also happens when a page
    // failed.
    TIFFClose(tiff);
    QFile file(path);
    if (!ok || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

const std::vector<QColor> &markerColors()
{
    // The mix markers first, then the shades, in the recolouring's own order.
    static const std::vector<QColor> colors = [] {
        std::vector<QColor> out;
        for (const auto &m : recolourmarkers::kMix)
            out.emplace_back(m.r, m.g, m.b);
        for (const auto &m : recolourmarkers::kShade)
            out.emplace_back(m.r, m.g, m.b);
        return out;
    }();
    return colors;
}

QImage paint(const std::vector<Color> &colors, const QSize &size, bool markers, int layer, int layers)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // At least one band, so an empty colour list still paints, in mid grey.
    const int bands = std::max<int>(1, int(colors.size()));
    // The top row stays transparent; with markers the bottom row holds them, in order, after a
    // shade marker that starts the mix rules' previous colour.
    const int rows = size.height() - 1 - (markers ? 1 : 0);
    if (markers) {
        const std::vector<QColor> &m = markerColors();
        // The index wraps round, so an image wider than the list repeats the markers. Every layer
        // carries this row.
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, size.height() - 1, m[size_t((x + 6) % int(m.size()))]);
    }
    for (int y = 1; y <= rows; ++y) {
        // Spreads the bands evenly by integer division. With 3 colours and 14 rows, rows 1 to 5
        // get band 0, rows 6 to 10 band 1 and rows 11 to 14 band 2. With fewer rows than colours
        // some colours do not appear.
        const int band = std::min(bands - 1, (y - 1) * bands / std::max(1, rows));
        // Layers share the bands in turn: of two layers, the first paints bands 0 and 2 and the
        // second band 1. The rest stays transparent, so stacking the layers gives the full
        // picture.
        if (band % layers != layer)
            continue;
        const Color c = colors.empty() ? Color::srgb(0.5, 0.5, 0.5) : colors[size_t(band)];
        const QColor plain(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        const QColor shade(std::min(255, plain.red() + 12), std::min(255, plain.green() + 12),
                           std::min(255, plain.blue() + 12), plain.alpha());
        // Images of one or two columns get no lighter column and show the plain colour alone.
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, x == size.width() - 1 && size.width() > 2 ? shade : plain);
    }
    return image;
}

std::optional<QByteArray> encode(const generated::HostImage &image)
{
    // Any other ending gives a PNG of the base size with all bands in one picture; pages and
    // layers matter to TIFF only.
    if (image.fileName.endsWith(QLatin1String(".tif")))
        return encodeTiff(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!paint(image.colors, image.size, image.markers).save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

bool write(const QString &path, const generated::HostImage &image)
{
    const std::optional<QByteArray> bytes = encode(image);
    if (!bytes) {
        qCWarning(lcHostInstaller) << "cannot encode" << image.name;
        return false;
    }
    return atomicfile::write(path, *bytes);
}

} // namespace hostimagewriter
