/*
 * Checks tiffpages::encode and decode: pages must survive a round trip, limits must hold at their
 * exact edges, and data that is no TIFF must be refused. decodeAll supplies the callback through
 * which decode asks for a page's memory, and adds up the bytes asked for; page() wraps pixels held
 * by a test as a source for encode. sharedStripFile writes a TIFF byte by byte, because the limit
 * test needs several directories that share one strip.
 */
#include "tiffpages/tiffpages.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>
#include <zlib.h>

namespace {

using tiffpages::PageInfo;
using tiffpages::RowTarget;

// Pages decoded into owned memory, with their fields.
struct Decoded
{
    std::vector<PageInfo> pages;
    // Growing the outer vector moves the inner ones, which keep their heap blocks, so row pointers
    // handed out for earlier pages stay valid.
    std::vector<std::vector<unsigned char>> pixels;
    qint64 bytesRequested = 0;
};

// Gives nothing when decode fails, even if some pages had already been collected.
std::optional<Decoded> decodeAll(const QByteArray &bytes, const tiffpages::Limits &limits = {})
{
    Decoded d;
    const bool ok = tiffpages::decode(bytes, limits, [&](const PageInfo &page) {
        // Rows are packed without padding: 3 pixels of 4 samples at 8 bits make 3 * 4 * 8 / 8 = 12
        // bytes.
        const qsizetype row = qsizetype(page.width) * page.samplesPerPixel * page.bitsPerSample / 8;
        d.bytesRequested += row * page.height;
        d.pages.push_back(page);
        d.pixels.emplace_back(size_t(row) * page.height);
        return std::optional<RowTarget>({d.pixels.back().data(), row});
    });
    if (!ok)
        return std::nullopt;
    return d;
}

// The row function keeps a reference to `pixels`, so the vector must outlive the returned page; a
// temporary would leave it dangling.
tiffpages::SourcePage page(const PageInfo &info, const std::vector<unsigned char> &pixels)
{
    const qsizetype row = qsizetype(info.width) * info.samplesPerPixel * info.bitsPerSample / 8;
    return {info, [&pixels, row](uint32_t y) {
                return pixels.data() + y * row;
            }};
}

// A classic little-endian TIFF whose directories all declare width x height RGBA pixels and all
// point at the same one deflated strip of zeros: tiny on disk, pages x width x height x 4 decoded.
QByteArray sharedStripFile(int pages, uint32_t width, uint32_t height)
{
    const qsizetype raw = qsizetype(width) * height * 4;
    QByteArray strip;
    {
        z_stream z{};
        deflateInit(&z, Z_BEST_COMPRESSION);
        std::vector<unsigned char> zeros(1 << 20), out(1 << 20);
        // Feeds zeros in pieces of at most 1 MiB. For 4097 x 4096 pixels, raw is 67,125,248 bytes:
        // 64 full pieces and a last one of 16,384. The piece that brings `left` to 0 goes in with
        // Z_FINISH, which ends the stream.
        for (qsizetype left = raw; left >= 0;) {
            const qsizetype chunk = std::min<qsizetype>(left, qsizetype(zeros.size()));
            z.next_in = zeros.data();
            z.avail_in = uInt(chunk);
            left -= chunk;
            const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            // A completely filled output buffer may mean that more is pending, so deflate is
            // called again until it leaves room.
            do {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                deflate(&z, flush);
                strip.append(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() - z.avail_out));
            } while (z.avail_out == 0);
            if (flush == Z_FINISH)
                break;
        }
        deflateEnd(&z);
    }
    QByteArray file("II*\0", 4);
    auto u16 = [&](quint16 v) {
        // Stores the little-endian form back into v, so that it has an address to append from and
        // the file is the same on any host.
        file.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2);
    };
    auto u32 = [&](quint32 v) {
        file.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4);
    };
    // The strip follows the 8-byte header: 4 bytes of signature and the 4-byte offset of the first
    // directory.
    const quint32 stripOffset = 8;
    // TIFF directories start at even offsets. A strip of 101 bytes gives 8 + 101 + 1 = 110, and
    // the padding byte appended below makes the file match.
    const quint32 firstIfd = stripOffset + quint32(strip.size()) + (strip.size() % 2);
    u32(firstIfd);
    file.append(strip);
    if (file.size() % 2)
        file.append('\0');
    // A directory takes 2 bytes for its entry count, 11 entries of 12 bytes and 4 for the next
    // offset, 138 in total. The bit depths follow the last directory, so the 11 must agree with
    // the table below.
    const quint32 bitsOffset = firstIfd + quint32(pages) * (2 + 11 * 12 + 4);
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
    };
    for (int i = 0; i < pages; ++i) {
        // TIFF wants the entries in ascending tag order. Four 16-bit depths need 8 bytes and do
        // not fit the 4-byte value field, so that entry holds an offset instead.
        const Entry entries[] = {
            {TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, width},
            {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, height},
            {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 4, bitsOffset},
            {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_ADOBE_DEFLATE},
            {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_RGB},
            {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, stripOffset},
            {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 4},
            {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, height},
            {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, quint32(strip.size())},
            {TIFFTAG_PLANARCONFIG, TIFF_SHORT, 1, PLANARCONFIG_CONTIG},
            {TIFFTAG_EXTRASAMPLES, TIFF_SHORT, 1, EXTRASAMPLE_UNASSALPHA},
        };
        u16(quint16(std::size(entries)));
        for (const Entry &e : entries) {
            u16(e.tag);
            u16(e.type);
            u32(e.count);
            u32(e.value); // shorts sit in the low half, little-endian
        }
        // The next directory starts right after this 4-byte field, hence the + 4; zero ends the
        // chain.
        u32(i + 1 < pages ? quint32(file.size() + 4) : 0);
    }
    // The four depths at bitsOffset, one per sample, shared by the directories.
    for (int i = 0; i < 4; ++i)
        u16(8);
    return file;
}

} // namespace

