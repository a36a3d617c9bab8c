// Recolouring rules over a bitmap: rectangles, exact matches, the first rule only, transparent
// pixels left alone.

#include "hostkit/colors.h"
#include "mynsbitmapimagerep.h"
#include "recolouring.h"
#include "utility.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundle;

// A 4 x 1 bitmap of 8-bit RGBA pixels, premultiplied, alpha last.
hk::Obj makeBitmap(const std::vector<std::array<std::uint8_t, 4>> &row)
{
    // With null planes the bitmap allocates its own pixel storage, which is filled in below. Bytes
    // per row is exactly the width times 4, so there is no padding and pixel i starts at byte i *
    // 4.
    const hk::Obj bitmap = rt::send<hk::Obj>(
        rt::send<hk::Obj>(rt::lookUpClass("NSBitmapImageRep"), "alloc"_sel),
        "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
        rt::Value(static_cast<unsigned char **>(nullptr)), qint64(row.size()), qint64(1), qint64(8),
        qint64(4), true, false, hk::str("NSDeviceRGBColorSpace"), qint64(row.size() * 4), qint64(32));
    auto *data = rt::send<unsigned char *>(bitmap, "bitmapData"_sel);
    for (std::size_t i = 0; i < row.size(); ++i)
        std::memcpy(data + i * 4, row[i].data(), 4);
    return bitmap;
}

// Reads the four bytes of pixel x in the top row, so it holds only for bitmaps with 4 bytes a
// pixel. The recoloured representation of the last case is read through it too and must keep that
// layout.
std::array<int, 4> pixel(rt::Id bitmap, int x)
{
    const auto *data = rt::send<unsigned char *>(bitmap, "bitmapData"_sel);
    return {data[x * 4], data[x * 4 + 1], data[x * 4 + 2], data[x * 4 + 3]};
}

hk::Obj srgb(double r, double g, double b, double a = 1)
{
    return hk::makeColor(Color::srgb(r, g, b, a));
}

// Rounds to the nearest byte after conversion to sRGB, so a channel of 0.2 becomes 51. Taking the
// expected bytes from a colour object keeps the cases independent of the space that object was
// made in.
std::array<int, 4> expectedOf(const hk::Obj &color)
{
    const Color c = hk::srgbOf(color);
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
            int(std::lround(c.a * 255))};
}

class RecolouringTest : public ::testing::Test
{
protected:
    void SetUp() override { hk::ensureRegistered(); }
};

// The rule's rectangle covers x from 0 up to, but not including, 3. Pixels 0 and 1 match and turn
// green, pixel 2 lies inside but is transparent, and pixel 3 has the source colour but lies
// outside.
TEST_F(RecolouringTest, rulesApplyInsideTheirRectangles)
{
    const hk::Obj bitmap = makeBitmap({{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}});
    applyTransformationToBitMap(bitmap, {{rt::Rect{{0, 0}, {3, 1}}, srgb(1, 0, 0), srgb(0, 1, 0), 0, false}});
    const std::array<int, 4> green = expectedOf(pixelColorWithRed(0, 1, 0, 1));
    EXPECT_EQ(pixel(bitmap, 0), green);
    EXPECT_EQ(pixel(bitmap, 1), green);
    EXPECT_EQ(pixel(bitmap, 2), (std::array<int, 4>{0, 0, 0, 0}));     // transparent: skipped
    EXPECT_EQ(pixel(bitmap, 3), (std::array<int, 4>{255, 0, 0, 255})); // the right edge is outside
}

