// Gradient images: their pixels are cleared and a rounded rectangle is filled with a four-colour
// gradient taken from the theme's gradient nodes.
#include "colorizethemehelper.h"
#include "foundation/dispatch.h"
#include "hostfiles.h"
#include "imagefile.h"
#include "mynsbitmapimagerep.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"
#include "referenceimages.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <mutex>

namespace {

using GradientColors = std::array<std::optional<Color>, 5>;

// Each node's colour goes to the slot whose number ends its first key path: one ending in
// "gradient.[2].color" fills slot 2. Slots 0 to 3 are the gradient's stops, slot 4 the colour of
// the cleared pixels. When two nodes end alike the later one wins, even if its colour does not
// resolve and so empties the slot.
GradientColors gradientColors(const VTNodeList &nodes, const NSTreeNode *root, const PlistDict &backup)
{
    GradientColors colors;
    for (const auto &node : nodes) {
        if (!node)
            continue;
        const std::optional<Color> t =
            NSTreeNodeUtility::colorForKey(node->colorNameRef(), backup, root, false);
        // A node without a key path becomes an empty string, which matches no slot.
        const QString keyPath = node->firstKeyPath().value_or(QString());
        for (int i = 0; i < 5; ++i) {
            if (keyPath.endsWith(QStringLiteral("gradient.[%1].color").arg(i)))
                colors[size_t(i)] = t;
        }
    }
    return colors;
}

// Slot 4 is left out on purpose: clearing has a fallback for it, while drawing dereferences the
// other four unchecked.
bool hasStops(const GradientColors &c)
{
    return c[0] && c[1] && c[2] && c[3];
}

QColor qcolor(const Color &c)
{
    // A colour that cannot be converted is used with its components as they stand. The alpha below
    // comes from the unconverted colour.
    const Color s = c.toSRGB().value_or(c);
    return QColor::fromRgbF(float(std::clamp(s.r, 0.0, 1.0)), float(std::clamp(s.g, 0.0, 1.0)),
                            float(std::clamp(s.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

// Fills the rounded rectangle of "x y width height angle radius" (bottom-left origin).
void drawGradient(QImage &image, const QStringList &parts, const GradientColors &colors)
{
    // A field that is missing or not a whole number counts as 0. The string is split at every
    // single space, so a doubled space would shift the fields after it.
    const auto part = [&](int i) {
        return parts.value(i).toInt();
    };
    const QRectF rect(part(0), part(1), part(2), part(3));
    const double angle = part(4) * M_PI / 180.0;
    const double radius = part(5);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the bottom-left corner with y upwards, as the rectangle's numbers
    // expect: in an image 20 pixels high, y = 5 lands 15 pixels below the top edge.
    painter.translate(0, image.height());
    painter.scale(1, -1);

    // The gradient runs across the rectangle's bounds along the angle, as far as its corners reach.
    const QPointF centre = rect.center();
    const QPointF dir(std::cos(angle), std::sin(angle));
    // Half the length of the rectangle's projection on the gradient's direction. For 10 by 40 at
    // 90 degrees it is (0 + 40) / 2 = 20, so the gradient runs from the bottom edge to the top
    // one; at 45 degrees it is about 17.7.
    const double half = (std::fabs(rect.width() * dir.x()) + std::fabs(rect.height() * dir.y())) / 2.0;
    QLinearGradient gradient(centre - dir * half, centre + dir * half);
    // Two stops with the same index hold that colour flat, and the gap to the next pair blends.
    // Colour 0 fills 0 to 0.15, then turns into colour 1 by 0.3.
    const std::pair<double, int> stops[] = {{0, 0},   {0.15, 0}, {0.3, 1},  {0.45, 1},
                                            {0.6, 2}, {0.75, 2}, {0.87, 3}, {1, 3}};
    // Requires slots 0 to 3 to be filled; callers check hasStops() first.
    for (const auto &[at, index] : stops)
        gradient.setColorAt(at, qcolor(*colors[size_t(index)]));

    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, gradient);
}

} // namespace

// The children of this one tree node supply the colours for all the gradient images. A theme
// without the node gives an empty list, and a child's object may be null, which gradientColors()
// skips.
VTNodeList ColorizeThemeHelper::gradientNodesOf(const NSTreeNode *rootTreeNode)
{
    VTNodeList nodes;
    if (const NSTreeNode *node = NSTreeNodeUtility::treeNodeForKeyPath(
            rootTreeNode, QStringLiteral("Colors.Mixer.ChannelStrip_LevelIndicatorLinearOutput"))) {
        for (const NSTreeNode::Ptr &child : node->childNodes())
            nodes.push_back(child->representedObject());
    }
    return nodes;
}

std::vector<ColorizeThemeHelper::HeldWrites::Write> ColorizeThemeHelper::prepareGradientImages(
    const VTNodeList &nodes, const std::optional<PlistDict> &collection, const NSTreeNode *rootTreeNode,
    const PlistDict &backupDictionary) const
{
    // Sized before any task starts, so the elements never move and each task fills its own without
    // a lock.
    std::vector<HeldWrites::Write> writes(size_t(m_gradientImageCollection.size()));
    dispatch::Group group;
    size_t at = 0;
    for (const auto &[imageName, value] : m_gradientImageCollection) {
        // Copied because the task may run after the loop has moved on.
        const QString name = imageName;
        HeldWrites::Write &write = writes[at++];
        group.async([&, name] {
            write = prepareGradientImage(name, nodes, collection, rootTreeNode, backupDictionary);
        });
    }
    // The tasks hold references to the writes and to the arguments, so none may still be running
    // when this returns.
    waitOnPool(group);
    return writes;
}

// Runs the prepared writes side by side and collects the failures, so one failed image does not
// stop the others. The order in which they finish does not matter, as each write has its own
// image.
Result<void> ColorizeThemeHelper::writeGradientImages(std::vector<HeldWrites::Write> writes)
{
    reached(Step::Gradients);
    std::mutex mutex;
    ResultCollector images;
    const auto write = [&](HeldWrites::Write &w) {
        // An empty write stands for an image the host has no path for, and counts as success.
        const Result<void> image = w ? w() : Result<void>();
        if (!image) {
            std::lock_guard lock(mutex);
            images.add(image);
        }
    };
    // The calling thread writes the first itself: waking a pool thread costs as much as a write.
    dispatch::Group group;
    for (size_t at = 1; at < writes.size(); ++at)
        group.async([&write, &writes, at] { write(writes[at]); });
    if (!writes.empty())
        write(writes.front());
    waitOnPool(group);
    return images.result();
}

// All images are drawn before the first is written. An apply that queued its gradients earlier has
// done the first half already and calls only writeGradientImages().
Result<void> ColorizeThemeHelper::updateGradientImages(const VTNodeList &nodes,
                                                       const std::optional<PlistDict> &collection,
                                                       const NSTreeNode *rootTreeNode,
                                                       const PlistDict &backupDictionary) const
{
    return writeGradientImages(prepareGradientImages(nodes, collection, rootTreeNode, backupDictionary));
}

// Prepares one image and writes it at once. The result can be called untested because
// gradientImageWrite() returns a callable on every path.
Result<void> ColorizeThemeHelper::updateGradientImage(const QString &imageName, const VTNodeList &nodes,
                                                      const std::optional<PlistDict> &collection,
                                                      const QString &destImageFile,
                                                      const QString &backupImageFile,
                                                      const NSTreeNode *rootTreeNode,
                                                      const PlistDict &backupDictionary) const
{
    return gradientImageWrite(imageName, nodes, collection, destImageFile, backupImageFile, rootTreeNode,
                              backupDictionary)();
}

ColorizeThemeHelper::HeldWrites::Write ColorizeThemeHelper::prepareGradientImage(
    const QString &imageName, const VTNodeList &nodes, const std::optional<PlistDict> &collection,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    Utility &u = Utility::sharedInstance();
    const std::optional<QString> live = u.GetResourceImagePathForName(imageName);
    const std::optional<QString> backup = u.GetBackupImagePathForName(imageName);
    // The empty write returned here is what writeGradientImages() passes over.
    if (!live || !backup)
        return {};
    return gradientImageWrite(imageName, nodes, collection, *live, *backup, rootTreeNode, backupDictionary);
}

// Everything but the live file is decided here; whether the live file exists is asked when the
// write runs, as an image step before it may have put that file back.
ColorizeThemeHelper::HeldWrites::Write ColorizeThemeHelper::gradientImageWrite(
    const QString &imageName, const VTNodeList &nodes, const std::optional<PlistDict> &collection,
    const QString &destImageFile, const QString &backupImageFile, const NSTreeNode *rootTreeNode,
    const PlistDict &backupDictionary) const
{
    // The paths are captured by value, here and in the other writes, because a write may run long
    // after this call has returned.
    const auto putBack = [backupImageFile, destImageFile] {
        return putBackup(backupImageFile, destImageFile);
    };
    // Not wrapped in ifLive, so putBackup() is called even when the live file is absent.
    if (isUnchanged(nodes, collection))
        return putBack;
    // Without a live file the inner write is not run and the result is success, so a failure
    // prepared below is reported only for an image the host really has.
    const auto ifLive = [destImageFile](HeldWrites::Write write) -> HeldWrites::Write {
        return [destImageFile, write = std::move(write)]() -> Result<void> {
            if (!QFileInfo::exists(destImageFile))
                return {};
            return write();
        };
    };
    const auto outcome = [](Result<void> r) -> HeldWrites::Write {
        return [r = std::move(r)] {
            return r;
        };
    };
    // An image without a reference copy is left as it is, and that is no failure.
    const std::optional<Reference> ref = referenceCopy(imageName, true);
    if (!ref)
        return outcome({});
    // Without its stop colours a gradient cannot be drawn; the host's own image is the right look.
    const PlistValue &value = m_gradientImageCollection.value(imageName);
    // Tested ahead of the drawing, which would turn missing stops into a failure instead of a
    // put-back. An empty value needs no stops, as the pixels are then only cleared.
    if (!value.toString().isEmpty() && !hasStops(gradientColors(nodes, rootTreeNode, backupDictionary)))
        return ifLive(putBack);
    // Decided before the drawing: without a backup copy the live image is not replaced, as nothing
    // could restore it later.
    if (!QFileInfo::exists(backupImageFile))
        return ifLive([destImageFile] { return noBackup(destImageFile); });
    const ReferenceImages::Image reference = ReferenceImages::shared().image(ref->path);
    if (reference.state == ReferenceImages::State::Missing ||
        reference.state == ReferenceImages::State::Unreadable) {
        return ifLive([path = ref->path, destImageFile] {
            qCWarning(lcPorting) << "cannot read the reference image" << path;
            return Result<void>(
                Failure(QStringLiteral("Cannot read Tintora's image “%1”; “%2” was not changed.")
                            .arg(path, destImageFile)));
        });
    }
    // A value that is not a string becomes nullopt, which means clear only, just as an empty
    // string does.
    const std::optional<QString> gradientValue =
        value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    const std::optional<QByteArray> result =
        reference.file ? applyGradientTransformation(*reference.file, nodes, gradientValue, rootTreeNode,
                                                     backupDictionary)
                       : std::nullopt;
    // Also reached when the reference image came without a file in a state other than the two
    // handled above.
    if (!result) {
        return ifLive([imageName, destImageFile] {
            qCWarning(lcPorting).noquote() << "cannot draw gradient" << imageName;
            return Result<void>(Failure(QStringLiteral("Cannot draw the gradient “%1”; “%2” was not changed.")
                                            .arg(imageName, destImageFile)));
        });
    }
    // The bytes are already encoded, so the held write only has to replace the file.
    return ifLive(
        [destImageFile, bytes = *result] { return hostfiles::writeAtomically(destImageFile, bytes); });
}

std::optional<QByteArray> ColorizeThemeHelper::applyGradientTransformation(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<QString> &gradientValue,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    return applyGradientTransformation(std::move(*file), nodes, gradientValue, rootTreeNode,
                                       backupDictionary);
}

// Works on its own copy of the file, taken by value. Returns nullopt when a gradient is asked for
// but a stop colour is missing.
std::optional<QByteArray> ColorizeThemeHelper::applyGradientTransformation(
    imagefile::File file, const VTNodeList &nodes, const std::optional<QString> &gradientValue,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    const GradientColors colors = gradientColors(nodes, rootTreeNode, backupDictionary);
    const bool draw = gradientValue && !gradientValue->isEmpty();
    if (draw && !hasStops(colors))
        return std::nullopt;
    // Keeps slot 4's components and colour space but sets alpha to 0: (0.2, 0.3, 0.4, 1) becomes
    // (0.2, 0.3, 0.4, 0). Without slot 4 it is transparent black.
    const Color clear = colors[4] ? Color{colors[4]->r, colors[4]->g, colors[4]->b, 0, colors[4]->space}
                                  : Color::srgb(0, 0, 0, 0);
    // The rectangle's numbers are pixels and are applied unscaled to every frame, whatever its
    // size.
    for (imagefile::Frame &frame : file.frames) {
        MyNSBitmapImageRep bitmap(frame.image);
        const uchar *pixels = bitmap.bitmapData();
        const float width = float(bitmap.width()), height = float(bitmap.height());
        for (int y = 0; float(y) < height; ++y) {
            for (int x = 0; float(x) < width; ++x) {
                uint8_t px[4];
                colorAtX(x, y, px, pixels, bitmap.bitmapFormat(), bitmap.bytesPerRow(), bitmap.bitsPerPixel(),
                         bitmap.hasAlpha());
                // Pixels that are already fully transparent keep their stored components; even an
                // alpha of 1 is enough to be cleared.
                if (px[3] != 0)
                    bitmap.setColor(clear, x, y);
            }
        }
        // Has to follow the clearing, which would otherwise wipe the gradient out again.
        if (draw)
            drawGradient(bitmap.mutableImage(), gradientValue->split(QLatin1Char(' ')), colors);
        frame.image = bitmap.image();
    }
    return imagefile::encode(file);
}
