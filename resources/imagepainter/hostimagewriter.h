#pragma once

#include "vocabulary/generatedresources.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Small but real host images: a transparent top row, then one band per source colour the
// recolouring looks for, each band's last column a lighter shade of it. TIFF files may hold the
// picture twice (1x and 2x, as the host's multi-resolution images do), or in layers, each layer
// holding every n-th band. Images with markers carry the marker colours in their bottom row.
namespace hostimagewriter {

// The pixel colours the recolouring's mix and shade rules look for.
const std::vector<QColor> &markerColors();

// `layer` of `layers`: only that layer's share of the bands is painted.
QImage paint(const std::vector<Color> &colors, const QSize &size, bool markers = false, int layer = 0,
             int layers = 1);
// The file's bytes: PNG for ".png", TIFF (one image per page) for ".tif"; none when encoding fails.
std::optional<QByteArray> encode(const generated::HostImage &image);
bool write(const QString &path, const generated::HostImage &image);

} // namespace hostimagewriter
