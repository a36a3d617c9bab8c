// CGContext: a graphics state stack (transform, clip, colours, line width, alpha, blend mode,
// antialiasing, interpolation) over QPainter on the context's pixels. Paths are kept in device
// space as they are built, so later changes of the transform do not move them, as usual.

#include "colordata.h"
#include "contextdata.h"
#include "hostkitlogging.h"

#include <QColorSpace>
#include <QColorTransform>
#include <algorithm>
#include <cmath>

namespace hk {

namespace {

// Implements CGContext drawing by keeping the state per context and opening a QPainter only for
// the length of one drawing call. Path-building functions map their points through the current
// transform into a device-space path. Painting that path clears it and leads to drawPath, which
// maps it back to user space and draws through paintInUserSpace. That function asks the context's
// Surface for its image and sets up clip, opacity, blend mode and transform from the state. An
// object without context data makes the drawing and state-changing functions do nothing.
struct GState
{
    QTransform ctm;
    // Unset means the whole surface. Once set it only shrinks, by intersection, until an earlier
    // state is restored.
    std::optional<QPainterPath> clip; // device space
    Color fill = Color::srgb(0, 0, 0, 1);
    Color stroke = Color::srgb(0, 0, 0, 1);
    double lineWidth = 1;
    double alpha = 1;
    bool antialias = true;
    bool smoothFonts = true;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    QPainter::CompositionMode blend = QPainter::CompositionMode_SourceOver;
};

// The path lies beside the saved states, not in them, so saving and restoring leave a path under
// construction alone.
struct ContextData
{
    std::shared_ptr<Surface> surface;
    GState state;
    std::vector<GState> saved;
    QPainterPath path; // device space
};

IvarSlot<ContextData> g_context;
rt::Class *g_contextClass = nullptr;

class ImageSurface final : public Surface
{
public:
    ImageSurface(QImage image, bool calibrated) : m_image(std::move(image)), m_calibrated(calibrated)
    {
        setPointResolution(m_image);
    }
    int pixelWidth() const override { return m_image.width(); }
    int pixelHeight() const override { return m_image.height(); }
    bool calibrated() const override { return m_calibrated; }
    void paint(const std::function<void(QImage &)> &painter) override { painter(m_image); }
    // A deep copy, so later drawing does not show in an image already handed out.
    QImage snapshot() const override { return m_image.copy(); }

private:
    QImage m_image;
    bool m_calibrated;
};

// Draws into a PixelBuffer it shares with its other holders. m_pixels is used unchecked;
// pixelSurface makes no surface from a null buffer.
class PixelSurface final : public Surface
{
public:
    explicit PixelSurface(std::shared_ptr<PixelBuffer> pixels) : m_pixels(std::move(pixels)) {}
    int pixelWidth() const override { return m_pixels->layout().width; }
    int pixelHeight() const override { return m_pixels->layout().height; }
    bool calibrated() const override { return m_pixels->layout().calibrated; }
    void paint(const std::function<void(QImage &)> &painter) override { m_pixels->paint(painter); }
    QImage snapshot() const override { return m_pixels->toImage(); }

private:
    std::shared_ptr<PixelBuffer> m_pixels;
};

ContextData *data(rt::Id c)
{
    return g_context.find(c);
}

// The user-space form of the device path, for drawing with the transform set (so line widths
// scale with it, as they do on the platform).
std::optional<QPainterPath> userPath(const ContextData &d, const QPainterPath &device)
{
    bool invertible = false;
    const QTransform inverse = d.state.ctm.inverted(&invertible);
    // A transform that flattens an axis, such as a scale by 0, has no inverse; callers then draw
    // nothing or return an empty result.
    if (!invertible)
        return std::nullopt;
    return inverse.map(device);
}

// The transform in force now is applied for good; later changes reach only what is added
// afterwards.
void addUserPath(ContextData &d, const QPainterPath &user)
{
    d.path.addPath(d.state.ctm.map(user));
}

QPointF currentUserPoint(const ContextData &d)
{
    bool invertible = false;
    const QTransform inverse = d.state.ctm.inverted(&invertible);
    // Falls back to (0, 0) when the transform cannot be inverted.
    return invertible ? inverse.map(d.path.currentPosition()) : QPointF();
}

// Paints a device-space path with the context's colours and line width, and leaves the context's
// own path alone. Fill and stroke can be combined in one call.
void drawPath(rt::Id c, const QPainterPath &device, bool fill, bool stroke, Qt::FillRule rule)
{
    ContextData *d = data(c);
    if (!d || device.isEmpty())
        return;
    const std::optional<QPainterPath> user = userPath(*d, device);
    if (!user)
        return;
    QPainterPath p = *user;
    p.setFillRule(rule);
    // Colours are converted to the surface's colour space before painting, as QPainter gets plain
    // component values.
    const QColor fillColor = targetColor(c, d->state.fill);
    const QColor strokeColor = targetColor(c, d->state.stroke);
    const double width = d->state.lineWidth;
    paintInUserSpace(c, [&](QPainter &painter) {
        // The fill goes first, so the inner half of the stroke lies over it.
        if (fill)
            painter.fillPath(p, fillColor);
        if (stroke && width > 0) {
            QPen pen(strokeColor, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            // A cosmetic pen would ignore the transform; this one scales with it, so width 2 under
            // a scale of 2 is 4 pixels.
            pen.setCosmetic(false);
            painter.strokePath(p, pen);
        }
    });
}

void consumePath(rt::Id c, bool fill, bool stroke, Qt::FillRule rule)
{
    ContextData *d = data(c);
    if (!d)
        return;
    // The path is taken and cleared before drawing, so it is used up even when drawPath finds
    // nothing to draw.
    const QPainterPath path = d->path;
    d->path = QPainterPath();
    drawPath(c, path, fill, stroke, rule);
}

void clipWith(rt::Id c, QPainterPath device, Qt::FillRule rule)
{
    ContextData *d = data(c);
    if (!d)
        return;
    device.setFillRule(rule);
    // The first clip is stored as it is, and each later one can only cut it down further.
    d->state.clip = d->state.clip ? d->state.clip->intersected(device) : device;
}

QPainterPath rectPath(const CGRect &r)
{
    QPainterPath p;
    p.addRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    return p;
}

QPainterPath ellipsePath(const CGRect &r)
{
    QPainterPath p;
    p.addEllipse(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    return p;
}

} // namespace

// The arc in user space (y up): Qt measures angles the other way round, so both are negated.
void addArcToPath(QPainterPath &p, double x, double y, double radius, double start, double end,
                  bool clockwise)
{
    constexpr double twoPi = 2 * M_PI;
    double sweep = clockwise ? start - end : end - start;
    // A negative sweep is brought into one positive turn: from 3π/2 to 0 counterclockwise is
    // -3π/2, and adding 2π gives π/2.
    if (sweep < 0)
        sweep = std::fmod(sweep, twoPi) + twoPi;
    // More than a full turn would only retrace the circle.
    if (sweep > twoPi)
        sweep = twoPi;
    if (clockwise)
        sweep = -sweep;
    const QRectF box(x - radius, y - radius, 2 * radius, 2 * radius);
    // From 0 to π/2 counterclockwise becomes a Qt sweep of -90 degrees, which ends at (x, y +
    // radius), the top when y points up.
    const double startDeg = -start * 180 / M_PI, sweepDeg = -sweep * 180 / M_PI;
    // An empty path starts at the arc itself; otherwise arcTo adds a line from the current point
    // to the arc's start.
    if (p.elementCount() == 0)
        p.arcMoveTo(box, startDeg);
    p.arcTo(box, startDeg, sweepDeg);
}

std::shared_ptr<Surface> imageSurface(QImage image, bool calibrated)
{
    return std::make_shared<ImageSurface>(std::move(image), calibrated);
}

std::shared_ptr<Surface> pixelSurface(std::shared_ptr<PixelBuffer> pixels)
{
    return pixels ? std::make_shared<PixelSurface>(std::move(pixels)) : nullptr;
}

Obj makeContext(std::shared_ptr<Surface> surface, double scale)
{
    // g_contextClass is null until registration, so this has to come before createInstance.
    ensureRegistered();
    if (!surface)
        return {};
    Obj c = rt::createInstance(g_contextClass);
    ContextData &d = g_context(c);
    // Flips y so that user space starts at the bottom left: with 100 pixel rows and a scale of 2,
    // (0, 0) maps to pixel (0, 100) and (10, 10) to (20, 80). The height is read before the
    // surface is moved away below.
    d.state.ctm = QTransform(scale, 0, 0, -scale, 0, surface->pixelHeight());
    d.surface = std::move(surface);
    return c;
}

bool isContext(rt::Id object)
{
    return data(object) != nullptr;
}

std::shared_ptr<Surface> contextSurface(rt::Id context)
{
    const ContextData *d = data(context);
    return d ? d->surface : nullptr;
}

namespace {

// The clip as whole pixels when it is a rectangle on the pixel grid. Qt clips to such a rectangle
// far faster than to the same rectangle as a path, which it rasterises for every painter.
std::optional<QRect> wholePixelRectangle(const QPainterPath &path)
{
    const int count = path.elementCount();
    const QRectF box = path.boundingRect();
    const QRect pixels = box.toAlignedRect();
    // toAlignedRect rounds outwards, so it equals the box only when all edges are whole: a box
    // from 0.5 to 10 becomes 0 to 10 and is refused. Four elements are an open rectangle, five a
    // closed one.
    if (count < 4 || count > 5 || box.isEmpty() || QRectF(pixels) != box)
        return std::nullopt;
    const int corners = 4;
    // A fifth element has to return to the first point, or the path is not a plain closed
    // rectangle.
    if (count == 5 && QPointF(path.elementAt(4)) != QPointF(path.elementAt(0)))
        return std::nullopt;
    for (int i = 0; i < corners; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPainterPath::Element next = path.elementAt((i + 1) % corners);
        const bool onCorner =
            (e.x == box.left() || e.x == box.right()) && (e.y == box.top() || e.y == box.bottom());
        // Four different corners joined by edges along the axes go round the rectangle once.
        if ((i == 0 ? !e.isMoveTo() : !e.isLineTo()) || !onCorner || (e.x != next.x && e.y != next.y))
            return std::nullopt;
        // A repeated corner means the path doubles back, as in A, B, C, B, and does not go round
        // all four.
        for (int j = 0; j < i; ++j)
            if (QPointF(path.elementAt(j)) == QPointF(e))
                return std::nullopt;
    }
    if (count == 5 && !path.elementAt(4).isLineTo())
        return std::nullopt;
    return pixels;
}

} // namespace

// The common route to the pixels: runs work with a painter that has the context's state applied
// and user space as its coordinates. The painter exists only inside the surface's paint call, so
// work must not keep it.
void paintInUserSpace(rt::Id context, const std::function<void(QPainter &)> &work)
{
    ContextData *d = data(context);
    if (!d)
        return;
    // A copy, so the painter is set up from the state as it was on entry.
    const GState s = d->state;
    d->surface->paint([&](QImage &image) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, s.antialias);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != kCGInterpolationNone);
        // The clip is in device space, so it is set while the painter's transform is still the
        // identity. Setting it after setWorldTransform would transform it a second time.
        if (const std::optional<QRect> rectangle = s.clip ? wholePixelRectangle(*s.clip) : std::nullopt)
            painter.setClipRect(*rectangle);
        else if (s.clip)
            painter.setClipPath(*s.clip);
        painter.setOpacity(std::clamp(s.alpha, 0.0, 1.0));
        painter.setCompositionMode(s.blend);
        painter.setWorldTransform(s.ctm);
        work(painter);
    });
}

