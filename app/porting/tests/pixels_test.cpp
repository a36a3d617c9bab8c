/*
 * Checks the recolouring code at two levels: the per-pixel steps are called directly with
 * hand-worked numbers, and small images go through ColorizeThemeHelper as encoded bytes. An image
 * test builds a QImage whose pixels sit just inside or just outside a rule, encodes it, passes it
 * on with nodes that pair a source colour with a target, then decodes the result and compares
 * single pixels. The direct tests fix the hue, margin and blend arithmetic that the expected
 * colours of the image tests rest on. The helper is one shared instance, so each call brings its
 * own nodes and parameters.
 */
#include "hsv.h"
#include "imagetestsupport.h"
#include "mynsbitmapimagerep.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// The same name goes into the nodes and into the call as the image's name, so the nodes are
// addressed to the image under test.
const QString kImage = QStringLiteral("test.png");

// Runs one image through the byte-level entry point and returns the first frame of what comes
// back. The result must hold a value: undecodable input gives none, and the last test calls the
// helper directly for that reason.
QImage recolour(const QImage &source, const VTNodeList &nodes, const std::optional<PlistDict> &params,
                bool markers = false, const std::optional<PlistArray> &alphas = std::nullopt)
{
    // PNG is lossless, so a pixel that differs afterwards was changed by the transformation and
    // not by the encoding.
    const QByteArray bytes = encode(imagefile::Type::Png, {source});
    const auto out = ColorizeThemeHelper::sharedInstance().applyTransformation(
        bytes, nodes, params, kImage, markers, alphas, std::nullopt, nullptr, {});
    return decode(out.value()).frames.front().image;
}

} // namespace

// Un-premultiplying rounds to the nearest whole number: 120 * 255 / 128 is 239.06 and gives 239,
// while 60 * 255 / 128 is 119.53 and gives 120. Alpha 0 would divide by zero, so that case expects
// four zeros even though the stored blue is 9. Without alpha the fourth byte is ignored and 255 is
// reported.
TEST(PixelReader, readsEveryLayoutAsStraightRGBA)
{
    struct Case
    {
        const char *what;
        std::array<uint8_t, 4> bytes;
        // Bit flags; 0 means premultiplied with alpha last, and each flag changes one of those two
        // properties independently.
        int format;
        bool hasAlpha;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        {"premultiplied, alpha last", {120, 60, 0, 128}, 0, true, {239, 120, 0, 128}},
        {"premultiplied, alpha 0", {120, 60, 9, 0}, 0, true, {0, 0, 0, 0}},
        {"straight, alpha last",
         {120, 60, 0, 128},
         MyNSBitmapImageRep::AlphaNonpremultiplied,
         true,
         {120, 60, 0, 128}},
        {"straight, alpha first",
         {128, 120, 60, 0},
         MyNSBitmapImageRep::AlphaNonpremultiplied | MyNSBitmapImageRep::AlphaFirst,
         true,
         {120, 60, 0, 128}},
        {"premultiplied, alpha first",
         {128, 120, 60, 0},
         MyNSBitmapImageRep::AlphaFirst,
         true,
         {239, 120, 0, 128}},
        {"no alpha", {1, 2, 3, 4}, 0, false, {1, 2, 3, 255}},
    };
    for (const Case &c : cases) {
        // Second pixel of the second row, so the offset arithmetic is exercised.
        std::vector<uchar> buffer(2 * 8, 0);
        // Skips one row of 8 bytes and one pixel of 4, which lands on bytes 12 to 15, the end of
        // the buffer. The 8 and 32 passed below describe the same layout as bytes per row and bits
        // per pixel.
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + 8 + 4);
        uint8_t rgba[4];
        ColorizeThemeHelper::colorAtX(1, 1, rgba, buffer.data(), c.format, 8, 32, c.hasAlpha);
        EXPECT_EQ((std::array<uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), c.expected) << c.what;
    }
}

