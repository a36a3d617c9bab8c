/*
 * Paints small test pictures and encodes them as PNG or TIFF bytes, which write() hands to the
 * atomic file writer. The file name's ending picks the format. A PNG is one painted picture, while
 * a TIFF calls paint() for each combination of scale and layer and passes the pages on as row
 * readers.
 */
#include "hostimagewriter.h"

#include "common/recolourmarkers.h"
#include "foundation/atomicfile.h"
#include "tiffpages/tiffpages.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <cmath>
#include <tiffio.h>

namespace hostimagewriter {

namespace {

Q_LOGGING_CATEGORY(lcImagePainter, "tintora.imagepainter")

int byte(double v)
{
    // Values outside 0 to 1 are clamped first; 0.5 gives 127.5, which rounds to 128.
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

tiffpages::SourcePage tiffPage(const QImage &image, int dpi)
{
    // Fixes the bytes as red, green, blue, alpha with colours not multiplied by alpha, as the four
    // 8-bit samples and EXTRASAMPLE_UNASSALPHA below declare.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    tiffpages::PageInfo info;
    info.width = uint32_t(rgba.width());
    info.height = uint32_t(rgba.height());
    info.samplesPerPixel = 4;
    info.bitsPerSample = 8;
    info.extraSample = EXTRASAMPLE_UNASSALPHA;
    info.compression = COMPRESSION_NONE;
    info.rowsPerStrip = uint32_t(rgba.height());
    info.resolutionUnit = RESUNIT_INCH;
    info.xResolution = float(dpi);
    info.yResolution = float(dpi);
    // The reader holds its own QImage, so the rows stay valid after this function returns.
    return {info, [rgba](uint32_t y) {
                return rgba.constScanLine(int(y));
            }};
}

std::optional<QByteArray> encodeTiff(const generated::HostImage &image)
{
    std::vector<tiffpages::SourcePage> pages;
    for (int page = 0; page < image.pages; ++page) {
        // Layers are the inner loop: two pages of three layers give three images at 72 dpi, then
        // three of double size at 144 dpi, which keeps the printed size equal.
        const int scale = page + 1;
        for (int layer = 0; layer < image.layers; ++layer)
            pages.push_back(tiffPage(
                paint(image.colors, image.size * scale, image.markers, layer, image.layers), 72 * scale));
    }
    return tiffpages::encode(pages);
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
    // At least one band, so an empty colour list still paints a picture, in mid grey.
    const int bands = std::max<int>(1, int(colors.size()));
    // The top row stays transparent; with markers the bottom row holds them, in order, after a
    // shade marker that starts the mix rules' previous colour.
    const int rows = size.height() - 1 - (markers ? 1 : 0);
    if (markers) {
        const std::vector<QColor> &m = markerColors();
        // Column 0 takes marker 6 and the index wraps at the end of the list; a narrow image holds
        // only the first few columns of that sequence.
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, size.height() - 1, m[size_t((x + 6) % int(m.size()))]);
    }
    for (int y = 1; y <= rows; ++y) {
        // Three bands over ten rows give rows 1-4, 5-7 and 8-10. With more bands than rows some
        // colours get no row: four bands over two rows paint bands 0 and 2.
        const int band = std::min(bands - 1, (y - 1) * bands / std::max(1, rows));
        // With two layers, layer 0 paints bands 0, 2, 4 and layer 1 the odd ones. Skipped rows
        // stay transparent.
        if (band % layers != layer)
            continue;
        const Color c = colors.empty() ? Color::srgb(0.5, 0.5, 0.5) : colors[size_t(band)];
        const QColor plain(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        // Each channel is capped at 255, so a channel at 250 rises by 5 and white has no lighter
        // shade.
        const QColor shade(std::min(255, plain.red() + 12), std::min(255, plain.green() + 12),
                           std::min(255, plain.blue() + 12), plain.alpha());
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, x == size.width() - 1 && size.width() > 2 ? shade : plain);
    }
    return image;
}

std::optional<QByteArray> encode(const generated::HostImage &image)
{
    // The comparison is case-sensitive, and other endings get PNG, where pages and layers are not
    // used.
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
    // A failed encoding returns before the path is touched.
    const std::optional<QByteArray> bytes = encode(image);
    if (!bytes) {
        qCWarning(lcImagePainter) << "cannot encode" << image.name;
        return false;
    }
    return atomicfile::write(path, *bytes).hasValue();
}

} // namespace hostimagewriter
