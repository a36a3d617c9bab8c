#include "tiffcodec.h"

#include "hostkitlogging.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <cstring>
#include <tiffio.h>

namespace hk {

namespace {

// libtiff reads and writes through these, over a byte array in memory.
struct MemoryFile
{
    QByteArray bytes;
    qint64 position = 0;
};

tsize_t readProc(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto *f = static_cast<MemoryFile *>(h);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, f->bytes.size() - f->position));
    std::memcpy(buffer, f->bytes.constData() + f->position, size_t(n));
    f->position += n;
    return tsize_t(n);
}

tsize_t writeProc(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto *f = static_cast<MemoryFile *>(h);
    const qint64 end = f->position + size;
    if (end > f->bytes.size())
        f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->position, buffer, size_t(size));
    f->position = end;
    return size;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto *f = static_cast<MemoryFile *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->bytes.size();
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    f->position = to;
    return toff_t(to);
}

int closeProc(thandle_t)
{
    return 0;
}
toff_t sizeProc(thandle_t h)
{
    return toff_t(static_cast<MemoryFile *>(h)->bytes.size());
}
int mapProc(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t)
{}

TIFF *openMemory(MemoryFile &file, const char *mode)
{
    return TIFFClientOpen("memory", mode, &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                          unmapProc);
}

void quietHandler(const char *, const char *, va_list)
{}

bool writePage(TIFF *tif, const ImageFrame &frame)
{
    const PixelLayout &l = frame.pixels->layout();
    const int bytesPerSample = l.bitsPerSample / 8;
    const bool floating = l.format & BitmapFormatFloatingPointSamples;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(l.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(l.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.samplesPerPixel));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(floating ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 uint32_t(std::max(1, 65536 / std::max(1, l.width * l.samplesPerPixel * bytesPerSample))));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(frame.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(frame.dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (l.hasAlpha) {
        const uint16_t extra =
            (l.format & BitmapFormatAlphaNonpremultiplied) ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    const QByteArray icc =
        (l.calibrated ? calibratedColorSpace() : QColorSpace(QColorSpace::SRgb)).iccProfile();
    if (!icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());

    // Rows go out packed, red, green, blue (alpha) in that order, whatever the memory layout.
    const int pixelBytes = l.bitsPerPixel / 8;
    const int alphaFirst = l.hasAlpha && (l.format & BitmapFormatAlphaFirst);
    std::vector<unsigned char> row(size_t(l.width) * l.samplesPerPixel * bytesPerSample);
    for (int y = 0; y < l.height; ++y) {
        const unsigned char *src = frame.pixels->data() + qsizetype(y) * l.bytesPerRow;
        for (int x = 0; x < l.width; ++x) {
            const unsigned char *p = src + qsizetype(x) * pixelBytes;
            unsigned char *out = row.data() + size_t(x) * l.samplesPerPixel * bytesPerSample;
            for (int s = 0; s < l.samplesPerPixel; ++s) {
                const int from = alphaFirst ? (s == 3 ? 0 : s + 1) : s;
                std::memcpy(out + s * bytesPerSample, p + from * bytesPerSample, size_t(bytesPerSample));
            }
        }
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) != 0;
}

std::shared_ptr<PixelBuffer> readDirectPage(TIFF *tif, int width, int height, uint16_t spp, uint16_t bps,
                                            uint16_t format, bool premultiplied, bool calibrated)
{
    PixelLayout l;
    l.width = width;
    l.height = height;
    l.samplesPerPixel = spp;
    l.hasAlpha = spp == 4;
    l.bitsPerSample = bps;
    l.format = (format == SAMPLEFORMAT_IEEEFP ? unsigned(BitmapFormatFloatingPointSamples) : 0u) |
               (l.hasAlpha && !premultiplied ? unsigned(BitmapFormatAlphaNonpremultiplied) : 0u);
    l.calibrated = calibrated;
    auto pixels = PixelBuffer::create(l);
    if (!pixels || TIFFScanlineSize(tif) > pixels->layout().bytesPerRow)
        return nullptr;
    for (int y = 0; y < height; ++y)
        if (TIFFReadScanline(tif, pixels->data() + qsizetype(y) * pixels->layout().bytesPerRow, uint32_t(y),
                             0) < 0)
            return nullptr;
    return pixels;
}

std::shared_ptr<PixelBuffer> readConvertedPage(TIFF *tif, int width, int height, bool calibrated)
{
    PixelLayout l;
    l.width = width;
    l.height = height;
    l.calibrated = calibrated;
    auto pixels = PixelBuffer::create(l);
    if (!pixels)
        return nullptr;
    std::vector<uint32_t> raster(size_t(width) * size_t(height));
    if (!TIFFReadRGBAImageOriented(tif, uint32_t(width), uint32_t(height), raster.data(), ORIENTATION_TOPLEFT,
                                   0))
        return nullptr;
    for (int y = 0; y < height; ++y) {
        unsigned char *out = pixels->data() + qsizetype(y) * pixels->layout().bytesPerRow;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = raster[size_t(y) * width + x];
            out[4 * x] = uint8_t(TIFFGetR(v));
            out[4 * x + 1] = uint8_t(TIFFGetG(v));
            out[4 * x + 2] = uint8_t(TIFFGetB(v));
            out[4 * x + 3] = uint8_t(TIFFGetA(v));
        }
    }
    return pixels;
}

} // namespace

bool isTiff(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
           bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4));
}

