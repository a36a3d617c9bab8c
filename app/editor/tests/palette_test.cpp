// The region palette: the row formula and its capped form, the saturation factors, the reading of
// the theme's palette values, and the palette of values no formula covers (no rows, too many rows,
// a single over-bright row, hues outside a turn).
#include "huesaturationfactors.h"
#include "regionpalettekeys.h"
#include "testsupport/editorfixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using editortest::openTheme;
using editortest::srgb;

// Brightness and saturation as the HSB model defines them: the largest component, and the spread
// over it.
double brightnessOf(const Color &c)
{
    return std::max({c.r, c.g, c.b});
}
double saturationOf(const Color &c)
{
    const double hi = brightnessOf(c);
    // Black has no largest component to divide by and counts as saturation 0. For components 0.8,
    // 0.4 and 0.2 the result is (0.8 - 0.2) / 0.8 = 0.75.
    return hi > 0 ? (hi - std::min({c.r, c.g, c.b})) / hi : 0.0;
}

// Gives all 24 columns the same hue, so one expected value per row holds for the whole row.
std::array<int, 24> allHues(int degrees)
{
    std::array<int, 24> h{};
    h.fill(degrees);
    return h;
}

// Checks the three colour components only, not the alpha. A NaN would fail the range check too;
// the separate finite check makes the failure message tell the two apart.
void expectFinite(const PaletteRows &rows)
{
    for (const PaletteRow &row : rows) {
        for (const Color &c : row) {
            EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
            EXPECT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1);
        }
    }
}

TEST(Palette, rows_followTheStepOrRiseEvenlyToFull)
{
    struct Case
    {
        const char *name;
        qint64 groups, b, db, s, ds;
        int hue;
        // The first entry is the top row. The last row has the base values, and each row above it
        // is one step further on.
        std::vector<double> brightness, saturation; // per row, in percent
    };
    // Row r of n has b + (n - 1 - r) * db. With 4 rows, b 40 and db 25 the top would be 40 + 75 =
    // 115, so the step becomes (100 - 40) / 3 = 20 and the rows are 100, 80, 60, 40. Saturation
    // follows the same rule: 40 + 2 * 40 = 120 is past full, so the step is 60 / 2 = 30. A single
    // row uses no step at all.
    const Case cases[] = {
        {"one row takes b and s exactly", 1, 60, 30, 70, 30, 100, {60}, {70}},
        {"steps reach exactly 100", 4, 40, 20, 50, 0, 100, {100, 80, 60, 40}, {50, 50, 50, 50}},
        {"steps past 100 rise evenly instead", 4, 40, 25, 50, 0, 100, {100, 80, 60, 40}, {50, 50, 50, 50}},
        {"saturation capped the same way", 3, 50, 0, 40, 40, 100, {50, 50, 50}, {100, 70, 40}},
        {"a negative step makes the first row darkest", 3, 50, -10, 50, 0, 100, {30, 40, 50}, {50, 50, 50}},
        {"hue 242 keeps 0.698 of the saturation", 1, 100, 0, 100, 0, 242, {100}, {69.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRows rows = paletteRows(c.groups, c.b, c.db, c.s, c.ds, allHues(c.hue));
        // Fatal on a mismatch, since the row number also indexes the expected values.
        ASSERT_EQ(rows.size(), c.brightness.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 24u);
            for (const Color &color : rows[r]) {
                EXPECT_NEAR(brightnessOf(color), c.brightness[r] / 100, 1e-9);
                EXPECT_NEAR(saturationOf(color), c.saturation[r] / 100, 1e-9);
                // hueComponent() is a fraction of a turn, hence the 360. The hue must come through
                // unchanged even where the saturation is toned down.
                EXPECT_NEAR(color.hueComponent() * 360, c.hue, 1e-6);
                EXPECT_EQ(color.a, 1.0);
            }
        }
    }
}

TEST(Palette, columns_takeTheirOwnHues)
{
    std::array<int, 24> hues{};
    for (int c = 0; c < 24; ++c)
        hues[size_t(c)] = c * 15;
    // The saturation step is 0, so both rows start from 60 percent and differences between columns
    // come from the hue factors alone.
    const PaletteRows rows = paletteRows(2, 80, 10, 60, 0, hues);
    ASSERT_EQ(rows.size(), 2u);
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(rows[0][size_t(c)].hueComponent() * 360, c * 15, 1e-6);
        // 195 to 285 degrees are toned down; 100 and the rest are not.
        const double factor =
            (c * 15 >= 183 && c * 15 <= 286) ? huesaturation::kHueSaturationFactors[size_t(c * 15)] : 1.0;
        // Column 16 has hue 240 with factor 0.702, so its saturation is 0.6 * 0.702 = 0.4212.
        // Column 0 has factor 1 and keeps 0.6.
        EXPECT_NEAR(saturationOf(rows[1][size_t(c)]), 0.6 * factor, 1e-9);
    }
}

