// The mixer's panners, knobs, caps, EQ thumbnail titles and display fields: theme colours for the
// host's vector drawing, or the bundle's images when the theme draws with images (drawn centred
// into the node, or set as a named sublayer of the node's presentation layer).

#include "mixerpanners.h"

#include "bitmaphelpers.h"
#include "common/bundleimagenames.h"
#include "common/versioncompare.h"
#include "hostform.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "themeutility.h"

#include <cmath>
#include <span>

namespace bundle {

namespace {

using rt::operator""_sel;

// Looks up only the key that applies. The result is null when the theme lacks it, with no retreat
// to the other key, and callers then turn to the host.
hk::Obj pickKey(bool first, const char *firstKey, const char *secondKey)
{
    return color(first ? firstKey : secondKey);
}

QString nameOf(rt::Id node)
{
    return hk::qstr(rt::send<hk::Obj>(node, "name"_sel));
}

hk::Obj parentOf(rt::Id node)
{
    return rt::send<hk::Obj>(node, "parent"_sel);
}

// Accepts null because callers also pass a node's parent, which may be absent.
bool isHighlighted(rt::Id node)
{
    return node && rt::send<std::int64_t>(node, "highlightState"_sel) != 0;
}

// Gives the size to ask of the image store; where the image is placed comes from the rectangle
// passed to the drawing method.
rt::Size frameSize(rt::Id node)
{
    return rt::send<rt::Rect>(node, "frame"_sel).size;
}

// The bundle's image of that name, "_sel" when selected.
QString imageName(const char *name, bool selected)
{
    return QLatin1String(name) +
           (selected ? QLatin1String(bundleimagenames::kSelectedSuffix) : QLatin1String(""));
}

// Null when the store has no such image, so callers test the result before drawing.
hk::Obj image(const QString &name, rt::Size size)
{
    return store().getImage(name, size.width, size.height);
}

// The whole image drawn centred on r, copied over what is there.
void drawImageCentred(rt::Id picture, const rt::Rect &r, rt::Id context)
{
    // Images draw into AppKit's current context, so the host's Core Graphics context is wrapped
    // and made current for the call, and the former one is restored after it.
    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    rt::send(gc, "saveGraphicsState"_sel);
    rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context, false));
    rt::send(hk::currentGraphicsContext(), "setImageInterpolation:"_sel, std::int64_t(3)); // high
    // The image keeps its own size and is not scaled to r. A 40 by 40 image on a 30 by 30
    // rectangle at the origin is drawn at (-5, -5), with 5 units over on each side.
    const rt::Size size = rt::send<rt::Size>(picture, "size"_sel);
    // An empty source rectangle stands for the whole image. The copy operation also carries over
    // transparent pixels, so what was underneath does not show through them.
    rt::send(picture, "drawAtPoint:fromRect:operation:fraction:"_sel,
             rt::Point{r.origin.x - (size.width - r.size.width) / 2,
                       r.origin.y - (size.height - r.size.height) / 2},
             rt::Rect{}, std::int64_t(1) /* copy */, 1.0);
    rt::send(gc, "restoreGraphicsState"_sel);
}

// The host's version as its main bundle gives it; empty when it cannot be read.
QString hostVersion()
{
    const hk::Obj info = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel),
                                           "infoDictionary"_sel);
    const hk::Obj version =
        info ? hk::objectForKey(info, QStringLiteral("CFBundleShortVersionString")) : hk::Obj();
    // An info dictionary can hold values of other types, so the value is checked before it is read
    // as text.
    return version && hk::isString(version) ? hk::qstr(version) : QString();
}

// Hosts before 10.7.5 draw their caps larger than the frame they are given.
bool isOldCapHost()
{
    // An unreadable version counts as not old, so capDraw then uses no inset.
    const QString version = hostVersion();
    return !version.isEmpty() && CompareToVersion::isOlderThanVersion(version, QStringLiteral("10.7.5"));
}

// Colour getters

hk::Obj valueIndicatorColor(rt::Id self, rt::Sel)
{
    // The same key colours the value indicator and the outline of the spread, so a theme cannot
    // set them apart.
    if (const hk::Obj c = color("surroundPannerKnobBorderColor"))
        return c;
    return rt::send<hk::Obj>(self, "customValueIndicatorColor"_sel);
}
hk::Obj spreadStrokeColor(rt::Id self, rt::Sel)
{
    if (const hk::Obj c = color("surroundPannerKnobBorderColor"))
        return c;
    return rt::send<hk::Obj>(self, "customSpreadStrokeColor"_sel);
}
hk::Obj spreadFillColor(rt::Id self, rt::Sel)
{
    if (const hk::Obj c = color("surroundPannerKnobFillColor"))
        return c;
    return rt::send<hk::Obj>(self, "customSpreadFillColor"_sel);
}