// Fills a rectangle in bands when it covers whole pixels and is taller than one band, and with a
// single fillRect otherwise. The bands do not overlap, so each pixel is painted once and a
// translucent colour comes out even.
void fillRectInRows(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // Fewer rows than Qt's raster engine shares out among threads.
    constexpr int kBandRows = 64;
    const QTransform transform = painter.combinedTransform();
    const QRectF device = transform.mapRect(rect.normalized());
    const QRect pixels(int(std::lround(device.x())), int(std::lround(device.y())),
                       int(std::lround(device.width())), int(std::lround(device.height())));
    // Only moves and scales keep the rectangle upright, and it has to match its rounded form
    // exactly; otherwise bands would lose partly covered edge pixels.
    const bool wholePixels = transform.type() <= QTransform::TxScale && QRectF(pixels) == device;
    if (!wholePixels || pixels.height() <= kBandRows) {
        painter.fillRect(rect, color);
        return;
    }
    painter.save();
    painter.resetTransform(); // the clip stays where it was set, in pixels
    // 150 rows from 0 give bands at 0, 64 and 128 of 64, 64 and 22 rows. bottom() is the last row
    // inside the rectangle, hence the + 1.
    for (int top = pixels.top(); top <= pixels.bottom(); top += kBandRows)
        painter.fillRect(
            QRect(pixels.left(), top, pixels.width(), std::min(kBandRows, pixels.bottom() + 1 - top)), color);
    painter.restore();
}