// Hue and saturation are fractions from 0 to 1, while value stays on the 0 to 255 scale of the
// input. Callers that want degrees multiply the hue by 360.
TEST(Hsv, keepsTheHostsEdgeBehaviour)
{
    float h, s, v;
    RGBtoHSV(255, 255, 0, &h, &s, &v);
    EXPECT_FLOAT_EQ(h, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 255);
    // Black has no hue and no saturation; both divisions would have a zero divisor, so plain zeros
    // are expected.
    RGBtoHSV(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
    // The raw hue is negative here, (0 - 128) / 255 = -0.502 sixths of a turn; adding 6 and
    // dividing by 6 gives 0.9163.
    RGBtoHSV(255, 0, 128, &h, &s, &v);
    EXPECT_NEAR(h, 0.9163, 0.001);

    float r, g, b;
    // Each channel falls to value * (1 - saturation), 200 * 0.5 = 100, because hue 1.0 is not
    // folded back to 0.
    HSVtoRGB(1.0f, 0.5f, 200, &r, &g, &b); // a hue of a full turn is grey, not red
    EXPECT_FLOAT_EQ(r, 100);
    EXPECT_FLOAT_EQ(g, 100);
    EXPECT_FLOAT_EQ(b, 100);
    HSVtoRGB(-0.1f, 1, 255, &r, &g, &b); // not wrapped: acts as hue 0
    EXPECT_FLOAT_EQ(r, 255);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 0);
}

// The hue margin is in degrees and inclusive in effect up to 3; the brightness margin is on the 0
// to 255 scale, matches at exactly 25 and is switched off by -1. Hues 359 and 1 lie two degrees
// apart on the circle, but their plain difference is 358, so they do not match.
TEST(CompareHueValue, marginsAreNotTakenAroundTheCircle)
{
    const auto c = [](int r, int g, int b) {
        return Color::calibrated(r / 255.0, g / 255.0, b / 255.0);
    };
    struct Case
    {
        const char *what;
        Color color;
        uint32_t r, g, b;
        int hue, brightness;
        bool matches;
    } cases[] = {
        {"120 vs 122.9", c(0, 255, 0), 0, 145, 7, 3, -1, true},
        {"120 vs 123.1", c(0, 255, 0), 0, 155, 8, 3, -1, false},
        {"359 vs 1", c(240, 0, 4), 240, 4, 0, 3, -1, false},
        {"brightness ignored at -1", c(0, 255, 0), 0, 10, 0, 3, -1, true},
        {"brightness within 25", c(0, 100, 0), 0, 125, 0, 3, 25, true},
        {"brightness 26 apart", c(0, 100, 0), 0, 126, 0, 3, 25, false},
    };
    // Proves the premise of the first two cases before they run: 120 + 60 * 7 / 145 is 122.9 and
    // 120 + 60 * 8 / 155 is 123.1, one on each side of the 3 degree margin around pure green.
    float h, s, v;
    RGBtoHSV(0, 145, 7, &h, &s, &v);
    ASSERT_NEAR(h * 360, 122.9, 0.01);
    RGBtoHSV(0, 155, 8, &h, &s, &v);
    ASSERT_NEAR(h * 360, 123.1, 0.01);
    for (const Case &k : cases)
        EXPECT_EQ(ColorizeThemeHelper::CompareHueValue(k.color, k.r, k.g, k.b, k.hue, k.brightness),
                  k.matches)
            << k.what;
}