TEST(TiffPages, pagesRoundTrip_withTheirFieldsAndSamples)
{
    PageInfo straight;
    straight.width = 3;
    straight.height = 2;
    straight.samplesPerPixel = 4;
    straight.extraSample = EXTRASAMPLE_UNASSALPHA;
    straight.compression = COMPRESSION_LZW;
    straight.predictor = 2;
    straight.resolutionUnit = RESUNIT_INCH;
    straight.xResolution = 144;
    straight.yResolution = 144;
    straight.iccProfile = QByteArray("not checked by the codec");
    const std::vector<unsigned char> straightPixels{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // Differs from the first page in size and sample count and sets no resolution, so fields
    // carried over from the first page would show.
    PageInfo opaque;
    opaque.width = 1;
    opaque.height = 2;
    opaque.samplesPerPixel = 3;
    const std::vector<unsigned char> opaquePixels{200, 100, 50, 0, 255, 7};

    const std::optional<QByteArray> bytes =
        tiffpages::encode({page(straight, straightPixels), page(opaque, opaquePixels)});
    ASSERT_TRUE(bytes);
    const std::optional<Decoded> d = decodeAll(*bytes);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pages.size(), 2u);
    // LZW with a predictor is lossless, so the samples must match exactly.
    EXPECT_EQ(d->pixels[0], straightPixels);
    EXPECT_EQ(d->pixels[1], opaquePixels);
    const PageInfo &first = d->pages[0];
    EXPECT_FALSE(first.converted);
    EXPECT_EQ(first.extraSample, EXTRASAMPLE_UNASSALPHA);
    EXPECT_TRUE(first.extraSampleStated);
    EXPECT_EQ(first.compression, COMPRESSION_LZW);
    EXPECT_EQ(first.predictor, 2);
    EXPECT_EQ(first.xResolution, 144);
    EXPECT_EQ(first.iccProfile, straight.iccProfile);
    EXPECT_EQ(d->pages[1].samplesPerPixel, 3);
    EXPECT_EQ(d->pages[1].xResolution, 0); // none written, none read
}