// The inverse state belongs to the panner, which is this spread node's parent, so it is asked
// there.
hk::Obj stereoSpreadFillColor(rt::Id self, rt::Sel)
{
    const bool inverse = rt::send<bool>(parentOf(self), "inverseSpread"_sel);
    if (const hk::Obj c = color(inverse ? "stereoPannerKnobAlternateFillColor" : "stereoPannerKnobFillColor"))
        return c;
    return rt::send<hk::Obj>(self, "customFillColor"_sel);
}

// Two components are a grey level and alpha; an RGB colour has four. Null is not grey.
bool isGrey(rt::Id c)
{
    return c && rt::send<std::int64_t>(c, "numberOfComponents"_sel) == 2;
}

// The host's colour is fetched first because it serves as evidence as well as fallback: for a send
// knob, a grey means the bypass key applies. With type 2 and a grey from the host the key is
// sendKnobBypassFillColor; with type 2 and an RGB colour it is sendKnobPostPanFillColor.
hk::Obj knobFillColor(rt::Id self, rt::Sel)
{
    const hk::Obj host = rt::send<hk::Obj>(self, "customFillColor"_sel);
    const QString name = nameOf(self);
    hk::Obj chosen;
    if (isPanLike(name)) {
        chosen = color("pannerKnobFillColor");
    } else if (name == QLatin1String("sendKnob")) {
        // The type is read from the object the knob represents. Values other than 0, 1 and 2
        // choose nothing and keep the host's colour.
        const std::int64_t type =
            rt::send<std::int64_t>(rt::send<hk::Obj>(self, "representedObject"_sel), "type"_sel);
        if (type == 0 || type == 1)
            chosen = color(isGrey(host) ? "sendKnobBypassFillColor" : "sendKnobFaderFillColor");
        else if (type == 2)
            chosen = color(isGrey(host) ? "sendKnobBypassFillColor" : "sendKnobPostPanFillColor");
    } else if (name == QLatin1String("inputGainKnob")) {
        chosen = color("inputGainKnobFillColor");
    }
    // Also covers knobs with other names, and themes that lack the chosen key.
    return chosen ? chosen : host;
}

// Display text

struct PeakKey
{
    // Components on a scale of 0 to 255, truncated as peakColor computes them.
    int red, green, blue;
    const char *key;
};
constexpr PeakKey kPeakKeys[] = {
    {102, 255, 127, "normalPeakLevelTitleColor"},
    {255, 255, 255, "maxPeakLevelTitleColor"},
    {255, 214, 51, "warningPeakLevelTitleColor"},
};
// The oldest hosts' normal peak colour is darker.
constexpr PeakKey kOldestPeakKeys[] = {
    {90, 229, 113, "normalPeakLevelTitleColor"},
    {255, 255, 255, "maxPeakLevelTitleColor"},
    {255, 214, 51, "warningPeakLevelTitleColor"},
};

// Only a colour of an RGB model is compared; any other passes unchanged.
hk::Obj peakColor(rt::Id c)
{
    // Type 0 is a component-based colour, and four components are RGB with alpha. The test must
    // come first, because asking a pattern or catalog colour for its red component raises an
    // exception.
    if (!c || rt::send<std::int64_t>(c, "type"_sel) != 0 ||
        rt::send<std::int64_t>(c, "numberOfComponents"_sel) != 4)
        return {};
    // The conversion truncates, and the tables rely on it: a component of 0.5 gives 127.5 and
    // becomes 127, as in the first row's blue. Rounding would give 128 and miss the row.
    const int red = int(rt::send<double>(c, "redComponent"_sel) * 255);
    const int green = int(rt::send<double>(c, "greenComponent"_sel) * 255);
    const int blue = int(rt::send<double>(c, "blueComponent"_sel) * 255);
    // A match must be exact in all three components; alpha is ignored. A matched row whose key the
    // theme lacks gives null, just as no match does.
    for (const PeakKey &peak : oldestHostForm() ? std::span(kOldestPeakKeys) : std::span(kPeakKeys))
        if (peak.red == red && peak.green == green && peak.blue == blue)
            return color(peak.key);
    return {};
}

