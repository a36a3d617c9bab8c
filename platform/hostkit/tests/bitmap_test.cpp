// Bitmap representations: the layouts and format flags they are made with, how a colour lands in
// their bytes, colour spaces, images with several representations in one TIFF, and image sources
// and destinations.

#include "hostkit/coregraphics.h"
#include "hostkit/imageio.h"
#include "hostkit/names.h"
#include "testsupport/hostkitfixtures.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

const char *kPlanes =
    "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:"
    "colorSpaceName:bitmapFormat:bytesPerRow:bitsPerPixel:";

// The defaults describe a 4 x 3 RGBA bitmap with 8-bit samples. Zero for bytesPerRow or
// bitsPerPixel leaves the value to the representation: 4 samples of 8 bits make 32 bits a pixel,
// and 4 such pixels make 16 bytes a row.
struct Layout
{
    std::int64_t width = 4, height = 3, bps = 8, spp = 4;
    bool alpha = true;
    std::int64_t format = 0, bytesPerRow = 0, bitsPerPixel = 0;
    const char *space = NSDeviceRGBColorSpace;
};

// Answers nil when the representation refuses the layout, so callers check the result before using
// it.
Obj makeRep(const Layout &l)
{
    Obj allocated = send<Obj>(cls("NSBitmapImageRep"), "alloc"_sel);
    // Null planes make the representation allocate its own memory, which bytesAt later reads
    // through bitmapData.
    unsigned char **planes = nullptr;
    // The order must follow the parts of the selector in kPlanes. The fixed false is isPlanar:
    // samples are interleaved in every layout tried here.
    const Value args[] = {Value(planes), l.width,          l.height, l.bps,         l.spp,         l.alpha,
                          false,         hk::str(l.space), l.format, l.bytesPerRow, l.bitsPerPixel};
    return sendArgs<Obj>(allocated, sel(kPlanes), Args(args));
}

std::vector<int> bytesAt(rt::Id rep, int x, int y, int count)
{
    const auto *data = send<unsigned char *>(rep, "bitmapData"_sel);
    const std::int64_t bpr = send<std::int64_t>(rep, "bytesPerRow"_sel);
    const std::int64_t bpp = send<std::int64_t>(rep, "bitsPerPixel"_sel);
    // Uses the stride the representation reports, not width times pixel size, so padded rows are
    // read correctly. Pixel (1, 2) is at 2 * 16 + 32 / 8 = 36 in the default layout and at 2 * 40
    // + 4 = 84 with 40-byte rows.
    const unsigned char *p = data + y * bpr + x * bpp / 8;
    return std::vector<int>(p, p + count);
}

// Device components match the space that Layout uses by default, so the expected bytes follow from
// scaling and premultiplying alone.
Obj deviceColor(double r, double g, double b, double a)
{
    return send<Obj>(cls("NSColor"), "colorWithDeviceRed:green:blue:alpha:"_sel, r, g, b, a);
}

} // namespace

