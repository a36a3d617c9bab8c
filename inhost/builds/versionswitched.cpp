/*
 * Puts the host's mixer scale images, legend items and tick marks into the theme's colours. The
 * replacing methods send their own selector to reach the host's implementation, so they must be
 * swapped in before they run. The image node method recolours before the host's update; the legend
 * and scale methods let the host go first and then change the result. Recoloured images are kept
 * in two mutex-guarded caches, one keyed by source image, the other by size in points.
 * Registration also brings in the track-layout cache, whose verifyColor: picks its route with
 * hostIsAtLeast.
 */
#include "versionswitched.h"

#include "common/versioncompare.h"
#include "hostkit/coregraphics.h"
#include "hostkit/geometry.h"
#include "hostkit/objects.h"
#include "mynsbitmapimagerep.h"
#include "recolouring.h"
#include "themeutility.h"
#include "tracklayoutcache.h"

#include <map>
#include <mutex>
#include <vector>

namespace helperbuilds {

namespace {

using rt::operator""_sel;
using bundle::RectToSourceColorData;

// Names the bundle searched for the prepared fader images; the host's main bundle is not asked for
// them.
constexpr char kHelperBundleIdentifier[] = "com.veltrosa.tintorahelper";

using bundle::color;

// Device white that differs only in alpha. The rules below pair alpha 1.0 with the theme's 0 dB
// colour and 0.4 with its tick and number colours.
hk::Obj white(double alpha)
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithDeviceRed:green:blue:alpha:"_sel, 1.0, 1.0,
                             1.0, alpha);
}

// --- Dynamic scale images ---

// A host scale image's recoloured forms, normal first, highlighted second. The entry holds the
// source image too: the cache is keyed by the image's address, and while the entry lives no new
// image can be made at that address and be taken for the old one.
struct ScaleImages
{
    hk::Obj source;
    // Empty when the normal form could not be made, one image when only the highlighted form
    // failed.
    std::vector<hk::Obj> images;
};

// Built on the first call, so it does not depend on the order in which files' initialisers run.
// Entries are never removed: each source image stays alive with its recoloured forms. Hold
// scaleImageMutex() for every access.
std::map<rt::Id, ScaleImages> &scaleImageCache()
{
    static std::map<rt::Id, ScaleImages> cache;
    return cache;
}

std::mutex &scaleImageMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Makes both forms from one pair of rules: after the normal image only the replacement colours
// change, and the same source goes through again. Callers must check the result's size before
// taking the second image.
std::vector<hk::Obj> recolouredScale(rt::Id node, rt::Id image)
{
    const QString name = hk::qstr(rt::send<hk::Obj>(node, "name"_sel));
    // The rule rectangles use pixels, so the size comes from the CGImage and not from the image's
    // size in points. Without a CGImage both are 0 and the rectangles are empty.
    const hk::Obj cg = rt::send<hk::Obj>(image, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                         rt::Value(), rt::Value());
    const double w = cg ? double(CGImageGetWidth(cg)) : 0;
    const double h = cg ? double(CGImageGetHeight(cg)) : 0;
    const hk::Obj tick = color("scaleTickMarkColor");
    const hk::Obj tickHighlight = color("scaleTickMarkHighlightColor");
    std::vector<RectToSourceColorData> rules;
    hk::Obj firstHighlight;
    if (name == QLatin1String("volumeScale")) {
        rules.push_back({{{0, 0}, {w, h}}, white(1.0), color("scale0DBTickMarkColor"), 1.0, true});
        rules.push_back({{{0, 0}, {w, h}}, white(0.4), tick, 0.4, false});
        firstHighlight = color("scale0DBTickMarkHighlightColor");
    } else {
        // Numbers take the left 80 percent and ticks the rest: an image 50 pixels wide splits at x
        // = 40, leaving 10 for the ticks.
        const double x = 80 * w / 100;
        rules.push_back({{{0, 0}, {x, h}}, white(0.4), color("scaleNumberColor"), 0.4, false});
        rules.push_back({{{x, 0}, {w - x, h}}, white(0.4), tick, 0.4, false});
        firstHighlight = color("scaleNumberHighlightColor");
    }
    std::vector<hk::Obj> images;
    const hk::Obj normal = bundle::applyTransformation(image, rules);
    if (!normal)
        return images;
    images.push_back(normal);
    // These indexes rely on the push_back order above: in both branches the tick colour is the
    // second rule.
    rules[0].suggestedColor = firstHighlight;
    rules[1].suggestedColor = tickHighlight;
    if (const hk::Obj highlighted = bundle::applyTransformation(image, rules))
        images.push_back(highlighted);
    return images;
}

