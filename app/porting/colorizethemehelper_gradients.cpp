// Gradient images: their pixels are cleared and a rounded rectangle is filled with a four-colour
// gradient taken from the theme's gradient nodes.
#include "colorizethemehelper.h"
#include "foundation/dispatch.h"
#include "hostfiles.h"
#include "imagefile.h"
#include "mynsbitmapimagerep.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <array>
#include <cmath>
#include <mutex>

namespace {

using GradientColors = std::array<std::optional<Color>, 5>;

GradientColors gradientColors(const VTNodeList &nodes, const NSTreeNode *root, const PlistDict &backup)
{
    GradientColors colors;
    for (const auto &node : nodes) {
        if (!node)
            continue;
        const std::optional<Color> t =
            NSTreeNodeUtility::colorForKey(node->colorNameRef(), backup, root, false);
        const QString keyPath = node->firstKeyPath().value_or(QString());
        for (int i = 0; i < 5; ++i) {
            if (keyPath.endsWith(QStringLiteral("gradient.[%1].color").arg(i)))
                colors[size_t(i)] = t;
        }
    }
    return colors;
}

bool hasStops(const GradientColors &c)
{
    return c[0] && c[1] && c[2] && c[3];
}

QColor qcolor(const Color &c)
{
    const Color s = c.toSRGB().value_or(c);
    return QColor::fromRgbF(float(std::clamp(s.r, 0.0, 1.0)), float(std::clamp(s.g, 0.0, 1.0)),
                            float(std::clamp(s.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Fills the rounded rectangle of "x y width height angle radius" (bottom-left origin).
void drawGradient(QImage &image, const QStringList &parts, const GradientColors &colors)
{
    const auto part = [&](int i) {
        return parts.value(i).toInt();
    };
    const QRectF rect(part(0), part(1), part(2), part(3));
    const double angle = part(4) * M_PI / 180.0;
    const double radius = part(5);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, image.height());
    painter.scale(1, -1);

    // The gradient runs across the rectangle's bounds along the angle, as far as its corners reach.
    const QPointF centre = rect.center();
    const QPointF dir(std::cos(angle), std::sin(angle));
    const double half = (std::fabs(rect.width() * dir.x()) + std::fabs(rect.height() * dir.y())) / 2.0;
    QLinearGradient gradient(centre - dir * half, centre + dir * half);
    const std::pair<double, int> stops[] = {{0, 0},   {0.15, 0}, {0.3, 1},  {0.45, 1},
                                            {0.6, 2}, {0.75, 2}, {0.87, 3}, {1, 3}};
    for (const auto &[at, index] : stops)
        gradient.setColorAt(at, qcolor(*colors[size_t(index)]));

    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, gradient);
}

} // namespace

Result<void> ColorizeThemeHelper::updateGradientImages(const VTNodeList &nodes,
                                                       const std::optional<PlistDict> &collection,
                                                       const NSTreeNode *rootTreeNode,
                                                       const PlistDict &backupDictionary) const
{
    reached(Step::Gradients);
    std::mutex mutex;
    ResultCollector images;
    dispatch::Group group;
    for (const auto &[imageName, value] : m_gradientImageCollection) {
        const QString name = imageName;
        group.async([&, name] {
            Utility &u = Utility::sharedInstance();
            const std::optional<QString> live = u.GetResourceImagePathForName(name);
            const std::optional<QString> backup = u.GetBackupImagePathForName(name);
            if (!live || !backup)
                return;
            const Result<void> image =
                updateGradientImage(name, nodes, collection, *live, *backup, rootTreeNode, backupDictionary);
            if (!image) {
                std::lock_guard lock(mutex);
                images.add(image);
            }
        });
    }
    // A caller on a pool thread gives its slot back while it waits, so the tasks can run.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->releaseThread();
    group.wait();
    pool->reserveThread();
    return images.result();
}

Result<void> ColorizeThemeHelper::updateGradientImage(const QString &imageName, const VTNodeList &nodes,
                                                      const std::optional<PlistDict> &collection,
                                                      const QString &destImageFile,
                                                      const QString &backupImageFile,
                                                      const NSTreeNode *rootTreeNode,
                                                      const PlistDict &backupDictionary) const
{
    if (isUnchanged(nodes, collection))
        return putBackup(backupImageFile, destImageFile);
    if (!QFileInfo::exists(destImageFile))
        return {};
    const std::optional<Reference> ref = referenceCopy(imageName, true);
    if (!ref)
        return {};
    // Without its stop colours a gradient cannot be drawn; the host's own image is the right look.
    const PlistValue &value = m_gradientImageCollection.value(imageName);
    if (!value.toString().isEmpty() && !hasStops(gradientColors(nodes, rootTreeNode, backupDictionary)))
        return putBackup(backupImageFile, destImageFile);
    if (!QFileInfo::exists(backupImageFile))
        return noBackup(destImageFile);
    const std::optional<QByteArray> bytes = readFile(ref->path);
    if (!bytes) {
        qCWarning(lcPorting) << "cannot read the reference image" << ref->path;
        return Failure(QStringLiteral("Cannot read Tintora's image “%1”; “%2” was not changed.")
                           .arg(ref->path, destImageFile));
    }
    const std::optional<QString> gradientValue =
        value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    const std::optional<QByteArray> result =
        applyGradientTransformation(*bytes, nodes, gradientValue, rootTreeNode, backupDictionary);
    if (!result) {
        qCWarning(lcPorting).noquote() << "cannot draw gradient" << imageName;
        return Failure(QStringLiteral("Cannot draw the gradient “%1”; “%2” was not changed.")
                           .arg(imageName, destImageFile));
    }
    return hostfiles::writeAtomically(destImageFile, *result);
}

std::optional<QByteArray> ColorizeThemeHelper::applyGradientTransformation(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<QString> &gradientValue,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    const GradientColors colors = gradientColors(nodes, rootTreeNode, backupDictionary);
    const bool draw = gradientValue && !gradientValue->isEmpty();
    if (draw && !hasStops(colors))
        return std::nullopt;
    const Color clear = colors[4] ? Color{colors[4]->r, colors[4]->g, colors[4]->b, 0, colors[4]->space}
                                  : Color::srgb(0, 0, 0, 0);
    for (imagefile::Frame &frame : file->frames) {
        MyNSBitmapImageRep bitmap(frame.image);
        const uchar *pixels = bitmap.bitmapData();
        const float width = float(bitmap.width()), height = float(bitmap.height());
        for (int y = 0; float(y) < height; ++y) {
            for (int x = 0; float(x) < width; ++x) {
                uint8_t px[4];
                colorAtX(x, y, px, pixels, bitmap.bitmapFormat(), bitmap.bytesPerRow(), bitmap.bitsPerPixel(),
                         bitmap.hasAlpha());
                if (px[3] != 0)
                    bitmap.setColor(clear, x, y);
            }
        }
        if (draw)
            drawGradient(bitmap.mutableImage(), gradientValue->split(QLatin1Char(' ')), colors);
        frame.image = bitmap.image();
    }
    return imagefile::encode(*file);
}
