#pragma once

#include <QColor>

// The store's one palette: dark whatever the desktop's theme.
namespace StoreColors {

QColor background();
QColor surface();
QColor card();
QColor border();
QColor textPrimary();
QColor textSecondary();
QColor accent();

} // namespace StoreColors