// Replaces the colour of two displays, recognised by node name: an empty group slot, which its
// asset path reveals, and the peak level, whose meaning is read from the host's colour. The host's
// setter always runs, with its own colour when nothing was chosen.
void displaySetTextColor(rt::Id self, rt::Sel, rt::Id c)
{
    const QString name = nameOf(self);
    hk::Obj chosen;
    if (name == QLatin1String("group") &&
        hk::qstr(rt::send<hk::Obj>(self, "assetSetPath"_sel)) == QLatin1String("Displays.Empty"))
        chosen = color("emptyGroupLabelColor");
    else if (name == QLatin1String("peak"))
        chosen = peakColor(c);
    rt::send(self, "customSetTextColor:"_sel, chosen ? rt::Id(chosen) : c);
}

// EQ thumbnail title

void eqDrawTitle(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    // This one colour decides who draws the title. Without it the host does all the work and the
    // context is not touched.
    const hk::Obj labelColor = color("emptyEQLabelColor");
    if (!labelColor) {
        rt::send(self, "customDrawTitleInRect:inContext:"_sel, r, context);
        return;
    }
    CGContextSaveGState(context);
    const hk::Obj title = rt::send<hk::Obj>(self, "title"_sel);
    // An empty title draws nothing, and the host is not asked either.
    if (!hk::qstr(title).isEmpty()) {
        rt::Class *fontClass = rt::lookUpClass("NSFont");
        const double pointSize = rt::send<double>(fontClass, "smallSystemFontSize"_sel);
        const hk::Obj font = rt::send<hk::Obj>(fontClass, "systemFontOfSize:"_sel, pointSize);
        const hk::Obj text = centredTitle(title, labelColor, font);
        // Lasts until the context's state is restored at the end, so the host's later text keeps
        // its own smoothing.
        CGContextSetShouldSmoothFonts(context, false);
        rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
        rt::send(gc, "saveGraphicsState"_sel);
        rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context, false));
        // The text gets a strip one point size high, centred vertically: with r 31 high and an 11
        // point font it starts at y = 10.
        rt::send(text, "drawWithRect:options:"_sel,
                 rt::Rect{{0, (r.size.height - pointSize) / 2}, {r.size.width, pointSize}}, std::int64_t(0));
        rt::send(gc, "restoreGraphicsState"_sel);
    }
    CGContextRestoreGState(context);
}

// Surround panner

bool drawSurroundBackground(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    // The result tells the caller whether the background was drawn. An image is tried first in
    // image mode; if it is missing, the vector drawing below takes over.
    if (store().useImagesToDraw()) {
        const hk::Obj picture =
            image(imageName(bundleimagenames::kSurroundPannerImage, isHighlighted(self)), frameSize(self));
        if (picture) {
            drawImageCentred(picture, r, context);
            return true;
        }
    }
    const hk::Obj grid = color("surroundPannerKnobGridColor");
    const hk::Obj background = color("surroundPannerKnobBackgroundColor");
    // Both colours are needed, and this is tested before any drawing, so a false result leaves the
    // context clean for the host's version.
    if (!grid || !background)
        return false;
    const hk::Obj g = cgColorOf(grid);
    const hk::Obj b = cgColorOf(background);
    CGContextSaveGState(context);
    // The rim is 3 wide and reaches 1.5 outside this ellipse, so the inset of 2.5 leaves 1 unit
    // free inside r. A 40 wide r gives an ellipse 35 wide.
    rt::Rect e = NSInsetRect(r, 2.5, 2.5);
    CGContextSetFillColorWithColor(context, b);
    CGContextFillEllipseInRect(context, e);
    CGContextSetStrokeColorWithColor(context, g);
    CGContextSetLineWidth(context, 3);
    // Stroked after the fill, because the inner half of the rim has to cover the disc's edge.
    CGContextStrokeEllipseInRect(context, e);
    const double x = e.origin.x, y = e.origin.y, w = e.size.width, h = e.size.height;
    CGContextSetLineWidth(context, 0.5);
    CGContextBeginPath(context);
    // The horizontal and vertical lines of the cross run through the centre, from edge to edge.
    CGContextMoveToPoint(context, x, y + h / 2);
    CGContextAddLineToPoint(context, x + w, y + h / 2);
    CGContextMoveToPoint(context, x + w / 2, y);
    CGContextAddLineToPoint(context, x + w / 2, y + h);
    CGContextStrokePath(context);
    // The diagonals below run between the corners of the bounding box and would stick out of the
    // disc. Clipping to an ellipse 1 unit smaller cuts them off; the clip stays in force for the
    // rings too, until the state is restored.
    CGContextAddEllipseInRect(context, NSInsetRect(e, 1, 1));
    CGContextEOClip(context);
    CGContextSetLineWidth(context, 0.5);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, x, y);
    CGContextAddLineToPoint(context, x + w, y + h);
    CGContextMoveToPoint(context, x + w, y);
    CGContextAddLineToPoint(context, x, y + h);
    CGContextStrokePath(context);
    // Taken once, before e shrinks, so that the rings are evenly spaced. For an ellipse 35 wide it
    // is 4.375, and the three rings are 24.25, 15.5 and 6.75 across.
    const double d = e.size.width / 8;
    e = NSInsetRect(e, 1 + d, 1 + d);
    CGContextStrokeEllipseInRect(context, e);
    e = NSInsetRect(e, d, d);
    CGContextStrokeEllipseInRect(context, e);
    e = NSInsetRect(e, d, d);
    CGContextStrokeEllipseInRect(context, e);
    CGContextSetFillColorWithColor(context, b);
    // Filled last, to cover the crossing lines in the middle.
    CGContextFillEllipseInRect(context, e);
    CGContextRestoreGState(context);
    return true;
}

