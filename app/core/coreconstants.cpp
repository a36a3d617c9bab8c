/*
 * Builds two fixed tables, one of image file names and one of track grid values. The name list is
 * assembled anew on each call, while the settings table is made once and shared by reference.
 */
#include "coreconstants.h"

namespace core {

QStringList customImageNames()
{
    static const std::array<const char *, 8> buttons{"mute",  "solo",   "record",  "input",
                                                     "onoff", "freeze", "protect", "hide"};
    QStringList names;
    // Two states times eight buttons times two files give 32 names, and the four prefixed ones
    // below make 36. The first is "mute_button_segmented_matte_alternate_sm.tif", followed by its
    // "@2x" twin.
    for (const char *state : {"alternate", "active"}) {
        for (const char *button : buttons) {
            const QString base = QStringLiteral("%1_button_segmented_matte_%2_sm")
                                     .arg(QLatin1String(button), QLatin1String(state));
            names << base + QLatin1String(".tif") << base + QLatin1String("@2x.tif");
        }
    }
    names << QStringLiteral("MAMixer:mixer_insert_instrument_input.tif")
          << QStringLiteral("MAMixer:mixer_insert_instrument_input@2x.tif")
          << QStringLiteral("MAGUI:mixer_insert_instrument_input.tif")
          << QStringLiteral("MAGUI:mixer_insert_instrument_input@2x.tif");
    return names;
}

const PlistDict &trackGridSettingFallbacks()
{
    // Single-precision values, as the host stores them.
    static const PlistDict fallbacks{
        {"TracksBackgroundMode", PlistValue(0)},
        {"TracksBackgroundCustomBrightness", PlistValue(double(0.18f))},
        {"TracksGridHorizontalOpacity", PlistValue(double(0.3f))},
        {"TracksGridVerticalOpacity", PlistValue(double(0.11f))},
        {"TracksGridAutomatic", PlistValue(true)},
        {"TracksGridHorizontalBlack", PlistValue(true)},
        {"TracksGridVerticalBlack", PlistValue(false)},
    };
    return fallbacks;
}

} // namespace core
