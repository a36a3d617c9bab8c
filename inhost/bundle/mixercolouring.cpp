#include "mixercolouring.h"

#include "bitmaphelpers.h"
#include "bundlelogging.h"
#include "common/pluginid.h"
#include "hostform.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "hostkit/geometry.h"
#include "mynsbitmapimagerep.h"
#include "themeutility.h"

#include <cmath>
#include <exception>
#include <map>
#include <mutex>

namespace bundle {

namespace {

using rt::operator""_sel;

// The bundle's own identifier: its default settings file holds the host's own slot colours.
constexpr char kHelperBundleIdentifier[] = "com.veltrosa.tintorahelper";
// The radius the host rounds its empty slots with.
constexpr std::uint64_t kHostSlotRadius = 4;

QString nameOf(rt::Id node)
{
    return hk::qstr(rt::send<hk::Obj>(node, "name"_sel));
}

bool isHighlighted(rt::Id node)
{
    return node && rt::send<std::int64_t>(node, "highlightState"_sel) != 0;
}

hk::Obj parentOf(rt::Id node)
{
    return rt::send<hk::Obj>(node, "parent"_sel);
}

// A colour with two components is the host's grey (white and alpha).
bool isGrey(rt::Id c)
{
    return c && rt::send<std::int64_t>(c, "numberOfComponents"_sel) == 2;
}

bool isOpaque(rt::Id c)
{
    return c && rt::send<double>(c, "alphaComponent"_sel) == 1.0;
}

bool sameColor(rt::Id a, rt::Id b)
{
    if (!a || !b)
        return !a && !b;
    return rt::send<bool>(a, "isEqual:"_sel, b);
}

// The host's own value of a getter that the bundle replaced: after the swap the replacing name
// runs the host's code. A class without the replacement answers its getter as it is.
hk::Obj hostValue(rt::Id object, rt::Sel replacing, rt::Sel plain)
{
    if (!object)
        return {};
    if (rt::respondsToSelector(object, replacing))
        return rt::send<hk::Obj>(object, replacing);
    if (rt::respondsToSelector(object, plain))
        return rt::send<hk::Obj>(object, plain);
    return {};
}

hk::Obj pickKey(bool first, const char *firstKey, const char *secondKey)
{
    return color(first ? firstKey : secondKey);
}

// MATextNode

hk::Obj textForegroundColor(rt::Id self, rt::Sel)
{
    const QString name = nameOf(self);
    hk::Obj chosen;
    if (name == QLatin1String("label"))
        chosen = pickKey(isHighlighted(self), "typeAndNumberTitleHighlightColor", "typeAndNumberTitleColor");
    else if (name == QLatin1String("knob readout") || name == QLatin1String("panner readout"))
        chosen = pickKey(isHighlighted(parentOf(self)), "pannerTitleHighlightColor", "pannerTitleColor");
    else if (name == QLatin1String("name") || name == QLatin1String("number") ||
             name == QLatin1String("notes"))
        chosen = pickKey(isHighlighted(self), "nameAndNumberTitleHighlightColor", "nameAndNumberTitleColor");
    return chosen ? chosen : rt::send<hk::Obj>(self, "customForegroundColor"_sel);
}

bool isStripLabel(const QString &name)
{
    return name == QLatin1String("name") || name == QLatin1String("notes") || name == QLatin1String("number");
}

hk::Obj textBackgroundColor(rt::Id self, rt::Sel)
{
    const hk::Obj own = rt::send<hk::Obj>(self, "customBackgroundColor"_sel);
    if (!own || !isStripLabel(nameOf(self)))
        return own;
    const hk::Obj strip = parentOf(self);
    if (!strip)
        return own;
    // A label in the strip's own colour follows the strip; one in another colour shows the track's.
    if (!sameColor(own, hostValue(strip, "customHighlightedBackgroundColor"_sel,
                                  "highlightedBackgroundColor"_sel)) &&
        !sameColor(own, hostValue(strip, "customBackgroundColor"_sel, "backgroundColor"_sel)))
        return own;
    const hk::Obj themed =
        pickKey(isHighlighted(strip), "stripHighlightBackgroundColor", "stripBackgroundColor");
    return themed ? themed : own;
}

void textSetBackgroundColor(rt::Id self, rt::Sel, rt::Id newColor)
{
    if (store().useTrackColorAsStripBackground() && nameOf(self) == QLatin1String("name") &&
        !sameColor(newColor, rt::send<hk::Obj>(self, "customBackgroundColor"_sel))) {
        // The strip repaints in the track's new colour.
        if (const hk::Obj strip = parentOf(self))
            rt::send(strip, "setNeedsDisplay:"_sel, true);
    }
    rt::send(self, "customSetBackgroundColor:"_sel, newColor);
}

// MAScaleNode and MAScaleTick

hk::Obj scaleLabelColor(rt::Id self, rt::Sel)
{
    if (const hk::Obj c = color("scaleNumberColor"))
        return cgColorOf(c);
    return rt::send<hk::Obj>(self, "customLabelColor"_sel);
}

hk::Obj scaleHighlightedLabelColor(rt::Id self, rt::Sel)
{
    if (const hk::Obj c = color("scaleNumberHighlightColor"))
        return cgColorOf(c);
    return rt::send<hk::Obj>(self, "customHighlightedLabelColor"_sel);
}

// The 0 dB mark: the large tick of type 1 at exactly 101.
constexpr std::int64_t kZeroDBTickType = 1;
constexpr double kZeroDBTickPosition = 101.0;

void scaleSetUpFaderScale(rt::Id self, rt::Sel, rt::Value argument)
{
    rt::send(self, "customSetUpFaderScale:"_sel, argument);
    const hk::Obj zero = color("scale0DBTickMarkColor");
    const hk::Obj zeroHighlighted = color("scale0DBTickMarkHighlightColor");
    // The oldest hosts' scales hold their ticks in one list.
    const hk::Obj ticks = rt::send<hk::Obj>(self, oldestHostForm() ? "ticks"_sel : "largeScaleTicks"_sel);
    for (const hk::Obj &tick : hk::items(ticks)) {
        if (rt::send<std::int64_t>(tick, "type"_sel) != kZeroDBTickType ||
            rt::send<double>(tick, "defaultYPosition"_sel) != kZeroDBTickPosition)
            continue;
        if (zero)
            rt::send(tick, "setColor:"_sel, cgColorOf(zero));
        if (zeroHighlighted)
            rt::send(tick, "setHighlightedColor:"_sel, cgColorOf(zeroHighlighted));
    }
}

rt::Value tickWith(rt::Sel hostSelector, std::int64_t type, rt::Value tickColor, rt::Value highlighted,
                   double y, rt::Value label)
{
    if (const hk::Obj c = color("scaleTickMarkColor"))
        tickColor = rt::Value(cgColorOf(c));
    if (const hk::Obj c = color("scaleTickMarkHighlightColor"))
        highlighted = rt::Value(cgColorOf(c));
    return rt::send(rt::lookUpClass("MAScaleTick"), hostSelector, type, tickColor, highlighted, y, label);
}

rt::Value customScaleTick(rt::Class *, rt::Sel, std::int64_t type, rt::Value tickColor, rt::Value highlighted,
                          double y, rt::Value label)
{
    return tickWith("customScaleTickWithType:color:highlightedColor:defaultYPosition:label:"_sel, type,
                    tickColor, highlighted, y, label);
}

rt::Value customScaleInfinityTick(rt::Class *, rt::Sel, std::int64_t type, rt::Value tickColor,
                                  rt::Value highlighted, double y, rt::Value label)
{
    return tickWith("customScaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"_sel,
                    type, tickColor, highlighted, y, label);
}

// MAStripNode

void stripWillUpdatePresentationObject(rt::Id self, rt::Sel)
{
    const hk::Obj view = rt::send<hk::Obj>(parentOf(self), "view"_sel);
    if (view && rt::respondsToSelector(view, "setBackgroundColor:"_sel))
        if (const hk::Obj background = color("mixerBackgroundColor"))
            rt::send(view, "setBackgroundColor:"_sel, background);
    rt::send(self, "customWillUpdatePresentationObject"_sel);
}

// Index of the "show track colours" element in the channel strip configuration's "isMixThing".
constexpr std::int64_t kTrackColourElement = 44;

hk::Obj stripColorFromDataSource(rt::Id self, rt::Sel = {})
{
    const hk::Obj parent = parentOf(self);
    bool shown = true;
    try {
        rt::Class *config = rt::lookUpClass("ChannelStripConfigController");
        const hk::Obj view = rt::send<hk::Obj>(parent, "view"_sel);
        const hk::Obj delegate = view && rt::respondsToSelector(view, "delegate"_sel)
                                     ? rt::send<hk::Obj>(view, "delegate"_sel)
                                     : hk::Obj();
        if (delegate && rt::respondsToSelector(delegate, "mixerFENSTER"_sel)) {
            const hk::Obj fenster = rt::send<hk::Obj>(delegate, "mixerFENSTER"_sel);
            if (fenster && config && rt::respondsToSelector(config, "createSaveConfigDict:"_sel)) {
                const hk::Obj dict = rt::send<hk::Obj>(config, "createSaveConfigDict:"_sel, fenster);
                const hk::Obj things =
                    dict ? hk::objectForKey(dict, QStringLiteral("isMixThing")) : hk::Obj();
                if (things && rt::send<std::int64_t>(things, "count"_sel) > kTrackColourElement)
                    if (const hk::Obj element =
                            rt::send<hk::Obj>(things, "objectAtIndex:"_sel, kTrackColourElement))
                        shown = rt::send<bool>(element, "boolValue"_sel);
            }
        }
    } catch (const std::exception &e) {
        bundle::logCaught("reading the mixer's shown elements", e);
        shown = true;
    }
    if (!shown)
        return {};
    const hk::Obj dataSource =
        rt::send<hk::Obj>(rt::send<hk::Obj>(parent, "controller"_sel), "dataSource"_sel);
    if (!dataSource || !rt::respondsToSelector(dataSource, "colorOfStrip:highlighted:"_sel))
        return {};
    return rt::send<hk::Obj>(dataSource, "colorOfStrip:highlighted:"_sel,
                             rt::send<hk::Obj>(self, "representedObject"_sel), false);
}

hk::Obj stripColor(rt::Id self, rt::Sel = {})
{
    for (const hk::Obj &child : hk::items(rt::send<hk::Obj>(self, "childrenArray"_sel))) {
        const QString name = nameOf(child);
        if ((name != QLatin1String("name") && name != QLatin1String("number")) ||
            !rt::respondsToSelector(child, "customBackgroundColor"_sel))
            continue;
        hk::Obj candidate = rt::send<hk::Obj>(child, "customBackgroundColor"_sel);
        if (!candidate)
            candidate = stripColorFromDataSource(self);
        if (sameColor(candidate, hostValue(self, "customBackgroundColor"_sel, "backgroundColor"_sel)) ||
            sameColor(candidate, hostValue(self, "customHighlightedBackgroundColor"_sel,
                                           "highlightedBackgroundColor"_sel)))
            return {};
        return candidate;
    }
    return stripColorFromDataSource(self);
}

struct StripKeys
{
    const char *normal;
    const char *folder;
    const char *aux;
    const char *opacity;
    const char *folderOpacity;
    const char *auxOpacity;
};

constexpr StripKeys kBackgroundKeys{
    "stripBackgroundColor",       "folderStripBackgroundColor",       "auxStripBackgroundColor",
    "UseTrackColor_MixerOpacity", "UseTrackColor_MixerFolderOpacity", "UseTrackColor_MixerAuxOpacity"};
constexpr StripKeys kHighlightedKeys{"stripHighlightBackgroundColor",
                                     "folderStripHighlightBackgroundColor",
                                     "auxStripHighlightBackgroundColor",
                                     "UseTrackColor_MixerHighlightedOpacity",
                                     "UseTrackColor_MixerFolderHighlightedOpacity",
                                     "UseTrackColor_MixerAuxHighlightedOpacity"};

hk::Obj stripBackground(rt::Id self, const StripKeys &keys)
{
    const int type = getTrackType(self);
    const char *key = type == Folder ? keys.folder : type == Aux ? keys.aux : keys.normal;
    const char *opacityKey = type == Folder ? keys.folderOpacity
                             : type == Aux  ? keys.auxOpacity
                                            : keys.opacity;
    hk::Obj chosen = color(key);
    if (store().useTrackColorAsStripBackground()) {
        const hk::Obj track = stripColor(self);
        const std::uint64_t opacity = store().opacity(QLatin1String(opacityKey));
        if (track && opacity > 0)
            chosen = rt::send<hk::Obj>(track, "colorWithAlphaComponent:"_sel, double(opacity) / 100.0);
    }
    return chosen;
}

hk::Obj stripBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj chosen = stripBackground(self, kBackgroundKeys))
        return chosen;
    return rt::send<hk::Obj>(self, "customBackgroundColor"_sel);
}

