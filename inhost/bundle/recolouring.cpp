/*
 * Swaps exact colours for others, pixel by pixel, under an ordered list of rules.
 * applyTransformation draws a bitmap from an image, has applyTransformationToBitMap change it in
 * place and wraps it in a new image; a caller holding a bitmap can use the second step alone. The
 * order of the rules matters, because the first match settles a pixel.
 */
#include "recolouring.h"

#include "bitmaphelpers.h"
#include "hostkit/colors.h"
#include "mynsbitmapimagerep.h"

#include <algorithm>

namespace bundle {

namespace {

using rt::operator""_sel;

bool contains(const rt::Rect &r, double x, double y)
{
    // The far edges are left out: x 10 with width 5 covers columns 10 to 14, so rectangles that
    // touch never share a pixel.
    return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y &&
           y < r.origin.y + r.size.height;
}

// A component matches only when it is a whole number of 255ths equal to the byte.
bool sameByte(double component, int byte)
{
    // There is no tolerance: 0.2 matches byte 51, while 0.5 gives 127.5 and matches no byte.
    return component * 255.0 == double(byte);
}

} // namespace

hk::Obj pixelColorWithRed(double red, double green, double blue, double alpha)
{
    return hk::makeColor(Color::calibrated(red, green, blue, alpha));
}

void applyTransformationToBitMap(rt::Id bitmap, const std::vector<RectToSourceColorData> &rules)
{
    const auto *pixels = rt::send<unsigned char *>(bitmap, "bitmapData"_sel);
    const unsigned format = unsigned(rt::send<qint64>(bitmap, "bitmapFormat"_sel));
    const long bytesPerRow = long(rt::send<qint64>(bitmap, "bytesPerRow"_sel));
    const long bitsPerPixel = long(rt::send<qint64>(bitmap, "bitsPerPixel"_sel));
    const long width = long(rt::send<qint64>(bitmap, "pixelsWide"_sel));
    const long height = long(rt::send<qint64>(bitmap, "pixelsHigh"_sel));
    const bool hasAlpha = rt::send<bool>(bitmap, "hasAlpha"_sel);
    if (!pixels)
        return;
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            std::uint8_t rgba[4];
            // Float samples can't be read as bytes, so the bitmap is asked for the colour, whose
            // sRGB components are cut down, not rounded: 0.5 becomes 127.
            if (format & FloatingPointSamples) {
                const Color c =
                    hk::srgbOf(rt::send<hk::Obj>(bitmap, "colorAtX:y:"_sel, qint64(x), qint64(y)));
                rgba[0] = std::uint8_t(c.r * 255), rgba[1] = std::uint8_t(c.g * 255);
                rgba[2] = std::uint8_t(c.b * 255), rgba[3] = std::uint8_t(c.a * 255);
            } else {
                colorAt(x, y, rgba, pixels, format, bytesPerRow, bitsPerPixel, hasAlpha);
            }
            // Fully transparent pixels stay untouched, even under a rule that compares alpha.
            if (rgba[3] == 0)
                continue;
            for (const RectToSourceColorData &rule : rules) {
                if (!contains(rule.mRect, double(x), double(y)))
                    continue;
                const std::optional<Color> source = hk::colorOf(rule.sourceColor);
                // A rule whose source colour can't be read matches nothing, and the next one is
                // tried.
                if (!source || !sameByte(source->r, rgba[0]) || !sameByte(source->g, rgba[1]) ||
                    !sameByte(source->b, rgba[2]))
                    continue;
                if (rule.compareAlphaValue && !sameByte(source->a, rgba[3]))
                    continue;
                if (const std::optional<Color> to = hk::colorOf(rule.suggestedColor)) {
                    double alpha = to->a;
                    // With a replacement alpha of 1 and a value of 0.5, a pixel of alpha 51 gets 1
                    // - (0.5 - 0.2) = 0.7; an opaque one gets 1.5, which the clamp brings to 1.
                    if (rule.ignoreAlphaValue > 0)
                        alpha =
                            double(float(to->a) - (float(rule.ignoreAlphaValue) - float(rgba[3]) / 255.0f));
                    // An alpha outside 0..1 is no alpha: keep it in range.
                    alpha = std::clamp(alpha, 0.0, 1.0);
                    rt::send(bitmap, "setColor:atX:y:"_sel, pixelColorWithRed(to->r, to->g, to->b, alpha),
                             qint64(x), qint64(y));
                }
                // Stops even when there was no replacement, so such a rule shields its pixels from
                // later ones. It also keeps a new colour from being matched again: with red to
                // blue before blue to green, red ends as blue.
                break;
            }
        }
    }
}

hk::Obj applyTransformation(rt::Id image, const std::vector<RectToSourceColorData> &rules)
{
    const hk::Obj cgImage = rt::send<hk::Obj>(image, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                              rt::Value(), rt::Value());
    // Callers must expect an empty result when the image yields no CGImage.
    if (!cgImage)
        return {};
    const hk::Obj bitmap = rt::send<hk::Obj>(rt::send<hk::Obj>(registerMyNSBitmapImageRep(), "alloc"_sel),
                                             "initWithCGImage:"_sel, cgImage);
    applyTransformationToBitMap(bitmap, rules);
    // The new image takes the old one's size, not the bitmap's pixel count, so it is laid out as
    // before.
    const hk::Obj result = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                             "initWithSize:"_sel, rt::send<rt::Size>(image, "size"_sel));
    rt::send(result, "addRepresentation:"_sel, bitmap);
    return result;
}

} // namespace bundle
