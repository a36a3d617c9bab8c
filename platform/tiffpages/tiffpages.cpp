/*
 * Reads and writes multi-page TIFF held in memory through libtiff, using the tiffmemory stream.
 * Decoding first walks the directories against the limits, then goes back to the first one and,
 * page by page, gathers the fields, picks stored or converted reading, asks the sink for memory
 * and fills it. Encoding runs the other way: it sets the fields, pulls rows from the page's
 * callback and closes the directory. A libtiff handle has one current directory that the helpers
 * share, so the order of calls on it matters.
 */
#include "tiffpages.h"

#include "tiffmemory/tiffmemory.h"

#include <cstring>
#include <tiffio.h>
#include <vector>

namespace tiffpages {

namespace {

// Reads the current directory's fields. The values are copied out of libtiff's memory, which the
// next directory read or the close may release.
PageInfo readFields(TIFF *tiff)
{
    PageInfo p;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &p.height);
    // The defaulted getter replaces the struct's own initial values when the tag is absent: a
    // bilevel file leaving out both tags gives 1 bit and 1 sample, which readsAsStored then turns
    // down.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &p.samplesPerPixel);
    // The plain getter is used here because the defaulted one would hide whether the file carries
    // the tag.
    p.sampleFormatStated = TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &p.sampleFormat) != 0;
    if (!p.sampleFormatStated)
        p.sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &p.compression);
    // The predictor tag belongs to the codec, so libtiff knows it only while such a compression is
    // in force.
    if (p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &p.predictor);
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
        p.extraSample = extra[0];
        p.extraSampleStated = true;
    }
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &p.xResolution) == 0)
        p.xResolution = 0;
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &p.yResolution) == 0)
        p.yResolution = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &p.resolutionUnit);
    uint32_t iccLength = 0;
    void *icc = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        p.iccProfile = QByteArray(static_cast<const char *>(icc), qsizetype(iccLength));
    return p;
}

// Whether the page's samples can be read row by row as stored.
bool readsAsStored(TIFF *tiff, const PageInfo &p, bool wideSamples)
{
    // A missing photometric tag leaves 0, which differs from RGB and so sends the page to
    // conversion.
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // With separate planes one scanline would hold a single channel, not whole pixels.
    if (photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
        (p.samplesPerPixel != 3 && p.samplesPerPixel != 4))
        return false;
    if (!wideSamples)
        return p.bitsPerSample == 8;
    return (p.sampleFormat == SAMPLEFORMAT_UINT && (p.bitsPerSample == 8 || p.bitsPerSample == 16)) ||
           (p.sampleFormat == SAMPLEFORMAT_IEEEFP && p.bitsPerSample == 32 && p.samplesPerPixel == 4);
}

// Bytes of one row without padding; 100 pixels of 4 samples at 16 bits take 100 * 4 * 2 = 800.
// Widening before the multiplication keeps it out of 32-bit arithmetic.
qsizetype packedRowBytes(const PageInfo &p)
{
    return qsizetype(p.width) * p.samplesPerPixel * (p.bitsPerSample / 8);
}

bool readStored(TIFF *tiff, const PageInfo &p, const RowTarget &target)
{
    // TIFFReadScanline writes as many bytes as libtiff computes for a row, so that size must match
    // the one the target was checked against.
    if (TIFFScanlineSize(tiff) != packedRowBytes(p))
        return false;
    for (uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(tiff, target.firstRow + qsizetype(y) * target.bytesPerRow, y, 0) < 0)
            return false;
    }
    return true;
}

