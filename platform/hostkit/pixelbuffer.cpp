/*
 * Keeps bitmap pixels in a caller-chosen sample layout and converts between that layout, colour
 * components and Qt images. Creation goes through normalized(), which rejects or completes the
 * layout, so later address arithmetic can rely on whole-byte pixels and a filled-in row length.
 * Painting and image conversion both ask directFormat() whether Qt can view the memory as it
 * stands. If it cannot, pixels travel one at a time through pixel() and setPixel(), which deal
 * with sample order and premultiplied alpha.
 */
#include "pixelbuffer.h"

#include <QColorSpace>
#include <QColorTransform>
#include <cmath>
#include <cstring>

namespace hk {

std::optional<PixelLayout> PixelLayout::normalized() const
{
    PixelLayout l = *this;
    const bool floating = l.format & BitmapFormatFloatingPointSamples;
    if (l.width <= 0 || l.height <= 0 || l.width > 32768 || l.height > 32768)
        return std::nullopt;
    // The sample count must agree with hasAlpha, so four samples without alpha are refused rather
    // than read as colour plus padding.
    if (l.samplesPerPixel != (l.hasAlpha ? 4 : 3))
        return std::nullopt;
    // The floating-point flag and the sample size must match, because readSample() and
    // writeSample() pick the sample type from the size alone.
    if (floating ? l.bitsPerSample != 32 : (l.bitsPerSample != 8 && l.bitsPerSample != 16))
        return std::nullopt;
    if (l.bitsPerPixel == 0)
        l.bitsPerPixel = l.bitsPerSample * l.samplesPerPixel;
    // Pixels must start on byte boundaries, since pixel() and setPixel() divide by 8. Three 8-bit
    // samples in 32 bits pass with one padding byte; in 28 bits they fail.
    if (l.bitsPerPixel < l.bitsPerSample * l.samplesPerPixel || l.bitsPerPixel % 8)
        return std::nullopt;
    // Computed in 64 bits and rounded up to whole bytes: 10 pixels of 24 bits need 30 bytes.
    const qint64 minRow = (qint64(l.width) * l.bitsPerPixel + 7) / 8;
    if (l.bytesPerRow == 0)
        l.bytesPerRow = int(minRow);
    if (l.bytesPerRow < minRow)
        return std::nullopt;
    // A layout asking for more than a gigabyte is a fault, not a picture.
    if (qint64(l.bytesPerRow) * l.height > (qint64(1) << 30))
        return std::nullopt;
    return l;
}

std::shared_ptr<PixelBuffer> PixelBuffer::create(const PixelLayout &layout, unsigned char *external)
{
    const std::optional<PixelLayout> l = layout.normalized();
    if (!l)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    auto b = std::shared_ptr<PixelBuffer>(new PixelBuffer);
    b->m_layout = *l;
    // External memory stays the caller's: it must hold byteCount() bytes and outlive the buffer,
    // because only m_owned is ever released.
    if (external) {
        b->m_data = external;
    } else {
        b->m_owned.reset(new unsigned char[size_t(b->byteCount())]());
        b->m_data = b->m_owned.get();
    }
    return b;
}

std::shared_ptr<PixelBuffer> PixelBuffer::fromImage(const QImage &image, bool calibrated)
{
    PixelLayout l;
    l.width = image.width();
    l.height = image.height();
    l.calibrated = calibrated;
    // A null image has width 0, which normalized() refuses, so the result is null.
    auto b = create(l);
    if (!b)
        return nullptr;
    // This format has the byte order and premultiplication of the default layout, so whole rows
    // can be copied without converting samples.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < l.height; ++y)
        std::memcpy(b->m_data + qsizetype(y) * b->m_layout.bytesPerRow, rgba.constScanLine(y),
                    size_t(l.width) * 4);
    return b;
}

namespace {

// The sample order in memory: index of red, green, blue, alpha among the pixel's samples.
std::array<int, 4> order(const PixelLayout &l)
{
    // The -1 marks a missing alpha sample; callers must test for it before using it as an offset.
    if (!l.hasAlpha)
        return {0, 1, 2, -1};
    if (l.format & BitmapFormatAlphaFirst)
        return {1, 2, 3, 0};
    return {0, 1, 2, 3};
}

// Integer samples are scaled to 0..1 by their maximum, while floats come back unscaled. The copies
// through memcpy avoid reading a wider type from an address that may not be aligned for it.
double readSample(const unsigned char *p, int bits)
{
    switch (bits) {
    case 8:
        return *p / 255.0;
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v / 65535.0;
    }
    default: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    }
}

// The inverse of readSample(). Integer samples are clamped and then rounded, so 0.5 becomes 128 in
// 8 bits; floats are stored without clamping.
void writeSample(unsigned char *p, int bits, double v)
{
    switch (bits) {
    case 8:
        *p = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        break;
    case 16: {
        const std::uint16_t s = static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
        std::memcpy(p, &s, 2);
        break;
    }
    default: {
        const float f = float(v);
        std::memcpy(p, &f, 4);
        break;
    }
    }
}

} // namespace

