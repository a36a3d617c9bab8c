// CALayer: a tree of layers with geometry (bounds, position, anchor point), contents (an image
// scaled by its gravity), background, border, corner radius and masking; named sublayers are
// found by their name. renderInContext: draws a layer tree with the drawing layer.

#include "accessors.h"
#include "imagedata.h"
#include "names.h"
#include "viewdata.h"

namespace hk {

namespace {

// Keeps a tree of layers and draws it into a CGContext. Every layer object carries a LayerData,
// reached by generated accessors for plain members and by the functions here where more than a
// store is needed. A parent owns its sublayers and a child points back weakly; insertSublayer and
// removeFromSuperlayer change both ends together. Drawing goes through renderLayerParts, which
// paints background, contents, sublayers and border in that order and recurses by way of
// renderLayerContent. registerLayerClasses has to run first, since it binds the slot that state
// access depends on.
struct LayerData
{
    Obj name;
    NSRect bounds;
    NSPoint position;
    // A fraction of the bounds size: 0.5, 0.5 puts position at the middle of the frame.
    NSPoint anchorPoint{0.5, 0.5};
    Obj contents;
    Obj contentsGravity;
    bool masksToBounds = false;
    Obj backgroundColor;
    // Divides pixel sizes in contentsImage, so setContentsScale keeps it above zero.
    double contentsScale = 1;
    double cornerRadius = 0;
    double borderWidth = 0;
    Obj borderColor;
    double opacity = 1;
    bool hidden = false;
    bool needsDisplay = false;
    // Strong references in drawing order: a later entry is painted over an earlier one.
    std::vector<Obj> sublayers;
    // Weak, because the parent already holds the child and a strong link back would keep both
    // alive.
    rt::Weak<rt::Object> superlayer;
    rt::Weak<rt::Object> delegate;
};

IvarSlot<LayerData> g_layer;
rt::Class *g_layerClass = nullptr;

LayerData &data(rt::Id self)
{
    return g_layer(self);
}

// The frame is derived, not stored: position (60, 40), anchor (0.5, 0.5) and size 100 by 40 give
// the origin (60 - 50, 40 - 20) = (10, 20).
NSRect frameOf(const LayerData &d)
{
    return NSMakeRect(d.position.x - d.anchorPoint.x * d.bounds.size.width,
                      d.position.y - d.anchorPoint.y * d.bounds.size.height, d.bounds.size.width,
                      d.bounds.size.height);
}

// Sends alloc and init to the receiving class, so a subclass gets an instance of itself.
Obj layerC(rt::Class *self, rt::Sel)
{
    return rt::send<Obj>(rt::send<Obj>(self, "alloc"_sel), "init"_sel);
}

rt::Id init(rt::Id self, rt::Sel)
{
    data(self).contentsGravity = str(kCAGravityResize);
    return self;
}

NSRect frame(rt::Id self, rt::Sel)
{
    return frameOf(data(self));
}
// The inverse of frameOf: the size goes to bounds, whose origin stays, and position moves so that
// frameOf gives r back. The frame (10, 20, 100, 40) with the default anchor sets position to (60,
// 40).
void setFrame(rt::Id self, rt::Sel, NSRect r)
{
    LayerData &d = data(self);
    d.bounds.size = r.size;
    d.position = {r.origin.x + d.anchorPoint.x * r.size.width, r.origin.y + d.anchorPoint.y * r.size.height};
}
void setContentsScale(rt::Id self, rt::Sel, double s)
{
    // Zero, negative and NaN values fail the comparison and become 1.
    data(self).contentsScale = s > 0 ? s : 1;
}
// A layer without sublayers answers nil, not an empty array.
rt::Value sublayers(rt::Id self, rt::Sel)
{
    return data(self).sublayers.empty() ? rt::Value() : rt::Value(array(data(self).sublayers));
}

void removeFromSuperlayer(rt::Id self, rt::Sel)
{
    // Locked into a strong reference, so the parent stays alive while its list is edited.
    Obj parent = data(self).superlayer.lock();
    data(self).superlayer.reset();
    if (!parent)
        return;
    Obj keep(self); // released after the parent no longer lists it
    std::erase_if(data(parent).sublayers, [self](const Obj &l) { return l.get() == self; });
}

void insertSublayer(rt::Id self, rt::Sel, rt::Id layer, std::int64_t index)
{
    if (!layer || layer == self)
        return;
    // The old parent may hold the last reference, so the layer is kept alive until the new list
    // has it.
    Obj held(layer);
    removeFromSuperlayer(layer, {});
    auto &list = data(self).sublayers;
    // Clamped after the removal, so the index counts places without the moved layer: moving A to 2
    // in [A, B, C] leaves [B, C] first and then gives [B, C, A].
    index = std::clamp<std::int64_t>(index, 0, std::int64_t(list.size()));
    list.insert(list.begin() + index, held);
    data(layer).superlayer = self;
}

void addSublayer(rt::Id self, rt::Sel, rt::Id layer)
{
    // INT64_MAX is clamped to the size of the list, which appends.
    insertSublayer(self, {}, layer, INT64_MAX);
}
void setNeedsDisplay(rt::Id self, rt::Sel)
{
    data(self).needsDisplay = true;
}
void renderInContext(rt::Id self, rt::Sel, rt::Id cg)
{
    renderLayerContent(self, cg, false);
}

// superlayer has a getter only: setting it alone would leave it out of step with the parent's
// list.
HK_METHODS(
    kMethods, rt::def<&init>("init"), getter<g_layer, &LayerData::name>("name"),
    copySetter<g_layer, &LayerData::name>("setName:"), getter<g_layer, &LayerData::bounds>("bounds"),
    setter<g_layer, &LayerData::bounds>("setBounds:"), getter<g_layer, &LayerData::position>("position"),
    setter<g_layer, &LayerData::position>("setPosition:"),
    getter<g_layer, &LayerData::anchorPoint>("anchorPoint"),
    setter<g_layer, &LayerData::anchorPoint>("setAnchorPoint:"), rt::def<&frame>("frame"),
    rt::def<&setFrame>("setFrame:"), getter<g_layer, &LayerData::contents>("contents"),
    setter<g_layer, &LayerData::contents>("setContents:"),
    getter<g_layer, &LayerData::contentsGravity>("contentsGravity"),
    setter<g_layer, &LayerData::contentsGravity>("setContentsGravity:"),
    getter<g_layer, &LayerData::masksToBounds>("masksToBounds"),
    setter<g_layer, &LayerData::masksToBounds>("setMasksToBounds:"),
    getter<g_layer, &LayerData::backgroundColor>("backgroundColor"),
    setter<g_layer, &LayerData::backgroundColor>("setBackgroundColor:"),
    getter<g_layer, &LayerData::contentsScale>("contentsScale"),
    rt::def<&setContentsScale>("setContentsScale:"),
    getter<g_layer, &LayerData::cornerRadius>("cornerRadius"),
    setter<g_layer, &LayerData::cornerRadius>("setCornerRadius:"),
    getter<g_layer, &LayerData::borderWidth>("borderWidth"),
    setter<g_layer, &LayerData::borderWidth>("setBorderWidth:"),
    getter<g_layer, &LayerData::borderColor>("borderColor"),
    setter<g_layer, &LayerData::borderColor>("setBorderColor:"),
    getter<g_layer, &LayerData::opacity>("opacity"), setter<g_layer, &LayerData::opacity>("setOpacity:"),
    getter<g_layer, &LayerData::hidden>("isHidden"), setter<g_layer, &LayerData::hidden>("setHidden:"),
    rt::def<&sublayers>("sublayers"), getter<g_layer, &LayerData::superlayer>("superlayer"),
    getter<g_layer, &LayerData::delegate>("delegate"), setter<g_layer, &LayerData::delegate>("setDelegate:"),
    rt::def<&removeFromSuperlayer>("removeFromSuperlayer"), rt::def<&addSublayer>("addSublayer:"),
    rt::def<&insertSublayer>("insertSublayer:atIndex:"), rt::def<&setNeedsDisplay>("setNeedsDisplay"),
    getter<g_layer, &LayerData::needsDisplay>("needsDisplay"), rt::def<&renderInContext>("renderInContext:"))
HK_METHODS(kClassMethods, rt::def<&layerC>("layer"))

QPainterPath roundedBounds(const LayerData &d)
{
    QPainterPath p;
    const QRectF r(d.bounds.origin.x, d.bounds.origin.y, d.bounds.size.width, d.bounds.size.height);
    // Each radius is limited to half its own side, so a radius of 30 on 100 by 40 becomes 30
    // across and 20 down.
    if (d.cornerRadius > 0)
        p.addRoundedRect(r, std::min(d.cornerRadius, r.width() / 2),
                         std::min(d.cornerRadius, r.height() / 2));
    else
        p.addRect(r);
    return p;
}

// The contents as an image object with its pixels and space.
bool contentsImage(rt::Id contents, QImage &image, bool &calibrated, NSSize &natural, double scale)
{
    if (!contents)
        return false;
    if (!imageOf(contents).isNull()) {
        image = imageOf(contents);
        calibrated = isCalibratedImage(contents);
        // Pixels become points here: 200 pixels at a scale of 2 are 100 points wide.
        natural = {image.width() / scale, image.height() / scale};
        return true;
    }
    if (isKind(contents, "NSImage")) {
        const Obj cg = rt::send<Obj>(contents, "CGImageForProposedRect:context:hints:"_sel,
                                     static_cast<NSRect *>(nullptr), nullptr, nullptr);
        image = imageOf(cg);
        calibrated = isCalibratedImage(cg);
        // An NSImage states its own size in points, so the layer's scale is not applied.
        natural = rt::send<NSSize>(contents, "size"_sel);
        return !image.isNull();
    }
    return false;
}

void drawContents(const LayerData &d, rt::Id cg, bool flipped)
{
    QImage image;
    bool calibrated = false;
    NSSize natural;
    if (!contentsImage(d.contents, image, calibrated, natural, d.contentsScale))
        return;
    // Filling the bounds is the result for resize, for gravities not handled below and for an
    // aspect fit of an image with an empty side.
    NSRect to = d.bounds;
    const QString gravity = qstr(d.contentsGravity);
    if (gravity == QLatin1String(kCAGravityCenter)) {
        to = NSMakeRect(NSMidX(d.bounds) - natural.width / 2, NSMidY(d.bounds) - natural.height / 2,
                        natural.width, natural.height);
    } else if (gravity == QLatin1String(kCAGravityResizeAspect) && natural.width > 0 && natural.height > 0) {
        // The smaller ratio makes the whole image fit: 200 by 100 in bounds of 100 by 100 gives
        // 0.5, so 100 by 50, centred.
        const double s = std::min(d.bounds.size.width / natural.width, d.bounds.size.height / natural.height);
        to = NSMakeRect(NSMidX(d.bounds) - natural.width * s / 2, NSMidY(d.bounds) - natural.height * s / 2,
                        natural.width * s, natural.height * s);
    }
    drawImageInContext(cg, image, calibrated, QRectF(0, 0, image.width(), image.height()), to, !flipped);
}

} // namespace

void registerLayerClasses()
{
    g_layerClass = rt::ClassBuilder("CALayer", rt::rootClass())
                       .ivar<LayerData>("_hkLayer")
                       .methods(kMethods())
                       .classMethods(kClassMethods())
                       .registerClass();
    g_layer.bind(g_layerClass, "_hkLayer");
}

bool isLayer(rt::Id object)
{
    return g_layer.find(object) != nullptr;
}

void renderLayerContent(rt::Id layer, rt::Id cg, bool flipped)
{
    // Sublayers are drawn through here, so they get all their parts even when the parent was asked
    // for only some.
    renderLayerParts(layer, cg, flipped, LayerAll);
}

void renderLayerParts(rt::Id layer, rt::Id cg, bool flipped, unsigned parts)
{
    const LayerData *found = g_layer.find(layer);
    if (!found || found->hidden || !isContext(cg))
        return;
    // A copy, which holds the sublayers and colours while drawing sends messages that could change
    // the layer.
    const LayerData d = *found;
    CGContextSaveGState(cg);
    CGContextSetAlpha(cg, std::clamp(d.opacity, 0.0, 1.0));
    const QPainterPath shape = roundedBounds(d);
    if (d.backgroundColor && (parts & LayerBackground)) {
        CGContextSaveGState(cg);
        CGContextSetFillColorWithColor(cg, d.backgroundColor);
        CGContextBeginPath(cg);
        addPathToContext(cg, shape);
        CGContextFillPath(cg);
        CGContextRestoreGState(cg);
    }
    // This clip lasts until the final restore, so it also cuts the contents, sublayers and border.
    if (d.masksToBounds) {
        CGContextBeginPath(cg);
        addPathToContext(cg, shape);
        CGContextClip(cg);
    }
    if (parts & LayerContents)
        drawContents(d, cg, flipped);
    for (const Obj &sub : (parts & LayerSublayers) ? d.sublayers : std::vector<Obj>{}) {
        const LayerData *s = g_layer.find(sub);
        if (!s || s->hidden)
            continue;
        const NSRect f = frameOf(*s);
        CGContextSaveGState(cg);
        // Puts the sublayer's bounds origin on its frame origin: frame origin (10, 20) and bounds
        // origin (5, 0) move by (5, 20), so its point (5, 0) lands on (10, 20).
        CGContextTranslateCTM(cg, f.origin.x - s->bounds.origin.x, f.origin.y - s->bounds.origin.y);
        renderLayerContent(sub, cg, flipped);
        CGContextRestoreGState(cg);
    }
    if (d.borderWidth > 0 && d.borderColor && (parts & LayerBorder)) {
        CGContextSetStrokeColorWithColor(cg, d.borderColor);
        CGContextSetLineWidth(cg, d.borderWidth);
        CGContextBeginPath(cg);
        LayerData border;
        border.bounds = NSInsetRect(d.bounds, d.borderWidth / 2, d.borderWidth / 2);
        border.cornerRadius = d.cornerRadius;
        addPathToContext(cg, roundedBounds(border));
        CGContextStrokePath(cg);
    }
    CGContextRestoreGState(cg);
}

} // namespace hk