void customUpdateDynamicScale(rt::Id self, rt::Sel, rt::Id presentation, rt::Id view)
{
    if (const hk::Obj image = rt::send<hk::Obj>(self, "contents"_sel)) {
        const QString name = hk::qstr(rt::send<hk::Obj>(self, "name"_sel));
        std::vector<hk::Obj> images;
        bool cached = false;
        {
            // The lock covers the lookup and the later store, not the recolouring. Two threads
            // that miss on the same image both do the work, and the later entry replaces the
            // earlier one.
            const std::lock_guard lock(scaleImageMutex());
            if (const auto it = scaleImageCache().find(image.get()); it != scaleImageCache().end()) {
                images = it->second.images;
                cached = true;
            }
        }
        // Only the volume and level scales are recoloured; any other is left as the host draws it.
        if (!cached && (name == QLatin1String("volumeScale") || name == QLatin1String("levelScale"))) {
            // An empty result is stored too, so an image that could not be recoloured is not tried
            // again and keeps the host's contents.
            images = recolouredScale(self, image);
            const std::lock_guard lock(scaleImageMutex());
            scaleImageCache()[image.get()] = {image, images};
        }
        // A highlighted node without a second image falls back to the normal one.
        const bool highlighted = rt::send<std::int64_t>(self, "highlightState"_sel) != 0;
        if (highlighted && images.size() == 2)
            rt::send(self, "setContents:"_sel, images[1].get());
        else if (!images.empty())
            rt::send(self, "setContents:"_sel, images[0].get());
    }
    // After the swap the replacing selector runs the host's own update.
    rt::send(self, "customUpdatePresentationObject:view:"_sel, presentation, view);
}

// --- Legend items ---

std::map<QString, hk::Obj> &legendImageCache()
{
    // Keyed by the host image's size string, such as {134, 598}, so items of one size share an
    // image. The key holds no colours: a stored image keeps those it was made with.
    static std::map<QString, hk::Obj> cache;
    return cache;
}

std::mutex &legendImageMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Works on a copy, so the item's own string is unchanged until the caller sets the result. Null,
// for empty text or a theme without componentsLabelColor, means the item is to be left as it is.
hk::Obj recolouredLabel(rt::Id item)
{
    const hk::Obj value = rt::send<hk::Obj>(item, "attributedStringValue"_sel);
    const hk::Obj label = color("componentsLabelColor");
    const std::int64_t length = value ? rt::send<std::int64_t>(value, "length"_sel) : 0;
    if (length == 0 || !label)
        return {};
    const hk::Obj copy = rt::send<hk::Obj>(value, "mutableCopy"_sel);
    const rt::Range all{0, length};
    // "NSColor" is the string value of AppKit's foreground colour attribute; font and other
    // attributes stay.
    rt::send(copy, "removeAttribute:range:"_sel, hk::str("NSColor"), all);
    rt::send(copy, "addAttribute:value:range:"_sel, hk::str("NSColor"), label.get(), all);
    return copy;
}

// The size must be that of the host's image, taken before the replacement: later lookups use it,
// and the new image can have another size.
void setLegendImage(rt::Id item, const QString &size, rt::Id image)
{
    rt::send(item, "setImage:"_sel, image);
    const std::lock_guard lock(legendImageMutex());
    legendImageCache()[size] = hk::Obj(image);
}

