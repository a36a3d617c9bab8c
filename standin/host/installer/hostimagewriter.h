#pragma once

#include "vocabulary/generatedresources.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Small but real host images: a transparent top row, then one band per source colour the
// recolouring looks for, each band's last column a lighter shade of it. TIFF files may hold the
// picture twice (1x and 2x, as the host's multi-resolution images do).
namespace hostimagewriter {

QImage paint(const std::vector<Color> &colors, const QSize &size);
// The file's bytes: PNG for ".png", TIFF (one image per page) for ".tif"; none when encoding fails.
std::optional<QByteArray> encode(const generated::HostImage &image);
bool write(const QString &path, const generated::HostImage &image);

} // namespace hostimagewriter
