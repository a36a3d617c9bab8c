/*
 * Remembers a bitmap's colour space name so that the base class is asked only while none is saved.
 * Both initialisers empty the saved name and then hand over to the base class; colorSpaceName
 * fills it on first use. The registration must run before the class is used, since it sets the
 * class pointer that the super calls need.
 */
#include "mynsbitmapimagerep.h"

#include "hostkit/objects.h"

namespace bundle {

namespace {

using rt::operator""_sel;

rt::Class *g_class = nullptr;

hk::Obj savedName(rt::Id self)
{
    // An instance variable that can't be read counts as no saved name.
    return rt::readIvar<hk::Obj>(self, "_savedColorSpaceName").value_or(hk::Obj());
}

rt::Value initWithCGImage(rt::Id self, rt::Sel, rt::Id image)
{
    // Cleared before the base initialiser, so a name saved while that runs is not wiped.
    rt::writeIvar<hk::Obj>(self, "_savedColorSpaceName", hk::Obj());
    return rt::sendSuper(g_class, self, "initWithCGImage:"_sel, image);
}

rt::Value initWithPlanes(rt::Id self, rt::Sel, rt::Args args)
{
    rt::writeIvar<hk::Obj>(self, "_savedColorSpaceName", hk::Obj());
    return rt::sendSuperArgs(
        g_class, self,
        "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
        args);
}

hk::Obj colorSpaceName(rt::Id self, rt::Sel)
{
    if (hk::Obj saved = savedName(self))
        return saved;
    hk::Obj name = rt::sendSuper<hk::Obj>(g_class, self, "colorSpaceName"_sel);
    // An empty answer is stored too but reads as unsaved, so the next call asks again.
    rt::writeIvar<hk::Obj>(self, "_savedColorSpaceName", name);
    return name;
}

} // namespace

rt::Class *registerMyNSBitmapImageRep()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        hk::ensureRegistered();
        g_class = rt::lookUpClass("MyNSBitmapImageRep");
        // A class already registered under this name is used as it is, not built twice.
        if (g_class)
            return;
        g_class = rt::ClassBuilder("MyNSBitmapImageRep", "NSBitmapImageRep")
                      .ivar<hk::Obj>("_savedColorSpaceName")
                      .method(rt::def<&initWithCGImage>("initWithCGImage:"))
                      .method(rt::def<&initWithPlanes>(
                          "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:"
                          "hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"))
                      .method(rt::def<&colorSpaceName>("colorSpaceName"))
                      .registerClass();
    });
    return g_class;
}

} // namespace bundle