// The oldest hosts draw the background in a method of its own, which the oldest build replaces.
void oldestSurroundBackground(rt::Id self, rt::Sel cmd, rt::Rect r, rt::Id context)
{
    if (!drawSurroundBackground(self, cmd, r, context))
        // After the swap the replacing selector runs the host's own background drawing.
        rt::send(self, "customDrawBackgroundInRect:inContext:"_sel, r, context);
}

void surroundDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSaveGState(context);
    // A true result means the background is done and the host's drawing is skipped; false hands
    // the whole rectangle to the host. The saved state encloses both cases.
    if (!rt::send<bool>(self, "customDrawBackgroundInRect:inContext:"_sel, r, context))
        rt::send(self, "customDrawRect:inContext:"_sel, r, context);
    CGContextRestoreGState(context);
}

// Knob and stereo panner rings

void drawRing(rt::Id self, const rt::Rect &r, rt::Id context, bool panRing)
{
    // In image mode a node that is not pan-like gets the send ring image, selected or not. If that
    // image is missing, control falls through to the vector ring.
    if (store().useImagesToDraw()) {
        if (isPanLike(nameOf(self)))
            return; // its look is the "knobBG" layer
        const hk::Obj picture =
            image(imageName(bundleimagenames::kSendVolumeRingImage, isHighlighted(self)), frameSize(self));
        if (picture) {
            drawImageCentred(picture, r, context);
            return;
        }
    }
    const bool lit = isHighlighted(self);
    // panRing chooses the family of keys and the highlight chooses within it. A missing highlight
    // key does not fall back to the plain one; the host draws the ring instead.
    const hk::Obj ring =
        panRing ? pickKey(lit, "pannerKnobMeterBackgroundHighlightColor", "pannerKnobMeterBackgroundColor")
                : pickKey(lit, "sendKnobMeterBackgroundHighlightColor", "sendKnobMeterBackgroundColor");
    if (!ring) {
        rt::send(self, "customDrawRect:inContext:"_sel, r, context);
        return;
    }
    CGContextSaveGState(context);
    if (oldestHostForm()) {
        // The oldest hosts' ring is a filled sector of the same 310 degrees, from the centre.
        const rt::Rect e = NSInsetRect(r, 1, 1);
        const double cx = e.origin.x + e.size.width / 2, cy = e.origin.y + e.size.height / 2;
        CGContextSetFillColorWithColor(context, cgColorOf(ring));
        CGContextBeginPath(context);
        // Starting at the centre makes the arc call add a line out to its first point, and filling
        // closes the path back to the centre, which gives the sector.
        CGContextMoveToPoint(context, cx, cy);
        CGContextAddArc(context, cx, cy, e.size.width / 2, -1.1344640137963142, 4.276056667386107, 0);
        CGContextFillPath(context);
        CGContextRestoreGState(context);
        return;
    }
    // The arc's line is 3.5 wide and reaches 1.75 outside its radius, so it stays 0.75 inside r.
    // For r 30 wide the radius is 12.5 and the band runs from 10.75 to 14.25.
    const rt::Rect e = NSInsetRect(r, 2.5, 2.5);
    CGContextSetLineWidth(context, 3.5);
    CGContextSetStrokeColorWithColor(context, cgColorOf(ring));
    CGContextBeginPath(context);
    // 310 degrees from -65 to 245: the gap of 50 degrees is centred on 270.
    CGContextAddArc(context, e.origin.x + e.size.width / 2, e.origin.y + e.size.height / 2, e.size.width / 2,
                    -1.1344640137963142, 4.276056667386107, 0);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

// The node's name decides between the pan and the send colours.
void knobDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    drawRing(self, r, context, isPanLike(nameOf(self)));
}