TEST(Palette, hueSaturationFactors_matchThePublishedTable)
{
    // Chosen around the edges of the toned-down range: 182 and 287 lie just outside it, 183 and
    // 286 just inside, and 187 and 191 bound a gap within it where the factor is 1.
    const std::pair<int, double> spots[] = {
        {0, 1.0},     {182, 1.0},   {183, 0.969}, {186, 0.976}, {187, 1.0},   {191, 1.0},
        {192, 0.965}, {199, 0.886}, {209, 0.82},  {240, 0.702}, {242, 0.698}, {243, 0.698},
        {264, 0.8},   {275, 0.855}, {286, 0.988}, {287, 1.0},   {359, 1.0}};
    for (const auto &[degree, factor] : spots) {
        SCOPED_TRACE(degree);
        EXPECT_EQ(huesaturation::kHueSaturationFactors[size_t(degree)], factor);
    }
    const auto &t = huesaturation::kHueSaturationFactors;
    EXPECT_EQ(*std::min_element(t.begin(), t.end()), 0.698);
    // Degrees 183 to 286 are 104 entries. The five from 187 to 191 are 1.0, which leaves 99 that
    // differ.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](double f) { return f != 1.0; }), 104 - 5);
}

TEST(Palette, valuesOutsideTheFormula_giveBoundedPalettes)
{
    // No rows for no groups; the cap for a theme file's absurd count.
    for (const qint64 groups : {qint64(0), qint64(-3)}) {
        SCOPED_TRACE(groups);
        EXPECT_TRUE(paletteRows(groups, 50, 10, 50, 10, allHues(0)).empty());
    }
    const PaletteRows many = paletteRows(1'000'000'000'000, 50, 10, 50, 10, allHues(0));
    // The row count comes from a theme file, so it is limited before any rows are made. A trillion
    // rows of 24 colours could not be held in memory.
    EXPECT_EQ(many.size(), size_t(PreviewModel::kMaxPaletteGroups));
    expectFinite(many);

    // One row brighter or more saturated than full: full, not NaN.
    const PaletteRows bright = paletteRows(1, 150, 0, 150, 0, allHues(30));
    ASSERT_EQ(bright.size(), 1u);
    expectFinite(bright);
    // Exactly full, not merely close to it. With one row there are no steps to spread a rise over:
    // groups - 1 is 0, so the even-rise rule would have to divide by zero.
    EXPECT_EQ(brightnessOf(bright[0][0]), 1.0);
    EXPECT_EQ(saturationOf(bright[0][0]), 1.0);

    // Steps whose sum would overflow are capped, not wrapped.
    expectFinite(paletteRows(3, 50, std::numeric_limits<qint64>::max(), 50,
                             std::numeric_limits<qint64>::min(), allHues(0)));

    // A hue past a turn is the same hue wrapped; never read past the factor table.
    const PaletteRows wrapped = paletteRows(1, 80, 0, 90, 0, allHues(400));
    // 400 - 360 = 40. The palettes are compared for exact equality, so the wrapped hue has to be
    // the same number of degrees before the colours are computed.
    const PaletteRows forty = paletteRows(1, 80, 0, 90, 0, allHues(40));
    EXPECT_EQ(wrapped, forty);
    // The remainder operator leaves -118 negative, so a full turn has to be added: -118 + 360 =
    // 242. That hue has a factor below 1, so the table lookup must use the wrapped degree too.
    EXPECT_EQ(paletteRows(1, 80, 0, 90, 0, allHues(-118)), paletteRows(1, 80, 0, 90, 0, allHues(242)));
}

