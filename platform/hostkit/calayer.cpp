// CALayer: a tree of layers with geometry (bounds, position, anchor point), contents (an image
// scaled by its gravity), background, border, corner radius and masking; named sublayers are
// found by their name. renderInContext: draws a layer tree with the drawing layer.

#include "imagedata.h"
#include "names.h"
#include "viewdata.h"

namespace hk {

namespace {

struct LayerData
{
    Obj name;
    NSRect bounds;
    NSPoint position;
    NSPoint anchorPoint{0.5, 0.5};
    Obj contents;
    Obj contentsGravity;
    bool masksToBounds = false;
    Obj backgroundColor;
    double contentsScale = 1;
    double cornerRadius = 0;
    double borderWidth = 0;
    Obj borderColor;
    double opacity = 1;
    bool hidden = false;
    bool needsDisplay = false;
    std::vector<Obj> sublayers;
    rt::Weak<rt::Object> superlayer;
    rt::Weak<rt::Object> delegate;
};

IvarSlot<LayerData> g_layer;
rt::Class *g_layerClass = nullptr;

LayerData &data(rt::Id self)
{
    return g_layer(self);
}

NSRect frameOf(const LayerData &d)
{
    return NSMakeRect(d.position.x - d.anchorPoint.x * d.bounds.size.width,
                      d.position.y - d.anchorPoint.y * d.bounds.size.height, d.bounds.size.width,
                      d.bounds.size.height);
}

Obj layerC(rt::Class *self, rt::Sel)
{
    return rt::send<Obj>(rt::send<Obj>(self, "alloc"_sel), "init"_sel);
}

rt::Id init(rt::Id self, rt::Sel)
{
    data(self).contentsGravity = str(kCAGravityResize);
    return self;
}

rt::Id name(rt::Id self, rt::Sel)
{
    return data(self).name;
}
void setName(rt::Id self, rt::Sel, rt::Id n)
{
    data(self).name = rt::send<Obj>(n, "copy"_sel);
}
NSRect bounds(rt::Id self, rt::Sel)
{
    return data(self).bounds;
}
void setBounds(rt::Id self, rt::Sel, NSRect r)
{
    data(self).bounds = r;
}
NSPoint position(rt::Id self, rt::Sel)
{
    return data(self).position;
}
void setPosition(rt::Id self, rt::Sel, NSPoint p)
{
    data(self).position = p;
}
NSPoint anchorPoint(rt::Id self, rt::Sel)
{
    return data(self).anchorPoint;
}
void setAnchorPoint(rt::Id self, rt::Sel, NSPoint p)
{
    data(self).anchorPoint = p;
}
NSRect frame(rt::Id self, rt::Sel)
{
    return frameOf(data(self));
}
void setFrame(rt::Id self, rt::Sel, NSRect r)
{
    LayerData &d = data(self);
    d.bounds.size = r.size;
    d.position = {r.origin.x + d.anchorPoint.x * r.size.width, r.origin.y + d.anchorPoint.y * r.size.height};
}
rt::Id contents(rt::Id self, rt::Sel)
{
    return data(self).contents;
}
void setContents(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).contents = Obj(c);
}
rt::Id gravity(rt::Id self, rt::Sel)
{
    return data(self).contentsGravity;
}
void setGravity(rt::Id self, rt::Sel, rt::Id g)
{
    data(self).contentsGravity = Obj(g);
}
bool masksToBounds(rt::Id self, rt::Sel)
{
    return data(self).masksToBounds;
}
void setMasksToBounds(rt::Id self, rt::Sel, bool m)
{
    data(self).masksToBounds = m;
}
rt::Id backgroundColor(rt::Id self, rt::Sel)
{
    return data(self).backgroundColor;
}
void setBackgroundColor(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).backgroundColor = Obj(c);
}
double contentsScale(rt::Id self, rt::Sel)
{
    return data(self).contentsScale;
}
void setContentsScale(rt::Id self, rt::Sel, double s)
{
    data(self).contentsScale = s > 0 ? s : 1;
}
double cornerRadius(rt::Id self, rt::Sel)
{
    return data(self).cornerRadius;
}
void setCornerRadius(rt::Id self, rt::Sel, double r)
{
    data(self).cornerRadius = r;
}
double borderWidth(rt::Id self, rt::Sel)
{
    return data(self).borderWidth;
}
void setBorderWidth(rt::Id self, rt::Sel, double w)
{
    data(self).borderWidth = w;
}
rt::Id borderColor(rt::Id self, rt::Sel)
{
    return data(self).borderColor;
}
void setBorderColor(rt::Id self, rt::Sel, rt::Id c)
{
    data(self).borderColor = Obj(c);
}
double opacity(rt::Id self, rt::Sel)
{
    return data(self).opacity;
}
void setOpacity(rt::Id self, rt::Sel, double o)
{
    data(self).opacity = o;
}
bool isHidden(rt::Id self, rt::Sel)
{
    return data(self).hidden;
}
void setHidden(rt::Id self, rt::Sel, bool h)
{
    data(self).hidden = h;
}
rt::Value sublayers(rt::Id self, rt::Sel)
{
    return data(self).sublayers.empty() ? rt::Value() : rt::Value(array(data(self).sublayers));
}
rt::Value superlayer(rt::Id self, rt::Sel)
{
    return rt::Value(data(self).superlayer.lock());
}
rt::Value delegate(rt::Id self, rt::Sel)
{
    return rt::Value(data(self).delegate.lock());
}
void setDelegate(rt::Id self, rt::Sel, rt::Id d)
{
    data(self).delegate = d;
}