hk::Obj stripHighlightedBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj chosen = stripBackground(self, kHighlightedKeys))
        return chosen;
    return rt::send<hk::Obj>(self, "customHighlightedBackgroundColor"_sel);
}

hk::Obj stripBorderColor(rt::Id self, rt::Sel)
{
    if (hk::Obj border = color("stripBorderColor"))
        return border;
    return rt::send<hk::Obj>(self, "customBorderColor"_sel);
}

hk::Obj frameBorderColor()
{
    return CGColorCreateGenericGray(0, 0.05);
}

void drawPath(rt::Id, rt::Sel, rt::Id path, rt::Id context, rt::Id fillColor, rt::Id borderColor)
{
    if (fillColor) {
        CGContextAddPath(context, path);
        CGContextSetFillColorWithColor(context, fillColor);
        CGContextFillPath(context);
    }
    if (borderColor) {
        CGContextAddPath(context, path);
        CGContextSetStrokeColorWithColor(context, borderColor);
        CGContextSetLineWidth(context, 1);
        CGContextStrokePath(context);
    }
}

// The value the bundle's own default settings give a colour key: the host's own colour.
hk::Obj defaultColor(const char *key)
{
    const hk::Obj bundle = rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithIdentifier:"_sel,
                                             hk::str(kHelperBundleIdentifier));
    const hk::Obj path =
        rt::send<hk::Obj>(bundle, "pathForResource:ofType:"_sel, hk::str("PluginHelper"), hk::str("plist"));
    if (!path)
        return {};
    const hk::Obj defaults =
        rt::send<hk::Obj>(rt::lookUpClass("NSDictionary"), "dictionaryWithContentsOfFile:"_sel, path);
    const hk::Obj value = defaults ? hk::objectForKey(defaults, QLatin1String(key)) : hk::Obj();
    return value && hk::isString(value) ? store().fromString(hk::qstr(value)) : hk::Obj();
}

