#pragma once

// What the drawing classes share about contexts: the pixels a context draws into and the
// painter set up for its current state.

#include "coregraphics.h"
#include "internal.h"
#include "pixelbuffer.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <memory>

namespace hk {

// Pixels a context draws into.
class Surface
{
public:
    virtual ~Surface() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual bool calibrated() const = 0;
    virtual void paint(const std::function<void(QImage &)> &painter) = 0;
    virtual QImage snapshot() const = 0;
};

std::shared_ptr<Surface> imageSurface(QImage image, bool calibrated = false);
std::shared_ptr<Surface> pixelSurface(std::shared_ptr<PixelBuffer> pixels);

// A context on a surface; scale is pixels per point. The user space starts with its origin at the
// bottom left of the pixels, y up.
Obj makeContext(std::shared_ptr<Surface> surface, double scale);
bool isContext(rt::Id object);
std::shared_ptr<Surface> contextSurface(rt::Id context);

// Runs work with a painter whose world transform is the context's transform and whose clip,
// opacity, composition and antialiasing are the context's current ones.
void paintInUserSpace(rt::Id context, const std::function<void(QPainter &)> &work);
// Fills a user-space rectangle with the painter's state. A tall fill whose edges lie on whole
// pixels is filled in bands of rows: Qt's raster engine hands a blended fill of more rows to its
// thread pool and waits for it, which costs more than the fill on small pictures. Same pixels.
HK_EXPORT void fillRectInRows(QPainter &painter, const QRectF &rect, const QColor &color);
// The colour as the target stores it (converted to the calibrated space for calibrated pixels).
QColor targetColor(rt::Id context, const Color &color);
Color fillColor(rt::Id context);
bool fontSmoothing(rt::Id context);

// Draws part of an image (source in pixels, top-left origin) into a user-space rectangle. With
// topAtMaxY the image's top row lies at the rectangle's maximum y (unflipped drawing); otherwise at
// its minimum y (upright in a flipped space). mode < 0 keeps the context's composition.
void drawImageInContext(rt::Id context, const QImage &image, bool imageCalibrated, const QRectF &source,
                        const CGRect &destination, bool topAtMaxY, int mode = -1, double fraction = 1.0);

// The number of saved graphics states, and restoring saved states down to such a number.
std::size_t stateDepth(rt::Id context);
void restoreStateDepth(rt::Id context, std::size_t depth);

// Adds a user-space path to the context's current path.
void addPathToContext(rt::Id context, const QPainterPath &user);

// The path a CGPath object holds, in its own coordinates.
QPainterPath pathValue(rt::Id path);

// Of the current NSGraphicsContext: whether its user space is flipped, and its compositing operation.
bool currentContextFlipped();
std::int64_t currentCompositing();

// The platform's compositing operations as Qt composition modes.
QPainter::CompositionMode compositionFor(int operation);

} // namespace hk