// The volume scale item's image in the theme's scale colours: the prepared image of its size when
// the bundle has one, else the host's image recoloured.
void recolourVolumeScale(rt::Id controller, rt::Id item)
{
    const hk::Obj tick = color("scaleTickMarkColor");
    const hk::Obj number = color("scaleNumberColor");
    const hk::Obj zero = color("scale0DBTickMarkColor");
    // One of the three colours is enough to go on; with none the host's image stays.
    if (!tick && !number && !zero)
        return;
    const hk::Obj image = rt::send<hk::Obj>(item, "image"_sel);
    if (!image)
        return;
    const rt::Size points = rt::send<rt::Size>(image, "size"_sel);
    const QString size = hk::qstr(NSStringFromSize(points));
    {
        // Looked up first, so once a size has an image neither the bundle search nor the bitmap
        // work is repeated.
        const std::lock_guard lock(legendImageMutex());
        if (const auto it = legendImageCache().find(size); it != legendImageCache().end()) {
            rt::send(item, "setImage:"_sel, it->second.get());
            return;
        }
    }
    // Compares the exact text from NSStringFromSize, so a size that is off by a fraction of a
    // point is recoloured instead.
    const char *prepared = size == QLatin1String("{134, 598}")   ? "LongFaderScale"
                           : size == QLatin1String("{134, 398}") ? "FaderScale"
                                                                 : nullptr;
    if (prepared) {
        const hk::Obj bundle = rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithIdentifier:"_sel,
                                                 hk::str(kHelperBundleIdentifier));
        if (const hk::Obj own = rt::send<hk::Obj>(bundle, "imageForResource:"_sel, hk::str(prepared))) {
            setLegendImage(item, size, own.get());
            return;
        }
    }
    // A zero width in points would divide by zero below: such an image keeps the host's drawing.
    if (!(points.width > 0))
        return;
    const hk::Obj tiff = rt::send<hk::Obj>(image, "TIFFRepresentation"_sel);
    if (!tiff)
        return;
    // The TIFF data gives a separate bitmap, so the recolouring in place below does not touch the
    // host's image.
    const hk::Obj bitmap =
        rt::send<hk::Obj>(rt::send<hk::Obj>(bundle::registerMyNSBitmapImageRep(), "alloc"_sel),
                          "initWithData:"_sel, tiff.get());
    if (!bitmap)
        return;
    const double W = double(rt::send<qint64>(bitmap, "pixelsWide"_sel));
    const double H = double(rt::send<qint64>(bitmap, "pixelsHigh"_sel));
    // Where the 32-high 0 dB band starts. It stays at 220 when there is no delegate or the
    // delegate does not answer longFaders.
    double y = 220;
    const hk::Obj delegate = rt::respondsToSelector(controller, "delegate"_sel)
                                 ? rt::send<hk::Obj>(controller, "delegate"_sel)
                                 : hk::Obj();
    if (delegate && rt::respondsToSelector(delegate, "longFaders"_sel))
        y = rt::send<bool>(delegate, "longFaders"_sel) ? 323 : 220;
    // The last 23 points of the width hold the ticks, converted here to pixels: with W = 268 and
    // 134 points, 23 points are 46 pixels and x is 222.
    const double x = W - 23 * W / points.width;
    // Numbers lie left of x and ticks right of it. On each side the 0 dB band is listed before the
    // full-height rule that overlaps it.
    const std::vector<RectToSourceColorData> rules = {
        {{{0, y}, {x, 32}}, white(1.0), zero, 1.0, false},
        {{{0, 0}, {x, H}}, white(0.4), number, 0.4, false},
        {{{x, y}, {W - x, 32}}, white(1.0), zero, 1.0, false},
        {{{x, 0}, {W - x, H}}, white(0.4), tick, 0.4, false},
    };
    bundle::applyTransformationToBitMap(bitmap, rules);
    const hk::Obj result = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                             "initWithSize:"_sel, rt::Size{W, H});
    rt::send(result, "addRepresentation:"_sel, bitmap.get());
    setLegendImage(item, size, result.get());
}

