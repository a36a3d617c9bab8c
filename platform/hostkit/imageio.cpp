// Image sources and destinations over the TIFF codec (several frames) and Qt's image formats.

#include "imageio.h"

#include "imagedata.h"

#include <QBuffer>
#include <QImageWriter>

namespace hk {

namespace {

// Holds every frame decoded when the source is created, so counts, properties and images are later
// answered from here without reading the input data again.
struct SourceData
{
    QString type;
    std::vector<ImageFrame> frames;
};

// Gathers frames until the destination is finalised. count is the number announced at creation,
// which frames must match exactly, and finalized is set once and not cleared, even when encoding
// then fails.
struct DestinationData
{
    Obj data;
    QString type;
    std::size_t count = 0;
    std::vector<ImageFrame> frames;
    bool finalized = false;
};

// Until registration binds them these slots find nothing, and they also give null for objects of
// another class. The functions below turn that into an empty answer instead of an exception.
IvarSlot<SourceData> g_source;
IvarSlot<DestinationData> g_destination;
rt::Class *g_sourceClass = nullptr;
rt::Class *g_destinationClass = nullptr;

} // namespace

void registerImageIOClasses()
{
    // Each class has to be registered before its slot is bound, because bind looks the variable up
    // by name in the finished class.
    g_sourceClass =
        rt::ClassBuilder("CGImageSource", rt::rootClass()).ivar<SourceData>("_hkSource").registerClass();
    g_source.bind(g_sourceClass, "_hkSource");
    g_destinationClass = rt::ClassBuilder("CGImageDestination", rt::rootClass())
                             .ivar<DestinationData>("_hkDestination")
                             .registerClass();
    g_destination.bind(g_destinationClass, "_hkDestination");
}

} // namespace hk

using namespace hk;

rt::Ref<rt::Object> CGImageSourceCreateWithData(rt::Id d, rt::Id)
{
    // g_sourceClass is null until registration has run, so this comes before any instance is
    // created.
    ensureRegistered();
    QString type;
    auto frames = decodeImageData(bytes(d), &type);
    if (!frames)
        return {};
    Obj s = rt::createInstance(g_sourceClass);
    g_source(s) = {type, std::move(*frames)};
    return s;
}

std::size_t CGImageSourceGetCount(CGImageSourceRef source)
{
    const SourceData *d = g_source.find(source);
    return d ? d->frames.size() : 0;
}

rt::Ref<rt::Object> CGImageSourceGetType(CGImageSourceRef source)
{
    const SourceData *d = g_source.find(source);
    return d ? str(d->type) : Obj();
}

rt::Ref<rt::Object> CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index, rt::Id)
{
    const SourceData *d = g_source.find(source);
    // Indices are zero-based: with two frames, index 2 already gives null.
    if (!d || index >= d->frames.size())
        return {};
    const auto &px = d->frames[index].pixels;
    // The calibrated flag travels with the pixels, so the image keeps the colour space that the
    // properties report as a profile name.
    return makeCGImage(px->toImage(), px->layout().calibrated);
}

rt::Ref<rt::Object> CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, std::size_t index, rt::Id)
{
    const SourceData *d = g_source.find(source);
    if (!d || index >= d->frames.size())
        return {};
    const ImageFrame &f = d->frames[index];
    const PixelLayout &l = f.pixels->layout();
    return dictionary({{str(kCGImagePropertyPixelWidth), number(qint64(l.width))},
                       {str(kCGImagePropertyPixelHeight), number(qint64(l.height))},
                       {str(kCGImagePropertyDPIWidth), number(f.dpiX)},
                       {str(kCGImagePropertyDPIHeight), number(f.dpiY)},
                       {str(kCGImagePropertyHasAlpha), number(l.hasAlpha)},
                       {str(kCGImagePropertyDepth), number(qint64(l.bitsPerSample))},
                       {str(kCGImagePropertyColorModel), str("RGB")},
                       {str(kCGImagePropertyProfileName),
                        str(l.calibrated ? "Generic RGB Profile" : "sRGB IEC61966-2.1")}});
}

rt::Ref<rt::Object> CGImageDestinationCreateWithData(rt::Id mutableData, rt::Id type, std::size_t count,
                                                     rt::Id)
{
    ensureRegistered();
    const QString t = qstr(type);
    // Data without setLength: is refused here, since finalising has to empty it first. A TIFF
    // takes any count from 1 up and a PNG exactly 1, so PNG with 2 gives null.
    if (!mutableData || !rt::respondsToSelector(mutableData, "setLength:"_sel) ||
        (t != u"public.tiff" && !(t == u"public.png" && count == 1)) || count == 0)
        return {};
    Obj dest = rt::createInstance(g_destinationClass);
    DestinationData &d = g_destination(dest);
    // Keeps the caller's data object alive until the encoded bytes can be written into it.
    d.data = Obj(mutableData);
    d.type = t;
    d.count = count;
    return dest;
}

void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, rt::Id properties)
{
    DestinationData *d = g_destination.find(destination);
    const QImage img = imageOf(image);
    // A skipped image is not reported here; it shows up later as a frame count that does not
    // match.
    if (!d || d->finalized || img.isNull())
        return;
    // 72 dpi is the default for each axis and is replaced separately: properties with only
    // DPIWidth 144 give 144 by 72.
    ImageFrame f{PixelBuffer::fromImage(img, isCalibratedImage(image)), 72, 72};
    if (Obj dpi = objectForKey(properties, kCGImagePropertyDPIWidth))
        f.dpiX = rt::send<double>(dpi, "doubleValue"_sel);
    if (Obj dpi = objectForKey(properties, kCGImagePropertyDPIHeight))
        f.dpiY = rt::send<double>(dpi, "doubleValue"_sel);
    d->frames.push_back(f);
}

bool CGImageDestinationFinalize(CGImageDestinationRef destination)
{
    DestinationData *d = g_destination.find(destination);
    // A mismatch returns before finalized is set, so with 3 announced and 2 added the missing
    // image can still be added and this called again.
    if (!d || d->finalized || d->frames.size() != d->count)
        return false;
    d->finalized = true;
    QByteArray encoded;
    if (d->type == u"public.tiff") {
        encoded = encodeTiff(d->frames);
    } else {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // front() exists here: a PNG destination has a count of 1, and the frame count has just
        // been matched to it.
        if (writer.write(d->frames.front().pixels->toImage()))
            encoded = buffer.data();
    }
    // Empty output stands for failure of either encoder. Returning here leaves the caller's data
    // as it was.
    if (encoded.isEmpty())
        return false;
    // Emptying the data first makes the file replace earlier contents instead of following them.
    rt::send(d->data, "setLength:"_sel, 0);
    rt::send(d->data, "appendData:"_sel, hk::data(encoded).get());
    return true;
}
