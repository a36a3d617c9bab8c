#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The one multi-page TIFF codec: every page of a file with its directory fields as stored, rows
// going to and coming from the caller's own pixel memory. Pages in a layout read as it is stored
// keep their samples; any other layout is converted to 8-bit RGBA with associated alpha.
namespace tiffpages {

// One directory's fields. Defaults are libtiff's for a field a file leaves out.
struct PageInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 4; // 3 or 4 (red, green, blue, alpha)
    uint16_t bitsPerSample = 8;
    uint16_t sampleFormat = 1;       // SAMPLEFORMAT_UINT
    bool sampleFormatStated = false; // whether the file carries the field
    uint16_t extraSample = 2;        // EXTRASAMPLE_UNASSALPHA; with 4 samples only
    bool extraSampleStated = false;  // whether the file names the alpha kind at all
    uint16_t compression = 1;        // COMPRESSION_NONE
    uint16_t predictor = 1;
    uint32_t rowsPerStrip = 0;   // writing: 0 takes libtiff's default
    uint16_t resolutionUnit = 2; // RESUNIT_INCH
    float xResolution = 0;       // 0: none recorded
    float yResolution = 0;
    QByteArray iccProfile; // empty: none
    // Reading: the page was converted to 8-bit RGBA with associated alpha.
    bool converted = false;
};

// Bounds on what one file may make a reader allocate: a small file can declare many large pages
// that all share the same few compressed bytes.
struct Limits
{
    uint32_t maxSide = 16384;
    int maxPages = 64;
    qint64 maxTotalPixels = qint64(1) << 26;
    // Whether 16-bit and 32-bit floating-point RGB(A) pages are read as stored (else converted).
    bool wideSamples = false;
};

// Where a page's rows go: the first row and the distance between rows, at least the page's packed
// row size. None refuses the page, and with it the file.
struct RowTarget
{
    unsigned char *firstRow = nullptr;
    qsizetype bytesPerRow = 0;
};
using PageSink = std::function<std::optional<RowTarget>(const PageInfo &page)>;

// Whether the bytes start as a TIFF file does.
bool isTiff(const QByteArray &bytes);

// False when the bytes are no TIFF file, a page cannot be read, a limit is passed or the sink
// refuses a page; the sink may have been given earlier pages by then.
bool decode(const QByteArray &bytes, const Limits &limits, const PageSink &sink);

// One page to write: its fields and its rows, packed, samples in red, green, blue (alpha) order.
struct SourcePage
{
    PageInfo info;
    std::function<const unsigned char *(uint32_t row)> row;
};

// None when a page cannot be written. A compression this libtiff cannot encode falls back to none.
std::optional<QByteArray> encode(const std::vector<SourcePage> &pages);

} // namespace tiffpages
