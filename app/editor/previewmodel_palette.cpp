// The region palette: rows of 24 colours derived from the theme's row count, base brightness and
// saturation, their per-row steps and 24 base hues.
#include "common/hexstring.h"
#include "huesaturationfactors.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "regionpalettekeys.h"

#include <QStringList>
#include <cmath>

namespace {

using regionpalettekeys::baseHueKeyPath;
using regionpalettekeys::keyPath;
using Value = regionpalettekeys::Value;

// Whole degrees 0-359 of a BaseHue colour string; none when it is no colour string.
std::optional<int> baseHueDegrees(const PlistValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const std::optional<Color> color = HexString::fromString(value.toString(), true);
    if (!color)
        return std::nullopt;
    const int degrees = int(std::round(color->hueComponent() * 360.0));
    return degrees >= 360 ? 0 : degrees;
}

// A row's brightness or saturation in percent. Rows step by `diff` from the last row's base while
// the brightest row stays within 100; otherwise they rise evenly from the base to exactly 100.
double rowPercent(qint64 base, qint64 diff, qint64 k, qint64 f)
{
    // One row has no step to spread: it takes the base (brought into range when drawn).
    if (f == 0)
        return double(base);
    // 128 bits: a theme file's values must not overflow the test.
    const __int128 brightest = __int128(base) + __int128(diff) * f;
    if (brightest <= 100)
        return double(__int128(base) + __int128(diff) * k);
    return double(k) * ((100.0 - double(base)) / double(f)) + double(base);
}

} // namespace

PaletteRows paletteRows(qint64 groups, qint64 brightness, qint64 brightnessDiff, qint64 saturation,
                        qint64 saturationDiff, const std::array<int, PreviewModel::kPaletteColumns> &hues)
{
    PaletteRows rows;
    if (groups <= 0)
        return rows;
    const qint64 g = std::min(groups, PreviewModel::kMaxPaletteGroups);
    const qint64 f = g - 1;
    rows.reserve(size_t(g));
    for (qint64 r = 1; r <= g; ++r) {
        const qint64 k = g - r;
        const double b = rowPercent(brightness, brightnessDiff, k, f);
        const double s = rowPercent(saturation, saturationDiff, k, f);
        PaletteRow row;
        row.reserve(PreviewModel::kPaletteColumns);
        for (const int hue : hues) {
            const int h = ((hue % 360) + 360) % 360;
            row.push_back(Color::hsb(h / 360.0, (s / 100.0) * huesaturation::kHueSaturationFactors[size_t(h)],
                                     b / 100.0, 1.0));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<qint64> integerFromValue(const PlistValue &value)
{
    if (value.isInteger())
        return value.toInteger();
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        i = 1;
    if (i >= text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

PaletteRows paletteColorsForTree(const NSTreeNode *root)
{
    const auto number = [root](Value value) {
        return integerFromValue(nodeValueAtKeyPath(keyPath(value), root)).value_or(0);
    };
    std::array<int, PreviewModel::kPaletteColumns> hues{};
    for (int c = 0; c < PreviewModel::kPaletteColumns; ++c)
        hues[size_t(c)] = baseHueDegrees(nodeValueAtKeyPath(baseHueKeyPath(c), root)).value_or(0);
    return paletteRows(number(Value::Groups), number(Value::BaseBrightness), number(Value::BrightnessDiff),
                       number(Value::BaseSaturation), number(Value::SaturationDiff), hues);
}

PreviewModel::PreviewModel(std::weak_ptr<PreviewController> controller) : previewVC(std::move(controller))
{}

void PreviewModel::loadRegionPaletteValues()
{
    const std::shared_ptr<PreviewController> c = controller();
    const NSTreeNode *root = c ? c->rootTreeNode() : nullptr;
    if (root) {
        const std::pair<Value, qint64 &> values[] = {
            {Value::Groups, currentNumberOfGroups},         {Value::BaseBrightness, currentBrightness},
            {Value::BrightnessDiff, currentBrightnessDiff}, {Value::BaseSaturation, currentSaturation},
            {Value::SaturationDiff, currentSaturationDiff},
        };
        for (const auto &[value, property] : values) {
            if (const std::optional<qint64> n = integerFromValue(nodeValueAtKeyPath(keyPath(value), root)))
                property = *n;
        }
        for (int col = 0; col < kPaletteColumns; ++col) {
            if (const std::optional<int> hue = baseHueDegrees(nodeValueAtKeyPath(baseHueKeyPath(col), root)))
                currentHueValues[size_t(col)] = *hue;
        }
    }
    rebuildPaletteColors();
}

void PreviewModel::rebuildPaletteColors()
{
    colorPaletteColorCollection = paletteRows(currentNumberOfGroups, currentBrightness, currentBrightnessDiff,
                                              currentSaturation, currentSaturationDiff, currentHueValues);
}