TEST(GetNewBlendColor, shiftsWithinTheMargins)
{
    // Value 200 leaves room to see a shift in either direction, and alpha 0.5 shows whether the
    // target's alpha reaches the result.
    const Color target = Color::calibrated(0, 0, 200 / 255.0, 0.5);
    // dv = 255: the target's value is kept.
    Color c = ColorizeThemeHelper::GetNewBlendColor(Color::calibrated(1, 0, 0), target, 0, 0, 0, 255, 255,
                                                    255, std::nullopt, false);
    EXPECT_NEAR(c.b * 255, 200, 0.01);
    EXPECT_NEAR(c.a, 0.5, 1e-9);
    // dv = 40 with a largest shift of 25: brighter by 25 only.
    c = ColorizeThemeHelper::GetNewBlendColor(Color::calibrated(0, 0, 100 / 255.0), target, 0, 0, 60, 255, 25,
                                              255, std::nullopt, false);
    EXPECT_NEAR(c.b * 255, 175, 0.01);
    // Hue margin 0 keeps the target's hue for a pixel of another hue.
    c = ColorizeThemeHelper::GetNewBlendColor(Color::calibrated(1, 0, 0), Color::calibrated(0, 1, 0), 255,
                                              128, 0, 255, 255, 0, std::nullopt, false);
    float h, s, v;
    RGBtoHSV(float(c.r * 255), float(c.g * 255), float(c.b * 255), &h, &s, &v);
    // The source (255, 128, 0) has a hue of about 30 degrees and the pixel a hue of 0. None of
    // that offset may reach the result, which stays at the target's 120 degrees, or one third.
    EXPECT_NEAR(h, 1.0 / 3.0, 1e-4);
    // With an alpha-table value: the target's own colour; opaque pixel and table alpha 1 -> target alpha.
    c = ColorizeThemeHelper::GetNewBlendColor(Color::calibrated(1, 0, 0), target, 200, 0, 0, 255, 255, 255,
                                              1.0f, false);
    // The pixel is 55 brighter than the source, 255 against 200, yet the table path ignores that
    // offset and returns the target's colour unshifted.
    EXPECT_EQ(c, Color::calibrated(0, 0, 200 / 255.0, 0.5));
}

TEST(ApplyTransformation, exactReplacementAndBrightnessMargin)
{
    const QString source = QStringLiteral("sRGBColor:{12,34,56,100}");
    const QString target = QStringLiteral("sRGBColor:{200,100,50,100}");
    QImage image = filled({3, 1}, QColor(12, 34, 56));
    // One step of blue away from the source. Without parameters the comparison is exact, so this
    // pixel must come back untouched.
    image.setPixelColor(1, 0, QColor(12, 34, 57));
    image.setPixelColor(2, 0, QColor(12, 34, 56, 0)); // transparent: never changed
    const QImage out = recolour(image, {node(kImage, source, target)}, std::nullopt);
    EXPECT_EQ(pixel(out, 0, 0), stored(200 / 255.0, 100 / 255.0, 50 / 255.0));
    EXPECT_EQ(pixel(out, 1, 0), QColor(12, 34, 57));
    EXPECT_EQ(pixel(out, 2, 0).alpha(), 0);

    // "CompareBrightnessMargin" 10 is stored as 25. The blend keeps the pixel's offset from the
    // source's value: source (0, 100, 0) is h 1/3, s 1, v 100; target (200, 40, 40) is h 0, s 0.8,
    // v 200. A pixel of the source colour (dv 0) takes the target; (0, 120, 0) and (0, 125, 0), 20
    // and 25 brighter, become v 220 and 225 with the target's hue and saturation.
    QImage grey = filled({4, 1}, QColor(0, 100, 0));
    grey.setPixelColor(1, 0, QColor(0, 120, 0));
    grey.setPixelColor(2, 0, QColor(0, 125, 0));
    grey.setPixelColor(3, 0, QColor(0, 126, 0));
    const PlistDict params{{"CompareBrightnessMargin", PlistValue(10)}};
    const QImage blended = recolour(grey,
                                    {node(kImage, QStringLiteral("sRGBColor:{0,100,0,100}"),
                                          QStringLiteral("sRGBColor:{200,40,40,100}"))},
                                    params);
    EXPECT_EQ(pixel(blended, 0, 0), stored(200 / 255.0, 40 / 255.0, 40 / 255.0));
    // The target's saturation of 0.8 leaves the two lower channels at a fifth of the value: 220 *
    // 0.2 = 44 here and 225 * 0.2 = 45 for the next pixel.
    EXPECT_EQ(pixel(blended, 1, 0), stored(220 / 255.0, 44 / 255.0, 44 / 255.0));
    EXPECT_EQ(pixel(blended, 2, 0), stored(225 / 255.0, 45 / 255.0, 45 / 255.0));
    EXPECT_EQ(pixel(blended, 3, 0), QColor(0, 126, 0)); // 26 apart: no match
}

