/*
 * Pins down number reading from text and the conversions between RGB and hue, saturation and
 * brightness, mostly through tables of inputs and expected results. Reading is lenient about what
 * surrounds a number and clamps what doesn't fit; the colour tests run both directions over the
 * same sector corners, with a tolerance for rounding.
 */
#include "common/numbers.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

TEST(Numbers, intValueSaturatesAtTheIntRange)
{
    struct Case
    {
        const char *text;
        int expected;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit: -17.9 gives -17. Text without digits gives 0, so a caller can't tell it from a
    // real zero.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"42", 42},
        {"  \t\n+42x", 42},
        {"-17.9", -17},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"1 2", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numbers::intValue(QString::fromLatin1(c.text)), c.expected);
    }
    EXPECT_EQ(numbers::longLongValue(u"9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(numbers::longLongValue(u"9223372036854775808"), LLONG_MAX);
    EXPECT_EQ(numbers::longLongValue(u"-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(numbers::longLongValue(u"-9223372036854775809"), LLONG_MIN);
    // One past INT_MAX comes back whole, so the 64-bit reader doesn't clamp at the int range on
    // its way.
    EXPECT_EQ(numbers::longLongValue(u"2147483648"), 2147483648LL);
}

TEST(Numbers, readIntMovesPastTheDigitsOnly)
{
    // Reading starts at the space after the brace and ends at index 5, the comma, ready for the
    // caller to go on from there.
    std::size_t pos = 1;
    EXPECT_EQ(numbers::readInt("{ -12,3", pos), -12);
    EXPECT_EQ(pos, 5u);
    pos = 0;
    // The space and the sign were passed over in search of a digit; without one, the position must
    // stay where it was.
    EXPECT_FALSE(numbers::readInt(" +x", pos));
    EXPECT_EQ(pos, 0u) << "nothing read, nothing consumed";
    // The literal is in two pieces because a 5 directly after \xa0 would be taken as part of the
    // hex escape.
    pos = 0;
    // A UTF-8 continuation byte is no white space.
    EXPECT_FALSE(numbers::readInt("\xc2\xa0"
                                  "5",
                                  pos));
}

TEST(Numbers, rgbFromHsbAtTheSectorsAndWrapped)
{
    struct Case
    {
        double hue, s, v;
        std::array<double, 3> rgb;
    };
    // Hues outside 0 to 1 wrap by whole turns: -1/3 lands on 2/3, blue, and 1.5 on 0.5, cyan.
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0}},         {1.0 / 6, 1, 1, {1, 1, 0}},    {1.0 / 3, 1, 1, {0, 1, 0}},
        {0.5, 1, 1, {0, 1, 1}},       {2.0 / 3, 1, 1, {0, 0, 1}},    {5.0 / 6, 1, 1, {1, 0, 1}},
        {1, 1, 1, {1, 0, 0}},         {-1.0 / 3, 1, 1, {0, 0, 1}},   {1.5, 1, 1, {0, 1, 1}},
        {0, 0, 0.5, {0.5, 0.5, 0.5}}, {1.0 / 12, 1, 1, {1, 0.5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hue);
        const std::array<double, 3> rgb = numbers::rgbFromHsb(c.hue, c.s, c.v);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-12);
    }
}

// The hue as a fraction of a turn (60 degrees a sixth), greys with hue 0, a hue just short of a turn
// kept below 1, and the saturation and brightness of the HSB model.
TEST(Numbers, hsbFromRgbAtTheSectorsGreysAndTheWrap)
{
    struct Case
    {
        std::array<double, 3> rgb;
        double hue, s, v;
    };
    // For {0.8, 0.4, 0.6} the spread is 0.4, so saturation is 0.4 / 0.8 = 0.5; the hue (0.4 - 0.6)
    // / 0.4 / 6 = -1/12 wraps to 11/12.
    const Case cases[] = {
        {{1, 0, 0}, 0, 1, 1},
        {{1, 1, 0}, 1.0 / 6, 1, 1},
        {{0, 1, 0}, 1.0 / 3, 1, 1},
        {{0, 1, 1}, 0.5, 1, 1},
        {{0, 0, 1}, 2.0 / 3, 1, 1},
        {{1, 0, 1}, 5.0 / 6, 1, 1},
        {{1, 0.5, 0}, 1.0 / 12, 1, 1},
        {{0.5, 0.5, 0.5}, 0, 0, 0.5},
        {{0, 0, 0}, 0, 0, 0},
        {{0.8, 0.4, 0.6}, 11.0 / 12, 0.5, 0.8},
        {{1, 0, 1e-12}, 1 - 1e-12 / 6, 1, 1}, // 359.99... degrees stays below a turn
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2]);
        const std::array<double, 3> hsb = numbers::hsbFromRgb(c.rgb[0], c.rgb[1], c.rgb[2]);
        EXPECT_NEAR(hsb[0], c.hue, 1e-12);
        // The tolerance above would accept exactly 1 for the last case, which lies only about
        // 1.7e-13 below it, so the bound is checked separately.
        EXPECT_LT(hsb[0], 1.0);
        EXPECT_NEAR(hsb[1], c.s, 1e-12);
        EXPECT_NEAR(hsb[2], c.v, 1e-12);
    }
}