// The volume scale item is handled as an image, other items whose identifier starts with
// MAMixerLegend as text. The rest are returned untouched, null included.
hk::Obj customLegendItemForIdentifier(rt::Id self, rt::Sel, rt::Id identifier)
{
    // After the swap the replacing selector runs the host's own.
    hk::Obj item = rt::send<hk::Obj>(self, "customLegendItemForIdentifier:"_sel, identifier);
    const QString name = hk::qstr(identifier);
    if (!item)
        return item;
    if (name != QLatin1String("MAMixerLegendVolumeScaleItem")) {
        if (name.startsWith(QLatin1String("MAMixerLegend")))
            if (const hk::Obj text = recolouredLabel(item))
                rt::send(item, "setAttributedStringValue:"_sel, text.get());
        return item;
    }
    recolourVolumeScale(self, item);
    return item;
}

// --- Scale ticks ---

// After the host has set the scale's type, its large ticks take the theme's tick colours: the 0 dB
// tick (type 1 at 101.0) of a type 2 scale the 0 dB ones.
void customSetType(rt::Id self, rt::Sel, std::int64_t type)
{
    // After the swap the replacing selector runs the host's own setter.
    rt::send(self, "customSetType:"_sel, type);
    // Read back after the host's setter instead of taken from the argument, so the test follows
    // the type the scale now reports.
    const bool faderScale = rt::send<std::int64_t>(self, "type"_sel) == 2;
    for (const hk::Obj &tick : hk::items(rt::send<hk::Obj>(self, "largeScaleTicks"_sel))) {
        // All three tests must hold: a type 1 tick at 101.0 gets the 0 dB colours in a type 2
        // scale, but the ordinary ones in a scale of another type.
        const bool zeroDB = faderScale && rt::send<std::int64_t>(tick, "type"_sel) == 1 &&
                            rt::send<double>(tick, "defaultYPosition"_sel) == 101.0;
        const hk::Obj normal = color(zeroDB ? "scale0DBTickMarkColor" : "scaleTickMarkColor");
        const hk::Obj highlighted =
            color(zeroDB ? "scale0DBTickMarkHighlightColor" : "scaleTickMarkHighlightColor");
        // A colour the theme lacks leaves the host's in place.
        if (normal)
            rt::send(tick, "setColor:"_sel, rt::send<hk::Obj>(normal, "CGColor"_sel).get());
        if (highlighted)
            rt::send(tick, "setHighlightedColor:"_sel, rt::send<hk::Obj>(highlighted, "CGColor"_sel).get());
    }
}

} // namespace

// A missing version string gives false, so verifyColor: then takes the verifyColorOld: route.
bool hostIsAtLeast(const QString &version)
{
    const hk::Obj host = rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel);
    const hk::Obj info = rt::send<hk::Obj>(host, "infoDictionary"_sel);
    const QString running = hk::qstr(hk::objectForKey(info, QStringLiteral("CFBundleShortVersionString")));
    return !running.isEmpty() && CompareToVersion::isEqualOrNewerThanVersion(running, version);
}

// Adding these methods alone changes nothing in the mixer; they act once swapped with the host's
// selectors.
void registerVersionSwitchedMethods()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition imageNodeMethods[] = {
            rt::def<&customUpdateDynamicScale>("customUpdatePresentationObject:view:")};
        rt::addCategory({"MAImageNode", "ThemeSupport", imageNodeMethods});
        static const rt::MethodDefinition controllerMethods[] = {
            rt::def<&customLegendItemForIdentifier>("customLegendItemForIdentifier:")};
        rt::addCategory({"NSViewController", "ThemeSupport", controllerMethods});
        static const rt::MethodDefinition scaleMethods[] = {rt::def<&customSetType>("customSetType:")};
        rt::addCategory({"MAScaleNode", "ThemeSupport", scaleMethods});
        // Must come after registerArrangeViewThemeSupport(), which puts a verifyColor: on MAView
        // as well.
        registerTrackLayoutMethods();
    });
}

} // namespace helperbuilds