TEST(TiffPages, refusesBeforeAllocating_whenSharedStripPagesPassTheFileTotal)
{
    // Four directories sharing one strip: each page is well within the side limit, together
    // they are just past the file's pixel total.
    const tiffpages::Limits limits;
    const uint32_t side = 4096;
    // Makes sure the default limits admit four pages of 4096 x 4096, which is 67,108,864 pixels.
    // The extra column in the file below brings the sum to 67,125,248.
    ASSERT_LE(side, limits.maxSide);
    ASSERT_LE(qint64(side) * side * 4, limits.maxTotalPixels);
    const QByteArray bomb = sharedStripFile(4, side + 1, side);
    EXPECT_LT(bomb.size(), 1 << 20);

    qint64 requested = 0;
    // The callback notes what is asked for and offers no memory. A total of zero shows that decode
    // refused before asking for the first page, so the refusal does not come from the missing
    // target.
    EXPECT_FALSE(tiffpages::decode(bomb, limits, [&](const PageInfo &p) {
        requested += qint64(p.width) * p.height * 4;
        return std::optional<RowTarget>();
    }));
    EXPECT_EQ(requested, 0);

    // One directory of the same file's kind decodes whole.
    const std::optional<Decoded> one = decodeAll(sharedStripFile(1, side + 1, side));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->bytesRequested, qint64(side + 1) * side * 4);
}

TEST(TiffPages, limitsPagesSidesAndPixels)
{
    const std::vector<unsigned char> pixel{1, 2, 3};
    PageInfo tiny;
    tiny.width = 1;
    tiny.height = 1;
    tiny.samplesPerPixel = 3;
    struct Case
    {
        const char *name;
        int pages;
        tiffpages::Limits limits;
        bool decodes;
    };
    // The second number caps the pages and the third the pixel total. Pages here have one pixel,
    // so 4 pages count as 4 pixels and pass a cap of 4 pages but not a total of 3 pixels.
    const Case cases[] = {
        {"at the page limit", 4, {16384, 4, 100, false}, true},
        {"one page past it", 5, {16384, 4, 100, false}, false},
        {"at the pixel total", 3, {16384, 64, 3, false}, true},
        {"one pixel past it", 4, {16384, 64, 3, false}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<tiffpages::SourcePage> pages(size_t(c.pages), page(tiny, pixel));
        const std::optional<QByteArray> bytes = tiffpages::encode(pages);
        ASSERT_TRUE(bytes);
        const std::optional<Decoded> d = decodeAll(*bytes, c.limits);
        EXPECT_EQ(d.has_value(), c.decodes);
        if (d) {
            EXPECT_EQ(d->pages.size(), size_t(c.pages));
        }
    }

    PageInfo wide = tiny;
    // One row of 17 pixels: a side limit of 16 refuses it and 17 accepts it, so the limit is
    // inclusive. The total of 1000 plays no part.
    wide.width = 17;
    const std::vector<unsigned char> row(17 * 3);
    const std::optional<QByteArray> wideBytes = tiffpages::encode({page(wide, row)});
    ASSERT_TRUE(wideBytes);
    EXPECT_FALSE(decodeAll(*wideBytes, {16, 64, 1000, false}));
    EXPECT_TRUE(decodeAll(*wideBytes, {17, 64, 1000, false}));
}

TEST(TiffPages, refusesWhatIsNoTiff)
{
    // The last sample begins with a valid TIFF signature, but the text after it gives a directory
    // offset far past the end. Its length is spelled out because the zero byte would otherwise cut
    // it short.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("\x89PNG\r\n\x1a\n"), QByteArray("II*\0garbage", 11)}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_FALSE(decodeAll(bytes));
    }
}