// Takes the pan colours whatever the node is called; the name still counts in image mode, where
// drawRing tests it.
void stereoPannerDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    drawRing(self, r, context, true);
}

// Caps

void fillCap(const hk::Obj &fill, const rt::Rect &ellipse, rt::Id context)
{
    // Keeps the fill colour from leaking into the host's later drawing.
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, cgColorOf(fill));
    CGContextFillEllipseInRect(context, ellipse);
    CGContextRestoreGState(context);
}

void stereoCapDraw(rt::Id self, rt::Sel, rt::Rect r, rt::Id context, bool flipped)
{
    // Nothing is drawn in image mode, since capUpdate maintains an image layer called "dash" for
    // this cap.
    if (store().useImagesToDraw())
        return;
    const hk::Obj fill =
        pickKey(isHighlighted(self), "pannerKnobBackgroundHighlightColor", "pannerKnobBackgroundColor");
    if (!fill) {
        rt::send(self, "customDrawCapInRect:inContext:flipped:"_sel, r, context, flipped);
        return;
    }
    // Taken off each side, so with an inset of 3 a cap 20 wide is filled 14 wide.
    const double inset = oldestHostForm() ? 1.5 : 3;
    fillCap(fill, NSInsetRect(r, inset, inset), context);
}

void capDraw(rt::Id self, rt::Sel, rt::Rect r, rt::Id context, bool flipped)
{
    // A cap is identified by its parent's name but lit by its own highlight.
    const bool panParent = isPanLike(nameOf(parentOf(self)));
    const bool lit = isHighlighted(self);
    // In image mode the vector cap is never drawn: a pan cap has its "dash" layer, and another cap
    // whose image is missing stays undrawn.
    if (store().useImagesToDraw()) {
        if (panParent)
            return;
        if (const hk::Obj picture =
                image(imageName(bundleimagenames::kSendVolumeKnobImage, lit), frameSize(self)))
            drawImageCentred(picture, r, context);
        return;
    }
    // The oldest build insets on every host, by its own amounts.
    const double inset = oldestHostForm() ? (panParent ? 1.5 : 1.0)
                         : isOldCapHost() ? (panParent ? 3 : 1)
                                          : 0;
    const hk::Obj fill = panParent
                             ? pickKey(lit, "pannerKnobBackgroundHighlightColor", "pannerKnobBackgroundColor")
                             : pickKey(lit, "sendKnobBackgroundHighlightColor", "sendKnobBackgroundColor");
    if (!fill) {
        rt::send(self, "customDrawCapInRect:inContext:flipped:"_sel, r, context, flipped);
        return;
    }
    fillCap(fill, NSInsetRect(r, inset, inset), context);
}

// Image layers

enum class Trigger { Self, Parent };

// Describes one kind of image layer, so that updateImageLayer can serve four node types with the
// same steps.
struct LayerFamily
{
    // The node whose name must be pan-like for the layer to be made or updated at all.
    Trigger trigger;
    const char *layerName;
    // Gives the image's name from the highlight, the track type and whether that type uses the
    // shared panner image, in that order.
    QString (*imageName)(bool, int, bool);
    // The node whose highlight picks the image; for a cap it differs from the trigger node.
    Trigger highlightOf;
    bool copyPosition;
    // Caps also lose the contents of the presentation layer itself and have their child nodes
    // redrawn.
    bool cap;
};

