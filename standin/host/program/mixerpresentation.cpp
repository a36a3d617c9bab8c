// The strip's remaining nodes and the nodes' presentation layers. Each node draws through its own
// getters and drawing methods, reached by message send; a node's presentation layer is updated
// before the node draws and composited over its drawing, so sublayers set on it show in the window.

#include "mixerpresentation.h"

#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"
#include "runtime/associations.h"

#include <QImage>
#include <cmath>

namespace standin {

namespace {

// The host's own colours of these nodes.
const Color kSurroundDisc = Color::srgb(0.10, 0.10, 0.11);
const Color kSurroundIndicator = Color::srgb(0.75, 0.75, 0.78);
const Color kSurroundSpreadFill = Color::srgb(0.30, 0.40, 0.55);
const Color kSurroundSpreadStroke = Color::srgb(0.55, 0.65, 0.80);
const Color kStereoSpread = Color::srgb(0.40, 0.52, 0.62);
const Color kPointer = Color::srgb(0.92, 0.92, 0.94);
const Color kEQBackground = Color::srgb(0.08, 0.08, 0.09);
const Color kEQCurve = Color::srgb(0.30, 0.55, 0.75);
const Color kEQTitle = Color::srgb(0.55, 0.55, 0.58);
const Color kMeterTexture = Color::srgb(0.12, 0.12, 0.13);
const Color kMeterLevel = Color::srgb(0.20, 0.80, 0.30);
const Color kFaderTrack = Color::srgb(0.25, 0.25, 0.27);
const Color kFaderKnob = Color::srgb(0.62, 0.62, 0.65);
const Color kFaderKnobLine = Color::srgb(0.10, 0.10, 0.10);

// The key under which a node keeps its presentation layer.
const char g_presentationKey = 0;

const Slot<Obj> g_imageContents("MAImageNode", "_contents");

rt::Rect bounds(const rt::Rect &r)
{
    return {{0, 0}, r.size};
}

Obj cg(rt::Id color)
{
    return color ? rt::send<Obj>(color, "CGColor"_sel) : Obj();
}

// An image of the size in pixels filled with one colour, and a line across its middle if asked.
Obj solidImage(std::size_t width, std::size_t height, const Color &fill, const Color *line = nullptr)
{
    const Obj context = CGBitmapContextCreate(width, height);
    CGContextSetFillColorWithColor(context, hk::makeCGColor(fill).get());
    CGContextFillRect(context, {{0, 0}, {double(width), double(height)}});
    if (line) {
        CGContextSetFillColorWithColor(context, hk::makeCGColor(*line).get());
        CGContextFillRect(context, {{0, double(height) / 2 - 1}, {double(width), 2}});
    }
    return CGBitmapContextCreateImage(context);
}

// MAPlanarPannerNode: a disc with the spread region and the value indicator, each in the colour
// its getter gives.
void planarDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSaveGState(context);
    // The oldest releases draw the disc in a method of its own (their table adds it).
    if (rt::respondsToSelector(self, "drawBackgroundInRect:inContext:"_sel)) {
        rt::send(self, "drawBackgroundInRect:inContext:"_sel, r, context);
    } else {
        CGContextSetFillColorWithColor(context, hk::makeCGColor(kSurroundDisc).get());
        CGContextFillEllipseInRect(context, NSInsetRect(r, 2, 2));
    }
    const rt::Rect spread = NSInsetRect(r, 6, 6);
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(self, "spreadFillColor"_sel)).get());
    CGContextFillEllipseInRect(context, spread);
    CGContextSetStrokeColorWithColor(context, cg(rt::send<Obj>(self, "spreadStrokeColor"_sel)).get());
    CGContextSetLineWidth(context, 1);
    CGContextStrokeEllipseInRect(context, spread);
    const double cx = r.origin.x + r.size.width / 2;
    const double cy = r.origin.y + r.size.height / 2;
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(self, "valueIndicatorColor"_sel)).get());
    CGContextFillEllipseInRect(context, {{cx - 2, cy + 4}, {4, 4}});
    CGContextRestoreGState(context);
}
Obj planarValueIndicatorColor(rt::Id, rt::Sel)
{
    return hk::makeColor(kSurroundIndicator);
}
Obj planarSpreadFillColor(rt::Id, rt::Sel)
{
    return hk::makeColor(kSurroundSpreadFill);
}
Obj planarSpreadStrokeColor(rt::Id, rt::Sel)
{
    return hk::makeColor(kSurroundSpreadStroke);
}