TEST(Bitmaps, formatFlagsDecideWhereColoursLand_table)
{
    struct Case
    {
        const char *what;
        Layout layout;
        std::int64_t expectedBytesPerRow, expectedBitsPerPixel;
        std::vector<int> bytes; // of (1.0, 0.5, 0.25) at alpha 0.5, at pixel (1, 2)
    };
    // Format bit 1 puts alpha first and bit 2 leaves colours unpremultiplied. Premultiplied green
    // is 0.5 * 0.5 * 255 = 63.75, stored as 64; unpremultiplied it is 127.5, stored as 128.
    // Without an alpha sample the colour is stored at full strength, and the spare byte of a
    // 32-bit pixel stays 0.
    const Case cases[] = {
        {"alpha last, premultiplied", {}, 16, 32, {128, 64, 32, 128}},
        {"alpha last, not premultiplied", {.format = 2}, 16, 32, {255, 128, 64, 128}},
        {"alpha first, premultiplied", {.format = 1}, 16, 32, {128, 128, 64, 32}},
        {"alpha first, not premultiplied", {.format = 3}, 16, 32, {128, 255, 128, 64}},
        {"24-bit, no alpha", {.spp = 3, .alpha = false}, 12, 24, {255, 128, 64}},
        {"32-bit pixels without alpha",
         {.spp = 3, .alpha = false, .bitsPerPixel = 32},
         16,
         32,
         {255, 128, 64, 0}},
        {"padded rows", {.format = 2, .bytesPerRow = 40}, 40, 32, {255, 128, 64, 128}},
    };
    for (const Case &c : cases) {
        const Obj rep = makeRep(c.layout);
        ASSERT_TRUE(rep) << c.what;
        EXPECT_EQ(send<std::int64_t>(rep, "bitmapFormat"_sel), c.layout.format) << c.what;
        EXPECT_EQ(send<std::int64_t>(rep, "bytesPerRow"_sel), c.expectedBytesPerRow) << c.what;
        EXPECT_EQ(send<std::int64_t>(rep, "bitsPerPixel"_sel), c.expectedBitsPerPixel) << c.what;
        EXPECT_EQ(send<bool>(rep, "hasAlpha"_sel), c.layout.alpha) << c.what;
        EXPECT_EQ(send<std::int64_t>(rep, "samplesPerPixel"_sel), c.layout.spp) << c.what;
        send(rep, "setColor:atX:y:"_sel, deviceColor(1.0, 0.5, 0.25, 0.5).get(), 1, 2);
        EXPECT_EQ(bytesAt(rep, 1, 2, int(c.bytes.size())), c.bytes) << c.what;
        // The pixel to the left must still be zero: new memory starts cleared, and setting one
        // pixel does not spill into its neighbour.
        EXPECT_EQ(bytesAt(rep, 0, 2, int(c.bytes.size())), std::vector<int>(c.bytes.size(), 0)) << c.what;
        // Read back without premultiplication, in the bitmap's own space.
        const Obj back = send<Obj>(rep, "colorAtX:y:"_sel, 1, 2);
        // One 8-bit step is the tolerance, because components were rounded when stored.
        // Premultiplied green comes back as 64 / 128 = 0.5, and a bitmap without alpha reads back
        // as opaque.
        EXPECT_NEAR(send<double>(back, "redComponent"_sel), 1.0, 1.0 / 255) << c.what;
        EXPECT_NEAR(send<double>(back, "greenComponent"_sel), 0.5, 1.0 / 255) << c.what;
        EXPECT_NEAR(send<double>(back, "alphaComponent"_sel), c.layout.alpha ? 0.5 : 1.0, 1.0 / 255)
            << c.what;
        EXPECT_EQ(hk::qstr(send<Obj>(back, "colorSpaceName"_sel)), NSDeviceRGBColorSpace) << c.what;
    }
}

TEST(Bitmaps, unsupportedLayoutsAnswerNil_table)
{
    // Each entry changes the default layout just enough to break one rule. A row needs 4 * 4 = 16
    // bytes, so 15 is too short; four 8-bit samples do not fit in 24 bits; 30000 x 30000 pixels of
    // 4 bytes come to 3.6 billion bytes.
    const std::pair<const char *, Layout> cases[] = {
        {"rows too short", {.bytesPerRow = 15}},
        {"alpha without its sample", {.spp = 3, .alpha = true}},
        {"pixel smaller than its samples", {.bitsPerPixel = 24}},
        {"grey samples", {.spp = 2, .space = "NSCalibratedWhiteColorSpace"}},
        {"odd sample size", {.bps = 4}},
        {"no pixels", {.width = 0}},
        {"more than a gigabyte", {.width = 30000, .height = 30000}},
    };
    for (const auto &[what, layout] : cases)
        EXPECT_FALSE(makeRep(layout)) << what;
}