QByteArray encodeTiff(const std::vector<ImageFrame> &frames)
{
    if (frames.empty())
        return {};
    MemoryFile file;
    TIFFSetErrorHandler(quietHandler);
    TIFFSetWarningHandler(quietHandler);
    TIFF *tif = openMemory(file, "w");
    if (!tif)
        return {};
    bool ok = true;
    for (const ImageFrame &f : frames)
        ok = ok && f.pixels && writePage(tif, f);
    TIFFClose(tif);
    if (!ok) {
        qCWarning(lcHostKit) << "cannot encode an image of" << frames.size() << "pages as TIFF";
        return {};
    }
    return file.bytes;
}

std::optional<std::vector<ImageFrame>> decodeTiff(const QByteArray &bytes)
{
    if (!isTiff(bytes))
        return std::nullopt;
    MemoryFile file{bytes, 0};
    TIFFSetErrorHandler(quietHandler);
    TIFFSetWarningHandler(quietHandler);
    TIFF *tif = openMemory(file, "r");
    if (!tif)
        return std::nullopt;
    std::vector<ImageFrame> frames;
    bool ok = true;
    do {
        uint32_t w = 0, h = 0;
        uint16_t spp = 0, bps = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        uint16_t extraCount = 0;
        uint16_t *extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        const bool premultiplied = !(extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA);
        uint32_t iccSize = 0;
        void *icc = nullptr;
        bool calibrated = false;
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0)
            calibrated = QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(icc),
                                                                int(iccSize))) == calibratedColorSpace();
        float dpiX = 72, dpiY = 72;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpiX) && unit == RESUNIT_CENTIMETER)
            dpiX *= 2.54f;
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &dpiY) && unit == RESUNIT_CENTIMETER)
            dpiY *= 2.54f;
        if (w == 0 || h == 0 || w > 32768 || h > 32768) {
            ok = false;
            break;
        }
        const bool direct = photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
                            (spp == 3 || spp == 4) &&
                            ((format == SAMPLEFORMAT_UINT && (bps == 8 || bps == 16)) ||
                             (format == SAMPLEFORMAT_IEEEFP && bps == 32 && spp == 4));
        std::shared_ptr<PixelBuffer> pixels =
            direct ? readDirectPage(tif, int(w), int(h), spp, bps, format, premultiplied, calibrated)
                   : readConvertedPage(tif, int(w), int(h), calibrated);
        if (!pixels) {
            ok = false;
            break;
        }
        frames.push_back({pixels, dpiX > 0 ? dpiX : 72, dpiY > 0 ? dpiY : 72});
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    if (!ok || frames.empty())
        return std::nullopt;
    return frames;
}

std::optional<std::vector<ImageFrame>> decodeImageData(const QByteArray &bytes, QString *type)
{
    if (isTiff(bytes)) {
        if (type)
            *type = QStringLiteral("public.tiff");
        return decodeTiff(bytes);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (type)
        *type = format == "png" ? QStringLiteral("public.png")
                : format == "jpeg" || format == "jpg"
                    ? QStringLiteral("public.jpeg")
                    : QStringLiteral("public.") + QString::fromLatin1(format);
    const bool calibrated = image.colorSpace().isValid() && image.colorSpace() == calibratedColorSpace();
    // Qt cannot tell a file's own resolution from its default one: one point per pixel, as for
    // files that state none.
    ImageFrame f{PixelBuffer::fromImage(image, calibrated), 72, 72};
    if (!f.pixels)
        return std::nullopt;
    return std::vector<ImageFrame>{f};
}

} // namespace hk
