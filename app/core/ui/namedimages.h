#pragma once

#include <QPixmap>
#include <QString>

// The application's named images of the permission windows ("greenCircle", "AppManagementPref", ...).
namespace namedimages {
QPixmap pixmap(const QString &name);
} // namespace namedimages