// _MAStereoPannerSpreadNode: the band between the panner's ring and its cap, in the stereo
// panner's fill colour of the host's lists (its own blue without one).
Obj spreadFillColor(rt::Id, rt::Sel)
{
    if (Obj fill = mixerAssetColor(QStringLiteral("Mixer.StereoPanner.fillColor")))
        return fill;
    return hk::makeColor(kStereoSpread);
}
void spreadDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(self, "fillColor"_sel)).get());
    CGContextFillEllipseInRect(context, NSInsetRect(r, 4, 4));
    CGContextRestoreGState(context);
}

// MAShapeNode: the pan pointer, from the centre up.
void shapeDrawRect(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    const double cx = r.origin.x + r.size.width / 2;
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kPointer).get());
    CGContextFillRect(context, {{cx - 1, r.origin.y + r.size.height / 2}, {2, r.size.height / 2 - 4}});
    CGContextRestoreGState(context);
}

// MAEQThumbnailNode: its background and curve, then its title drawn in its own space.
Obj eqTitle(rt::Id, rt::Sel)
{
    return hk::str("EQ");
}
void eqDrawTitle(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    rt::Class *fontClass = rt::lookUpClass("NSFont");
    const double size = rt::send<double>(fontClass, "smallSystemFontSize"_sel);
    const Obj attributes =
        hk::dictionary({{hk::str("NSFont"), rt::send<Obj>(fontClass, "systemFontOfSize:"_sel, size)},
                        {hk::str("NSColor"), hk::makeColor(kEQTitle)}});
    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    rt::send(gc, "saveGraphicsState"_sel);
    rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context, false));
    rt::send(rt::send<Obj>(self, "title"_sel).get(), "drawAtPoint:withAttributes:"_sel,
             rt::Point{r.size.width / 2 - 6, (r.size.height - size) / 2}, attributes.get());
    rt::send(gc, "restoreGraphicsState"_sel);
}
void eqDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kEQBackground).get());
    CGContextFillRect(context, r);
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kEQCurve).get());
    CGContextFillRect(context, {{r.origin.x + 2, r.origin.y + 1}, {r.size.width - 4, 1}});
    CGContextTranslateCTM(context, r.origin.x, r.origin.y);
    rt::send(self, "drawTitleInRect:inContext:"_sel, bounds(r), context);
    CGContextRestoreGState(context);
}

// MALevelNodeBackgroundTextureCache: the meters' background, one image per request.
rt::Value textureNamed(rt::Class *, rt::Sel, rt::Id, rt::Size size, double scale)
{
    const auto w = std::size_t(size.width * scale);
    const auto h = std::size_t(size.height * scale);
    if (w == 0 || h == 0)
        return {};
    return rt::Value(solidImage(w, h, kMeterTexture));
}

// The level meter: its background texture, then the level from the bottom.
void levelDrawRect(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    const Obj texture = rt::send<Obj>(rt::lookUpClass("MALevelNodeBackgroundTextureCache"),
                                      "backgroundTextureNamed:withSize:constentScale:"_sel,
                                      hk::str("levelMeterBackground").get(), r.size, 1.0);
    if (texture)
        CGContextDrawImage(context, r, texture);
    // The level from the bottom, a band for each stop of the host's level gradient (its own green
    // where a stop is missing).
    CGContextSaveGState(context);
    constexpr int kStops = 5;
    for (int i = 0; i < kStops; ++i) {
        const Obj stop = mixerAssetColor(
            QStringLiteral("Colors.Mixer.ChannelStrip_LevelIndicatorLinearOutput.gradient.[%1].color")
                .arg(i));
        CGContextSetFillColorWithColor(context, stop ? cg(stop).get() : hk::makeCGColor(kMeterLevel).get());
        const double band = std::floor(r.size.height * 0.6 / kStops);
        CGContextFillRect(context, {{r.origin.x, r.origin.y + band * i}, {r.size.width, band}});
    }
    CGContextRestoreGState(context);
}