// Has libtiff render the page to 8-bit RGBA, top row first. Expects the fields already rewritten
// to 4 samples of 8 bits, so that a packed row is 4 * width bytes.
bool readConverted(TIFF *tiff, const PageInfo &p, const RowTarget &target)
{
    const qsizetype packed = packedRowBytes(p);
    if (target.bytesPerRow == packed) {
        // Rows lie back to back: libtiff's raster is the target itself.
        return TIFFReadRGBAImageOriented(tiff, p.width, p.height,
                                         reinterpret_cast<uint32_t *>(target.firstRow), ORIENTATION_TOPLEFT,
                                         0) != 0;
    }
    // libtiff's raster has no gap between rows, so a target with padding needs this intermediate
    // copy.
    std::vector<uint32_t> raster(size_t(p.width) * p.height);
    if (!TIFFReadRGBAImageOriented(tiff, p.width, p.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return false;
    for (uint32_t y = 0; y < p.height; ++y) {
        unsigned char *out = target.firstRow + qsizetype(y) * target.bytesPerRow;
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint32_t v = raster[size_t(y) * p.width + x];
            // Picks the channels out of the packed pixel one at a time; pixel x = 2 fills bytes 8
            // to 11 of the row.
            out[4 * x] = uint8_t(TIFFGetR(v));
            out[4 * x + 1] = uint8_t(TIFFGetG(v));
            out[4 * x + 2] = uint8_t(TIFFGetB(v));
            out[4 * x + 3] = uint8_t(TIFFGetA(v));
        }
    }
    return true;
}

// Walks the directories from the current one and leaves the handle at the last one reached, so the
// caller has to go back before reading pixels.
bool withinLimits(TIFF *tiff, const Limits &limits)
{
    int pages = 0;
    qint64 totalPixels = 0;
    do {
        uint32_t width = 0;
        uint32_t height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        const qint64 pixels = qint64(width) * height;
        // Comparing with the remaining budget avoids adding past it. With the default limits one
        // 8192 x 8192 page uses up the 2^26 pixels exactly, and any further page is refused.
        if (width == 0 || height == 0 || width > limits.maxSide || height > limits.maxSide ||
            ++pages > limits.maxPages || pixels > limits.maxTotalPixels - totalPixels)
            return false;
        totalPixels += pixels;
    } while (TIFFReadDirectory(tiff));
    return true;
}

bool writePage(TIFF *tiff, const SourcePage &page)
{
    const PageInfo &p = page.info;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    if (p.sampleFormatStated || p.sampleFormat != SAMPLEFORMAT_UINT)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, p.sampleFormat);
    if (p.samplesPerPixel == 4) {
        const uint16_t extra[] = {p.extraSample};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // Later steps use this effective value, so a fallback to no compression also drops the
    // predictor.
    const uint16_t compression =
        TIFFIsCODECConfigured(p.compression) ? p.compression : uint16_t(COMPRESSION_NONE);
    // Must come before the predictor, a tag that libtiff registers with the codec.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (p.predictor != 1 && (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE))
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, p.predictor);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // The default strip size is worked out from the row size, so width, samples and bits are set
    // by now.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 p.rowsPerStrip > 0 ? p.rowsPerStrip : TIFFDefaultStripSize(tiff, 0));
    if (p.xResolution > 0 && p.yResolution > 0) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, p.resolutionUnit);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, p.xResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, p.yResolution);
    }
    if (!p.iccProfile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(p.iccProfile.size()), p.iccProfile.constData());
    // libtiff may change the row it is handed (predictors difference in place): give it a copy.
    std::vector<unsigned char> scratch(size_t(packedRowBytes(p)));
    for (uint32_t y = 0; y < p.height; ++y) {
        const unsigned char *row = page.row(y);
        if (!row)
            return false;
        std::memcpy(scratch.data(), row, scratch.size());
        if (TIFFWriteScanline(tiff, scratch.data(), y, 0) < 0)
            return false;
    }
    // Writes the directory and starts an empty one, so the next page's fields begin afresh.
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace

bool isTiff(const QByteArray &bytes)
{
    return tiffmemory::isTiff(bytes);
}

bool decode(const QByteArray &bytes, const Limits &limits, const PageSink &sink)
{
    if (!isTiff(bytes))
        return false;
    tiffmemory::Buffer buffer{bytes, 0};
    TIFF *tiff = tiffmemory::open(buffer, "rm");
    if (!tiff)
        return false;
    // Every directory's declared size is checked before any page is allocated: pages may share
    // their compressed bytes, so the file's size says nothing about what it decodes to.
    bool ok = withinLimits(tiff, limits) && TIFFSetDirectory(tiff, 0);
    int pages = 0;
    while (ok) {
        PageInfo page = readFields(tiff);
        ++pages;
        const bool stored = readsAsStored(tiff, page, limits.wideSamples);
        // Describes the page as the sink will receive it, before the sink sizes its memory: a
        // converted page 100 pixels wide needs 400 bytes per row.
        if (!stored) {
            page.converted = true;
            page.bitsPerSample = 8;
            page.samplesPerPixel = 4;
            page.sampleFormat = SAMPLEFORMAT_UINT;
            page.extraSample = EXTRASAMPLE_ASSOCALPHA;
        }
        const std::optional<RowTarget> target = sink(page);
        // The order counts: the target is looked into only once it exists, and pixels are written
        // only after its row distance proved large enough.
        if (!target || !target->firstRow || target->bytesPerRow < packedRowBytes(page) ||
            !(stored ? readStored(tiff, page, *target) : readConverted(tiff, page, *target))) {
            ok = false;
            break;
        }
        if (!TIFFReadDirectory(tiff))
            break;
    }
    TIFFClose(tiff);
    return ok && pages > 0;
}

std::optional<QByteArray> encode(const std::vector<SourcePage> &pages)
{
    if (pages.empty())
        return std::nullopt;
    tiffmemory::Buffer buffer;
    TIFF *tiff = tiffmemory::open(buffer, "w");
    if (!tiff)
        return std::nullopt;
    bool ok = true;
    for (const SourcePage &page : pages) {
        // One page that fails discards the whole result, including pages already written.
        if (!page.row || page.info.width == 0 || page.info.height == 0 || !writePage(tiff, page)) {
            ok = false;
            break;
        }
    }
    // Closing flushes what libtiff still holds, so the bytes are taken from the buffer afterwards.
    TIFFClose(tiff);
    if (!ok)
        return std::nullopt;
    return buffer.bytes;
}

} // namespace tiffpages
