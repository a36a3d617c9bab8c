#include "imagefile.h"

#include "tiffmemory/tiffmemory.h"

#include "portinglogging.h"

#include "foundation/memoryreuse.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <cstdarg>
#include <cstring>
#include <mutex>

#include <tiffio.h>

namespace imagefile {

namespace {

// libtiff over a byte array, so no image ever touches a temporary file.

std::optional<Frame> readTiffDirectory(TIFF *tiff)
{
    Frame frame;
    Properties &p = frame.properties;
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &p.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &p.predictor);
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0)
        p.extraSample = extra[0];
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &p.xResolution) == 0)
        p.xResolution = 0;
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &p.yResolution) == 0)
        p.yResolution = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &p.resolutionUnit);
    uint32_t iccLength = 0;
    void *icc = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        p.iccProfile = QByteArray(static_cast<const char *>(icc), qsizetype(iccLength));
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return std::nullopt;

    const bool direct = p.bitsPerSample == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
                        (p.samplesPerPixel == 3 || p.samplesPerPixel == 4);
    if (direct) {
        const QImage::Format format = p.samplesPerPixel == 3                ? QImage::Format_RGB888
                                      : p.extraSample == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_RGBA8888_Premultiplied
                                                                                : QImage::Format_RGBA8888;
        QImage image(int(width), int(height), format);
        if (image.isNull() || TIFFScanlineSize(tiff) != tmsize_t(width) * p.samplesPerPixel)
            return std::nullopt;
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, image.scanLine(int(y)), y, 0) < 0)
                return std::nullopt;
        }
        frame.image = image;
    } else {
        // Any other layout is read through libtiff's RGBA reader, which yields associated alpha.
        QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull() ||
            !TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t *>(image.bits()),
                                       ORIENTATION_TOPLEFT, 0))
            return std::nullopt;
        frame.image = image;
        p.bitsPerSample = 8;
        p.samplesPerPixel = 4;
        p.extraSample = EXTRASAMPLE_ASSOCALPHA;
    }
    if (!p.iccProfile.isEmpty())
        frame.image.setColorSpace(QColorSpace::fromIccProfile(p.iccProfile));
    return frame;
}

std::optional<File> decodeTiff(QByteArray bytes)
{
    tiffmemory::Buffer buffer{std::move(bytes), 0};
    TIFF *tiff = tiffmemory::open(buffer, "rm");
    if (!tiff)
        return std::nullopt;
    File file;
    file.type = Type::Tiff;
    bool ok = true;
    do {
        std::optional<Frame> frame = readTiffDirectory(tiff);
        if (!frame) {
            ok = false;
            break;
        }
        file.frames.push_back(std::move(*frame));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    if (!ok || file.frames.empty())
        return std::nullopt;
    return file;
}

bool writeTiffDirectory(TIFF *tiff, const Frame &frame)
{
    const Properties &p = frame.properties;
    QImage image = frame.image;
    const uint16_t samples = p.samplesPerPixel == 3 ? 3 : 4;
    const QImage::Format wanted = samples == 3                              ? QImage::Format_RGB888
                                  : p.extraSample == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_RGBA8888_Premultiplied
                                                                            : QImage::Format_RGBA8888;
    if (image.format() != wanted)
        image = image.convertToFormat(wanted);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    if (samples == 4) {
        const uint16_t extra[] = {p.extraSample};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // A compression this libtiff cannot encode falls back to none rather than failing the image.
    const uint16_t compression = TIFFIsCODECConfigured(p.compression) ? p.compression : uint16_t(COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (p.predictor != 1 && (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE))
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, p.predictor);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (p.xResolution > 0 && p.yResolution > 0) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, p.resolutionUnit);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, p.xResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, p.yResolution);
    }
    if (!p.iccProfile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(p.iccProfile.size()), p.iccProfile.constData());
    for (int y = 0; y < image.height(); ++y) {
        if (TIFFWriteScanline(tiff, image.scanLine(y), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tiff) != 0;
}

std::optional<QByteArray> encodeTiff(const File &file)
{
    tiffmemory::Buffer buffer;
    TIFF *tiff = tiffmemory::open(buffer, "w");
    if (!tiff)
        return std::nullopt;
    bool ok = true;
    for (const Frame &frame : file.frames) {
        if (!writeTiffDirectory(tiff, frame)) {
            ok = false;
            break;
        }
    }
    TIFFClose(tiff);
    if (!ok)
        return std::nullopt;
    return buffer.bytes;
}

std::optional<File> decodePng(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    Frame frame;
    frame.properties.dotsPerMeterX = image.dotsPerMeterX();
    frame.properties.dotsPerMeterY = image.dotsPerMeterY();
    if (image.colorSpace().isValid())
        frame.properties.iccProfile = image.colorSpace().iccProfile();
    frame.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    File file;
    file.type = Type::Png;
    file.frames.push_back(std::move(frame));
    return file;
}

std::optional<QByteArray> encodePng(const File &file)
{
    if (file.frames.size() != 1)
        return std::nullopt;
    const Frame &frame = file.frames.front();
    QImage image = frame.image;
    if (frame.properties.dotsPerMeterX > 0) {
        image.setDotsPerMeterX(frame.properties.dotsPerMeterX);
        image.setDotsPerMeterY(frame.properties.dotsPerMeterY);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<File> decode(const QByteArray &bytes)
{
    if (bytes.size() >= 4 && tiffmemory::isTiff(bytes))
        return decodeTiff(bytes);
    if (bytes.startsWith("\x89PNG"))
        return decodePng(bytes);
    return std::nullopt;
}

std::optional<QByteArray> encode(const File &file)
{
    if (file.frames.empty())
        return std::nullopt;
    for (const Frame &frame : file.frames) {
        if (frame.image.isNull())
            return std::nullopt;
    }
    return file.type == Type::Tiff ? encodeTiff(file) : encodePng(file);
}

void retainFreedMemory()
{
    foundation::retainFreedMemory();
}

Properties propertiesFor(const QImage &image, const Properties &model)
{
    Properties p = model;
    p.samplesPerPixel = image.hasAlphaChannel() ? 4 : 3;
    return p;
}

} // namespace imagefile