std::array<double, 4> PixelBuffer::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_layout.width || y >= m_layout.height)
        return {0, 0, 0, 0};
    const unsigned char *p =
        m_data + qsizetype(y) * m_layout.bytesPerRow + qsizetype(x) * m_layout.bitsPerPixel / 8;
    const int step = m_layout.bitsPerSample / 8;
    const auto o = order(m_layout);
    std::array<double, 4> c{readSample(p + o[0] * step, m_layout.bitsPerSample),
                            readSample(p + o[1] * step, m_layout.bitsPerSample),
                            readSample(p + o[2] * step, m_layout.bitsPerSample),
                            o[3] < 0 ? 1.0 : readSample(p + o[3] * step, m_layout.bitsPerSample)};
    // Undoes premultiplication: red stored as 0.25 with alpha 0.5 comes back as 0.5. The cap
    // covers a stored colour larger than its alpha, and zero alpha gives black instead of a
    // division by zero.
    if (o[3] >= 0 && !(m_layout.format & BitmapFormatAlphaNonpremultiplied)) {
        for (int i = 0; i < 3; ++i)
            c[i] = c[3] > 0 ? std::min(1.0, c[i] / c[3]) : 0.0;
    }
    return c;
}

void PixelBuffer::setPixel(int x, int y, const std::array<double, 4> &rgba)
{
    if (x < 0 || y < 0 || x >= m_layout.width || y >= m_layout.height)
        return;
    unsigned char *p =
        m_data + qsizetype(y) * m_layout.bytesPerRow + qsizetype(x) * m_layout.bitsPerPixel / 8;
    const int step = m_layout.bitsPerSample / 8;
    const auto o = order(m_layout);
    // Without an alpha sample the caller's alpha is ignored and the colour is stored at full
    // strength.
    const double a = o[3] < 0 ? 1.0 : rgba[3];
    const bool premultiply = o[3] >= 0 && !(m_layout.format & BitmapFormatAlphaNonpremultiplied);
    for (int i = 0; i < 3; ++i)
        writeSample(p + o[i] * step, m_layout.bitsPerSample, premultiply ? rgba[i] * a : rgba[i]);
    if (o[3] >= 0)
        writeSample(p + o[3] * step, m_layout.bitsPerSample, a);
}

std::optional<QImage::Format> PixelBuffer::directFormat() const
{
    const PixelLayout &l = m_layout;
    // Qt expects each row of wrapped memory to be 32-bit aligned. Five packed 24-bit pixels make a
    // 15-byte row and take the copying path, while eight make 24 bytes and can be used directly.
    if (l.bytesPerRow % 4 || (l.hasAlpha && (l.format & BitmapFormatAlphaFirst)))
        return std::nullopt;
    const bool premultiplied = !(l.format & BitmapFormatAlphaNonpremultiplied);
    if (l.bitsPerSample == 8 && l.hasAlpha && l.bitsPerPixel == 32)
        return premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    if (l.bitsPerSample == 8 && !l.hasAlpha && l.bitsPerPixel == 24)
        return QImage::Format_RGB888;
    if (l.bitsPerSample == 8 && !l.hasAlpha && l.bitsPerPixel == 32)
        return QImage::Format_RGBX8888;
    if (l.bitsPerSample == 16 && l.hasAlpha && l.bitsPerPixel == 64)
        return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    if (l.bitsPerSample == 32 && l.hasAlpha && l.bitsPerPixel == 128)
        return premultiplied ? QImage::Format_RGBA32FPx4_Premultiplied : QImage::Format_RGBA32FPx4;
    // Layouts left over, such as three 16-bit or float samples, or unusual padding, go through
    // pixel() and setPixel().
    return std::nullopt;
}

QImage PixelBuffer::toImage() const
{
    QImage out;
    if (const auto f = directFormat()) {
        // The temporary image only wraps m_data; converting to a different format allocates new
        // pixels, so the result does not depend on this buffer's lifetime.
        out = QImage(m_data, m_layout.width, m_layout.height, m_layout.bytesPerRow, *f)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        out = QImage(m_layout.width, m_layout.height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < m_layout.height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < m_layout.width; ++x) {
                const auto c = pixel(x, y);
                // pixel() has already divided by alpha, so the colour is multiplied again for the
                // premultiplied target.
                line[x] = qPremultiply(qRgba(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                             int(std::lround(c[2] * 255)), int(std::lround(c[3] * 255))));
            }
        }
    }
    setPointResolution(out);
    return out;
}

void PixelBuffer::writeBack(const QImage &image)
{
    // Uses non-premultiplied ARGB because setPixel() premultiplies where the layout asks for it.
    // The image must be at least as large as the layout, whose size drives both loops.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m_layout.height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < m_layout.width; ++x)
            setPixel(x, y,
                     {qRed(line[x]) / 255.0, qGreen(line[x]) / 255.0, qBlue(line[x]) / 255.0,
                      qAlpha(line[x]) / 255.0});
    }
}

void PixelBuffer::paint(const std::function<void(QImage &)> &painter)
{
    if (const auto f = directFormat()) {
        // The view shares the buffer's memory, so strokes land in it at once. The painter must
        // draw on this image and not assign another to it, or keep it beyond the buffer's life.
        QImage view(m_data, m_layout.width, m_layout.height, m_layout.bytesPerRow, *f);
        setPointResolution(view);
        painter(view);
        return;
    }
    // The copy starts with the current pixels because all of them are written back, including
    // those the painter leaves alone.
    QImage copy = toImage();
    painter(copy);
    writeBack(copy);
}

void setPointResolution(QImage &image)
{
    // Qt stores resolution per metre: 72 / 0.0254 is about 2834.6, rounded to 2835.
    const int dpm = int(std::lround(72 / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

const QColorSpace &calibratedColorSpace()
{
    // The arguments are the white point, then the red, green and blue primaries. The object is
    // built on first use and shared by later calls.
    static const QColorSpace space(QPointF(0.3127, 0.3290), QPointF(0.625, 0.340), QPointF(0.280, 0.595),
                                   QPointF(0.155, 0.070), QColorSpace::TransferFunction::Gamma, 1.8f);
    return space;
}

} // namespace hk