// MAFaderNode: its track; its knob is a child whose contents the fader sets.
std::int64_t faderMode(rt::Id, rt::Sel)
{
    return 0;
}
Obj faderChildNamed(rt::Id self, rt::Sel, rt::Id name)
{
    const QString wanted = hk::qstr(name);
    for (const Obj &child : hk::items(rt::send<Obj>(self, "childrenArray"_sel)))
        if (hk::qstr(rt::send<Obj>(child, "name"_sel)) == wanted)
            return child;
    return {};
}
void faderUpdateKnob(rt::Id self, rt::Sel)
{
    // The oldest releases' fader is a slider, and its knob is named after it.
    const char *knobName =
        rt::className(self) == std::string_view("MASliderNode") ? "slider knob" : "fader knob";
    const Obj knob = rt::send<Obj>(self, "childNodeWithName:"_sel, hk::str(knobName).get());
    if (!knob)
        return;
    const rt::Size size = rt::send<rt::Rect>(knob, "frame"_sel).size;
    rt::send(
        knob, "setContents:"_sel,
        solidImage(std::size_t(size.width), std::size_t(size.height), kFaderKnob, &kFaderKnobLine).get());
}
void faderUpdatePresentation(rt::Id self, rt::Sel, rt::Id, rt::Id)
{
    rt::send(self, "updateFaderKnob"_sel);
}
void faderDrawRect(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kFaderTrack).get());
    CGContextFillRect(context, {{r.origin.x + r.size.width / 2 - 1, r.origin.y}, {2, r.size.height}});
    CGContextRestoreGState(context);
}

// MAImageNode: a node showing an image (the platform's image or a Core Graphics one) scaled to
// its frame.
Obj imageContents(rt::Id self, rt::Sel)
{
    return g_imageContents(self);
}
void imageSetContents(rt::Id self, rt::Sel, rt::Id contents)
{
    g_imageContents(self) = Obj(contents);
}
void imageDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    Obj contents = rt::send<Obj>(self, "contents"_sel);
    if (contents && rt::isKindOfClass(contents, rt::lookUpClass("NSImage")))
        contents = rt::send<Obj>(contents, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                 rt::Value(), rt::Value());
    if (contents)
        CGContextDrawImage(context, r, contents);
}

Obj part(const char *cls, const char *name, const rt::Rect &frame, rt::Id parent)
{
    Obj node = makeNode(cls, QString::fromLatin1(name), frame);
    addChildNode(parent, node);
    return node;
}

void shareHighlight(rt::Id node, std::int64_t state)
{
    for (const Obj &child : hk::items(rt::send<Obj>(node, "childrenArray"_sel))) {
        rt::send(child, "setHighlightState:"_sel, state);
        shareHighlight(child, state);
    }
}

} // namespace

void addPannerParts(rt::Id panner)
{
    const rt::Rect frame = rt::send<rt::Rect>(panner, "frame"_sel);
    part("_MAStereoPannerSpreadNode", "spread", frame, panner);
    part("MAShapeNode", "pointer", frame, panner);
}

namespace {

// A dynamic scale's picture, as the host draws its scales from 11.2: white at 40 % for numbers
// and ticks, opaque white for the 0 dB marks. `numbers` columns from the left hold numbers.
Obj scalePicture(int width, int height, int numbers, bool zeroMark)
{
    QImage pixels(width, height, QImage::Format_ARGB32);
    pixels.fill(Qt::transparent);
    const QRgb faint = qRgba(255, 255, 255, 102);
    for (int y = 1; y < height; y += 4) {
        for (int x = 0; x < numbers; x += 2)
            pixels.setPixel(x, y, faint);
        for (int x = numbers; x < width; ++x)
            pixels.setPixel(x, y, faint);
    }
    if (zeroMark)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, height / 2, qRgba(255, 255, 255, 255));
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                         hk::makeCGImage(pixels).get(), rt::Size{double(width), double(height)});
}

void addDynamicScale(rt::Id strip, const char *name, const rt::Rect &frame, int numbers, bool zeroMark)
{
    const Obj scale = part("MAGUI.MADynamicScaleNode", name, frame, strip);
    rt::send(scale, "setContents:"_sel,
             scalePicture(int(frame.size.width), int(frame.size.height), numbers, zeroMark).get());
}

} // namespace

void addStripMeters(rt::Id strip, double x)
{
    // From 11.2 the volume and level scales are pictures the host makes.
    if (rt::lookUpClass("MAGUI.MADynamicScaleNode")) {
        addDynamicScale(strip, "volumeScale", {{x + 4, 251}, {20, 12}}, 0, true);
        addDynamicScale(strip, "levelScale", {{x + 38, 172}, {10, 34}}, 8, false);
    }
    part("MAEQThumbnailNode", "eq", {{x + 4, 337}, {62, 12}}, strip);
    part("MALevelMeterNode", "level", {{x + 48, 156}, {6, 50}}, strip);
    // Releases whose table has the slider class show it in place of the fader.
    const bool slider = rt::lookUpClass("MASliderNode") != nullptr;
    const Obj fader =
        part(slider ? "MASliderNode" : "MAFaderNode", "fader", {{x + 56, 156}, {12, 50}}, strip);
    part("MAImageNode", slider ? "slider knob" : "fader knob", {{x + 56, 172}, {12, 24}}, fader);
}