QColor targetColor(rt::Id context, const Color &color)
{
    const ContextData *d = data(context);
    const bool calibrated = d && d->surface->calibrated();
    // A colour that has no sRGB form becomes a default Color.
    const Color c = calibrated ? color.toCalibrated() : color.toSRGB().value_or(Color{});
    // Conversion can leave components outside 0 to 1, which fromRgbF does not take as ordinary RGB
    // values, so they are clamped.
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

Color fillColor(rt::Id context)
{
    const ContextData *d = data(context);
    return d ? d->state.fill : Color{};
}

bool fontSmoothing(rt::Id context)
{
    const ContextData *d = data(context);
    return d && d->state.smoothFonts;
}

void drawImageInContext(rt::Id context, const QImage &rawImage, bool imageCalibrated, const QRectF &source,
                        const CGRect &destination, bool topAtMaxY, int mode, double fraction)
{
    // source is in image pixels and destination in user space. A negative mode keeps the context's
    // blend mode, and fraction is a further opacity.
    ContextData *d = data(context);
    if (!d || rawImage.isNull() || NSIsEmptyRect(destination))
        return;
    QImage image = rawImage;
    if (imageCalibrated != d->surface->calibrated()) {
        // Pixels change colour space on the way, as they would on the platform.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // setColorSpace only labels the pixels with the space they are in; convertToColorSpace
        // below changes their values and needs that label.
        image.setColorSpace(imageCalibrated ? calibratedColorSpace() : QColorSpace(QColorSpace::SRgb));
        image.convertToColorSpace(d->surface->calibrated() ? calibratedColorSpace()
                                                           : QColorSpace(QColorSpace::SRgb));
    }
    const double x = destination.origin.x, y = destination.origin.y;
    const double w = destination.size.width, h = destination.size.height;
    // Maps a box from (0, 0) to (w, h), with y going down the image, to the destination. With
    // topAtMaxY the image's top edge, y = 0, goes to y + h and its bottom edge to y.
    const QTransform local = topAtMaxY ? QTransform(1, 0, 0, -1, x, y + h) : QTransform::fromTranslate(x, y);
    // Qt applies the left factor first: image box to user space, then user space to pixels.
    const QTransform full = local * d->state.ctm;
    paintInUserSpace(context, [&](QPainter &painter) {
        if (mode >= 0)
            painter.setCompositionMode(QPainter::CompositionMode(mode));
        // Multiplied with the context's alpha already on the painter: 0.5 and a fraction of 0.5
        // give 0.25.
        painter.setOpacity(painter.opacity() * std::clamp(fraction, 0.0, 1.0));
        if (full.m12() == 0 && full.m21() == 0) {
            // Axis-aligned: mirror the pixels instead of the painter, so pixels land unblended.
            const bool mirrorX = full.m11() < 0, mirrorY = full.m22() < 0;
            const QImage oriented = (mirrorX || mirrorY) ? image.mirrored(mirrorX, mirrorY) : image;
            QRectF from = source;
            // The source has to follow the mirrored pixels: columns 10 to 30 of a 100-wide image
            // are found at 70 to 90.
            if (mirrorX)
                from.moveLeft(image.width() - source.right());
            if (mirrorY)
                from.moveTop(image.height() - source.bottom());
            // mapRect below already gives pixels, so the painter's transform is reset to avoid
            // applying it twice.
            painter.setWorldTransform(QTransform());
            painter.drawImage(full.mapRect(QRectF(0, 0, w, h)), oriented, from);
        } else {
            // Replaces the user transform instead of adding to it, as full already contains it.
            painter.setWorldTransform(full);
            painter.drawImage(QRectF(0, 0, w, h), image, source);
        }
    });
}

// Numbers without a case, such as 2 or 11, give source-over.
QPainter::CompositionMode compositionFor(int operation)
{
    switch (operation) {
    case 0:
        return QPainter::CompositionMode_Clear;
    case 1:
        return QPainter::CompositionMode_Source;
    case 3:
        return QPainter::CompositionMode_SourceIn;
    case 4:
        return QPainter::CompositionMode_SourceOut;
    case 5:
        return QPainter::CompositionMode_SourceAtop;
    case 6:
        return QPainter::CompositionMode_DestinationOver;
    case 7:
        return QPainter::CompositionMode_DestinationIn;
    case 8:
        return QPainter::CompositionMode_DestinationOut;
    case 9:
        return QPainter::CompositionMode_DestinationAtop;
    case 10:
        return QPainter::CompositionMode_Xor;
    case 14:
        return QPainter::CompositionMode_Multiply;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

void registerGraphicsContextClass()
{
    g_contextClass =
        rt::ClassBuilder("CGContext", rt::rootClass()).ivar<ContextData>("_hkContext").registerClass();
    g_context.bind(g_contextClass, "_hkContext");
}

// Taken before calling drawing code that may save without restoring, and handed to
// restoreStateDepth afterwards.
std::size_t stateDepth(rt::Id context)
{
    const ContextData *d = data(context);
    return d ? d->saved.size() : 0;
}

void restoreStateDepth(rt::Id context, std::size_t depth)
{
    ContextData *d = data(context);
    // Undoes surplus saves only: from a depth of 5 back to 2 pops three states and ends with the
    // one stored by the first surplus save. Nothing happens when the stack is already at or below
    // depth.
    while (d && d->saved.size() > depth) {
        d->state = d->saved.back();
        d->saved.pop_back();
    }
}

void addPathToContext(rt::Id context, const QPainterPath &user)
{
    if (ContextData *d = data(context))
        addUserPath(*d, user);
}

QImage contextImage(CGContextRef context)
{
    const ContextData *d = data(context);
    return d ? d->surface->snapshot() : QImage();
}

} // namespace hk

using namespace hk;

namespace {

// Runs f on the context's data and skips it for an object that has none, so the setters need no
// check of their own.
template<class F> void withState(CGContextRef c, F &&f)
{
    if (ContextData *d = data(c))
        f(*d);
}

void setColor(CGContextRef c, CGColorRef color, bool fill)
{
    const std::optional<Color> col = colorOf(color);
    // An object that gives no colour sets a default Color; it does not keep the previous one.
    withState(c, [&](ContextData &d) { (fill ? d.state.fill : d.state.stroke) = col.value_or(Color{}); });
}

} // namespace

rt::Ref<rt::Object> CGBitmapContextCreate(std::size_t width, std::size_t height)
{
    // The sides are checked first, so the product is at most 2^30 and cannot overflow. 16384 by
    // 16384 is exactly 2^28 pixels and passes; 32768 by 16384 is refused.
    if (width == 0 || height == 0 || width > 32768 || height > 32768 ||
        width * height > (std::size_t(1) << 28))
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so they have to be cleared before anything is
    // blended onto them.
    image.fill(Qt::transparent);
    return makeContext(imageSurface(std::move(image)), 1.0);
}

rt::Ref<rt::Object> CGBitmapContextCreateImage(CGContextRef context)
{
    const ContextData *d = data(context);
    // The colour-space flag goes along with the pixels, so the image keeps the meaning of its
    // values.
    return d ? makeCGImage(d->surface->snapshot(), d->surface->calibrated()) : rt::Ref<rt::Object>();
}

void CGContextSaveGState(CGContextRef c)
{
    withState(c, [](ContextData &d) { d.saved.push_back(d.state); });
}
void CGContextRestoreGState(CGContextRef c)
{
    withState(c, [](ContextData &d) {
        // A surplus restore is logged and leaves the current state as it is.
        if (d.saved.empty()) {
            qCWarning(lcHostKit) << "graphics state restored more often than saved";
            return;
        }
        d.state = d.saved.back();
        d.saved.pop_back();
    });
}
void CGContextTranslateCTM(CGContextRef c, double tx, double ty)
{
    // The new step is the left factor, so it acts on points before the existing transform: after a
    // scale by 2, a translation by 10 moves drawing by 20. The functions below multiply in the
    // same order, and reversing it would make them work in pixels.
    withState(c, [&](ContextData &d) { d.state.ctm = QTransform::fromTranslate(tx, ty) * d.state.ctm; });
}
void CGContextScaleCTM(CGContextRef c, double sx, double sy)
{
    withState(c, [&](ContextData &d) { d.state.ctm = QTransform::fromScale(sx, sy) * d.state.ctm; });
}
void CGContextRotateCTM(CGContextRef c, double radians)
{
    withState(c, [&](ContextData &d) { d.state.ctm = QTransform().rotateRadians(radians) * d.state.ctm; });
}
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t)
{
    // Both types multiply points as row vectors, so the six fields go over in the same order
    // without transposing.
    withState(
        c, [&](ContextData &d) { d.state.ctm = QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty) * d.state.ctm; });
}
// Includes the flip set by makeContext: a new context of 100 rows at scale 1 gives {1, 0, 0, -1,
// 0, 100}.
CGAffineTransform CGContextGetCTM(CGContextRef c)
{
    CGAffineTransform t;
    withState(c, [&](ContextData &d) {
        const QTransform &m = d.state.ctm;
        t = {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
    });
    return t;
}
void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color)
{
    setColor(c, color, true);
}
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color)
{
    setColor(c, color, false);
}
void CGContextSetRGBFillColor(CGContextRef c, double r, double g, double b, double a)
{
    withState(c, [&](ContextData &d) { d.state.fill = Color::srgb(r, g, b, a); });
}
void CGContextSetRGBStrokeColor(CGContextRef c, double r, double g, double b, double a)
{
    withState(c, [&](ContextData &d) { d.state.stroke = Color::srgb(r, g, b, a); });
}
void CGContextSetGrayFillColor(CGContextRef c, double white, double a)
{
    withState(c, [&](ContextData &d) { d.state.fill = Color::grey(white, a); });
}
void CGContextSetGrayStrokeColor(CGContextRef c, double white, double a)
{
    withState(c, [&](ContextData &d) { d.state.stroke = Color::grey(white, a); });
}
void CGContextSetAlpha(CGContextRef c, double alpha)
{
    withState(c, [&](ContextData &d) { d.state.alpha = alpha; });
}
void CGContextSetLineWidth(CGContextRef c, double width)
{
    withState(c, [&](ContextData &d) { d.state.lineWidth = width; });
}
void CGContextSetShouldAntialias(CGContextRef c, bool on)
{
    withState(c, [&](ContextData &d) { d.state.antialias = on; });
}
// Shares one flag with CGContextSetShouldAntialias, so the later call of the two decides.
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on)
{
    CGContextSetShouldAntialias(c, on);
}
void CGContextSetShouldSmoothFonts(CGContextRef c, bool on)
{
    withState(c, [&](ContextData &d) { d.state.smoothFonts = on; });
}
void CGContextSetAllowsFontSmoothing(CGContextRef c, bool on)
{
    CGContextSetShouldSmoothFonts(c, on);
}
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q)
{
    // When painting, only kCGInterpolationNone is told apart; the other values all turn smooth
    // scaling on.
    withState(c, [&](ContextData &d) { d.state.interpolation = q; });
}
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode)
{
    // Stays in force for kCGBlendModeNormal and for modes without a case.
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (mode) {
    case kCGBlendModeMultiply:
        m = QPainter::CompositionMode_Multiply;
        break;
    case kCGBlendModeClear:
        m = QPainter::CompositionMode_Clear;
        break;
    case kCGBlendModeCopy:
        m = QPainter::CompositionMode_Source;
        break;
    case kCGBlendModeSourceIn:
        m = QPainter::CompositionMode_SourceIn;
        break;
    case kCGBlendModeSourceAtop:
        m = QPainter::CompositionMode_SourceAtop;
        break;
    case kCGBlendModeDestinationIn:
        m = QPainter::CompositionMode_DestinationIn;
        break;
    case kCGBlendModeDestinationOut:
        m = QPainter::CompositionMode_DestinationOut;
        break;
    case kCGBlendModeNormal:
        break;
    }
    withState(c, [&](ContextData &d) { d.state.blend = m; });
}