TEST(Palette, integerFromValue_readsWholeDecimalTextsAndIntegersOnly)
{
    const struct
    {
        PlistValue value;
        // A text counts only if all of it is an optional sign followed by ASCII digits and the
        // number fits 64 bits. The smallest value is one further from zero than the largest, so
        // reading the digits as a positive number and negating it afterwards would overflow.
        // Booleans and reals give nothing, even 5.0.
        std::optional<qint64> expected;
    } cases[] = {
        {PlistValue(qint64(7)), 7},
        {PlistValue("5"), 5},
        {PlistValue("+5"), 5},
        {PlistValue("-0"), 0},
        {PlistValue("-12"), -12},
        {PlistValue("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {PlistValue("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {PlistValue("9223372036854775808"), std::nullopt},
        {PlistValue(""), std::nullopt},
        {PlistValue("+"), std::nullopt},
        {PlistValue("-"), std::nullopt},
        {PlistValue(" 5"), std::nullopt},
        {PlistValue("5 "), std::nullopt},
        {PlistValue("7a"), std::nullopt},
        {PlistValue("abc"), std::nullopt},
        {PlistValue("\u0665"), std::nullopt}, // a digit of another script
        {PlistValue(true), std::nullopt},
        {PlistValue(5.0), std::nullopt},
        {PlistValue(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.debugText().toStdString());
        EXPECT_EQ(integerFromValue(c.value), c.expected);
    }
}

TEST(Palette, loadRegionPaletteValues_readsTheThemeAndKeepsWhatItCannotRead)
{
    // The five numbers are given partly as texts and partly as integers, because a theme may hold
    // either and both must read alike.
    auto theme = openTheme({{"Colors.Regions.Values.groups", PlistValue("5")},
                            {"Colors.Regions.Values.baseBrightness", PlistValue(qint64(40))},
                            {"Colors.Regions.Values.brightnessDiff", PlistValue("+10")},
                            {"Colors.Regions.Values.baseSaturation", PlistValue(qint64(60))},
                            {"Colors.Regions.Values.saturationDiff", PlistValue(qint64(0))},
                            {"Colors.Regions.01.BaseHue", PlistValue(srgb(255, 0, 2, 100))}, // 359.5 -> 0
                            {"Colors.Regions.02.BaseHue", PlistValue(srgb(255, 0, 3, 100))}, // 359.3 -> 359
                            {"Colors.Regions.03.BaseHue", PlistValue(srgb(0, 255, 0, 100))},
                            {"Colors.Regions.04.BaseHue", PlistValue("no colour")}});
    ASSERT_TRUE(theme->root);
    PreviewModel model(theme);
    // Set before loading, so that a kept value can be told from a default. Column 3 belongs to
    // path 04, whose text is no colour.
    model.currentHueValues[3] = 77;
    model.loadRegionPaletteValues();
    EXPECT_EQ(model.currentNumberOfGroups, 5);
    EXPECT_EQ(model.currentBrightness, 40);
    EXPECT_EQ(model.currentBrightnessDiff, 10);
    EXPECT_EQ(model.currentSaturation, 60);
    // Red with 2 of blue is 60 * 2 / 255 = 0.47 degrees short of a full turn. 359.53 rounds to
    // 360, which has to become 0 to stay within 0 to 359. With 3 of blue it is 359.29 and stays
    // 359.
    EXPECT_EQ(model.currentHueValues[0], 0);
    EXPECT_EQ(model.currentHueValues[1], 359);
    EXPECT_EQ(model.currentHueValues[2], 120);
    EXPECT_EQ(model.currentHueValues[3], 77);
    ASSERT_EQ(model.colorPaletteColorCollection.size(), 5u);
    // Five rows from 40 in steps of 10 put the top at 40 + 4 * 10 = 80 percent, and the last row
    // keeps the base of 40.
    EXPECT_NEAR(brightnessOf(model.colorPaletteColorCollection[0][2]), 0.8, 1e-9);
    EXPECT_NEAR(brightnessOf(model.colorPaletteColorCollection[4][2]), 0.4, 1e-9);

    // Unreadable counts keep the model's value but count as 0 for another theme's palette.
    for (const char *bad : {"abc", "7a"}) {
        SCOPED_TRACE(bad);
        // Set directly on the node and not through setNodeValue, which would refuse a text that is
        // no valid value.
        theme->node("Colors.Regions.Values.groups")->setColorNameRef(PlistValue(bad));
        model.loadRegionPaletteValues();
        EXPECT_EQ(model.currentNumberOfGroups, 5);
        EXPECT_EQ(model.colorPaletteColorCollection.size(), 5u);
        // This function has only the tree and no earlier values to fall back on, so an unreadable
        // count means no rows.
        EXPECT_TRUE(paletteColorsForTree(theme->root.get()).empty());
    }
    // The count has to be readable again first, or the tree's palette would be empty and there
    // would be nothing to compare.
    theme->node("Colors.Regions.Values.groups")->setColorNameRef(PlistValue(qint64(5)));
    // The same rows, but for the hue that could not be read: 0 there, the model's earlier 77 here.
    const PaletteRows other = paletteColorsForTree(theme->root.get());
    ASSERT_EQ(other.size(), 5u);
    for (size_t r = 0; r < 5; ++r) {
        for (size_t c = 0; c < 24; ++c) {
            // The hue is compared with a tolerance in this column. The others must match exactly,
            // as both ways use the same numbers.
            if (c == 3)
                EXPECT_NEAR(other[r][c].hueComponent(), 0.0, 1e-9);
            else
                EXPECT_EQ(other[r][c], model.colorPaletteColorCollection[r][c]) << r << "," << c;
        }
    }
}

} // namespace

// The one table every reader of the palette takes its key paths from, against the host's own.
TEST(RegionPaletteKeys, valuesAndHues_areTheHostsKeyPaths)
{
    using regionpalettekeys::Value;
    // The paths are spelled out here and not built from the table, so a changed entry in the table
    // shows up as a failure.
    const std::pair<Value, const char *> values[] = {
        {Value::Groups, "Colors.Regions.Values.groups"},
        {Value::BaseBrightness, "Colors.Regions.Values.baseBrightness"},
        {Value::BrightnessDiff, "Colors.Regions.Values.brightnessDiff"},
        {Value::BaseSaturation, "Colors.Regions.Values.baseSaturation"},
        {Value::SaturationDiff, "Colors.Regions.Values.saturationDiff"},
    };
    for (const auto &[value, keyPath] : values)
        EXPECT_EQ(regionpalettekeys::keyPath(value), QLatin1String(keyPath));
    // Columns count from 0 but the paths from 01, padded to two digits. Column 9 gives 10, where
    // padding by a fixed "0" would give 010.
    EXPECT_EQ(regionpalettekeys::baseHueKeyPath(0), QStringLiteral("Colors.Regions.01.BaseHue"));
    EXPECT_EQ(regionpalettekeys::baseHueKeyPath(9), QStringLiteral("Colors.Regions.10.BaseHue"));
    EXPECT_EQ(regionpalettekeys::baseHueKeyPath(23), QStringLiteral("Colors.Regions.24.BaseHue"));
}
