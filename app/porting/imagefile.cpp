/*
 * Turns file bytes into frames of 8-bit pixels with their properties, and back. decode picks the
 * codec by the leading bytes, while encode goes by the type stored in the file. TIFF pages are
 * streamed row by row between the codec and the images, so the images must outlive the codec's use
 * of their memory. PNG passes through Qt's reader and writer and holds exactly one frame.
 */
#include "imagefile.h"

#include "foundation/memoryreuse.h"
#include "portinglogging.h"
#include "tiffpages/tiffpages.h"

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

// Pages as the one TIFF codec reads them, with the recolouring's limits.
std::optional<File> decodeTiff(const QByteArray &bytes)
{
    File file;
    file.type = Type::Tiff;
    // Called for each page before its pixels are read: it makes the image and answers where the
    // rows go.
    const bool ok = tiffpages::decode(bytes, tiffpages::Limits(), [&](const tiffpages::PageInfo &page) {
        Frame frame;
        Properties &p = frame.properties;
        p.bitsPerSample = page.bitsPerSample;
        p.samplesPerPixel = page.samplesPerPixel;
        p.extraSample = page.extraSample;
        p.compression = page.compression;
        p.predictor = page.predictor;
        p.resolutionUnit = page.resolutionUnit;
        p.xResolution = page.xResolution;
        p.yResolution = page.yResolution;
        p.iccProfile = page.iccProfile;
        // Three samples mean no alpha. With four, only associated alpha is taken as premultiplied;
        // any other kind of extra sample is read as straight alpha.
        const QImage::Format format = page.samplesPerPixel == 3 ? QImage::Format_RGB888
                                      : page.extraSample == EXTRASAMPLE_ASSOCALPHA
                                          ? QImage::Format_RGBA8888_Premultiplied
                                          : QImage::Format_RGBA8888;
        frame.image = QImage(int(page.width), int(page.height), format);
        // An image too large to allocate is null; the empty answer gives the codec no memory to
        // write to.
        if (frame.image.isNull())
            return std::optional<tiffpages::RowTarget>();
        if (!p.iccProfile.isEmpty())
            frame.image.setColorSpace(QColorSpace::fromIccProfile(p.iccProfile));
        // Stored first, then asked for its memory: the frame is now the sole owner, so bits() does
        // not copy and the codec fills the stored image. A later push_back may move the frame, but
        // the pixel buffer stays where it is.
        file.frames.push_back(std::move(frame));
        QImage &image = file.frames.back().image;
        return std::optional<tiffpages::RowTarget>({image.bits(), image.bytesPerLine()});
    });
    if (!ok || file.frames.empty())
        return std::nullopt;
    return file;
}

std::optional<QByteArray> encodeTiff(const File &file)
{
    std::vector<tiffpages::SourcePage> pages;
    for (const Frame &frame : file.frames) {
        const Properties &p = frame.properties;
        // Any count other than 3 is written as 4, which keeps the samples in step with the pixel
        // layout chosen next.
        const uint16_t samples = p.samplesPerPixel == 3 ? 3 : 4;
        const QImage::Format wanted = samples == 3 ? QImage::Format_RGB888
                                      : p.extraSample == EXTRASAMPLE_ASSOCALPHA
                                          ? QImage::Format_RGBA8888_Premultiplied
                                          : QImage::Format_RGBA8888;
        // The rows are handed over as raw bytes, so the image must have exactly the layout the
        // page info announces. Recoloured frames may arrive in another one; a matching frame is
        // shared, not copied.
        const QImage image =
            frame.image.format() == wanted ? frame.image : frame.image.convertToFormat(wanted);
        tiffpages::PageInfo info;
        info.width = uint32_t(image.width());
        info.height = uint32_t(image.height());
        info.samplesPerPixel = samples;
        info.bitsPerSample = 8; // images are always 8 bits per sample when written
        info.extraSample = p.extraSample;
        info.compression = p.compression;
        info.predictor = p.predictor;
        info.resolutionUnit = p.resolutionUnit;
        info.xResolution = p.xResolution;
        info.yResolution = p.yResolution;
        info.iccProfile = p.iccProfile;
        // The captured copy keeps the pixels alive until encode has read them, since a converted
        // image would otherwise end with this loop round. constScanLine reads without detaching.
        pages.push_back({info, [image](uint32_t y) {
                             return image.constScanLine(int(y));
                         }});
    }
    return tiffpages::encode(pages);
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
    // Taken before the conversion below, from the image as the reader delivered it.
    if (image.colorSpace().isValid())
        frame.properties.iccProfile = image.colorSpace().iccProfile();
    // Palette, grey and 16-bit images all become one of the two straight 8-bit layouts; a PNG is
    // never premultiplied here.
    frame.image =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    File file;
    file.type = Type::Png;
    file.frames.push_back(std::move(frame));
    return file;
}

std::optional<QByteArray> encodePng(const File &file)
{
    // A PNG has room for one image; several frames are refused rather than dropped silently.
    if (file.frames.size() != 1)
        return std::nullopt;
    const Frame &frame = file.frames.front();
    QImage image = frame.image;
    // 0 means no size was recorded, and the image then keeps its own values.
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
    // The TIFF test gets at least the four bytes of a TIFF signature.
    if (bytes.size() >= 4 && tiffpages::isTiff(bytes))
        return decodeTiff(bytes);
    if (bytes.startsWith("\x89PNG"))
        return decodePng(bytes);
    return std::nullopt;
}

std::optional<QByteArray> encode(const File &file)
{
    if (file.frames.empty())
        return std::nullopt;
    // One null frame fails the whole file, so neither encoder meets an image without pixels.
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
    // Only the sample count follows the new image; compression, resolution, profile and alpha kind
    // stay the model's. An opaque image made from an RGBA model is thus written with 3 samples.
    p.samplesPerPixel = image.hasAlphaChannel() ? 4 : 3;
    return p;
}

} // namespace imagefile