void updateImageLayer(rt::Id self, rt::Value presentation, rt::Value view, const LayerFamily &family)
{
    // The host's update runs first and for every node, so nodes that are not pan-like behave as
    // before and the theme's changes come last.
    rt::send(self, "customUpdatePresentationObject:view:"_sel, presentation, view);
    const hk::Obj trigger = family.trigger == Trigger::Self ? hk::Obj(self) : parentOf(self);
    if (!isPanLike(nameOf(trigger)))
        return;
    const hk::Obj p = presentation.as<hk::Obj>();
    if (!p)
        return;
    // Removes the host's own cap picture, which would otherwise show beneath or around the image
    // layer.
    if (family.cap)
        rt::send(p, "setContents:"_sel, rt::Value());
    const QString layerName = QLatin1String(family.layerName);
    // The layer is found again by its name on later updates. Without this lookup each update would
    // stack one more sublayer.
    hk::Obj layer = sublayerWithName(p, layerName);
    if (!layer) {
        layer = rt::send<hk::Obj>(rt::lookUpClass("CALayer"), "layer"_sel);
        rt::send(layer, "setName:"_sel, hk::str(layerName));
        rt::send(layer, "setContentsGravity:"_sel, hk::str("resize"));
        rt::send(layer, "setMasksToBounds:"_sel, true);
        rt::send(p, "addSublayer:"_sel, layer);
    }
    const hk::Obj highlightNode = family.highlightOf == Trigger::Self ? hk::Obj(self) : parentOf(self);
    const int type = getTrackType(self);
    // The name is worked out anew on each update, so a change of highlight or track type swaps the
    // image in the existing layer.
    const QString name =
        family.imageName(isHighlighted(highlightNode), type, store().useSharedPannerType(type));
    const rt::Rect frame = rt::send<rt::Rect>(p, "frame"_sel);
    const hk::Obj picture = image(name, frame.size);
    // A null picture clears the contents, so an earlier image does not linger when none is found.
    rt::send(layer, "setContents:"_sel, picture);
    // The geometry is copied on each update, not only at creation, so the layer follows a node
    // that was resized.
    rt::send(layer, "setBounds:"_sel, rt::send<rt::Rect>(p, "bounds"_sel));
    if (family.copyPosition)
        rt::send(layer, "setPosition:"_sel, rt::send<rt::Point>(p, "position"_sel));
    rt::send(layer, "setAnchorPoint:"_sel, rt::send<rt::Point>(p, "anchorPoint"_sel));
    rt::send(layer, "setBackgroundColor:"_sel, rt::Value());
    // Keeps the image sharp on high-resolution displays by matching the scale of the parent layer.
    rt::send(layer, "setContentsScale:"_sel, rt::send<double>(p, "contentsScale"_sel));
    if (family.cap) {
        rt::send(layer, "setMasksToBounds:"_sel, true);
        rt::send(layer, "setContentsGravity:"_sel, hk::str("resize"));
        // Children may hold cached drawing from before the change, so their caches are dropped and
        // both display and contents are marked stale. Those without invalidateCache are passed
        // over.
        for (const hk::Obj &child : hk::items(rt::send<hk::Obj>(self, "childrenArray"_sel))) {
            if (!rt::respondsToSelector(child, "invalidateCache"_sel))
                continue;
            rt::send(child, "invalidateCache"_sel);
            rt::send(child, "setNeedsDisplay:"_sel, true);
            rt::send(child, "setNeedsUpdateContents:"_sel, true);
        }
    }
}

// The spread node is part of a panner, so both the name test and the highlight look at its parent.
constexpr LayerFamily kSpreadLayer{Trigger::Parent, "knob", &getmixerPannerKnob,
                                   Trigger::Parent, true,   false};
constexpr LayerFamily kKnobLayer{Trigger::Self, "knobBG", &getmixerPannerStereo, Trigger::Self, false, false};
// The parent's name decides whether there is a layer, but the cap's own highlight picks its image.
constexpr LayerFamily kCapLayer{Trigger::Parent, "dash", &getmixerPannerPointer, Trigger::Self, true, true};
constexpr LayerFamily kShapeLayer{Trigger::Parent, "knob", &getmixerPannerKnob, Trigger::Parent, true, false};

