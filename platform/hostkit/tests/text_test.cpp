// Attributed text: runs of attributes as ranges change, enumeration of one attribute's runs,
// fonts, and text drawn without antialiasing, upright and from the top in flipped and unflipped
// contexts.

#include "hostkit/drawing.h"
#include "hostkit/names.h"
#include "testsupport/hostkitfixtures.h"

#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// The flag only picks the class; both take the same alloc and initWithString: path.
Obj attributed(const char *text, bool mutableString = true)
{
    Obj allocated =
        send<Obj>(cls(mutableString ? "NSMutableAttributedString" : "NSAttributedString"), "alloc"_sel);
    return send<Obj>(allocated, "initWithString:"_sel, hk::str(text).get());
}

Obj srgb(double r, double g, double b)
{
    return send<Obj>(cls("NSColor"), "colorWithSRGBRed:green:blue:alpha:"_sel, r, g, b, 1.0);
}

// The runs of the foreground colour as (start, length, has colour).
std::vector<std::tuple<std::int64_t, std::int64_t, bool>> colorRuns(rt::Id s)
{
    std::vector<std::tuple<std::int64_t, std::int64_t, bool>> runs;
    const std::int64_t length = send<std::int64_t>(s, "length"_sel);
    // The enumeration covers the whole string, and stretches without the attribute reach the block
    // too, with a nil value. The runs returned therefore join up without gaps.
    send(s, "enumerateAttribute:inRange:options:usingBlock:"_sel,
         hk::str(NSForegroundColorAttributeName).get(), Range{0, length}, 0,
         hk::block([&](Args a) {
             // The block gets the value first and the range second. The runs are complete when the
             // enumeration returns, so the vector can be returned at once.
             runs.emplace_back(a[1].toRange().location, a[1].toRange().length, !a[0].isNil());
             return Value();
         }).get());
    return runs;
}

// The bounding box of the pixels that are not transparent, and whether all of them are exactly c.
struct Ink
{
    QRect box;
    bool pure = true;
};
// An image with no visible pixels leaves the box empty and pure true, so a caller has to check the
// box as well.
Ink inkOf(const QImage &image, unsigned color)
{
    Ink ink;
    // In this format the colour is not multiplied by alpha, so a pixel can be compared directly
    // with a plain ARGB value.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const unsigned p = argb.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            ink.box |= QRect(x, y, 1, 1);
            // One differing pixel makes this false for good. A half-covered edge such as
            // 0x80FF0000 differs from 0xFFFF0000, which is how antialiasing is noticed.
            ink.pure = ink.pure && p == color;
        }
    return ink;
}

} // namespace

TEST(AttributedText, runsSplitAndMerge)
{
    Obj s = attributed("mute solo");
    const Obj red = srgb(1, 0, 0);
    send(s, "addAttribute:value:range:"_sel, hk::str(NSForegroundColorAttributeName).get(), red.get(),
         Range{5, 4});
    // "solo" starts at 5 and has 4 characters; the first 5 stay a run without colour.
    EXPECT_EQ(colorRuns(s), (decltype(colorRuns(s)){{0, 5, false}, {5, 4, true}}));
    // The same colour over the rest merges into one run.
    send(s, "addAttribute:value:range:"_sel, hk::str(NSForegroundColorAttributeName).get(),
         srgb(1, 0, 0).get(), Range{0, 5});
    // The second colour was a separately made object, so runs merge when their values are equal,
    // not only when they share one object.
    EXPECT_EQ(colorRuns(s), (decltype(colorRuns(s)){{0, 9, true}}));
    Range effective;
    // Index 3 lies in the part coloured last, yet the effective range must be the whole merged
    // run.
    EXPECT_TRUE(send<Obj>(s, "attribute:atIndex:effectiveRange:"_sel,
                          hk::str(NSForegroundColorAttributeName).get(), 3, &effective));
    EXPECT_EQ(effective, (Range{0, 9}));
    send(s, "removeAttribute:range:"_sel, hk::str(NSForegroundColorAttributeName).get(), Range{0, 9});
    EXPECT_EQ(colorRuns(s), (decltype(colorRuns(s)){{0, 9, false}}));
    // The string has 9 characters and this range ends at 10, so it is refused and not cut to fit.
    EXPECT_THROW(
        send(s, "addAttribute:value:range:"_sel, hk::str(NSFontAttributeName).get(), red.get(), Range{5, 5}),
        rt::Exception);
    EXPECT_FALSE(respondsToSelector(attributed("x", false), "addAttribute:value:range:"_sel));
}

TEST(AttributedText, twoRowLabelsKeepTheirRuns)
{
    // 15 characters: the first row takes 0 to 6, the line break is 7, and the second row takes 8
    // to 14.
    Obj s = attributed("Row one\nRow two");
    send(s, "addAttribute:value:range:"_sel, hk::str(NSForegroundColorAttributeName).get(),
         srgb(1, 1, 1).get(), Range{0, 7});
    send(s, "addAttribute:value:range:"_sel, hk::str(NSForegroundColorAttributeName).get(),
         srgb(0, 1, 0).get(), Range{8, 7});
    // The line break got no colour and keeps a run of its own between the rows.
    EXPECT_EQ(colorRuns(s), (decltype(colorRuns(s)){{0, 7, true}, {7, 1, false}, {8, 7, true}}));
    // Replacing characters keeps the attributes of what they replace.
    send(s, "replaceCharactersInRange:withString:"_sel, Range{0, 3}, hk::str("Line").get());
    EXPECT_EQ(hk::qstr(send<Obj>(s, "string"_sel)), "Line one\nRow two");
    // "Line" is one character longer than "Row", so the first run grows from 7 to 8 and the later
    // ones move along by one, keeping their lengths.
    EXPECT_EQ(colorRuns(s), (decltype(colorRuns(s)){{0, 8, true}, {8, 1, false}, {9, 7, true}}));
    const Obj copy = send<Obj>(s, "copy"_sel);
    EXPECT_TRUE(send<bool>(copy, "isEqual:"_sel, s.get()));
    EXPECT_FALSE(respondsToSelector(copy, "removeAttribute:range:"_sel));
}

