#pragma once

// Images with several pages (an image's representations, an image source's frames) in one TIFF
// file, through libtiff: Qt's TIFF writer writes one page only. Pages keep their sample size,
// alpha and premultiplication, their resolution (which gives their size in points) and their
// colour space (as an ICC profile).

#include "pixelbuffer.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace hk {

struct ImageFrame
{
    std::shared_ptr<PixelBuffer> pixels;
    double dpiX = 72;
    double dpiY = 72;
};

QByteArray encodeTiff(const std::vector<ImageFrame> &frames);
// None when the bytes are no TIFF file or a page cannot be read.
std::optional<std::vector<ImageFrame>> decodeTiff(const QByteArray &bytes);
bool isTiff(const QByteArray &bytes);

// Any image file Qt or libtiff reads: TIFF pages, or the one image of a PNG, JPEG, ... file.
std::optional<std::vector<ImageFrame>> decodeImageData(const QByteArray &bytes, QString *type = nullptr);

} // namespace hk