TEST_F(RecolouringTest, firstMatchingRuleOnly)
{
    const hk::Obj bitmap = makeBitmap({{255, 0, 0, 255}});
    // Both rules match the pixel. The first has no replacement colour, yet it still ends the
    // search, so the pixel stays red and the blue of the second rule is not applied.
    applyTransformationToBitMap(bitmap, {{rt::Rect{{0, 0}, {1, 1}}, srgb(1, 0, 0), hk::Obj(), 0, false},
                                         {rt::Rect{{0, 0}, {1, 1}}, srgb(1, 0, 0), srgb(0, 0, 1), 0, false}});
    EXPECT_EQ(pixel(bitmap, 0), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(RecolouringTest, inexactSourceNeverMatches)
{
    // 0.5 * 255 is 127.5, which no byte can hold: 128 / 255 is about 0.502 and 127 / 255 about
    // 0.498. The pixels on either side of the value both stay, which shows that the comparison has
    // no tolerance.
    const hk::Obj bitmap = makeBitmap({{128, 0, 0, 255}, {127, 0, 0, 255}});
    applyTransformationToBitMap(bitmap,
                                {{rt::Rect{{0, 0}, {2, 1}}, srgb(0.5, 0, 0), srgb(0, 0, 1), 0, false}});
    EXPECT_EQ(pixel(bitmap, 0), (std::array<int, 4>{128, 0, 0, 255}));
    EXPECT_EQ(pixel(bitmap, 1), (std::array<int, 4>{127, 0, 0, 255}));
}

TEST_F(RecolouringTest, alphaComparedWhenAskedAndLoweredWithinRange)
{
    // Each call gets a pixel of its own, so the result of the first rule cannot disturb the
    // second. The last field of a rule turns the alpha comparison on.
    const hk::Obj bitmap = makeBitmap({{255, 0, 0, 255}, {255, 0, 0, 255}});
    // Alpha 0.2 does not match the opaque pixels.
    applyTransformationToBitMap(bitmap,
                                {{rt::Rect{{0, 0}, {1, 1}}, srgb(1, 0, 0, 0.2), srgb(0, 0, 1), 0, true}});
    EXPECT_EQ(pixel(bitmap, 0), (std::array<int, 4>{255, 0, 0, 255}));
    // A large ignoreAlphaValue would give a negative alpha: it stays at 0.
    applyTransformationToBitMap(bitmap, {{rt::Rect{{1, 0}, {1, 1}}, srgb(1, 0, 0), srgb(0, 0, 1), 5, false}});
    EXPECT_EQ(pixel(bitmap, 1)[3], 0);
}

} // namespace

namespace {

int g_baseNameCalls = 0;

// Works only once the two selectors have changed places: colorSpaceName then leads here, and
// countingColorSpaceName leads to the former implementation. Without the swap the send below would
// call this function again without end.
hk::Obj countingColorSpaceName(rt::Id self, rt::Sel)
{
    ++g_baseNameCalls;
    return rt::send<hk::Obj>(self, "countingColorSpaceName"_sel); // the base class's own, after the swap
}

TEST_F(RecolouringTest, bitmapKeepsItsColourSpaceName)
{
    rt::Class *base = rt::lookUpClass("NSBitmapImageRep");
    const rt::MethodDefinition methods[] = {rt::def<&countingColorSpaceName>("countingColorSpaceName")};
    // The method has to be on the class before the swap, which looks up both selectors there.
    rt::addMethods(base, methods);
    ASSERT_TRUE(swizzleInstanceMethod(base, "colorSpaceName"_sel, "countingColorSpaceName"_sel));
    rt::Class *mine = registerMyNSBitmapImageRep();
    const hk::Obj bitmap = rt::send<hk::Obj>(
        rt::send<hk::Obj>(mine, "alloc"_sel),
        "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
        rt::Value(static_cast<unsigned char **>(nullptr)), qint64(2), qint64(1), qint64(8), qint64(4), true,
        false, hk::str("NSDeviceRGBColorSpace"), qint64(8), qint64(32));
    ASSERT_TRUE(bitmap);
    const QString first = hk::qstr(rt::send<hk::Obj>(bitmap, "colorSpaceName"_sel));
    const QString second = hk::qstr(rt::send<hk::Obj>(bitmap, "colorSpaceName"_sel));
    EXPECT_EQ(first, QStringLiteral("NSDeviceRGBColorSpace"));
    EXPECT_EQ(second, first);
    // Two queries may reach the base class only once, so the second answer has to come from what
    // the subclass remembered.
    EXPECT_EQ(g_baseNameCalls, 1);
}

TEST_F(RecolouringTest, imageRecolouredAsANewImage)
{
    const hk::Obj image = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                            "initWithSize:"_sel, rt::Size{2, 1});
    rt::send(image, "addRepresentation:"_sel, makeBitmap({{255, 0, 0, 255}, {0, 0, 255, 255}}));
    // Only the red pixel matches the rule; the blue one checks that unmatched pixels are carried
    // over to the new image unchanged.
    const hk::Obj result =
        applyTransformation(image, {{rt::Rect{{0, 0}, {2, 1}}, srgb(1, 0, 0), srgb(0, 1, 0), 0, false}});
    ASSERT_TRUE(result);
    EXPECT_NE(result.get(), image.get());
    const hk::Obj rep = hk::items(rt::send<hk::Obj>(result, "representations"_sel)).front();
    EXPECT_EQ(rt::className(rep), "MyNSBitmapImageRep");
    EXPECT_EQ(pixel(rep, 0), expectedOf(pixelColorWithRed(0, 1, 0, 1)));
    EXPECT_EQ(pixel(rep, 1), (std::array<int, 4>{0, 0, 255, 255}));
}

} // namespace
