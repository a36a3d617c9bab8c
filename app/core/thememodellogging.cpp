/*
 * Gives the two logging categories their single definition for the program.
 */
#include "thememodellogging.h"

Q_LOGGING_CATEGORY(lcThemeModel, "tintora.model.theme")
Q_LOGGING_CATEGORY(lcColorList, "tintora.model.colorlist")
