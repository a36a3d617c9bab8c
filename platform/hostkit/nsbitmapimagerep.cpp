// NSImageRep and NSBitmapImageRep: pixels in the layout their creator asked for, with the format
// flags (alpha first or last, premultiplied or not, float samples), bits per pixel and bytes per row
// as asked or chosen. colorAtX:y: answers components without premultiplication, in the bitmap's
// own colour space (calibrated or device RGB).

#include "colordata.h"
#include "drawing.h"
#include "hostkitlogging.h"
#include "imagedata.h"
#include "names.h"

#include <QBuffer>
#include <QImageWriter>

namespace hk {

namespace {

// Holds a bitmap's pixels in a shared PixelBuffer together with an optional size in points, and
// converts between these and colours, images and encoded files. The initialisers fill the buffer
// from raw planes, a CGImage or encoded data, and return nil when they cannot. The accessors then
// read its layout, raising if there are no pixels. If no size was set, the pixel dimensions serve
// as the size, and the ratio of the two gives resolution and scale. Drawing ends in drawRep, which
// paints the buffer into the current context. The classes must be registered before instances are
// made.
struct RepData
{
    NSSize size;
    // Tells a size that was set from the initial value; while false, sizeOf answers the pixel
    // dimensions if there are pixels.
    bool sizeSet = false;
    // Null until an initialiser succeeds. Ownership is shared, so holders of a pointer from
    // bitmapPixels keep the buffer alive and see later changes to it.
    std::shared_ptr<PixelBuffer> pixels;
};

IvarSlot<RepData> g_rep;
rt::Class *g_repClass = nullptr;
rt::Class *g_bitmapClass = nullptr;

RepData &data(rt::Id self)
{
    return g_rep(self);
}

// For methods that make no sense without pixels. Those that have an answer for an empty
// representation test the pointer themselves.
PixelBuffer &pixels(rt::Id self)
{
    if (!data(self).pixels)
        rt::raise(rt::InternalInconsistencyException,
                  "bitmap representation without pixels (not initialised)");
    return *data(self).pixels;
}

NSSize sizeOf(const RepData &d)
{
    if (d.sizeSet || !d.pixels)
        return d.size;
    return {double(d.pixels->layout().width), double(d.pixels->layout().height)};
}

// Sets ok only for the two supported names; the result says which one it was and means nothing
// when ok is false.
bool calibratedName(const QString &name, bool *ok)
{
    *ok = name == QLatin1String(NSCalibratedRGBColorSpace) || name == u"NSDeviceRGBColorSpace";
    return name == QLatin1String(NSCalibratedRGBColorSpace);
}

rt::Value initPlanes(rt::Id self, unsigned char **planes, std::int64_t w, std::int64_t h, std::int64_t bps,
                     std::int64_t spp, bool alpha, bool planar, rt::Id spaceName, std::int64_t format,
                     std::int64_t bpr, std::int64_t bpp)
{
    bool known = false;
    const bool calibrated = calibratedName(qstr(spaceName), &known);
    // Refuses unknown colour spaces, planar data and oversized layouts by returning nil. The upper
    // limits on width, height, row bytes and bits per pixel are applied before these values are
    // narrowed to int.
    if (!known || planar || w > 32768 || h > 32768 || bpr > (1 << 30) || bpp > 1024) {
        qCWarning(lcHostKit) << "bitmap layout not supported:" << qstr(spaceName) << "planar" << planar;
        return {};
    }
    PixelLayout l;
    l.width = int(w);
    l.height = int(h);
    l.bitsPerSample = int(bps);
    l.samplesPerPixel = int(spp);
    l.hasAlpha = alpha;
    l.format = unsigned(format);
    l.bytesPerRow = int(bpr);
    l.bitsPerPixel = int(bpp);
    l.calibrated = calibrated;
    // Planar layouts were turned away above, so the first plane holds all the samples. With null
    // planes no existing pixels are passed on.
    auto buffer = PixelBuffer::create(l, planes ? planes[0] : nullptr);
    if (!buffer)
        return {};
    data(self).pixels = std::move(buffer);
    // The size follows the new pixel dimensions, even if an earlier one had been set.
    data(self).sizeSet = false;
    return rt::Value(self);
}

rt::Value initWithPlanes(rt::Id self, rt::Sel, unsigned char **planes, std::int64_t w, std::int64_t h,
                         std::int64_t bps, std::int64_t spp, bool alpha, bool planar, rt::Id spaceName,
                         std::int64_t bpr, std::int64_t bpp)
{
    // This form has no format argument and passes 0, which leaves all format flags clear.
    return initPlanes(self, planes, w, h, bps, spp, alpha, planar, spaceName, 0, bpr, bpp);
}

rt::Value initWithPlanesFormat(rt::Id self, rt::Sel, unsigned char **planes, std::int64_t w, std::int64_t h,
                               std::int64_t bps, std::int64_t spp, bool alpha, bool planar, rt::Id spaceName,
                               std::int64_t format, std::int64_t bpr, std::int64_t bpp)
{
    return initPlanes(self, planes, w, h, bps, spp, alpha, planar, spaceName, format, bpr, bpp);
}

rt::Value initWithCGImage(rt::Id self, rt::Sel, rt::Id image)
{
    const QImage img = imageOf(image);
    if (img.isNull())
        return {};
    // The calibrated flag is taken from the CGImage, as the QImage is passed on separately from
    // it.
    data(self).pixels = PixelBuffer::fromImage(img, isCalibratedImage(image));
    data(self).sizeSet = false;
    return data(self).pixels ? rt::Value(self) : rt::Value();
}

rt::Value initWithData(rt::Id self, rt::Sel, rt::Id d)
{
    const auto frames = decodeImageData(bytes(d));
    if (!frames)
        return {};
    // Only the first frame is used; repsWithData returns one representation per frame.
    const ImageFrame &f = frames->front();
    data(self).pixels = f.pixels;
    // Turns pixels into points at 72 per inch: 200 pixels at 144 dpi make 100 points. Each axis
    // uses its own resolution.
    data(self).size = {f.pixels->layout().width * 72.0 / f.dpiX, f.pixels->layout().height * 72.0 / f.dpiY};
    data(self).sizeSet = true;
    return rt::Value(self);
}

rt::Value repWithData(rt::Class *self, rt::Sel, rt::Id d)
{
    // Sends alloc and initWithData: as messages, so a subclass gets its own instance and its own
    // initialiser.
    Obj allocated = rt::send<Obj>(self, "alloc"_sel);
    return rt::send(allocated, "initWithData:"_sel, d);
}

// The receiving class is not used: each frame becomes a plain NSBitmapImageRep.
rt::Value repsWithData(rt::Class *, rt::Sel, rt::Id d)
{
    const auto frames = decodeImageData(bytes(d));
    if (!frames)
        return {};
    std::vector<Obj> reps;
    for (const ImageFrame &f : *frames)
        reps.push_back(makeBitmapRep(f));
    return array(reps);
}

NSSize size(rt::Id self, rt::Sel)
{
    return sizeOf(data(self));
}
void setSize(rt::Id self, rt::Sel, NSSize s)
{
    data(self).size = s;
    data(self).sizeSet = true;
}
std::int64_t pixelsWide(rt::Id self, rt::Sel)
{
    // Answers 0 without pixels, whereas the layout accessors further down raise.
    return data(self).pixels ? data(self).pixels->layout().width : 0;
}
std::int64_t pixelsHigh(rt::Id self, rt::Sel)
{
    return data(self).pixels ? data(self).pixels->layout().height : 0;
}
bool hasAlpha(rt::Id self, rt::Sel)
{
    return pixels(self).layout().hasAlpha;
}
std::int64_t bitsPerSample(rt::Id self, rt::Sel)
{
    return pixels(self).layout().bitsPerSample;
}
std::int64_t samplesPerPixel(rt::Id self, rt::Sel)
{
    return pixels(self).layout().samplesPerPixel;
}
std::int64_t bitsPerPixel(rt::Id self, rt::Sel)
{
    return pixels(self).layout().bitsPerPixel;
}
std::int64_t bytesPerRow(rt::Id self, rt::Sel)
{
    return pixels(self).layout().bytesPerRow;
}
std::int64_t bitmapFormat(rt::Id self, rt::Sel)
{
    return pixels(self).layout().format;
}
bool isPlanar(rt::Id, rt::Sel)
{
    return false;
}
std::int64_t numberOfPlanes(rt::Id, rt::Sel)
{
    return 1;
}
// Points at the stored pixels themselves, not a copy. Initialising the representation again
// replaces the buffer, so a pointer fetched earlier must not be kept across that.
unsigned char *bitmapData(rt::Id self, rt::Sel)
{
    return pixels(self).data();
}
Obj colorSpaceName(rt::Id self, rt::Sel)
{
    return str(pixels(self).layout().calibrated ? NSCalibratedRGBColorSpace : NSDeviceRGBColorSpace);
}

rt::Value colorAt(rt::Id self, rt::Sel, std::int64_t x, std::int64_t y)
{
    const PixelLayout &l = pixels(self).layout();
    // A position outside the bitmap gives nil instead of raising.
    if (x < 0 || y < 0 || x >= l.width || y >= l.height)
        return {};
    const auto c = pixels(self).pixel(int(x), int(y));
    return makeColor(l.calibrated ? ColorModel::GenericRGB : ColorModel::DeviceRGB, c[0], c[1], c[2], c[3]);
}

void setColorAt(rt::Id self, rt::Sel, rt::Id color, std::int64_t x, std::int64_t y)
{
    const std::optional<Color> c = colorOf(color);
    if (!c)
        return;
    // The colour is converted into the bitmap's own space before it is stored, with device RGB
    // treated as sRGB. If that conversion fails, a default Color is written.
    const Color in = pixels(self).layout().calibrated ? c->toCalibrated() : c->toSRGB().value_or(Color{});
    pixels(self).setPixel(int(x), int(y), {in.r, in.g, in.b, in.a});
}

Obj cgImage(rt::Id self, rt::Sel)
{
    return makeCGImage(pixels(self).toImage(), pixels(self).layout().calibrated);
}

// Resolution is pixels per point times 72: 200 pixels over 100 points give 144. A size of zero or
// less gives 72 and avoids the division. The pixels must exist, as they are read without a test.
double dpi(const RepData &d, bool horizontal)
{
    const NSSize s = sizeOf(d);
    const double points = horizontal ? s.width : s.height;
    const double px = horizontal ? d.pixels->layout().width : d.pixels->layout().height;
    return points > 0 ? 72.0 * px / points : 72.0;
}

Obj tiffRepresentation(rt::Id self, rt::Sel)
{
    const RepData &d = data(self);
    // Called only for its check: it raises when there are no pixels, before dpi reads them.
    pixels(self);
    // The namespace has to be spelled out, since plain data is the storage accessor in here.
    return hk::data(encodeTiff({{d.pixels, dpi(d, true), dpi(d, false)}}));
}

rt::Value representationUsingType(rt::Id self, rt::Sel, std::int64_t type, rt::Id)
{
    if (type == 0)
        return tiffRepresentation(self, {});
    // TIFF was handled above through encodeTiff, which also records the resolution. Types not
    // listed give nil, and the properties argument is ignored.
    const char *format = type == 4 ? "png" : type == 3 ? "jpeg" : type == 1 ? "bmp" : nullptr;
    if (!format)
        return {};
    QImage image = pixels(self).toImage();
    // JPEG has no alpha channel, so the image is turned into an opaque format first.
    if (type == 3)
        image = image.convertToFormat(QImage::Format_RGB32);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return hk::data(buffer.data());
}

rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    Obj copy = rt::createInstance(rt::classOf(self));
    RepData &d = data(copy);
    d = data(self);
    // The assignment above shares the buffer, so it is replaced by a new one with the same layout
    // and bytes. Without this, setColor:atX:y: on the copy would also change the original.
    if (d.pixels) {
        auto fresh = PixelBuffer::create(d.pixels->layout());
        std::memcpy(fresh->data(), d.pixels->data(), size_t(d.pixels->byteCount()));
        d.pixels = fresh;
    }
    return copy;
}

bool drawM(rt::Id self, rt::Sel)
{
    const NSSize s = sizeOf(data(self));
    // Draws at the origin in the representation's own size. The empty source stands for the whole
    // image, and the last argument leaves a flipped context out of account, unlike drawInRect.
    drawRep(self, NSMakeRect(0, 0, s.width, s.height), {}, int(currentCompositing()), 1.0, false);
    return true;
}
bool drawAtPoint(rt::Id self, rt::Sel, NSPoint p)
{
    const NSSize s = sizeOf(data(self));
    drawRep(self, NSMakeRect(p.x, p.y, s.width, s.height), {}, int(currentCompositing()), 1.0, false);
    return true;
}
bool drawInRect(rt::Id self, rt::Sel, NSRect r)
{
    drawRep(self, r, {}, int(currentCompositing()), 1.0, true);
    return true;
}

HK_METHODS(kRepMethods, rt::def<&size>("size"), rt::def<&setSize>("setSize:"),
           rt::def<&pixelsWide>("pixelsWide"), rt::def<&pixelsHigh>("pixelsHigh"), rt::def<&drawM>("draw"),
           rt::def<&drawAtPoint>("drawAtPoint:"), rt::def<&drawInRect>("drawInRect:"))
HK_METHODS(
    kBitmapMethods,
    rt::def<&initWithPlanes>("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:"
                             "hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
    rt::def<&initWithPlanesFormat>(
        "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:"
        "samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bitmapFormat:bytesPerRow:"
        "bitsPerPixel:"),
    rt::def<&initWithCGImage>("initWithCGImage:"), rt::def<&initWithData>("initWithData:"),
    rt::def<&hasAlpha>("hasAlpha"), rt::def<&bitsPerSample>("bitsPerSample"),
    rt::def<&samplesPerPixel>("samplesPerPixel"), rt::def<&bitsPerPixel>("bitsPerPixel"),
    rt::def<&bytesPerRow>("bytesPerRow"), rt::def<&bitmapFormat>("bitmapFormat"),
    rt::def<&isPlanar>("isPlanar"), rt::def<&numberOfPlanes>("numberOfPlanes"),
    rt::def<&bitmapData>("bitmapData"), rt::def<&colorSpaceName>("colorSpaceName"),
    rt::def<&colorAt>("colorAtX:y:"), rt::def<&setColorAt>("setColor:atX:y:"), rt::def<&cgImage>("CGImage"),
    rt::def<&tiffRepresentation>("TIFFRepresentation"),
    rt::def<&representationUsingType>("representationUsingType:properties:"),
    rt::def<&copyWithZone>("copyWithZone:"))
HK_METHODS(kBitmapClassMethods, rt::def<&repWithData>("imageRepWithData:"),
           rt::def<&repsWithData>("imageRepsWithData:"))

} // namespace

void registerBitmapClasses()
{
    // The base class comes first because NSBitmapImageRep derives from it. The storage belongs to
    // NSImageRep, so the size methods also work on instances without pixels.
    g_repClass = rt::ClassBuilder("NSImageRep", rt::rootClass())
                     .ivar<RepData>("_hkImageRep")
                     .methods(kRepMethods())
                     .registerClass();
    g_rep.bind(g_repClass, "_hkImageRep");
    g_bitmapClass = rt::ClassBuilder("NSBitmapImageRep", g_repClass)
                        .methods(kBitmapMethods())
                        .classMethods(kBitmapClassMethods())
                        .registerClass();
}

// Gives null both for objects that are not image representations and for those without pixels, so
// callers need a single test.
std::shared_ptr<PixelBuffer> bitmapPixels(rt::Id rep)
{
    const RepData *d = g_rep.find(rep);
    return d ? d->pixels : nullptr;
}

// Pixels per point across the width: 200 pixels shown at 100 points give 2. Without pixels or a
// positive width the answer is 1.
double bitmapScale(rt::Id rep)
{
    const RepData *d = g_rep.find(rep);
    if (!d || !d->pixels)
        return 1.0;
    const NSSize s = sizeOf(*d);
    return s.width > 0 ? d->pixels->layout().width / s.width : 1.0;
}

NSSize repSize(rt::Id rep)
{
    const RepData *d = g_rep.find(rep);
    return d ? sizeOf(*d) : NSSize{};
}

// The class alone is not enough: an allocated representation that was never filled does not count.
bool isBitmapRep(rt::Id object)
{
    return rt::isKindOfClass(object, g_bitmapClass) && bitmapPixels(object);
}

Obj makeBitmapRep(std::shared_ptr<PixelBuffer> px, NSSize size)
{
    // The factory may be called before the classes exist, and g_bitmapClass is null until they are
    // registered.
    ensureRegistered();
    if (!px)
        return {};
    Obj o = rt::createInstance(g_bitmapClass);
    g_rep(o).pixels = std::move(px);
    // A size without positive width and height is ignored, and the pixel dimensions apply.
    if (size.width > 0 && size.height > 0) {
        g_rep(o).size = size;
        g_rep(o).sizeSet = true;
    }
    return o;
}

Obj makeBitmapRep(const ImageFrame &f)
{
    // Tested here because the size below already reads the layout.
    if (!f.pixels)
        return {};
    return makeBitmapRep(
        f.pixels, {f.pixels->layout().width * 72.0 / f.dpiX, f.pixels->layout().height * 72.0 / f.dpiY});
}

void drawRep(rt::Id rep, const NSRect &destination, const QRectF &source, int operation, double fraction,
             bool respectFlipped)
{
    Obj cg = currentCGContext();
    const std::shared_ptr<PixelBuffer> px = bitmapPixels(rep);
    // Silently draws nothing without a current context or pixels; the draw methods still return
    // true in that case.
    if (!cg || !px)
        return;
    const QImage image = px->toImage();
    const QRectF from = source.isEmpty() ? QRectF(0, 0, image.width(), image.height()) : source;
    // In a flipped context y grows downwards, so the top of the image belongs at the smaller y.
    // That is taken into account only if the caller asks for it; otherwise the top goes to the
    // larger y.
    const bool topAtMaxY = !(respectFlipped && currentContextFlipped());
    drawImageInContext(cg, image, px->layout().calibrated, from, destination, topAtMaxY,
                       int(compositionFor(operation)), fraction);
}

} // namespace hk