// The first node's source (1, 1, 1) occurs in none of the pixels, so a change in the first three
// cases could come only from a marker. In the last case the pixel equals the second node's source
// exactly, yet the marker's result, 0.9 of the "on" colour, wins over that node's blue.
TEST(ApplyTransformation, markersAreTriedOncePerPixel)
{
    const QString on = QStringLiteral("sRGBColor:{200,100,50,100}");
    struct Case
    {
        const char *what;
        QColor pixel;
        bool markers;
        VTNodeList nodes;
        QColor expected;
    } cases[] = {
        {"on shade 0.9",
         QColor(100, 100, 0),
         true,
         {node(kImage, QStringLiteral("sRGBColor:{1,1,1,100}"), on, QStringLiteral("on"))},
         stored(200 / 255.0 * 0.9, 100 / 255.0 * 0.9, 50 / 255.0 * 0.9)},
        {"no flag",
         QColor(100, 100, 0),
         false,
         {node(kImage, QStringLiteral("sRGBColor:{1,1,1,100}"), on, QStringLiteral("on"))},
         QColor(100, 100, 0)},
        {"mix without previous",
         QColor(51, 0, 51),
         true,
         {node(kImage, QStringLiteral("sRGBColor:{1,1,1,100}"), on, QStringLiteral("symbol"))},
         QColor(51, 0, 51)},
        {"marker before source 2",
         QColor(100, 100, 0),
         true,
         {node(kImage, QStringLiteral("sRGBColor:{1,1,1,100}"), on, QStringLiteral("on")),
          node(kImage, QStringLiteral("sRGBColor:{100,100,0,100}"),
               QStringLiteral("sRGBColor:{0,0,255,100}"))},
         stored(200 / 255.0 * 0.9, 100 / 255.0 * 0.9, 50 / 255.0 * 0.9)},
    };
    // Each image is a single pixel, so the mix marker has no earlier pixel to take a colour from
    // and must leave its own pixel as it is.
    for (const Case &c : cases) {
        const QImage out = recolour(filled({1, 1}, c.pixel), c.nodes, std::nullopt, c.markers);
        EXPECT_EQ(pixel(out, 0, 0), c.expected) << c.what;
    }
}

// The result depends on pixels being handled from left to right, since each one that is recoloured
// sets the colour the next mix starts from.
TEST(ApplyTransformation, mixMarkerBlendsWithTheColourBeforeIt)
{
    // One row: a shade that becomes the previous colour, a mix marker, a source pixel (whose target
    // becomes the previous colour), the same mix marker again. Each mix takes the colour before it
    // and the symbol colour by 0.4.
    const VTNodeList nodes{
        node(kImage, QStringLiteral("sRGBColor:{1,1,1,100}"), QStringLiteral("sRGBColor:{200,100,50,100}"),
             QStringLiteral("on")),
        node(kImage, QStringLiteral("sRGBColor:{2,2,2,100}"), QStringLiteral("sRGBColor:{0,0,255,100}"),
             QStringLiteral("symbol")),
        node(kImage, QStringLiteral("sRGBColor:{10,20,30,100}"), QStringLiteral("sRGBColor:{40,80,120,100}")),
    };
    // The fill stays visible only in column 0, where it acts as the shade marker for half of the
    // "on" colour: (200, 100, 50) becomes (100, 50, 25).
    QImage image = filled({4, 1}, QColor(100, 50, 0));
    image.setPixelColor(1, 0, QColor(51, 0, 51));
    image.setPixelColor(2, 0, QColor(10, 20, 30));
    image.setPixelColor(3, 0, QColor(51, 0, 51));
    const QImage out = recolour(image, nodes, std::nullopt, true);
    EXPECT_EQ(pixel(out, 0, 0), stored(100 / 255.0, 50 / 255.0, 25 / 255.0));
    // Takes 0.6 of the previous colour and 0.4 of the symbol blue: 100 * 0.6 = 60, 50 * 0.6 = 30
    // and 25 * 0.6 + 255 * 0.4 = 117.
    EXPECT_EQ(pixel(out, 1, 0), stored(60 / 255.0, 30 / 255.0, 117 / 255.0));
    EXPECT_EQ(pixel(out, 2, 0), stored(40 / 255.0, 80 / 255.0, 120 / 255.0));
    // The same marker now starts from (40, 80, 120), giving 24, 48 and 72 + 102 = 174. A previous
    // colour left over from column 0 would give column 1's result again.
    EXPECT_EQ(pixel(out, 3, 0), stored(24 / 255.0, 48 / 255.0, 174 / 255.0));
}