void spreadUpdate(rt::Id self, rt::Sel, rt::Value p, rt::Value view)
{
    updateImageLayer(self, p, view, kSpreadLayer);
}
// Registered for the knob node and for the stereo panner node, which both carry their background
// in the "knobBG" layer.
void knobUpdate(rt::Id self, rt::Sel, rt::Value p, rt::Value view)
{
    updateImageLayer(self, p, view, kKnobLayer);
}
// Shared by the stereo panner's cap and the ordinary cap node.
void capUpdate(rt::Id self, rt::Sel, rt::Value p, rt::Value view)
{
    updateImageLayer(self, p, view, kCapLayer);
}
void shapeUpdate(rt::Id self, rt::Sel, rt::Value p, rt::Value view)
{
    updateImageLayer(self, p, view, kShapeLayer);
}

} // namespace

// "pan" must match exactly and the other name only at its start: "midiAssignKnob2" passes,
// "panner" does not. The drawing methods and updateImageLayer both rely on this test, so a knob
// left undrawn in image mode is one that gets a layer.
bool isPanLike(const QString &name)
{
    return name == QLatin1String("pan") || name.startsWith(QLatin1String("midiAssignKnob"));
}

void registerMixerPannerThemeSupport()
{
    // Guards against adding the same methods twice when the function is called again.
    static rt::OnceToken token;
    rt::once(token, [] {
        // Local tables: this runs from the library's constructor, before other files' initialisers.
        const rt::MethodDefinition planar[] = {
            rt::def<&valueIndicatorColor>("customValueIndicatorColor"),
            rt::def<&spreadFillColor>("customSpreadFillColor"),
            rt::def<&spreadStrokeColor>("customSpreadStrokeColor"),
            rt::def<&surroundDrawRect>("customDrawRect:inContext:"),
            oldestHostForm() ? rt::def<&oldestSurroundBackground>("customDrawBackgroundInRect:inContext:")
                             : rt::def<&drawSurroundBackground>("customDrawBackgroundInRect:inContext:"),
        };
        // The background entry differs by host form because the signatures do: the oldest form's
        // method returns nothing, the other a bool that surroundDrawRect reads.
        rt::addCategory({"MAPlanarPannerNode", "ThemeSupport", planar, {}});
        const rt::MethodDefinition display[] = {rt::def<&displaySetTextColor>("customSetTextColor:")};
        rt::addCategory({"MADisplayNode", "ThemeSupport", display, {}});
        const rt::MethodDefinition spread[] = {
            rt::def<&stereoSpreadFillColor>("customFillColor"),
            rt::def<&spreadUpdate>("customUpdatePresentationObject:view:"),
        };
        rt::addCategory({"_MAStereoPannerSpreadNode", "ThemeSupport", spread, {}});
        const rt::MethodDefinition eq[] = {rt::def<&eqDrawTitle>("customDrawTitleInRect:inContext:")};
        rt::addCategory({"MAEQThumbnailNode", "ThemeSupport", eq, {}});
        const rt::MethodDefinition knob[] = {
            rt::def<&knobUpdate>("customUpdatePresentationObject:view:"),
            rt::def<&knobFillColor>("customFillColor"),
            rt::def<&knobDrawRect>("customDrawRect:inContext:"),
        };
        rt::addCategory({"MAKnobNode", "ThemeSupport", knob, {}});
        const rt::MethodDefinition stereo[] = {
            rt::def<&stereoPannerDrawRect>("customDrawRect:inContext:"),
            rt::def<&knobUpdate>("customUpdatePresentationObject:view:"),
        };
        // Has no fill colour entry, unlike the knob node; only the ring and the image layer are
        // themed here.
        rt::addCategory({"MAStereoPannerNode", "ThemeSupport", stereo, {}});
        const rt::MethodDefinition stereoCap[] = {
            rt::def<&capUpdate>("customUpdatePresentationObject:view:"),
            rt::def<&stereoCapDraw>("customDrawCapInRect:inContext:flipped:"),
        };
        rt::addCategory({"_MAStereoPannerCapNode", "ThemeSupport", stereoCap, {}});
        const rt::MethodDefinition cap[] = {
            rt::def<&capUpdate>("customUpdatePresentationObject:view:"),
            rt::def<&capDraw>("customDrawCapInRect:inContext:flipped:"),
        };
        rt::addCategory({"_MACapNode", "ThemeSupport", cap, {}});
        const rt::MethodDefinition shape[] = {rt::def<&shapeUpdate>("customUpdatePresentationObject:view:")};
        // Reaches every shape node, but updateImageLayer stops after the host's own update unless
        // the parent is pan-like.
        rt::addCategory({"MAShapeNode", "ThemeSupport", shape, {}});
    });
}

} // namespace bundle