const char *slotColorKey(rt::Id strip)
{
    return isHighlighted(strip) ? "emptySlotSelectedBGColor" : "emptySlotBGColor";
}

void stripDrawSlotFrame(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const char *key = slotColorKey(self);
    hk::Obj fill = color(key);
    const std::uint64_t radius = store().emptySlotCornerRadius();
    if (!fill && radius == kHostSlotRadius) {
        rt::send(self, "customDrawSlotFrame:inContext:"_sel, rect, context);
        return;
    }
    // A rounder or squarer slot without a theme colour keeps the host's own slot colour.
    if (!fill)
        fill = defaultColor(key);
    const double r = double(radius);
    const hk::Obj path = CGPathCreateWithRoundedRect(rect, r, r, nullptr);
    rt::send(self, "drawPath:inContext:fillColor:borderColor:"_sel, path, context, cgColorOf(fill),
             frameBorderColor());
}

void stripDrawKnobFrame(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const hk::Obj fill = color(slotColorKey(self));
    if (!fill) {
        rt::send(self, "customDrawKnobFrame:inContext:"_sel, rect, context);
        return;
    }
    const hk::Obj path = CGPathCreateWithEllipseInRect(rect, nullptr);
    rt::send(self, "drawPath:inContext:fillColor:borderColor:"_sel, path, context, cgColorOf(fill),
             frameBorderColor());
}

