/*
 * Converts between image frames and encoded bytes: TIFF both ways, other formats read through Qt.
 * Encoding describes each frame as a page with a function that packs one row at a time, and any
 * frame without pixels fails the whole image. Decoding allocates a pixel buffer as each page is
 * announced and gives the decoder its memory to fill, so the frames are complete only once the
 * decoder reports success. Failure shows as empty bytes or no value, never as a partial list.
 */
#include "tiffcodec.h"

#include "hostkitlogging.h"
#include "tiffpages/tiffpages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <cstring>
#include <tiffio.h>

namespace hk {

namespace {

// Rows go out packed, red, green, blue (alpha) in that order, whatever the memory layout.
tiffpages::SourcePage sourcePage(const ImageFrame &frame)
{
    const PixelLayout &l = frame.pixels->layout();
    const int bytesPerSample = l.bitsPerSample / 8;
    tiffpages::PageInfo info;
    info.width = uint32_t(l.width);
    info.height = uint32_t(l.height);
    info.samplesPerPixel = uint16_t(l.samplesPerPixel);
    info.bitsPerSample = uint16_t(l.bitsPerSample);
    info.sampleFormat =
        (l.format & BitmapFormatFloatingPointSamples) ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT;
    info.sampleFormatStated = true;
    info.extraSample =
        (l.format & BitmapFormatAlphaNonpremultiplied) ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
    info.compression = COMPRESSION_LZW;
    // Strips of at most 64 KiB where a row allows it: 100 pixels of 4 bytes make 400 a row, so 163
    // rows. The inner maximum avoids a division by zero, and the outer one keeps a row longer than
    // 64 KiB in a strip of its own.
    info.rowsPerStrip =
        uint32_t(std::max(1, 65536 / std::max(1, l.width * l.samplesPerPixel * bytesPerSample)));
    info.resolutionUnit = RESUNIT_INCH;
    info.xResolution = float(frame.dpiX);
    info.yResolution = float(frame.dpiY);
    info.iccProfile = (l.calibrated ? calibratedColorSpace() : QColorSpace(QColorSpace::SRgb)).iccProfile();

    // The step between pixels, which can be larger than the samples together; bytes beyond the
    // samples are not copied out.
    const int pixelBytes = l.bitsPerPixel / 8;
    const bool alphaFirst = l.hasAlpha && (l.format & BitmapFormatAlphaFirst);
    // The row function captures this copy, so the pixels live as long as the page does.
    std::shared_ptr<PixelBuffer> pixels = frame.pixels;
    // One buffer serves all rows, and copies of the function share it, so a returned pointer holds
    // its row only until the next call.
    auto row =
        std::make_shared<std::vector<unsigned char>>(size_t(l.width) * l.samplesPerPixel * bytesPerSample);
    return {info, [=](uint32_t y) -> const unsigned char * {
                // Rows are found by the stored stride, which may include padding. The widening
                // comes before the multiplication, so large images do not overflow an int.
                const unsigned char *src = pixels->data() + qsizetype(y) * l.bytesPerRow;
                for (int x = 0; x < l.width; ++x) {
                    const unsigned char *p = src + qsizetype(x) * pixelBytes;
                    unsigned char *out = row->data() + size_t(x) * l.samplesPerPixel * bytesPerSample;
                    for (int s = 0; s < l.samplesPerPixel; ++s) {
                        // Alpha first to alpha last: outputs 0, 1, 2 take samples 1, 2, 3, and
                        // output 3 takes sample 0.
                        const int from = alphaFirst ? (s == 3 ? 0 : s + 1) : s;
                        std::memcpy(out + s * bytesPerSample, p + from * bytesPerSample,
                                    size_t(bytesPerSample));
                    }
                }
                return row->data();
            }};
}

// The pixel layout a page is read into: as stored, or the converted 8-bit RGBA.
PixelLayout layoutFor(const tiffpages::PageInfo &page, bool calibrated)
{
    PixelLayout l;
    l.width = int(page.width);
    l.height = int(page.height);
    l.calibrated = calibrated;
    // The remaining fields keep their defaults, which describe the converted form.
    if (page.converted)
        return l;
    // Alpha counts as premultiplied unless the page states otherwise, so a file that says nothing
    // about it is read as premultiplied.
    const bool premultiplied = !(page.extraSampleStated && page.extraSample == EXTRASAMPLE_UNASSALPHA);
    l.samplesPerPixel = page.samplesPerPixel;
    l.hasAlpha = page.samplesPerPixel == 4;
    l.bitsPerSample = page.bitsPerSample;
    l.format = (page.sampleFormat == SAMPLEFORMAT_IEEEFP ? unsigned(BitmapFormatFloatingPointSamples) : 0u) |
               (l.hasAlpha && !premultiplied ? unsigned(BitmapFormatAlphaNonpremultiplied) : 0u);
    return l;
}

double dotsPerInch(float resolution, uint16_t unit)
{
    // Dots per centimetre become dots per inch: 100 gives 254. A resolution of zero, below zero or
    // not a number falls to 72 on the next line.
    const double dpi = unit == RESUNIT_CENTIMETER ? resolution * 2.54f : resolution;
    return dpi > 0 ? dpi : 72;
}

} // namespace

bool isTiff(const QByteArray &bytes)
{
    return tiffpages::isTiff(bytes);
}

QByteArray encodeTiff(const std::vector<ImageFrame> &frames)
{
    std::vector<tiffpages::SourcePage> pages;
    for (const ImageFrame &f : frames) {
        // Clearing the list sends the image down the failure path below; leaving the frame out
        // would write a file with fewer pages than asked for.
        if (!f.pixels) {
            pages.clear();
            break;
        }
        pages.push_back(sourcePage(f));
    }
    const std::optional<QByteArray> bytes = pages.empty() ? std::nullopt : tiffpages::encode(pages);
    if (!bytes) {
        // An empty list gives empty bytes without a warning, as there was nothing to encode.
        if (!frames.empty())
            qCWarning(lcHostKit) << "cannot encode an image of" << frames.size() << "pages as TIFF";
        return {};
    }
    return *bytes;
}

std::optional<std::vector<ImageFrame>> decodeTiff(const QByteArray &bytes)
{
    tiffpages::Limits limits;
    limits.maxSide = 32768;
    limits.wideSamples = true;
    std::vector<ImageFrame> frames;
    const bool ok = tiffpages::decode(bytes, limits, [&](const tiffpages::PageInfo &page) {
        const bool calibrated = !page.iccProfile.isEmpty() &&
                                QColorSpace::fromIccProfile(page.iccProfile) == calibratedColorSpace();
        std::shared_ptr<PixelBuffer> pixels = PixelBuffer::create(layoutFor(page, calibrated));
        // With no value in place of a target, the decoder gets nowhere to write this page.
        if (!pixels)
            return std::optional<tiffpages::RowTarget>();
        // The frame shares ownership of the buffer, which keeps the raw pointer returned below
        // valid after this callback ends.
        frames.push_back({pixels, dotsPerInch(page.xResolution, page.resolutionUnit),
                          dotsPerInch(page.yResolution, page.resolutionUnit)});
        return std::optional<tiffpages::RowTarget>({pixels->data(), pixels->layout().bytesPerRow});
    });
    // Pages are listed before their rows are read, so after a failure the list may hold unfinished
    // ones and is dropped whole.
    if (!ok || frames.empty())
        return std::nullopt;
    return frames;
}

std::optional<std::vector<ImageFrame>> decodeImageData(const QByteArray &bytes, QString *type)
{
    // Tested first so that TIFF goes through the decoder above, which keeps all pages and their
    // resolution. The type is set even if decoding then fails.
    if (isTiff(bytes)) {
        if (type)
            *type = QStringLiteral("public.tiff");
        return decodeTiff(bytes);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Asked before read() moves through the data.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Formats other than PNG and JPEG take Qt's own name for them, so "gif" becomes "public.gif".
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
    // A single frame, even when the file holds several, because read() was called once.
    return std::vector<ImageFrame>{f};
}

} // namespace hk
