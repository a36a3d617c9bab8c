#pragma once

#include "common/color.h"

#include <QColorTransform>
#include <QImage>
#include <QString>
#include <optional>

// A bitmap made from one decoded image, written pixel by pixel. Colours stored into it are
// converted into its own colour space (its embedded profile, else sRGB); the conversion is worked
// out once per bitmap and kept, as is the colour-space name.
class MyNSBitmapImageRep final
{
public:
    // The bitmap format flags of the pixel reader.
    enum FormatFlag { AlphaFirst = 1, AlphaNonpremultiplied = 2 };

    // Takes one of the decoded layouts of imagefile (anything else is converted to straight RGBA).
    // An image handed over by move is written in place; a shared one is copied first.
    explicit MyNSBitmapImageRep(QImage decoded);

    QString colorSpaceName();

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    const uchar *bitmapData() const { return m_image.constBits(); }
    int bitmapFormat() const { return m_bitmapFormat; }
    qsizetype bytesPerRow() const { return m_image.bytesPerLine(); }
    int bitsPerPixel() const { return m_image.depth(); }
    bool hasAlpha() const { return m_image.hasAlphaChannel(); }

    // Stores a colour at (x, y), top-left origin. Components are limited to 0..1.
    void setColor(const Color &color, int x, int y);
    // The bytes setColor stores for a colour, written to out (3 bytes, or 4 with alpha).
    void pixelBytes(const Color &color, uchar *out);
    // The pixels for writing in place, rows bytesPerRow() apart. Taken once per pass: every
    // non-const access to the image checks whether it must detach.
    uchar *mutableBitmapData() { return m_image.bits(); }
    const QImage &image() const { return m_image; }
    QImage &mutableImage() { return m_image; }

private:
    void store(const Color &color, uchar *p);
    void prepareTransform();

    QImage m_image;
    int m_bitmapFormat = 0;
    std::optional<QString> m_savedColorSpaceName;
    bool m_transformReady = false;
    std::optional<QColorTransform> m_fromSRGB; // none when the bitmap is sRGB
    // Runs of pixels get the same colour: the last conversion is kept.
    std::optional<Color> m_lastColor;
    uchar m_lastBytes[4] = {};
};