void removeFromSuperlayer(rt::Id self, rt::Sel)
{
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
    Obj held(layer);
    removeFromSuperlayer(layer, {});
    auto &list = data(self).sublayers;
    index = std::clamp<std::int64_t>(index, 0, std::int64_t(list.size()));
    list.insert(list.begin() + index, held);
    data(layer).superlayer = self;
}

void addSublayer(rt::Id self, rt::Sel, rt::Id layer)
{
    insertSublayer(self, {}, layer, INT64_MAX);
}
void setNeedsDisplay(rt::Id self, rt::Sel)
{
    data(self).needsDisplay = true;
}
bool needsDisplay(rt::Id self, rt::Sel)
{
    return data(self).needsDisplay;
}
void renderInContext(rt::Id self, rt::Sel, rt::Id cg)
{
    renderLayerContent(self, cg, false);
}

HK_METHODS(kMethods, rt::def<&init>("init"), rt::def<&name>("name"), rt::def<&setName>("setName:"),
           rt::def<&bounds>("bounds"), rt::def<&setBounds>("setBounds:"), rt::def<&position>("position"),
           rt::def<&setPosition>("setPosition:"), rt::def<&anchorPoint>("anchorPoint"),
           rt::def<&setAnchorPoint>("setAnchorPoint:"), rt::def<&frame>("frame"),
           rt::def<&setFrame>("setFrame:"), rt::def<&contents>("contents"),
           rt::def<&setContents>("setContents:"), rt::def<&gravity>("contentsGravity"),
           rt::def<&setGravity>("setContentsGravity:"), rt::def<&masksToBounds>("masksToBounds"),
           rt::def<&setMasksToBounds>("setMasksToBounds:"), rt::def<&backgroundColor>("backgroundColor"),
           rt::def<&setBackgroundColor>("setBackgroundColor:"), rt::def<&contentsScale>("contentsScale"),
           rt::def<&setContentsScale>("setContentsScale:"), rt::def<&cornerRadius>("cornerRadius"),
           rt::def<&setCornerRadius>("setCornerRadius:"), rt::def<&borderWidth>("borderWidth"),
           rt::def<&setBorderWidth>("setBorderWidth:"), rt::def<&borderColor>("borderColor"),
           rt::def<&setBorderColor>("setBorderColor:"), rt::def<&opacity>("opacity"),
           rt::def<&setOpacity>("setOpacity:"), rt::def<&isHidden>("isHidden"),
           rt::def<&setHidden>("setHidden:"), rt::def<&sublayers>("sublayers"),
           rt::def<&superlayer>("superlayer"), rt::def<&delegate>("delegate"),
           rt::def<&setDelegate>("setDelegate:"), rt::def<&removeFromSuperlayer>("removeFromSuperlayer"),
           rt::def<&addSublayer>("addSublayer:"), rt::def<&insertSublayer>("insertSublayer:atIndex:"),
           rt::def<&setNeedsDisplay>("setNeedsDisplay"), rt::def<&needsDisplay>("needsDisplay"),
           rt::def<&renderInContext>("renderInContext:"))
HK_METHODS(kClassMethods, rt::def<&layerC>("layer"))

QPainterPath roundedBounds(const LayerData &d)
{
    QPainterPath p;
    const QRectF r(d.bounds.origin.x, d.bounds.origin.y, d.bounds.size.width, d.bounds.size.height);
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
        natural = {image.width() / scale, image.height() / scale};
        return true;
    }
    if (isKind(contents, "NSImage")) {
        const Obj cg = rt::send<Obj>(contents, "CGImageForProposedRect:context:hints:"_sel,
                                     static_cast<NSRect *>(nullptr), nullptr, nullptr);
        image = imageOf(cg);
        calibrated = isCalibratedImage(cg);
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
    NSRect to = d.bounds;
    const QString gravity = qstr(d.contentsGravity);
    if (gravity == QLatin1String(kCAGravityCenter)) {
        to = NSMakeRect(NSMidX(d.bounds) - natural.width / 2, NSMidY(d.bounds) - natural.height / 2,
                        natural.width, natural.height);
    } else if (gravity == QLatin1String(kCAGravityResizeAspect) && natural.width > 0 && natural.height > 0) {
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
    renderLayerParts(layer, cg, flipped, LayerAll);
}

void renderLayerParts(rt::Id layer, rt::Id cg, bool flipped, unsigned parts)
{
    const LayerData *found = g_layer.find(layer);
    if (!found || found->hidden || !isContext(cg))
        return;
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
