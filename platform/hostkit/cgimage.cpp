// CGImage: immutable pixels with their colour space.

#include "coregraphics.h"
#include "internal.h"
#include "pixelbuffer.h"

namespace hk {

namespace {

// Keeps a QImage and its calibrated flag inside a runtime object. Registration creates the class
// and binds the slot, makeCGImage fills a new instance through that slot, and the readers look the
// data up there again. Nothing here alters the pixels once the object has been handed out.
struct ImageData
{
    QImage image;
    bool calibrated = false;
};

IvarSlot<ImageData> g_image;
rt::Class *g_imageClass = nullptr;

rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // The contents stay fixed after creation, so a copy can be the same object.
    return self;
}
HK_METHODS(kMethods, rt::def<&copyWithZone>("copyWithZone:"))

} // namespace

void registerGraphicsImageClass()
{
    g_imageClass = rt::ClassBuilder("CGImage", rt::rootClass())
                       .ivar<ImageData>("_hkImage")
                       .methods(kMethods())
                       .registerClass();
    g_image.bind(g_imageClass, "_hkImage");
}

rt::Ref<rt::Object> makeCGImage(const QImage &image, bool calibrated)
{
    ensureRegistered();
    // A null picture yields an empty Ref, not an object without pixels.
    if (image.isNull())
        return {};
    Obj o = rt::createInstance(g_imageClass);
    ImageData &d = g_image(o);
    d.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    setPointResolution(d.image);
    d.calibrated = calibrated;
    return o;
}

QImage imageOf(CGImageRef image)
{
    // Without image data the result is a null QImage, which makes width and height 0.
    const ImageData *d = g_image.find(image);
    return d ? d->image : QImage();
}

bool isCalibratedImage(CGImageRef image)
{
    const ImageData *d = g_image.find(image);
    return d && d->calibrated;
}

} // namespace hk

std::size_t CGImageGetWidth(CGImageRef image)
{
    return std::size_t(hk::imageOf(image).width());
}
std::size_t CGImageGetHeight(CGImageRef image)
{
    return std::size_t(hk::imageOf(image).height());
}