TEST(ApplyTransformation, onlyTheSourceColourChangesAmongManyColours)
{
    // 1,024 distinct colours, one of them the source, in both pixel sizes.
    for (const QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        QImage image(64, 16, format);
        // Red reaches 252 and green 240, so nothing overflows and no two positions share a colour.
        // The source (40, 48, 7) is therefore found only at x = 10, y = 3.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(x * 4, y * 16, 7));
        const QImage out = recolour(image,
                                    {node(kImage, QStringLiteral("sRGBColor:{40,48,7,100}"),
                                          QStringLiteral("sRGBColor:{0,0,0,100}"))},
                                    std::nullopt);
        // Mismatches are counted so that a broken run reports one number instead of up to 1,024
        // separate failures.
        int wrong = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QColor expected = x == 10 && y == 3 ? QColor(0, 0, 0) : QColor(x * 4, y * 16, 7);
                wrong += pixel(out, x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(pixel(out, 10, 3), QColor(0, 0, 0));
    }
}

TEST(ApplyTransformation, rectangleClaimsItsPixels)
{
    // Inside the rectangle, a pixel of the node's source colour that matches neither the
    // rectangle's source, nor a border, nor the off source keeps its colour.
    const QString a = QStringLiteral("sRGBColor:{255,0,0,100}");
    const QString b = QStringLiteral("sRGBColor:{0,0,255,100}");
    QImage image = filled({4, 1}, QColor(0, 0, 255));
    // The rectangle starts at the origin, is two wide and one high, and so covers columns 0 and 1.
    // It expects red while the image is blue, so its own source matches nothing there, and the
    // blue node must not be tried as a fallback.
    const PlistDict params{
        {"RectToSourceColorCollection", PlistValue(PlistDict{{"0 0 2 1", PlistValue(a)}})}};
    const QImage out = recolour(image,
                                {node(kImage, a, QStringLiteral("sRGBColor:{0,255,0,100}")),
                                 node(kImage, b, QStringLiteral("sRGBColor:{0,255,0,100}"))},
                                params);
    EXPECT_EQ(pixel(out, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(pixel(out, 1, 0), QColor(0, 0, 255));
    EXPECT_NE(pixel(out, 3, 0), QColor(0, 0, 255)); // outside: the node stage blends it
}

TEST(ApplyTransformation, multiLayerFileBecomesOneImage)
{
    const QString red = QStringLiteral("sRGBColor:{255,0,0,100}");
    const QString blue = QStringLiteral("sRGBColor:{0,0,255,100}");
    // Three layers, each with one opaque column; the second rectangle entry covers only column 2.
    std::vector<QImage> layers;
    for (int i = 0; i < 3; ++i) {
        // Transparent outside its one column, so after the layers are merged each column shows
        // what happened to exactly one layer.
        QImage layer = filled({3, 1}, Qt::transparent);
        layer.setPixelColor(i, 0, QColor(255, 0, 0));
        layers.push_back(layer);
    }
    const QByteArray bytes = encode(imagefile::Type::Tiff, layers);
    // The first rectangle lies outside the 3 by 1 image and claims nothing. The entry with the
    // suffix _2 spans the full width but acts on layer 2 alone: its source is blue, so the red
    // pixel there matches nothing and stays red, while layers 0 and 1 reach the red node.
    const PlistDict params{
        {"RectToSourceColorCollection", PlistValue(PlistDict{{"5 5 1 1", PlistValue(red)}})},
        {"RectToSourceColorCollection_2", PlistValue(PlistDict{{"0 0 3 1", PlistValue(blue)}})},
    };
    const VTNodeList nodes{node(kImage, red, QStringLiteral("sRGBColor:{0,255,0,100}")),
                           node(kImage, blue, QStringLiteral("sRGBColor:{0,255,0,100}"))};
    const auto out = ColorizeThemeHelper::sharedInstance().applyTransformationToMultiLayerImages(
        bytes, nodes, params, kImage, std::nullopt, std::nullopt, nullptr, {});
    const imagefile::File file = decode(out.value());
    ASSERT_EQ(file.frames.size(), 1u);
    EXPECT_EQ(pixel(file.frames[0].image, 0, 0).green(), pixel(file.frames[0].image, 1, 0).green());
    EXPECT_GT(pixel(file.frames[0].image, 0, 0).green(), 200);       // layers 0 and 1: recoloured
    EXPECT_EQ(pixel(file.frames[0].image, 2, 0), QColor(255, 0, 0)); // layer 2: claimed by its own rectangle
}

// Only the first frame contains the source colour. The second has another size, format and
// resolution, so mixing up the frames or writing one frame's properties to both would show.
TEST(ImageFile, tiffWithTwoImagesKeepsBothAndTheirProperties)
{
    imagefile::File file;
    file.type = imagefile::Type::Tiff;
    imagefile::Properties first;
    first.xResolution = first.yResolution = 72;
    first.compression = 5; // LZW
    first.extraSample = 1; // associated alpha
    imagefile::Properties second;
    second.xResolution = second.yResolution = 144;
    second.samplesPerPixel = 3;
    // Alpha 255 makes the premultiplied bytes equal to the straight ones, so the exact comparison
    // with (10, 20, 30) holds.
    file.frames.push_back(
        {filled({4, 4}, QColor(10, 20, 30, 255), QImage::Format_RGBA8888_Premultiplied), first});
    file.frames.push_back({filled({8, 8}, QColor(40, 50, 60), QImage::Format_RGB888), second});
    const QString green = QStringLiteral("sRGBColor:{10,20,30,100}");
    const auto out = ColorizeThemeHelper::sharedInstance().applyTransformation(
        imagefile::encode(file).value(), {node(kImage, green, QStringLiteral("sRGBColor:{0,0,0,100}"))},
        std::nullopt, kImage, false, std::nullopt, std::nullopt, nullptr, {});
    const imagefile::File back = decode(out.value());
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[0].image.size(), QSize(4, 4));
    // The pixel layout must survive as well as the colours: frame 0 keeps its premultiplied alpha
    // and frame 1 gains no alpha channel.
    EXPECT_EQ(back.frames[0].image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(back.frames[0].properties.compression, 5);
    EXPECT_EQ(back.frames[0].properties.extraSample, 1);
    EXPECT_FLOAT_EQ(back.frames[0].properties.xResolution, 72);
    EXPECT_EQ(pixel(back.frames[0].image, 0, 0), QColor(0, 0, 0));
    EXPECT_EQ(back.frames[1].image.size(), QSize(8, 8));
    EXPECT_EQ(back.frames[1].image.format(), QImage::Format_RGB888);
    EXPECT_FLOAT_EQ(back.frames[1].properties.xResolution, 144);
    EXPECT_EQ(pixel(back.frames[1].image, 0, 0), QColor(40, 50, 60));
}

TEST(ImageFile, undecodableBytesGiveNoResult)
{
    EXPECT_FALSE(imagefile::decode(QByteArray("not an image")));
    // These bytes open with the little-endian TIFF signature, so the data looks like a TIFF and
    // has to fail further in. The length 11 is needed because the text contains a zero byte, where
    // a plain C string would end after three characters.
    EXPECT_FALSE(imagefile::decode(QByteArray("II*\0garbage", 11)));
    // Through the helper the failure surfaces as an empty result, not as the input bytes handed
    // back.
    EXPECT_FALSE(ColorizeThemeHelper::sharedInstance().applyTransformation(
        QByteArray("x"), {}, std::nullopt, kImage, false, std::nullopt, std::nullopt, nullptr, {}));
}
