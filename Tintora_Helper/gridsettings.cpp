/*
 * Keeps the grid settings in one property list file and reads it afresh for each query. A change
 * loads the whole dictionary, alters it and writes it back atomically, so the other keys survive.
 * The current mode's values lie at the top level, while "modeParams" holds a set per mode that
 * switchMode swaps in and out. Callers pass each save result through noteSaveResult, which tells
 * the user about a failure.
 */
#include "gridsettings.h"

#include "common/exchangepaths.h"
#include "foundation/atomicfile.h"
#include "foundation/plistio.h"
#include "modal/modalui.h"

#include <QLoggingCategory>
#include <algorithm>
#include <climits>
#include <cmath>

Q_LOGGING_CATEGORY(lcGridSettings, "tintora.helper.gridsettings")

namespace GridSettings {

namespace {

const QString kModeParams = QStringLiteral("modeParams");
const QString kColorMode = QStringLiteral("colorMode");

// Property list dictionaries have string keys, so mode 2 is kept under "2".
QString modeText(int mode)
{
    return QString::number(mode);
}

} // namespace

QString url()
{
    // Not cached: the folder follows the environment, which a caller may point elsewhere.
    return exchange::gridSettingsFile();
}

PlistDict load()
{
    // A file that is missing or cannot be read as a dictionary gives an empty one, and the readers
    // then return their fallbacks.
    return plist::readDictionaryFile(url()).value_or(PlistDict());
}

Result<void> save(const PlistDict &settings)
{
    const QByteArray bytes = plist::serialize(PlistValue(settings), plist::Format::Xml);
    // Checked before writing, so a failed encoding does not replace the existing file with an
    // empty one.
    if (bytes.isEmpty()) {
        qCWarning(lcGridSettings) << "cannot encode the grid settings";
        return Failure(QStringLiteral("The grid settings cannot be stored in a property list."));
    }
    Result<void> written = atomicfile::write(url(), bytes);
    if (!written)
        qCWarning(lcGridSettings) << "cannot write" << url();
    return written;
}

bool noteSaveResult(const Result<void> &saved)
{
    // Shared by all callers: a slider drag saves many times, and only the first failure of a run
    // shows the alert. The next successful save arms it again.
    static bool told = false;
    if (saved) {
        told = false;
        return true;
    }
    if (!told) {
        // Set before the alert runs, so another failure reported while it is open cannot bring up
        // a second one.
        told = true;
        modal::AlertRequest alert;
        alert.title = QStringLiteral("The grid settings could not be saved.");
        alert.firstButton = QStringLiteral("OK");
        alert.informativeText = saved.error();
        (void)modal::runAlert(alert);
    }
    return false;
}

bool boolValue(const QString &key, bool fallback)
{
    const PlistValue value = load().value(key);
    return value.isBool() ? value.toBool() : fallback;
}

double doubleValue(const QString &key, double fallback)
{
    const PlistValue value = load().value(key);
    return value.isNumber() ? value.toDouble() : fallback;
}

// Reals lose their fraction and large values are limited to the int range: 2.9 gives 2, -2.9 gives
// -2 and 1e12 gives INT_MAX. NaN, infinities and other types give none.
std::optional<int> integerOf(const PlistValue &value)
{
    if (value.isInteger()) {
        const qint64 n = value.toInteger();
        return int(std::clamp<qint64>(n, INT_MIN, INT_MAX));
    }
    if (!value.isReal())
        return std::nullopt;
    // Converting a double outside the int range is undefined behaviour, so the range is checked
    // on the double first.
    const double r = std::trunc(value.toDouble());
    if (!std::isfinite(r))
        return std::nullopt;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

int intValue(const QString &key, int fallback)
{
    return integerOf(load().value(key)).value_or(fallback);
}

Result<void> set(const QString &key, const PlistValue &value)
{
    PlistDict settings = load();
    settings.insert(key, value);
    return save(settings);
}

QString modeSliderKey(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("adaptiveStrength");
    case 2:
        return QStringLiteral("tintVibrance");
    default:
        return QStringLiteral("lineGray");
    }
}

QStringList modeKeys(int mode)
{
    // modeDefaults relies on this order, with the four shared opacities first and the mode's own
    // slider last.
    return {QStringLiteral("masterOpacity"), QStringLiteral("barOpacity"), QStringLiteral("beatOpacity"),
            QStringLiteral("divOpacity"), modeSliderKey(mode)};
}

PlistDict modeDefaults(int mode)
{
    // masterOpacity, barOpacity, beatOpacity, divOpacity, then the mode's own slider value.
    struct Defaults
    {
        double master, bar, beat, div, slider;
    };
    static constexpr Defaults kDefaults[] = {
        {0.3, 0.7, 0.35, 0.25, 1.0}, // Greyscale: lineGray
        {0.3, 0.7, 0.35, 0.25, 0.5}, // Adaptive: adaptiveStrength
        {0.3, 1.0, 0.5, 0.25, 1.0},  // Tint: tintVibrance
    };
    // An unknown mode uses the first row, matching modeSliderKey, which names "lineGray" for it.
    const Defaults &d = kDefaults[(mode == 1 || mode == 2) ? mode : 0];
    const QStringList keys = modeKeys(mode);
    return {{keys[0], d.master}, {keys[1], d.bar}, {keys[2], d.beat}, {keys[3], d.div}, {keys[4], d.slider}};
}

// Files the values in use under the old mode and brings the new mode's values to the top level.
// Going from 0 to 2 stores the opacities and "lineGray" under "0", then copies the set under "2";
// if there is none, the defaults apply and "barOpacity" becomes 1.0.
Result<void> switchMode(int from, int to)
{
    PlistDict settings = load();
    const PlistValue &stored = settings.value(kModeParams);
    // A "modeParams" entry of another type is treated as having no sets.
    PlistDict params = stored.isDict() ? stored.toDict() : PlistDict();

    PlistDict saved;
    for (const QString &key : modeKeys(from)) {
        if (settings.contains(key))
            saved.insert(key, settings.value(key));
    }
    params.insert(modeText(from), saved);

    const PlistValue &kept = params.value(modeText(to));
    const PlistDict target = kept.isDict() ? kept.toDict() : modeDefaults(to);
    // Keys that a kept set lacks stay at their present top-level value.
    for (const auto &[key, value] : target)
        settings.insert(key, value);

    settings.insert(kModeParams, params);
    settings.insert(kColorMode, to);
    // One save covers the values, the sets and the mode, so a reader of the file never finds the
    // new mode with the old values.
    return save(settings);
}

// Fills the file on first use. Once "modeParams" exists it succeeds without writing, so repeated
// calls are harmless to the user's values.
Result<void> seedDefaultsIfNeeded()
{
    PlistDict settings = load();
    if (settings.isEmpty()) {
        settings = {{QStringLiteral("enabled"), false},
                    {QStringLiteral("barEnabled"), true},
                    {QStringLiteral("beatEnabled"), true},
                    {QStringLiteral("divEnabled"), true},
                    {kColorMode, 0}};
    }
    if (settings.contains(kModeParams))
        return {};

    PlistDict params;
    for (int mode = 0; mode <= 2; ++mode)
        params.insert(modeText(mode), modeDefaults(mode));
    settings.insert(kModeParams, params);

    const int mode = std::clamp(integerOf(settings.value(kColorMode)).value_or(0), 0, 2);
    // Puts the current mode's defaults at the top level, replacing those five values if the file
    // already had them.
    for (const auto &[key, value] : modeDefaults(mode))
        settings.insert(key, value);
    return save(settings);
}

} // namespace GridSettings