void CGContextBeginPath(CGContextRef c)
{
    withState(c, [](ContextData &d) { d.path = QPainterPath(); });
}
void CGContextMoveToPoint(CGContextRef c, double x, double y)
{
    withState(c, [&](ContextData &d) { d.path.moveTo(d.state.ctm.map(QPointF(x, y))); });
}
void CGContextAddLineToPoint(CGContextRef c, double x, double y)
{
    withState(c, [&](ContextData &d) { d.path.lineTo(d.state.ctm.map(QPointF(x, y))); });
}
void CGContextAddCurveToPoint(CGContextRef c, double cp1x, double cp1y, double cp2x, double cp2y, double x,
                              double y)
{
    withState(c, [&](ContextData &d) {
        // Mapping the control points is enough, as an affine transform of a cubic curve is the
        // curve of its transformed points.
        d.path.cubicTo(d.state.ctm.map(QPointF(cp1x, cp1y)), d.state.ctm.map(QPointF(cp2x, cp2y)),
                       d.state.ctm.map(QPointF(x, y)));
    });
}
void CGContextAddRect(CGContextRef c, CGRect rect)
{
    withState(c, [&](ContextData &d) { addUserPath(d, rectPath(rect)); });
}
void CGContextAddEllipseInRect(CGContextRef c, CGRect rect)
{
    withState(c, [&](ContextData &d) { addUserPath(d, ellipsePath(rect)); });
}
void CGContextAddArc(CGContextRef c, double x, double y, double radius, double startAngle, double endAngle,
                     int clockwise)
{
    withState(c, [&](ContextData &d) {
        QPainterPath user;
        // Starting from the current point lets addArcToPath join the arc with a line. The arc is
        // built in user space and mapped as a whole, so a transform with unequal scales turns it
        // into an ellipse.
        if (d.path.elementCount() > 0)
            user.moveTo(currentUserPoint(d));
        addArcToPath(user, x, y, radius, startAngle, endAngle, clockwise != 0);
        const QPainterPath device = d.state.ctm.map(user);
        // The new piece begins where the path ends, and connectPath continues the same subpath;
        // addPath would start another one.
        if (d.path.elementCount() > 0)
            d.path.connectPath(device);
        else
            d.path = device;
    });
}
void CGContextAddPath(CGContextRef c, CGPathRef path)
{
    withState(c, [&](ContextData &d) { addUserPath(d, pathValue(path)); });
}
void CGContextClosePath(CGContextRef c)
{
    withState(c, [](ContextData &d) { d.path.closeSubpath(); });
}
bool CGContextIsPathEmpty(CGContextRef c)
{
    const ContextData *d = data(c);
    // An object without context data counts as having an empty path.
    return !d || d->path.isEmpty();
}
void CGContextFillPath(CGContextRef c)
{
    // Uses up the current path, as do the even-odd fill and the stroke below; to fill and stroke
    // the same path, CGContextDrawPath does both in one go.
    consumePath(c, true, false, Qt::WindingFill);
}
void CGContextEOFillPath(CGContextRef c)
{
    consumePath(c, true, false, Qt::OddEvenFill);
}
void CGContextStrokePath(CGContextRef c)
{
    consumePath(c, false, true, Qt::WindingFill);
}
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode)
{
    switch (mode) {
    case kCGPathFill:
        return CGContextFillPath(c);
    case kCGPathEOFill:
        return CGContextEOFillPath(c);
    case kCGPathStroke:
        return CGContextStrokePath(c);
    case kCGPathFillStroke:
        return consumePath(c, true, true, Qt::WindingFill);
    case kCGPathEOFillStroke:
        return consumePath(c, true, true, Qt::OddEvenFill);
    }
}
void CGContextFillRect(CGContextRef c, CGRect rect)
{
    // Draws a path of its own, so the path under construction survives, unlike with
    // CGContextFillPath.
    if (const ContextData *d = data(c))
        drawPath(c, d->state.ctm.map(rectPath(rect)), true, false, Qt::WindingFill);
}
void CGContextStrokeRect(CGContextRef c, CGRect rect)
{
    if (const ContextData *d = data(c))
        drawPath(c, d->state.ctm.map(rectPath(rect)), false, true, Qt::WindingFill);
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, double width)
{
    // Saving and restoring round the stroke gives the caller its own line width back.
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, rect);
    CGContextRestoreGState(c);
}
void CGContextClearRect(CGContextRef c, CGRect rect)
{
    paintInUserSpace(c, [&](QPainter &p) {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // The context's alpha must not weaken the clearing: at 0.5 only part of the old pixels
        // would go. The clip and the transform still apply.
        p.setOpacity(1);
        fillRectInRows(p, QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                       Qt::transparent);
    });
}
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect)
{
    if (const ContextData *d = data(c))
        drawPath(c, d->state.ctm.map(ellipsePath(rect)), true, false, Qt::WindingFill);
}
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect)
{
    if (const ContextData *d = data(c))
        drawPath(c, d->state.ctm.map(ellipsePath(rect)), false, true, Qt::WindingFill);
}
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint *points, std::size_t count)
{
    const ContextData *d = data(c);
    if (!d || !points)
        return;
    QPainterPath user;
    // Points are taken in pairs and an odd last one is ignored: 5 points give two segments.
    // Writing i + 1 < count also avoids the wrap of count - 1 when count is 0.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        user.moveTo(points[i].x, points[i].y);
        user.lineTo(points[i + 1].x, points[i + 1].y);
    }
    drawPath(c, d->state.ctm.map(user), false, true, Qt::WindingFill);
}
void CGContextClip(CGContextRef c)
{
    if (ContextData *d = data(c)) {
        // The path is used up by clipping, so the next path starts empty.
        const QPainterPath p = d->path;
        d->path = QPainterPath();
        clipWith(c, p, Qt::WindingFill);
    }
}
void CGContextEOClip(CGContextRef c)
{
    if (ContextData *d = data(c)) {
        const QPainterPath p = d->path;
        d->path = QPainterPath();
        clipWith(c, p, Qt::OddEvenFill);
    }
}
void CGContextClipToRect(CGContextRef c, CGRect rect)
{
    if (const ContextData *d = data(c))
        clipWith(c, d->state.ctm.map(rectPath(rect)), Qt::WindingFill);
}
CGRect CGContextGetClipBoundingBox(CGContextRef c)
{
    const ContextData *d = data(c);
    if (!d)
        return {};
    QPainterPath device;
    if (d->state.clip)
        device = *d->state.clip;
    else
        device.addRect(QRectF(0, 0, d->surface->pixelWidth(), d->surface->pixelHeight()));
    const std::optional<QPainterPath> user = userPath(*d, device);
    if (!user)
        return {};
    // The box is upright in user space, so under a rotation it is larger than the clip. Unclipped,
    // a new context of 200 by 100 pixels at scale 2 gives (0, 0, 100, 50).
    const QRectF b = user->boundingRect();
    return {{b.x(), b.y()}, {b.width(), b.height()}};
}
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
    const QImage img = imageOf(image);
    // Takes the whole image and puts its top row at the rectangle's largest y, so it stands
    // upright while y points up.
    drawImageInContext(c, img, isCalibratedImage(image), QRectF(0, 0, img.width(), img.height()), rect, true);
}
