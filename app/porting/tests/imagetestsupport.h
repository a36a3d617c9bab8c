#pragma once

#include "colorizethemehelper.h"
#include "imagefile.h"
#include "vtnodedata.h"

#include <QImage>
#include <cmath>

// Small images and nodes for the recolouring tests.
namespace imagetest {

inline std::shared_ptr<VTNodeData> node(const QString &image, const QString &source, const QString &target,
                                        const QString &type = QString(), const QString &keyPath = QString())
{
    auto n = VTNodeData::create();
    n->setContainer(false);
    n->setImageCollection(PlistDict{{image, PlistValue(source)}});
    n->setColorNameRef(PlistValue(target));
    if (!type.isEmpty())
        n->setImageNodeType(type);
    if (!keyPath.isEmpty())
        n->setKeyPaths(QStringList{keyPath});
    return n;
}

// An image of one colour (straight alpha), in a file of the given type.
inline QImage filled(QSize size, QColor color, QImage::Format format = QImage::Format_RGBA8888)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

inline QByteArray encode(imagefile::Type type, std::vector<QImage> images)
{
    imagefile::File file;
    file.type = type;
    for (QImage &image : images)
        file.frames.push_back({image, imagefile::propertiesFor(image, {})});
    return imagefile::encode(file).value();
}

inline imagefile::File decode(const QByteArray &bytes)
{
    return imagefile::decode(bytes).value();
}

// Straight RGBA of one pixel.
inline QColor pixel(const QImage &image, int x, int y)
{
    return image.convertToFormat(QImage::Format_RGBA8888).pixelColor(x, y);
}

// The bytes a calibrated colour is stored as in an sRGB bitmap.
inline QColor stored(double r, double g, double b, double a = 1.0)
{
    const Color s = Color::calibrated(r, g, b, a).toSRGB().value();
    const auto byte = [](double v) {
        return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return QColor(byte(s.r), byte(s.g), byte(s.b), byte(a));
}

} // namespace imagetest
