#include "coreconstants.h"

namespace core {

QStringList customImageNames()
{
    static const std::array<const char *, 8> buttons{"mute",  "solo",   "record",  "input",
                                                     "onoff", "freeze", "protect", "hide"};
    QStringList names;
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

} // namespace core
