// NSImage: a size in points and representations at one or more resolutions. Drawing picks the
// representation that best fits the destination's pixels; TIFFRepresentation writes every
// representation as a page of one file.

#include "drawing.h"
#include "hostkitlogging.h"
#include "imagedata.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace hk {

namespace {

// The size in points and the pixels are independent: changing the size only changes how the
// representations are scaled when drawn.
struct ImageData
{
    NSSize size;
    // Tells a size that was set, even a zero one, from none at all. Without it the first
    // representation's size counts.
    bool sizeSet = false;
    // Order matters, since the front entry supplies the size when none is set. Entries need not be
    // bitmaps, because addRepresentation takes any object; code that needs pixels skips the
    // others.
    std::vector<Obj> reps;
    // lockFocus: the context that was current, restored by unlockFocus.
    bool focused = false;
};

IvarSlot<ImageData> g_image;
rt::Class *g_imageClass = nullptr;

ImageData &data(rt::Id self)
{
    return g_image(self);
}

NSSize sizeOf(const ImageData &d)
{
    if (d.sizeSet)
        return d.size;
    return d.reps.empty() ? NSSize{} : repSize(d.reps.front());
}

// The representation with the fewest pixels that still covers the destination, else the largest.
rt::Id bestRep(const ImageData &d, double pixelsHighWanted)
{
    // The result is borrowed from d.reps, and null when there is no bitmap among them. With
    // heights 16, 32 and 64, wanting 20 pixels picks 32, and wanting 100 picks 64 because nothing
    // covers it.
    rt::Id best = nullptr;
    std::int64_t bestHigh = -1;
    rt::Id largest = nullptr;
    std::int64_t largestHigh = -1;
    for (const Obj &r : d.reps) {
        // The height is read through bitmapPixels, so other kinds of representation have to be
        // passed over first.
        if (!isBitmapRep(r))
            continue;
        const std::int64_t h = bitmapPixels(r)->layout().height;
        if (h > largestHigh) {
            largest = r;
            largestHigh = h;
        }
        // The half pixel of tolerance absorbs fractional sizes: wanting 32.4 still accepts 32, as
        // 32 is at least 31.9, instead of moving up to 64. The strict comparison keeps the earlier
        // of two equal heights.
        if (h >= pixelsHighWanted - 0.5 && (bestHigh < 0 || h < bestHigh)) {
            best = r;
            bestHigh = h;
        }
    }
    return best ? best : largest;
}

// How many device pixels one vertical unit of user space covers, or 1 without a current context.
double deviceScale()
{
    const Obj cg = currentCGContext();
    if (!cg)
        return 1;
    const CGAffineTransform t = CGContextGetCTM(cg);
    // The length of the transformed vertical unit vector, so neither flipping nor rotation changes
    // it: c = 0 and d = -2 give 2. The lower bound keeps the result above zero for a collapsed
    // matrix.
    return std::max(1e-6, std::hypot(t.c, t.d));
}

// from: a rectangle in the image's points (bottom-left origin); zero means the whole image.
void drawImage(rt::Id self, NSRect to, NSRect from, std::int64_t operation, double fraction,
               bool respectFlipped)
{
    const ImageData &d = data(self);
    const NSSize size = sizeOf(d);
    if (NSIsEmptyRect(from))
        from = NSMakeRect(0, 0, size.width, size.height);
    // The choice is made in device pixels: a destination 16 points high at scale 2 asks for 32
    // pixels.
    rt::Id rep = bestRep(d, to.size.height * deviceScale());
    // Besides skipping an image with nothing to draw, this keeps the divisions by the size below
    // from dividing by zero.
    if (!rep || size.width <= 0 || size.height <= 0)
        return;
    const PixelLayout &l = bitmapPixels(rep)->layout();
    // Converts from points counted from the bottom to pixels counted from the top. For a 100 by
    // 100 point image with 200 by 200 pixels, both factors are 2, and a from of (0, 0, 50, 25)
    // becomes x 0, y (100 - 0 - 25) * 2 = 150, width 100, height 50: the lowest 50 rows.
    const double sx = l.width / size.width, sy = l.height / size.height;
    const QRectF source(from.origin.x * sx, (size.height - from.origin.y - from.size.height) * sy,
                        from.size.width * sx, from.size.height * sy);
    drawRep(rep, to, source, int(operation), fraction, respectFlipped);
}

// Also the common path for setSize:, initWithCGImage:size: and makeImage. Once it has run, the
// representations no longer decide the size.
rt::Id initWithSize(rt::Id self, rt::Sel, NSSize s)
{
    data(self).size = s;
    data(self).sizeSet = true;
    return self;
}

// Each decoded frame becomes a representation of its own, so a multi-page TIFF gives several
// resolutions to choose from. No size is set, so the first frame's size applies. Data that cannot
// be decoded gives nil.
rt::Value initWithData(rt::Id self, rt::Sel, rt::Id d)
{
    const auto frames = decodeImageData(bytes(d));
    if (!frames)
        return {};
    for (const ImageFrame &f : *frames)
        data(self).reps.push_back(makeBitmapRep(f));
    return rt::Value(self);
}

rt::Value initWithContentsOfFile(rt::Id self, rt::Sel, rt::Id path)
{
    QFile f(qstr(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The qualification is needed: a plain data would find this file's accessor for the image
    // state, which hides hk::data.
    return initWithData(self, {}, hk::data(f.readAll()));
}

rt::Value initWithContentsOfURL(rt::Id self, rt::Sel, rt::Id url)
{
    return initWithContentsOfFile(self, {}, rt::send<Obj>(url, "path"_sel));
}

rt::Value initWithCGImage(rt::Id self, rt::Sel, rt::Id cg, NSSize s)
{
    const QImage img = imageOf(cg);
    if (img.isNull())
        return {};
    data(self).reps.push_back(makeBitmapRep(PixelBuffer::fromImage(img, isCalibratedImage(cg)), s));
    // The representation gets s in any case, but the image takes it as its own size only when both
    // sides are positive. Otherwise the size follows the representation.
    if (s.width > 0 && s.height > 0)
        initWithSize(self, {}, s);
    return rt::Value(self);
}

// Goes through the main bundle's imageForResource:, which this file adds to NSBundle. Nothing is
// cached, so each successful call decodes the files again and returns a new image.
rt::Value imageNamed(rt::Class *, rt::Sel, rt::Id name)
{
    Obj main = rt::send<Obj>(requireClass("NSBundle"), "mainBundle"_sel);
    return rt::send(main, "imageForResource:"_sel, name);
}

NSSize size(rt::Id self, rt::Sel)
{
    return sizeOf(data(self));
}
void setSize(rt::Id self, rt::Sel, NSSize s)
{
    initWithSize(self, {}, s);
}
Obj representations(rt::Id self, rt::Sel)
{
    return array(data(self).reps);
}
// Null is ignored. The same object can be added twice, and removeRepresentation then takes out
// both entries.
void addRepresentation(rt::Id self, rt::Sel, rt::Id rep)
{
    if (rep)
        data(self).reps.emplace_back(rep);
}
void removeRepresentation(rt::Id self, rt::Sel, rt::Id rep)
{
    std::erase_if(data(self).reps, [rep](const Obj &r) { return r.get() == rep; });
}
// Having any representation is enough, bitmap or not. An image with only a size is not valid.
bool isValid(rt::Id self, rt::Sel)
{
    return !data(self).reps.empty();
}

rt::Value tiffRepresentation(rt::Id self, rt::Sel)
{
    std::vector<ImageFrame> frames;
    for (const Obj &r : data(self).reps) {
        if (!isBitmapRep(r))
            continue;
        const auto px = bitmapPixels(r);
        const NSSize s = repSize(r);
        // The resolution carries the size in points through the file, at 72 points to the inch: 64
        // pixels across 32 points give 72 * 64 / 32 = 144 dpi. A side without a positive size is
        // written as 72, one pixel per point.
        frames.push_back({px, s.width > 0 ? 72.0 * px->layout().width / s.width : 72.0,
                          s.height > 0 ? 72.0 * px->layout().height / s.height : 72.0});
    }
    if (frames.empty())
        return {};
    return hk::data(encodeTiff(frames));
}

// The proposed rectangle is only read, never adjusted, and the context and hints are ignored.
// Without a rectangle the image's height in points is used as the wanted pixel height.
rt::Value cgImageForRect(rt::Id self, rt::Sel, NSRect *proposed, rt::Id, rt::Id)
{
    const NSSize s = sizeOf(data(self));
    const double wanted = proposed ? proposed->size.height * deviceScale() : s.height;
    rt::Id rep = bestRep(data(self), wanted);
    return rep ? rt::send(rep, "CGImage"_sel) : rt::Value();
}

// Draws at natural size: the destination takes the size of the source part, or of the whole image
// when from is empty, so one image point covers one unit of user space.
void drawAtPoint(rt::Id self, rt::Sel, NSPoint p, NSRect from, std::int64_t op, double fraction)
{
    const NSSize s = NSIsEmptyRect(from) ? sizeOf(data(self)) : from.size;
    drawImage(self, NSMakeRect(p.x, p.y, s.width, s.height), from, op, fraction, false);
}
void drawInRectFrom(rt::Id self, rt::Sel, NSRect to, NSRect from, std::int64_t op, double fraction)
{
    drawImage(self, to, from, op, fraction, false);
}
void drawInRectRespecting(rt::Id self, rt::Sel, NSRect to, NSRect from, std::int64_t op, double fraction,
                          bool respectFlipped, rt::Id)
{
    drawImage(self, to, from, op, fraction, respectFlipped);
}
// The empty source rectangle stands for the whole image, and 2 is source over. Unlike the two
// methods that take only an operation and a fraction, this one respects a flipped context.
void drawInRect(rt::Id self, rt::Sel, NSRect to)
{
    drawImage(self, to, NSZeroRect, 2, 1.0, true);
}

// Drawing into the image: into its first bitmap representation, made when it has none.
void lockFocus(rt::Id self, rt::Sel)
{
    ImageData &d = data(self);
    // Any height covers a wish for 0 pixels, so this picks the bitmap with the fewest rows.
    rt::Id rep = bestRep(d, 0);
    if (!rep) {
        const NSSize s = sizeOf(d);
        PixelLayout l;
        // One pixel per point, rounded up so that a fractional size is fully covered: 10.5 points
        // get 11 pixels.
        l.width = int(std::ceil(s.width));
        l.height = int(std::ceil(s.height));
        Obj made = makeBitmapRep(PixelBuffer::create(l), s);
        // Leaving here, before anything is saved, keeps the graphics stack balanced.
        if (!made) {
            qCWarning(lcHostKit) << "lockFocus on an image without size";
            return;
        }
        d.reps.push_back(made);
        rep = made;
    }
    rt::Class *gc = requireClass("NSGraphicsContext");
    // The save has to come before the switch, so that the stack records the caller's context and
    // unlockFocus can bring it back.
    rt::send(gc, "saveGraphicsState"_sel);
    rt::send(gc, "setCurrentContext:"_sel,
             rt::send<Obj>(gc, "graphicsContextWithBitmapImageRep:"_sel, rep).get());
    d.focused = true;
}

void unlockFocus(rt::Id self, rt::Sel)
{
    // Without this test, an unlockFocus that had no lockFocus would pop an entry that other code
    // had saved on the thread's stack.
    if (!data(self).focused)
        return;
    data(self).focused = false;
    rt::send(requireClass("NSGraphicsContext"), "restoreGraphicsState"_sel);
}

Obj copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // Instantiates the receiver's own class, so a subclass copies to the same subclass. The
    // representations are asked to copy themselves rather than shared, and the focus flag is not
    // carried over.
    Obj copy = rt::createInstance(rt::classOf(self));
    ImageData &d = data(copy);
    d.size = data(self).size;
    d.sizeSet = data(self).sizeSet;
    for (const Obj &r : data(self).reps)
        d.reps.push_back(rt::send<Obj>(r, "copy"_sel));
    return copy;
}

// NSBundle imageForResource: "name" with the usual image extensions, plus "name@2x" as a second
// representation of the same size in points.
rt::Value imageForResource(rt::Id bundle, rt::Sel, rt::Id name)
{
    const QString n = qstr(name);
    if (n.isEmpty())
        return {};
    // A name with an extension is tried as it stands first, then with each extension appended,
    // which also serves names that merely contain a dot. The list order decides between
    // candidates, so a png wins over a tiff.
    auto find = [&](const QString &base) -> QString {
        if (!QFileInfo(base).suffix().isEmpty())
            if (Obj p = rt::send<Obj>(bundle, "pathForResource:ofType:"_sel, str(base).get(), nullptr))
                return qstr(p);
        for (const char *ext : {"png", "tiff", "tif", "jpg", "jpeg"})
            if (Obj p = rt::send<Obj>(bundle, "pathForResource:ofType:"_sel, str(base).get(), str(ext).get()))
                return qstr(p);
        return {};
    };
    const QString one = find(n);
    // Looked up only for a name without extension, since the suffix would otherwise land after it,
    // as in "icon.png@2x".
    const QString two = QFileInfo(n).suffix().isEmpty() ? find(n + QLatin1String("@2x")) : QString();
    if (one.isEmpty() && two.isEmpty())
        return {};
    Obj image = rt::createInstance(g_imageClass);
    // The plain file comes first so that its representation is at the front and supplies the
    // image's size. A file that cannot be read or decoded is skipped, so one good file of the two
    // is enough.
    for (const QString &path : {one, two}) {
        if (path.isEmpty())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const auto frames = decodeImageData(f.readAll());
        if (!frames)
            continue;
        // Taken by value because the resolution is changed below while the decoded frames are
        // const. A 64 pixel frame at 72 dpi from the @2x file becomes 144 dpi, which makes it 32
        // points wide.
        for (ImageFrame frame : *frames) {
            if (path == two) { // twice the pixels of the same points
                frame.dpiX *= 2;
                frame.dpiY *= 2;
            }
            data(image).reps.push_back(makeBitmapRep(frame));
        }
    }
    if (data(image).reps.empty())
        return {};
    return image;
}

HK_METHODS(kMethods, rt::def<&initWithSize>("initWithSize:"), rt::def<&initWithData>("initWithData:"),
           rt::def<&initWithContentsOfFile>("initWithContentsOfFile:"),
           rt::def<&initWithContentsOfURL>("initWithContentsOfURL:"),
           rt::def<&initWithCGImage>("initWithCGImage:size:"), rt::def<&size>("size"),
           rt::def<&setSize>("setSize:"), rt::def<&representations>("representations"),
           rt::def<&addRepresentation>("addRepresentation:"),
           rt::def<&removeRepresentation>("removeRepresentation:"), rt::def<&isValid>("isValid"),
           rt::def<&tiffRepresentation>("TIFFRepresentation"),
           rt::def<&cgImageForRect>("CGImageForProposedRect:context:hints:"),
           rt::def<&drawAtPoint>("drawAtPoint:fromRect:operation:fraction:"),
           rt::def<&drawInRectFrom>("drawInRect:fromRect:operation:fraction:"),
           rt::def<&drawInRectRespecting>("drawInRect:fromRect:operation:fraction:respectFlipped:hints:"),
           rt::def<&drawInRect>("drawInRect:"), rt::def<&lockFocus>("lockFocus"),
           rt::def<&unlockFocus>("unlockFocus"), rt::def<&copyWithZone>("copyWithZone:"))
HK_METHODS(kClassMethods, rt::def<&imageNamed>("imageNamed:"))
HK_METHODS(kBundleMethods, rt::def<&imageForResource>("imageForResource:"))

} // namespace

void registerBitmapClasses();
void registerBezierPathClass();
void registerImageIOClasses();

void registerImageClasses()
{
    registerBezierPathClass();
    registerBitmapClasses();
    g_imageClass = rt::ClassBuilder("NSImage", rt::rootClass())
                       .ivar<ImageData>("_hkNSImage")
                       .methods(kMethods())
                       .classMethods(kClassMethods())
                       .registerClass();
    g_image.bind(g_imageClass, "_hkNSImage");
    // NSBundle has to be registered before this runs, because its imageForResource: method is
    // added to the existing class.
    rt::addMethods(requireClass("NSBundle"), kBundleMethods());
    registerImageIOClasses();
}

// Shares the given representations instead of copying them. Unless both sides of size are
// positive, the first representation decides the size.
Obj makeImage(const std::vector<Obj> &reps, NSSize size)
{
    ensureRegistered();
    Obj image = rt::createInstance(g_imageClass);
    data(image).reps = reps;
    if (size.width > 0 && size.height > 0)
        initWithSize(image, {}, size);
    return image;
}

} // namespace hk
