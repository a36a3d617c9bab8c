#include "common/color.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Color::srgb(1, 1, 1).toDisplayP3(), (Color{1, 1, 1, 1, Color::Space::DisplayP3}));
    const Color back = *Color::srgb(0.2, 0.4, 0.6).toDisplayP3().toSRGB();
    EXPECT_NEAR(back.r, 0.2, 1e-9);
    EXPECT_NEAR(back.g, 0.4, 1e-9);
    EXPECT_NEAR(back.b, 0.6, 1e-9);
}