TEST(Bitmaps, sixteenBitAndFloatSamples)
{
    const Obj wide = makeRep({.bps = 16});
    ASSERT_TRUE(wide);
    EXPECT_EQ(send<std::int64_t>(wide, "bitsPerPixel"_sel), 64);
    send(wide, "setColor:atX:y:"_sel, deviceColor(1.0, 0.0, 0.0, 1.0).get(), 0, 0);
    std::uint16_t red = 0;
    // Copied out rather than read through a cast pointer, which avoids aliasing and alignment
    // trouble. Full red must fill the whole 16-bit sample, 65535, in the machine's own byte order.
    std::memcpy(&red, send<unsigned char *>(wide, "bitmapData"_sel), 2);
    EXPECT_EQ(red, 65535);
    // Format bit 4 selects floating-point samples. The components are exact in a 32-bit float and
    // alpha is 1, so blue must come back as exactly 0.75 with no rounding step allowed.
    const Obj floating = makeRep({.bps = 32, .format = 4});
    ASSERT_TRUE(floating);
    send(floating, "setColor:atX:y:"_sel, deviceColor(0.25, 0.5, 0.75, 1.0).get(), 3, 2);
    const Obj back = send<Obj>(floating, "colorAtX:y:"_sel, 3, 2);
    EXPECT_DOUBLE_EQ(send<double>(back, "blueComponent"_sel), 0.75);
}

TEST(Bitmaps, calibratedBitmapsHoldCalibratedNumbers)
{
    const Obj rep = makeRep({.space = NSCalibratedRGBColorSpace});
    const Obj srgb = send<Obj>(cls("NSColor"), "colorWithSRGBRed:green:blue:alpha:"_sel, 0.5, 0.5, 0.5, 1.0);
    send(rep, "setColor:atX:y:"_sel, srgb.get(), 0, 0);
    // The bitmap converts the sRGB colour to its calibrated space before storing it. The expected
    // byte comes from the same conversion on Color.
    const int expected = int(std::lround(Color::srgb(0.5, 0.5, 0.5).toCalibrated().r * 255));
    EXPECT_EQ(bytesAt(rep, 0, 0, 1)[0], expected);
    // Guards the test itself: 0.5 stored without conversion would be 128, so if the two numbers
    // were equal the check above would prove nothing.
    EXPECT_NE(expected, 128);
    const Obj back = send<Obj>(rep, "colorAtX:y:"_sel, 0, 0);
    EXPECT_EQ(hk::qstr(send<Obj>(back, "colorSpaceName"_sel)), NSCalibratedRGBColorSpace);
    EXPECT_NEAR(hk::srgbOf(back).r, 0.5, 1.0 / 255);
    EXPECT_FALSE(send<Obj>(rep, "colorAtX:y:"_sel, 4, 0)); // outside
}

TEST(Bitmaps, fromCGImageIsPremultipliedRGBA)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0, 128));
    const Obj cg = hk::makeCGImage(image);
    const Obj rep =
        send<Obj>(send<Obj>(cls("NSBitmapImageRep"), "alloc"_sel), "initWithCGImage:"_sel, cg.get());
    ASSERT_TRUE(rep);
    EXPECT_EQ(send<std::int64_t>(rep, "bitmapFormat"_sel), 0);
    EXPECT_EQ(send<std::int64_t>(rep, "bytesPerRow"_sel), 12);
    EXPECT_EQ(send<std::int64_t>(rep, "pixelsWide"_sel), 3);
    // The source format is not premultiplied: red 255 at alpha 128. The representation scales red
    // by alpha to 128 and reorders the bytes to red, green, blue, alpha.
    EXPECT_EQ(bytesAt(rep, 2, 1, 4), (std::vector<int>{128, 0, 0, 128}));
    EXPECT_EQ(send<Size>(rep, "size"_sel), (Size{3, 2}));
}

