/*
 * Checks how a colour moves between the sRGB, calibrated, grey and Display P3 spaces, and how it
 * is built from and read back as a hue. Values that a conversion must leave alone are compared
 * exactly; computed ones get a tolerance tight enough to expose a step done in single precision.
 * The tests share no state, so their order does not matter.
 */
#include "common/color.h"

#include <gtest/gtest.h>
#include <limits>

// Compared without a tolerance: a trip through another space and back could disturb the last bits
// of these components.
TEST(Color, srgbIsNeverTransformed)
{
    const Color c = Color::srgb(0.1234567, 0.5, 0.9999, 0.37);
    EXPECT_EQ(c.toSRGB(), c);
}

TEST(Color, calibratedConvertsInDoublePrecisionAndRoundTrips)
{
    // White and black are fixed points; alpha is never changed.
    EXPECT_EQ(Color::calibrated(1, 1, 1, 0.29).toSRGB(), Color::srgb(1, 1, 1, 0.29));
    EXPECT_EQ(Color::calibrated(0, 0, 0, 1).toSRGB(), Color::srgb(0, 0, 0, 1));
    // Gamma 1.8 encodes less steeply than sRGB, so a calibrated mid grey is lighter in sRGB.
    const Color grey = *Color::calibrated(0.5, 0.5, 0.5).toSRGB();
    EXPECT_NEAR(grey.r, grey.g, 1e-9);
    EXPECT_NEAR(grey.r, grey.b, 1e-9);
    EXPECT_GT(grey.r, 0.55);
    EXPECT_LT(grey.r, 0.6);
    const Color c = Color::calibrated(0.2, 0.6, 0.4, 0.5);
    // Going to sRGB and back must undo both the gamma and the primaries; alpha takes no part, so
    // it is compared exactly.
    const Color back = c.toSRGB()->toCalibrated();
    EXPECT_NEAR(back.r, c.r, 1e-9);
    EXPECT_NEAR(back.g, c.g, 1e-9);
    EXPECT_NEAR(back.b, c.b, 1e-9);
    EXPECT_EQ(back.a, c.a);
}

TEST(Color, greyConvertsLikeACalibratedNeutral)
{
    const Color g = *Color::grey(0.5, 0.5).toSRGB();
    const Color n = *Color::calibrated(0.5, 0.5, 0.5, 0.5).toSRGB();
    EXPECT_NEAR(g.r, n.r, 1e-9);
    EXPECT_EQ(g.space, Color::Space::SRGB);
    EXPECT_EQ(Color::grey(1.0).toSRGB(), Color::srgb(1, 1, 1));
}

TEST(Color, displayP3OfSrgbColours)
{
    // Pure sRGB red lies inside P3: about (0.9175, 0.2003, 0.1386) there.
    const Color red = Color::srgb(1, 0, 0, 0.5).toDisplayP3();
    EXPECT_EQ(red.space, Color::Space::DisplayP3);
    EXPECT_NEAR(red.r, 0.9175, 2e-3);
    EXPECT_NEAR(red.g, 0.2003, 2e-3);
    EXPECT_NEAR(red.b, 0.1386, 2e-3);
    EXPECT_EQ(red.a, 0.5);
    // White is the same point in both spaces, so it must come out as exact ones and not merely
    // close to them.
    EXPECT_EQ(Color::srgb(1, 1, 1).toDisplayP3(), (Color{1, 1, 1, 1, Color::Space::DisplayP3}));
    const Color back = *Color::srgb(0.2, 0.4, 0.6).toDisplayP3().toSRGB();
    EXPECT_NEAR(back.r, 0.2, 1e-9);
    EXPECT_NEAR(back.g, 0.4, 1e-9);
    EXPECT_NEAR(back.b, 0.6, 1e-9);
}

TEST(Color, hsb_givesSrgbFromHueSaturationBrightness_wrappedAndClamped)
{
    struct Case
    {
        const char *name;
        double h, s, b;
        Color expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Thirty degrees is halfway through the first sixth of the turn, where green rises from 0 to
    // 1, hence 0.5. Minus 60 degrees wraps to 300, which is magenta. The 400-degree row compares
    // two calls of hsb, so it checks the wrapping and not the colour itself.
    const Case cases[] = {
        {"red", 0.0, 1.0, 1.0, Color::srgb(1, 0, 0)},
        {"orange 30 degrees", 30.0 / 360, 1.0, 1.0, Color::srgb(1, 0.5, 0)},
        {"green", 120.0 / 360, 1.0, 1.0, Color::srgb(0, 1, 0)},
        {"blue at half brightness", 240.0 / 360, 1.0, 0.5, Color::srgb(0, 0, 0.5)},
        {"white", 0.7, 0.0, 1.0, Color::srgb(1, 1, 1)},
        {"a full turn is red", 1.0, 1.0, 1.0, Color::srgb(1, 0, 0)},
        {"400 degrees is 40", 400.0 / 360, 1.0, 1.0, Color::hsb(40.0 / 360, 1.0, 1.0)},
        {"negative hue wraps", -60.0 / 360, 1.0, 1.0, Color::srgb(1, 0, 1)},
        {"saturation above 1 is 1", 0.0, 1.5, 1.0, Color::srgb(1, 0, 0)},
        {"brightness above 1 is 1", 0.0, 0.0, 1.5, Color::srgb(1, 1, 1)},
        {"NaN saturation is 0", 0.0, nan, 0.5, Color::srgb(0.5, 0.5, 0.5)},
        {"NaN hue is 0", nan, 1.0, 1.0, Color::srgb(1, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Color got = Color::hsb(c.h, c.s, c.b);
        EXPECT_EQ(got.space, Color::Space::SRGB);
        EXPECT_NEAR(got.r, c.expected.r, 1e-12);
        EXPECT_NEAR(got.g, c.expected.g, 1e-12);
        EXPECT_NEAR(got.b, c.expected.b, 1e-12);
        EXPECT_EQ(got.a, 1.0);
    }
}

TEST(Color, hueComponent_readsBackTheHue_andIsZeroForGreys)
{
    // 59 and 60 straddle a boundary between sixths of the turn. At 359 red is highest and blue
    // exceeds green, the case where the usual hue formula goes negative before it is wrapped.
    for (const int degrees : {0, 1, 59, 60, 120, 183, 242, 300, 359}) {
        SCOPED_TRACE(degrees);
        EXPECT_NEAR(Color::hsb(degrees / 360.0, 0.8, 0.9).hueComponent() * 360, degrees, 1e-9);
    }
    EXPECT_EQ(Color::srgb(0.4, 0.4, 0.4).hueComponent(), 0.0);
    EXPECT_EQ(Color::grey(0.5).hueComponent(), 0.0);
}
