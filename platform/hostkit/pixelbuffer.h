#pragma once

// The pixels of a bitmap in the layout its creator asked for: samples of 8 or 16 bits or 32-bit
// floats, 3 (RGB) or 4 (RGBA) samples per pixel, padding in bits per pixel and bytes per row, and
// the platform's format flags. Layouts Qt paints on directly are painted in place; others go
// through a converted copy that is written back after each drawing operation.

#include "colors.h"

#include <QImage>
#include <memory>
#include <optional>

namespace hk {

// The platform's bitmap format flags.
enum BitmapFormat : unsigned {
    BitmapFormatAlphaFirst = 1,
    BitmapFormatAlphaNonpremultiplied = 2,
    BitmapFormatFloatingPointSamples = 4,
    BitmapFormatSixteenBitLittleEndian = 1u << 8,
    BitmapFormatThirtyTwoBitLittleEndian = 1u << 9,
    BitmapFormatSixteenBitBigEndian = 1u << 10,
    BitmapFormatThirtyTwoBitBigEndian = 1u << 11,
};

struct PixelLayout
{
    int width = 0, height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 4;
    bool hasAlpha = true;
    unsigned format = 0;
    int bitsPerPixel = 0;    // 0: samples x bits per sample
    int bytesPerRow = 0;     // 0: as few as hold a row
    bool calibrated = false; // generic RGB (gamma 1.8) rather than device RGB

    // The layout with zeros filled in; none when it cannot hold its pixels or is not supported
    // (planar data, grey or CMYK samples, sample sizes other than 8, 16 and 32-bit float).
    std::optional<PixelLayout> normalized() const;
};

class PixelBuffer final
{
public:
    // Owned, zero-filled memory; or, with external, the caller's memory (not freed here).
    static std::shared_ptr<PixelBuffer> create(const PixelLayout &layout, unsigned char *external = nullptr);
    // An 8-bit RGBA, premultiplied (format 0) copy of an image, in the given space.
    static std::shared_ptr<PixelBuffer> fromImage(const QImage &image, bool calibrated);

    const PixelLayout &layout() const { return m_layout; }
    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    qsizetype byteCount() const { return qsizetype(m_layout.bytesPerRow) * m_layout.height; }

    // Non-premultiplied components 0..1 of one pixel (row 0 at the top).
    std::array<double, 4> pixel(int x, int y) const;
    void setPixel(int x, int y, const std::array<double, 4> &rgba);

    // The pixels as a premultiplied ARGB32 image (a copy).
    QImage toImage() const;
    // Paints on the pixels: directly when Qt knows the layout, else on a converted copy written
    // back afterwards.
    void paint(const std::function<void(QImage &)> &painter);

private:
    PixelBuffer() = default;
    void writeBack(const QImage &image);
    std::optional<QImage::Format> directFormat() const;

    PixelLayout m_layout;
    std::unique_ptr<unsigned char[]> m_owned;
    unsigned char *m_data = nullptr;
};

// Images are painted with points as pixels at 72 dots per inch.
void setPointResolution(QImage &image);
// Generic RGB with gamma 1.8, as Color converts it.
const QColorSpace &calibratedColorSpace();

} // namespace hk