TEST(Fonts, sizesAndMetrics)
{
    const double small = send<double>(cls("NSFont"), "smallSystemFontSize"_sel);
    EXPECT_EQ(small, 11);
    const Obj font = send<Obj>(cls("NSFont"), "systemFontOfSize:"_sel, small);
    EXPECT_EQ(send<double>(font, "pointSize"_sel), 11);
    const Rect box = send<Rect>(font, "boundingRectForFont"_sel);
    EXPECT_GT(box.size.height, 11);
    // The box is measured from the baseline, so it starts below zero to take in the descenders.
    EXPECT_LT(box.origin.y, 0);
    // The descender is negative, so subtracting it adds the part below the baseline to the part
    // above.
    EXPECT_NEAR(box.size.height, send<double>(font, "ascender"_sel) - send<double>(font, "descender"_sel),
                1e-9);
}

TEST(TextDrawing, noAntialiasingAndFromTheTopInBothDirections)
{
    for (bool flipped : {false, true}) {
        const Obj cg = CGBitmapContextCreate(60, 40);
        // Moves the origin to the top edge and mirrors y, so that y grows downwards. The flag
        // given to graphicsContextFor has to agree with this transform.
        if (flipped) {
            CGContextTranslateCTM(cg, 0, 40);
            CGContextScaleCTM(cg, 1, -1);
        }
        // Drawing goes to the current context, which is shared state; it is set for each pass and
        // cleared again once the image has been read.
        send(cls("NSGraphicsContext"), "setCurrentContext:"_sel, hk::graphicsContextFor(cg, flipped).get());
        Obj style = send<Obj>(send<Obj>(cls("NSMutableParagraphStyle"), "alloc"_sel), "init"_sel);
        send(style, "setAlignment:"_sel, 2); // centred
        const Obj attrs = hk::dictionary(
            {{hk::str(NSForegroundColorAttributeName), srgb(1, 0, 0)},
             {hk::str(NSFontAttributeName), send<Obj>(cls("NSFont"), "systemFontOfSize:"_sel, 11.0)},
             {hk::str(NSParagraphStyleAttributeName), style}});
        send(hk::str("Mix"), "drawInRect:withAttributes:"_sel, NSMakeRect(0, 0, 60, 40), attrs.get());
        const Ink ink = inkOf(hk::contextImage(cg), 0xFFFF0000u);
        send(cls("NSGraphicsContext"), "setCurrentContext:"_sel, nullptr);
        // The empty box is ruled out first, because with nothing drawn the purity and top checks
        // below would pass.
        EXPECT_FALSE(ink.box.isEmpty()) << flipped;
        EXPECT_TRUE(ink.pure) << "antialiased pixels, flipped " << flipped;
        // Image rows count from the top in both passes, so the same limits hold whether or not the
        // context is flipped.
        EXPECT_LT(ink.box.top(), 6) << flipped;     // the first line sits at the top
        EXPECT_LT(ink.box.bottom(), 16) << flipped; // upright: not spread downwards
        // The rectangle is 60 wide, so centred text has its middle near 30; the slack allows for
        // uneven space around the glyphs.
        EXPECT_NEAR(ink.box.center().x(), 30, 3) << flipped;
    }
}

TEST(TextDrawing, sizeGrowsWithLines)
{
    const Obj attrs = hk::dictionary(
        {{hk::str(NSFontAttributeName), send<Obj>(cls("NSFont"), "systemFontOfSize:"_sel, 10.0)}});
    const Size one = send<Size>(hk::str("A"), "sizeWithAttributes:"_sel, attrs.get());
    const Size two = send<Size>(hk::str("A\nA"), "sizeWithAttributes:"_sel, attrs.get());
    EXPECT_GT(one.width, 0);
    // Two lines are exactly twice as high as one, with no extra space between them.
    EXPECT_DOUBLE_EQ(two.height, 2 * one.height);
}

TEST(TextDrawing, widthsFollowTheFontsSizeAndWeight_measuredInAnyOrder)
{
    // Widths of pieces are kept between draws; each size and weight keeps its own.
    const auto width = [](const char *selector, double size) {
        const Obj attrs = hk::dictionary(
            {{hk::str(NSFontAttributeName), send<Obj>(cls("NSFont"), rt::sel(selector), size)}});
        return send<Size>(hk::str("Track 12"), "sizeWithAttributes:"_sel, attrs.get()).width;
    };
    // The three fonts are measured in turn before any repeat, so each has a chance to overwrite a
    // width kept for another.
    const double regular = width("systemFontOfSize:", 11);
    const double twice = width("systemFontOfSize:", 22);
    const double bold = width("boldSystemFontOfSize:", 11);
    EXPECT_GT(regular, 0);
    // A tenth of the width is allowed, since glyph widths need not scale exactly with the size.
    EXPECT_NEAR(twice, 2 * regular, 0.1 * regular);
    EXPECT_GT(bold, regular);
    // Exact equality: a kept width looked up without its size would give the value for 22 here,
    // and one without its weight the bold value.
    EXPECT_EQ(width("systemFontOfSize:", 11), regular);
    EXPECT_EQ(width("boldSystemFontOfSize:", 11), bold);
}