Obj addSurroundPanner(rt::Id strip, double x)
{
    return part("MAPlanarPannerNode", "surround", {{x + 16, 256}, {40, 40}}, strip);
}

void shareStripHighlight(rt::Id strip)
{
    shareHighlight(strip, rt::send<std::int64_t>(strip, "highlightState"_sel));
}

Obj presentationLayer(rt::Id node)
{
    if (Obj layer = rt::associatedObject(node, &g_presentationKey))
        return layer;
    Obj layer = rt::send<Obj>(rt::lookUpClass("CALayer"), "layer"_sel);
    rt::send(layer, "setAnchorPoint:"_sel, rt::Point{0, 0});
    rt::send(layer, "setFrame:"_sel, bounds(rt::send<rt::Rect>(node, "frame"_sel)));
    rt::setAssociatedObject(node, &g_presentationKey, layer, rt::AssociationPolicy::RetainNonatomic);
    return layer;
}

void presentNodeTree(rt::Id node, rt::Id view, CGContextRef context)
{
    // Strips and buttons are brought up to date by the view itself.
    const std::string_view cls = rt::className(node);
    const bool layered = cls != "MAStripNode" && cls != "MAButtonNode";
    Obj layer;
    if (layered) {
        layer = presentationLayer(node);
        rt::send(node, "updatePresentationObject:view:"_sel, layer.get(), view);
    }
    const rt::Rect frame = rt::send<rt::Rect>(node, "frame"_sel);
    rt::send(node, "drawRect:inContext:"_sel, frame, context);
    if (layer && rt::send<Obj>(layer, "sublayers"_sel)) {
        CGContextSaveGState(context);
        CGContextTranslateCTM(context, frame.origin.x, frame.origin.y);
        rt::send(layer, "renderInContext:"_sel, context);
        CGContextRestoreGState(context);
    }
    for (const Obj &child : hk::items(rt::send<Obj>(node, "childrenArray"_sel)))
        presentNodeTree(child, view, context);
}

STANDIN_METHODS(planarPannerNodeMethods, rt::def<&planarDrawRect>("drawRect:inContext:"),
                rt::def<&planarValueIndicatorColor>("valueIndicatorColor"),
                rt::def<&planarSpreadFillColor>("spreadFillColor"),
                rt::def<&planarSpreadStrokeColor>("spreadStrokeColor"))
STANDIN_METHODS(stereoSpreadNodeMethods, rt::def<&spreadDrawRect>("drawRect:inContext:"),
                rt::def<&spreadFillColor>("fillColor"))
STANDIN_METHODS(shapeNodeMethods, rt::def<&shapeDrawRect>("drawRect:inContext:"))
STANDIN_METHODS(eqThumbnailNodeMethods, rt::def<&eqDrawRect>("drawRect:inContext:"),
                rt::def<&eqDrawTitle>("drawTitleInRect:inContext:"), rt::def<&eqTitle>("title"))
STANDIN_METHODS(levelMeterNodeMethods, rt::def<&levelDrawRect>("drawRect:inContext:"))
STANDIN_METHODS(levelTextureCacheClassMethods,
                rt::def<&textureNamed>("backgroundTextureNamed:withSize:constentScale:"))
STANDIN_METHODS(faderNodeMethods, rt::def<&faderDrawRect>("drawRect:inContext:"),
                rt::def<&faderMode>("faderMode"), rt::def<&faderChildNamed>("childNodeWithName:"),
                rt::def<&faderUpdateKnob>("updateFaderKnob"),
                rt::def<&faderUpdatePresentation>("updatePresentationObject:view:"))
STANDIN_METHODS(imageNodeMethods, rt::def<&imageDrawRect>("drawRect:inContext:"),
                rt::def<&imageContents>("contents"), rt::def<&imageSetContents>("setContents:"))
std::span<const rt::IvarDefinition> imageNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_contents", &rt::ivarType<Obj>()}};
    return table;
}

} // namespace standin