// Slot title images by title and size, for the life of the process. The host may ask from more
// than one thread, so the cache is locked.
std::mutex &titleCacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, hk::Obj> &titleCache()
{
    static auto *cache = new std::map<QString, hk::Obj>;
    return *cache;
}

hk::Obj smallSystemFont()
{
    rt::Class *fontClass = rt::lookUpClass("NSFont");
    return rt::send<hk::Obj>(fontClass, "systemFontOfSize:"_sel,
                             rt::send<double>(fontClass, "smallSystemFontSize"_sel));
}

hk::Obj stripTitleImage(rt::Id self, rt::Sel, rt::Id title, rt::Size size, double scale)
{
    const hk::Obj labelColor = color("emptySlotButtonLabelColor");
    if (!labelColor)
        return rt::send<hk::Obj>(self, "customCachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                                 title, size, scale);
    const long pixelsWide = long(size.width * scale);
    const long pixelsHigh = long(size.height * scale);
    // No bitmap can be made at this size: the host draws the title, and nothing is kept.
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return rt::send<hk::Obj>(self, "customCachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                                 title, size, scale);
    const QString key = QStringLiteral("%1_%2").arg(hk::qstr(title), hk::qstr(NSStringFromSize(size)));
    const std::lock_guard lock(titleCacheMutex());
    if (const auto it = titleCache().find(key); it != titleCache().end())
        return rt::send<hk::Obj>(it->second, "CGImage"_sel);

    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    rt::send(gc, "saveGraphicsState"_sel);
    hk::Obj bitmap;
    try {
        bitmap = rt::send<hk::Obj>(
            rt::send<hk::Obj>(registerMyNSBitmapImageRep(), "alloc"_sel),
            "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
            rt::Value(), qint64(pixelsWide), qint64(pixelsHigh), qint64(8), qint64(4), true, false,
            hk::str("NSDeviceRGBColorSpace"), qint64(0), qint64(0));
        rt::send(gc, "setCurrentContext:"_sel,
                 rt::send<hk::Obj>(gc, "graphicsContextWithBitmapImageRep:"_sel, bitmap));
        const hk::Obj context = hk::currentCGContext();
        CGContextScaleCTM(context, scale, scale);
        CGContextSetShouldSmoothFonts(context, false);
        if (!hk::qstr(title).isEmpty()) {
            const hk::Obj font = smallSystemFont();
            const hk::Obj text = centredTitle(title, labelColor, font);
            const double lineHeight = rt::send<rt::Rect>(font, "boundingRectForFont"_sel).size.height - 1;
            rt::send(text, "drawInRect:"_sel,
                     rt::Rect{{0, (size.height - lineHeight) / 2}, {size.width, lineHeight}});
        }
    } catch (...) {
        rt::send(gc, "restoreGraphicsState"_sel);
        throw;
    }
    rt::send(gc, "restoreGraphicsState"_sel);
    titleCache()[key] = bitmap;
    return rt::send<hk::Obj>(bitmap, "CGImage"_sel);
}

hk::Obj getNodeWithNameMethod(rt::Id, rt::Sel, rt::Id nodes, rt::Id name)
{
    return getNodeWithName(nodes, hk::qstr(name));
}

// MAButtonNode

QString pathOf(rt::Id button)
{
    return hk::qstr(rt::send<hk::Obj>(button, "assetSetPath"_sel));
}

bool isOn(rt::Id button)
{
    return rt::send<std::int64_t>(button, "state"_sel) != 0;
}

bool isPlugInPath(const QString &path)
{
    return path == QLatin1String("Buttons.AudioPlugIn") ||
           path.startsWith(QLatin1String("Buttons.AudioPlugIn_"));
}

// The plug-in group entry of the plug-in a slot button represents; nil when none.
hk::Obj groupEntry(rt::Id button)
{
    const hk::Obj plugIn = rt::send<hk::Obj>(button, "representedObject"_sel);
    const hk::Obj map = store().pluginGroupsMap();
    if (!plugIn || !map || !rt::respondsToSelector(map, "objectForKey:"_sel))
        return {};
    const QString id = makePluginID(std::uint32_t(rt::send<std::int64_t>(plugIn, "type"_sel)),
                                    std::uint32_t(rt::send<std::int64_t>(plugIn, "subType"_sel)),
                                    std::uint32_t(rt::send<std::int64_t>(plugIn, "manufacturer"_sel)));
    const hk::Obj entry = hk::objectForKey(map, id);
    return entry && rt::respondsToSelector(entry, "objectForKey:"_sel) ? entry : hk::Obj();
}

QString groupImage(rt::Id entry)
{
    const hk::Obj image = entry ? hk::objectForKey(entry, QStringLiteral("image")) : hk::Obj();
    return image && hk::isString(image) ? hk::qstr(image) : QString();
}

hk::Obj groupColor(rt::Id entry, const char *name)
{
    const hk::Obj value = entry ? hk::objectForKey(entry, QLatin1String(name)) : hk::Obj();
    return value && !hk::isString(value) ? value : hk::Obj();
}

// The title colour of a plug-in slot: the group's colours first, the theme's insert keys after.
hk::Obj plugInSlotColor(rt::Id button, rt::Id reference)
{
    const hk::Obj entry = groupEntry(button);
    const bool highlighted = isHighlighted(button);
    const bool grey = isGrey(reference);
    hk::Obj chosen;
    if (!grey && !isOpaque(reference)) {
        chosen = groupColor(entry, "dimTextColor");
        return chosen ? chosen : color("audioFXInsertButtonTitleDimColor");
    }
    if (isOn(button)) {
        chosen = groupColor(entry, "onTextColor");
        if (chosen)
            return chosen;
        return grey ? pickKey(highlighted, "audioFXInsertButtonTitleHighlightColor",
                              "audioFXInsertButtonTitleColor")
                    : pickKey(highlighted, "audioFXInsertButtonLowLatencyTitleHighlightColor",
                              "audioFXInsertButtonLowLatencyTitleColor");
    }
    chosen = groupColor(entry, "offTextColor");
    if (chosen)
        return chosen;
    return grey ? pickKey(highlighted, "audioFXInsertButtonBypassHighlightTitleColor",
                          "audioFXInsertButtonBypassTitleColor")
                : pickKey(highlighted, "audioFXInsertButtonLowLatencyTitleHighlightColor",
                          "audioFXInsertButtonLowLatencyTitleColor");
}

void buttonSetAssetSetPath(rt::Id self, rt::Sel, rt::Id path)
{
    const QString text = hk::qstr(path);
    hk::Obj chosen(path);
    if (nameOf(self) == QLatin1String("input") &&
        (text == QLatin1String("Buttons.MIDIPlugIn") || text == QLatin1String("Buttons.AudioPlugIn"))) {
        chosen = hk::str("Buttons.CustomInstrument");
    } else if (text == QLatin1String("Buttons.AudioPlugIn") &&
               rt::send<hk::Obj>(self, "representedObject"_sel)) {
        const QString image = groupImage(groupEntry(self));
        if (!image.isEmpty())
            chosen = hk::str(QStringLiteral("Buttons.") + image);
    }
    rt::send(self, "customSetAssetSetPath:"_sel, chosen);
}

void buttonSetRepresentedObject(rt::Id self, rt::Sel, rt::Id object)
{
    rt::send(self, "customSetRepresentedObject:"_sel, object);
    // The new plug-in may belong to a group with its own image set.
    if (pathOf(self) == QLatin1String("Buttons.AudioPlugIn"))
        rt::send(self, "setAssetSetPath:"_sel, rt::send<hk::Obj>(self, "assetSetPath"_sel));
}

std::int64_t buttonNumberOfSegments(rt::Id self, rt::Sel)
{
    const QString path = pathOf(self);
    if (path.endsWith(QLatin1String("CustomInstrument")) ||
        path.startsWith(QLatin1String("Buttons.AudioPlugIn_")))
        return 3;
    return rt::send<std::int64_t>(self, "customNumberOfSegments"_sel);
}

void buttonUpdatePresentationObject(rt::Id self, rt::Sel, rt::Value object, rt::Value view)
{
    if (pathOf(self) == QLatin1String("Buttons.MIDIPlugIn") &&
        rt::respondsToSelector(self, "setNeedsUpdateContents:"_sel) &&
        rt::respondsToSelector(self, "invalidateCache"_sel)) {
        rt::send(self, "invalidateCache"_sel);
        rt::send(self, "setNeedsUpdateContents:"_sel, true);
    }
    rt::send(self, "customUpdatePresentationObject:view:"_sel, object, view);
}

rt::Value buttonImageForState(rt::Id self, rt::Sel, std::int64_t stateValue)
{
    rt::Value image = rt::send(self, "customimageForState:"_sel, stateValue);
    // The oldest hosts' plug-in slots have no group icons to tint.
    if (oldestHostForm() || stateValue != 2 ||
        !pathOf(self).startsWith(QLatin1String("Buttons.AudioPlugIn")) ||
        !rt::send<hk::Obj>(self, "representedObject"_sel))
        return image;
    const hk::Obj entry = groupEntry(self);
    if (groupImage(entry).isEmpty())
        return image;
    const hk::Obj iconText =
        hk::objectForKey(entry, isOn(self) ? QStringLiteral("onIconColor") : QStringLiteral("offIconColor"));
    const hk::Obj iconColor =
        iconText && hk::isString(iconText) ? store().fromString(hk::qstr(iconText)) : hk::Obj();
    const hk::Obj hostImage = image.as<hk::Obj>();
    if (!iconColor || !hostImage)
        return image;
    return rt::send(hostImage, "imageWithColor:"_sel, iconColor);
}

hk::Obj buttonForegroundColor(rt::Id self, rt::Sel)
{
    const hk::Obj host = rt::send<hk::Obj>(self, "customForegroundColor"_sel);
    const QString path = pathOf(self);
    hk::Obj chosen;
    if (path == QLatin1String("Buttons.MIDIPlugIn")) {
        const bool lit = isHighlighted(parentOf(self));
        if (!isGrey(host))
            chosen = pickKey(lit, "midiButtonDimHighlightTitleColor", "midiButtonDimTitleColor");
        else if (isOn(self))
            chosen = pickKey(lit, "midiButtonTitleHighlightColor", "midiButtonTitleColor");
        else
            chosen = pickKey(lit, "midiButtonBypassHighlightTitleColor", "midiButtonBypassTitleColor");
    } else if (path == QLatin1String("Buttons.Default")) {
        chosen = color("settingButtonTitleColor");
    }
    return chosen ? chosen : host;
}

void buttonSetForegroundColor(rt::Id self, rt::Sel, rt::Id c)
{
    const QString path = pathOf(self);
    const bool lit = isHighlighted(self);
    const bool grey = isGrey(c);
    const bool on = isOn(self);
    hk::Obj chosen;
    if (path == QLatin1String("Buttons.CustomInstrument")) {
        if (!grey)
            chosen = color("InputInstButtonDimTitleColor");
        else if (on)
            chosen = pickKey(lit, "InputInstButtonTitleHighlightColor", "InputInstButtonTitleColor");
        else
            chosen =
                pickKey(lit, "InputInstButtonBypassHighlightTitleColor", "InputInstButtonBypassTitleColor");
    } else if (isPlugInPath(path)) {
        chosen = plugInSlotColor(self, c);
    } else if (path == QLatin1String("Buttons.Send") || path == QLatin1String("Buttons.SendIsOnFader")) {
        if (on && grey)
            chosen = pickKey(lit, "sendButtonTitleHighlightColor", "sendButtonTitleColor");
        else if (!on && grey)
            chosen = pickKey(lit, "sendButtonBypassHighlightTitleColor", "sendButtonBypassTitleColor");
        else
            chosen =
                pickKey(lit, "sendButtonLowLatencyTitleHighlightColor", "sendButtonLowLatencyTitleColor");
    } else if (path == QLatin1String("Buttons.Default")) {
        chosen = color("settingButtonTitleColor");
    }
    rt::send(self, "customSetForegroundColor:"_sel, chosen ? rt::Id(chosen) : c);
}

hk::Obj titleColorAt0(rt::Id title)
{
    if (rt::send<std::int64_t>(title, "length"_sel) == 0)
        return {};
    return rt::send<hk::Obj>(title, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"),
                             std::int64_t(0), rt::Value());
}

rt::Value buttonAttributedTitle(rt::Id self, rt::Sel, std::int64_t stateValue)
{
    rt::Value hostTitle = rt::send(self, "customAttributedTitleForState:"_sel, stateValue);
    const hk::Obj title = hostTitle.as<hk::Obj>();
    if (!title || !rt::isKindOfClass(title, rt::lookUpClass("NSAttributedString")))
        return hostTitle;
    // The oldest hosts ask an empty title nothing more.
    if (oldestHostForm() && rt::send<std::int64_t>(title, "length"_sel) == 0)
        return hostTitle;
    const QString path = pathOf(self);
    const bool on = isOn(self);
    hk::Obj chosen;
    if (path == QLatin1String("Buttons.InputSegment")) {
        chosen = color("inputButtonTitleColor");
    } else if (path == QLatin1String("Buttons.AutomationRead")) {
        chosen = color(isGrey(titleColorAt0(title)) ? "automationBypassColor" : "automationReadTitleColor");
    } else if (path == QLatin1String("Buttons.AutomationTouch")) {
        chosen = color(on ? "automationTouchTitleColor" : "automationBypassColor");
    } else if (path == QLatin1String("Buttons.AutomationLatch")) {
        chosen = color(on ? "automationLatchTitleColor" : "automationBypassColor");
    } else if (path == QLatin1String("Buttons.AutomationWrite")) {
        chosen = color(on ? "automationWriteTitleColor" : "automationBypassColor");
    } else if (path == QLatin1String("Buttons.Default")) {
        const QString name = nameOf(self);
        if (name == QLatin1String("output"))
            chosen = color("outputButtonTitleColor");
        else if (name == QLatin1String("setting"))
            chosen = color(on ? "settingButtonTitleColor" : "settingOffButtonTitleColor");
        else
            chosen = color("settingButtonTitleColor");
    } else if (isPlugInPath(path)) {
        chosen = plugInSlotColor(self, titleColorAt0(title));
    } else if (path == QLatin1String("Buttons.EmptyPlugIn") && nameOf(self) == QLatin1String("input")) {
        chosen = color("emptySlotButtonLabelColor");
    }
    const std::int64_t length = rt::send<std::int64_t>(title, "length"_sel);
    if (!chosen || length == 0)
        return hostTitle;
    const hk::Obj copy = rt::send<hk::Obj>(title, "mutableCopy"_sel);
    rt::send(copy, "addAttribute:value:range:"_sel, hk::str("NSColor"), chosen, rt::Range{0, length});
    return rt::Value(copy);
}

hk::Obj makePluginIDMethod(rt::Class *, rt::Sel, std::int64_t type, std::int64_t subType,
                           std::int64_t manufacturer)
{
    return hk::str(makePluginID(std::uint32_t(type), std::uint32_t(subType), std::uint32_t(manufacturer)));
}

} // namespace

QString makePluginID(std::uint32_t type, std::uint32_t subType, std::uint32_t manufacturer)
{
    return pluginIDString(type, subType, manufacturer);
}

void clearTitleImageCacheForTesting()
{
    const std::lock_guard lock(titleCacheMutex());
    titleCache().clear();
}

void registerMixerStripThemeSupport()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        // Local tables: this runs from the library's constructor, before other files' initialisers.
        const rt::MethodDefinition textMethods[] = {
            rt::def<&textForegroundColor>("customForegroundColor"),
            rt::def<&textSetBackgroundColor>("customSetBackgroundColor:"),
            rt::def<&textBackgroundColor>("customBackgroundColor"),
        };
        rt::addCategory({"MATextNode", "ThemeSupport", textMethods, {}});
        const rt::MethodDefinition scaleMethods[] = {
            rt::def<&scaleLabelColor>("customLabelColor"),
            rt::def<&scaleHighlightedLabelColor>("customHighlightedLabelColor"),
            rt::def<&scaleSetUpFaderScale>("customSetUpFaderScale:"),
        };
        rt::addCategory({"MAScaleNode", "ThemeSupport", scaleMethods, {}});
        const rt::MethodDefinition stripMethods[] = {
            rt::def<&stripWillUpdatePresentationObject>("customWillUpdatePresentationObject"),
            rt::def<&stripBackgroundColor>("customBackgroundColor"),
            rt::def<&stripHighlightedBackgroundColor>("customHighlightedBackgroundColor"),
            rt::def<&stripBorderColor>("customBorderColor"),
            rt::def<&stripTitleImage>("customCachedElementTitleImageForLocalizedTitle:imageSize:scale:"),
            rt::def<&stripDrawSlotFrame>("customDrawSlotFrame:inContext:"),
            rt::def<&stripDrawKnobFrame>("customDrawKnobFrame:inContext:"),
            rt::def<&drawPath>("drawPath:inContext:fillColor:borderColor:"),
            rt::def<&getNodeWithNameMethod>("getNodeWithName:name:"),
            rt::def<&stripColor>("getStripColor"),
            rt::def<&stripColorFromDataSource>("getStripColorFromDataSource"),
        };
        rt::addCategory({"MAStripNode", "ThemeSupport", stripMethods, {}});
        const rt::MethodDefinition tickClassMethods[] = {
            rt::def<&customScaleTick>(
                "customScaleTickWithType:color:highlightedColor:defaultYPosition:label:"),
            rt::def<&customScaleInfinityTick>(
                "customScaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"),
        };
        rt::addCategory({"MAScaleTick", "ThemeSupport", {}, tickClassMethods});
        const rt::MethodDefinition buttonMethods[] = {
            rt::def<&buttonSetForegroundColor>("customSetForegroundColor:"),
            rt::def<&buttonForegroundColor>("customForegroundColor"),
            rt::def<&buttonAttributedTitle>("customAttributedTitleForState:"),
            rt::def<&buttonSetAssetSetPath>("customSetAssetSetPath:"),
            rt::def<&buttonNumberOfSegments>("customNumberOfSegments"),
            rt::def<&buttonUpdatePresentationObject>("customUpdatePresentationObject:view:"),
            rt::def<&buttonSetRepresentedObject>("customSetRepresentedObject:"),
            rt::def<&buttonImageForState>("customimageForState:"),
        };
        const rt::MethodDefinition buttonClassMethods[] = {
            rt::def<&makePluginIDMethod>("makePluginID:subtype:manufacturer:"),
        };
        rt::addCategory({"MAButtonNode", "ThemeSupport", buttonMethods, buttonClassMethods});
    });
}

} // namespace bundle
