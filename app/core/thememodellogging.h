#pragma once

#include <QLoggingCategory>

// Theme files, theme trees and their migration.
Q_DECLARE_LOGGING_CATEGORY(lcThemeModel)
// The theme's colour list.
Q_DECLARE_LOGGING_CATEGORY(lcColorList)
