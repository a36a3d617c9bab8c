/*
 * Holds one image in a known byte layout and writes colours into it. setColor finds the pixel and
 * pixelBytes fills it, either from the last conversion or through store, which converts to the
 * bitmap's colour space, premultiplies if needed and orders the bytes. The transform is prepared
 * on first use and then kept. The object changes its own caches while writing and has no lock, so
 * one thread at a time may use it.
 */
#include "mynsbitmapimagerep.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uchar toByte(double v)
{
    // Clamped, then rounded to nearest: 0.5 gives 127.5 and so 128.
    return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

MyNSBitmapImageRep::MyNSBitmapImageRep(QImage decoded) : m_image(std::move(decoded))
{
    // The one place where a decoded layout becomes the reader's format flags.
    switch (m_image.format()) {
    case QImage::Format_RGBA8888:
        m_bitmapFormat = AlphaNonpremultiplied;
        break;
    case QImage::Format_RGBA8888_Premultiplied:
        m_bitmapFormat = 0;
        break;
    case QImage::Format_RGB888:
        m_bitmapFormat = 0;
        break;
    default:
        m_image = m_image.convertToFormat(m_image.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                    : QImage::Format_RGB888);
        m_bitmapFormat = m_image.hasAlphaChannel() ? AlphaNonpremultiplied : 0;
        break;
    }
    // Separates the pixels from any other holder of the image now, so that writing here leaves the
    // caller's copy alone.
    m_image.detach();
}

QString MyNSBitmapImageRep::colorSpaceName()
{
    if (!m_savedColorSpaceName) {
        const QColorSpace space = m_image.colorSpace();
        m_savedColorSpaceName = space.isValid() ? space.description() : QStringLiteral("sRGB");
    }
    return *m_savedColorSpaceName;
}

void MyNSBitmapImageRep::setColor(const Color &color, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return;
    // The pixel's offset in its row is x times 3 or 4 bytes.
    pixelBytes(color, m_image.scanLine(y) + qsizetype(x) * (m_image.depth() / 8));
}

void MyNSBitmapImageRep::pixelBytes(const Color &color, uchar *out)
{
    prepareTransform();
    const int size = m_image.hasAlphaChannel() ? 4 : 3;
    // The last bytes stay valid because they depend only on the colour, the layout and the
    // transform, and the last two are settled by now.
    if (m_lastColor && *m_lastColor == color) {
        std::memcpy(out, m_lastBytes, size_t(size));
        return;
    }
    store(color, out);
    std::memcpy(m_lastBytes, out, size_t(size));
    m_lastColor = color;
}

void MyNSBitmapImageRep::prepareTransform()
{
    if (m_transformReady)
        return;
    // One sRGB value for every image and thread, compared in place: each named construction and
    // copy counted references on the one shared description from every recolouring thread.
    static const QColorSpace srgb(QColorSpace::SRgb);
    const QColorSpace space = m_image.colorSpace();
    // With no valid profile, or with sRGB itself, the transform stays unset and store skips the
    // mapping.
    if (space.isValid() && space != srgb)
        m_fromSRGB = srgb.transformationToColorSpace(space);
    m_transformReady = true;
}

void MyNSBitmapImageRep::store(const Color &color, uchar *p)
{
    // A colour that cannot be converted is stored with its components as they are.
    const Color srgb = color.toSRGB().value_or(color);
    uchar r = toByte(srgb.r), g = toByte(srgb.g), b = toByte(srgb.b);
    const uchar a = toByte(color.a);
    if (m_fromSRGB) {
        const auto channel = [](double v) {
            return quint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
        };
        // Mapped at 16 bits per channel from the unrounded components, with full alpha so that the
        // colour is mapped unweighted.
        const QRgba64 mapped =
            m_fromSRGB->map(QRgba64::fromRgba64(channel(srgb.r), channel(srgb.g), channel(srgb.b), 65535));
        // Back to 8 bits, with half the divisor added to round to nearest: 32768 gives 128.
        r = uchar((mapped.red() * 255 + 32767) / 65535);
        g = uchar((mapped.green() * 255 + 32767) / 65535);
        b = uchar((mapped.blue() * 255 + 32767) / 65535);
    }
    if (!m_image.hasAlphaChannel()) {
        p[0] = r, p[1] = g, p[2] = b;
        return;
    }
    // Premultiplied after the mapping, because the transform needs the plain colour. A red of 200
    // at alpha 0.5 is stored as 100.
    if (!(m_bitmapFormat & AlphaNonpremultiplied)) {
        const double alpha = std::clamp(color.a, 0.0, 1.0);
        r = toByte(r / 255.0 * alpha);
        g = toByte(g / 255.0 * alpha);
        b = toByte(b / 255.0 * alpha);
    }
    if (m_bitmapFormat & AlphaFirst) {
        p[0] = a, p[1] = r, p[2] = g, p[3] = b;
    } else {
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
}