TEST(Images, severalRepresentationsInOneTiff)
{
    // A 1x and a 2x representation of a 4 x 2 point image; the second alpha first, unpremultiplied.
    const Obj one = makeRep({.width = 4, .height = 2});
    const Obj two = makeRep({.width = 8, .height = 4, .format = 3});
    // Gives 8 x 4 pixels a size of 4 x 2 points, two pixels to the point. That ratio is what the
    // file has to carry: at 72 points to the inch it is the 144 DPI read from the second frame
    // below.
    send(two, "setSize:"_sel, Size{4, 2});
    send(one, "setColor:atX:y:"_sel, deviceColor(0, 1, 0, 1).get(), 0, 0);
    // The last pixel of the bitmap, so a frame cut short or read with the wrong stride would show.
    send(two, "setColor:atX:y:"_sel, deviceColor(0.2, 0.4, 0.6, 0.5).get(), 7, 3);
    const Obj image = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithSize:"_sel, Size{4, 2});
    send(image, "addRepresentation:"_sel, one.get());
    send(image, "addRepresentation:"_sel, two.get());

    const Obj tiff = send<Obj>(image, "TIFFRepresentation"_sel);
    ASSERT_TRUE(tiff);
    const Obj read = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithData:"_sel, tiff.get());
    ASSERT_TRUE(read);
    const auto reps = hk::items(send<Obj>(read, "representations"_sel));
    ASSERT_EQ(reps.size(), 2u);
    EXPECT_EQ(send<Size>(read, "size"_sel), (Size{4, 2}));
    EXPECT_EQ(send<std::int64_t>(reps[1], "pixelsWide"_sel), 8);
    EXPECT_EQ(send<Size>(reps[1], "size"_sel), (Size{4, 2}));
    EXPECT_EQ(send<std::int64_t>(reps[1], "bitmapFormat"_sel), 2); // unpremultiplied, now alpha last
    // The same colour as written, with alpha moved from first to last: 0.2, 0.4 and 0.6 of 255 are
    // 51, 102 and 153. They were not scaled by the alpha of 128.
    EXPECT_EQ(bytesAt(reps[1], 7, 3, 4), (std::vector<int>{51, 102, 153, 128}));
    EXPECT_EQ(bytesAt(reps[0], 0, 0, 4), (std::vector<int>{0, 255, 0, 255}));

    // The same file as an image source: two frames with their resolutions.
    const Obj source = CGImageSourceCreateWithData(tiff, nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(CGImageSourceGetCount(source), 2u);
    EXPECT_EQ(hk::qstr(CGImageSourceGetType(source)), "public.tiff");
    const Obj props = CGImageSourceCopyPropertiesAtIndex(source, 1, nullptr);
    EXPECT_DOUBLE_EQ(send<double>(hk::objectForKey(props, kCGImagePropertyDPIWidth), "doubleValue"_sel),
                     144.0);
    EXPECT_EQ(CGImageGetWidth(CGImageSourceCreateImageAtIndex(source, 1, nullptr)), 8u);
    // Index 2 is one past the last frame and answers nil, as does data that is no image at all.
    EXPECT_FALSE(CGImageSourceCreateImageAtIndex(source, 2, nullptr));
    EXPECT_FALSE(CGImageSourceCreateWithData(hk::data("not an image"), nullptr));
}

TEST(Images, destinationWritesEveryFrameWithItsProperties)
{
    QImage a(2, 2, QImage::Format_ARGB32), b(4, 4, QImage::Format_ARGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    const Obj out = hk::mutableData({});
    const Obj dest = CGImageDestinationCreateWithData(out, hk::str("public.tiff"), 2, nullptr);
    ASSERT_TRUE(dest);
    CGImageDestinationAddImage(dest, hk::makeCGImage(a), nullptr);
    // A destination promised two images but given none refuses to finalize. It is a separate
    // object on the same data, so it does not disturb the one being filled.
    EXPECT_FALSE(CGImageDestinationFinalize(
        CGImageDestinationCreateWithData(out, hk::str("public.tiff"), 2, nullptr)));
    // The second promised image, added before finalizing. Its DPI decides its size when read back:
    // 4 pixels * 72 / 144 = 2 points, while the pixels stay 4 x 4.
    CGImageDestinationAddImage(dest, hk::makeCGImage(b),
                               hk::dictionary({{hk::str(kCGImagePropertyDPIWidth), hk::number(144.0)},
                                               {hk::str(kCGImagePropertyDPIHeight), hk::number(144.0)}}));
    ASSERT_TRUE(CGImageDestinationFinalize(dest));
    const Obj image = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithData:"_sel, out.get());
    const auto reps = hk::items(send<Obj>(image, "representations"_sel));
    ASSERT_EQ(reps.size(), 2u);
    EXPECT_EQ(send<Size>(reps[1], "size"_sel), (Size{2, 2}));
    EXPECT_FALSE(
        CGImageDestinationCreateWithData(out, hk::str("public.png"), 2, nullptr)); // one image per PNG
}

TEST(Images, pngRepresentationDecodes)
{
    const Obj rep = makeRep({.width = 2, .height = 2, .format = 2});
    send(rep, "setColor:atX:y:"_sel, deviceColor(1, 0, 0, 1).get(), 1, 0);
    // Type 4 is PNG in AppKit's file types; decoding with the format named makes sure the bytes
    // really are one.
    const Obj png = send<Obj>(rep, "representationUsingType:properties:"_sel, 4, nullptr);
    const QImage decoded = QImage::fromData(hk::bytes(png), "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(pixelAt(decoded, 1, 0), 0xFFFF0000u);
    // A pixel never set stays fully transparent through the encoding.
    EXPECT_EQ(pixelAt(decoded, 0, 0), 0x00000000u);
}

TEST(Bitmaps, imageOfEightBitPremultipliedPixelsIsQtsConversionAndStaysAsTaken)
{
    // Every byte value in every place, premultiplied or not quite (colour above alpha), in a plain
    // bitmap and in a view's caching bitmap (which is handed out again).
    const Obj view =
        send<Obj>(send<Obj>(cls("NSView"), "alloc"_sel), "initWithFrame:"_sel, NSMakeRect(0, 0, 256, 4));
    for (const bool caching : {false, true}) {
        SCOPED_TRACE(caching ? "caching bitmap" : "plain bitmap");
        const Obj rep =
            caching ? send<Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, NSMakeRect(0, 0, 256, 4))
                    : makeRep({.width = 256, .height = 4});
        auto *data = send<unsigned char *>(rep, "bitmapData"_sel);
        // The loops and comparisons below compute offsets with a fixed 1024 (256 pixels of 4
        // bytes), so padding in either bitmap has to stop the test here.
        ASSERT_EQ(send<std::int64_t>(rep, "bytesPerRow"_sel), 1024);
        // An image made and let go before.
        ASSERT_FALSE(hk::imageOf(send<Obj>(rep, "CGImage"_sel)).isNull());
        // Writes straight into the memory, behind the representation's back, so an image cached
        // from before would be caught. The offsets 67 and 101 keep samples and rows apart: pixel
        // (10, 1) gets 111, 178, 245 and alpha 56, a colour above its alpha.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
                for (int i = 0; i < 4; ++i)
                    data[y * 1024 + x * 4 + i] = static_cast<unsigned char>((x + 67 * i + 101 * y) & 0xff);
        // The reference result. The conversion produces an image with its own pixels, so it still
        // holds the old pattern after the bitmap is cleared below.
        const QImage qt = QImage(data, 256, 4, 1024, QImage::Format_RGBA8888_Premultiplied)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Obj first = send<Obj>(rep, "CGImage"_sel);
        const QImage taken = hk::imageOf(first);
        ASSERT_EQ(taken.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 4; ++y)
            ASSERT_EQ(std::memcmp(taken.constScanLine(y), qt.constScanLine(y), 1024), 0) << "row " << y;

        // A later image, with the first one let go and with it still held, shows the pixels then.
        std::memset(data, 0, 4096);
        // Drops the image object while the QImage taken from it lives on. Memory may be reused for
        // the next image only if nobody still reads it, which the check on the earlier image
        // verifies.
        first.reset();
        EXPECT_EQ(hk::imageOf(send<Obj>(rep, "CGImage"_sel)).pixel(10, 1), 0u);
        EXPECT_EQ(taken.pixel(10, 1), qt.pixel(10, 1)) << "an image taken earlier is not written over";
        const Obj held = send<Obj>(rep, "CGImage"_sel);
        // Row 1, pixel 10, first sample: 1024 + 10 * 4. Red becomes 7 while alpha stays 0, and the
        // new image must pass that value through unchanged instead of clamping it to alpha.
        data[1024 + 40] = 7;
        EXPECT_EQ(hk::imageOf(held).pixel(10, 1), 0u);
        EXPECT_EQ(hk::imageOf(send<Obj>(rep, "CGImage"_sel)).pixel(10, 1), qRgba(7, 0, 0, 0));
        // Checked again because making another image in between must not write into the one still
        // held.
        EXPECT_EQ(hk::imageOf(held).pixel(10, 1), 0u);
    }
}
