// The mixer's node tree: every node has a name, a parent, children, a frame in the node view, a
// highlight state, a controller, a view and a represented object. Strips draw their background,
// border and empty slots; text nodes, buttons and fader scales draw themselves. Colours come from
// the nodes' own getters, reached through message send.

#include "common/hostparts.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"

#include <cmath>
#include <map>

namespace standin {

namespace {

// One node's state. Ownership runs down the tree: a node holds its children, controller and
// represented object strongly, and its parent and view weakly, so neither a child nor a view is
// kept alive by a link pointing back up.
struct NodeData
{
    QString name;
    // Weak because the parent already holds this node in its children; a strong link here would
    // form a cycle that never frees.
    rt::Weak<rt::Object> parent;
    std::vector<Obj> children;
    // Given in the node view's coordinates and not relative to the parent, so moving a node leaves
    // its children where they are.
    rt::Rect frame;
    std::int64_t highlightState = 0;
    Obj controller;
    rt::Weak<rt::Object> view;
    Obj representedObject;
};

// A null foreground means a default chosen by the node's name; a null background means no fill
// behind the text.
struct TextData
{
    QString text;
    Obj foreground;
    Obj background;
};

// The two colours are Core Graphics colours, not NSColors, because scaleDrawRect hands them
// straight to the context. The built-in scale uses type 0 for ordinary marks, 1 for the zero mark
// and 2 for infinity.
struct TickData
{
    std::int64_t type = 0;
    Obj color;
    Obj highlightedColor;
    double defaultYPosition = 0;
    QString label;
};

// Where a strip has empty slots (with their titles) and its pan knob, in the node view.
struct StripLayout
{
    std::vector<std::pair<rt::Rect, QString>> emptySlots;
    // An empty rectangle means the strip draws no knob frame.
    rt::Rect knob;
};

// Each slot reaches one instance variable by class and name. The names and types here have to
// agree with the ivar tables at the end of the file.
const Slot<NodeData> g_node("MANode", "_node");
const Slot<StripLayout> g_stripLayout("MAStripNode", "_layout");
const Slot<TextData> g_text("MATextNode", "_text");
const Slot<std::vector<Obj>> g_ticks("MAScaleNode", "_ticks");
const Slot<TickData> g_tick("MAScaleTick", "_tick");

// Stays 0 until setHostVersionCode is called. It is read at each colour lookup, so a change shows
// at the next draw.
int g_versionCode = 0;

Obj cgColorOf(rt::Id color)
{
    return color ? rt::send<Obj>(color, "CGColor"_sel) : Obj();
}

// Fills, then outlines, a path; a null colour skips its step. The outline comes second so that the
// fill doesn't cover its inner half.
void fillPath(CGContextRef c, rt::Id path, rt::Id fillColor, rt::Id strokeColor)
{
    if (fillColor) {
        CGContextAddPath(c, path);
        CGContextSetFillColorWithColor(c, cgColorOf(fillColor).get());
        CGContextFillPath(c);
    }
    if (strokeColor) {
        // Filling clears the context's current path, so the path has to be added again before it
        // can be stroked.
        CGContextAddPath(c, path);
        CGContextSetStrokeColorWithColor(c, cgColorOf(strokeColor).get());
        CGContextSetLineWidth(c, 1);
        CGContextStrokePath(c);
    }
}

// Draws into the current NSGraphicsContext, not into a context passed in, so a caller drawing
// elsewhere must make its own context current first. A null colour, such as one absent from the
// host's lists, or an empty text draws nothing.
void drawCentredText(const QString &text, rt::Id color, double size, const rt::Rect &r)
{
    if (!color || text.isEmpty())
        return;
    const Obj font = rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, size);
    const Obj attributes = hk::dictionary({{hk::str("NSFont"), font}, {hk::str("NSColor"), Obj(color)}});
    const Obj s = hk::str(text);
    const rt::Size extent = rt::send<rt::Size>(s, "sizeWithAttributes:"_sel, attributes.get());
    // Rounded to whole points. For example, a text of 21 by 11 in a 40 by 12 box at the origin has
    // offsets of 9.5 and 0.5, and is drawn at (10, 1).
    rt::send(s, "drawAtPoint:withAttributes:"_sel,
             rt::Point{std::round(r.origin.x + (r.size.width - extent.width) / 2),
                       std::round(r.origin.y + (r.size.height - extent.height) / 2)},
             attributes.get());
}

// Any state other than 0 counts as highlighted. It is asked by message, so a class's own
// highlightState getter is respected.
bool isHighlighted(rt::Id node)
{
    return rt::send<std::int64_t>(node, "highlightState"_sel) != 0;
}

// MANode

Obj nodeName(rt::Id self, rt::Sel)
{
    return hk::str(g_node(self).name);
}
void nodeSetName(rt::Id self, rt::Sel, rt::Id name)
{
    g_node(self).name = hk::qstr(name);
}
Obj nodeParent(rt::Id self, rt::Sel)
{
    // Null for the root, and also once the parent has been freed.
    return g_node(self).parent.lock();
}
Obj nodeChildren(rt::Id self, rt::Sel)
{
    return hk::array(g_node(self).children);
}
void nodeAddChild(rt::Id self, rt::Sel, rt::Id child)
{
    // Children keep the order in which they were added. Both directions of the link are set here,
    // the child's one directly in its state, so the child must itself be a node.
    g_node(self).children.push_back(Obj(child));
    g_node(child).parent = rt::Weak<rt::Object>(self);
}
rt::Rect nodeFrame(rt::Id self, rt::Sel)
{
    return g_node(self).frame;
}
void nodeSetFrame(rt::Id self, rt::Sel, rt::Rect frame)
{
    g_node(self).frame = frame;
}
std::int64_t nodeHighlightState(rt::Id self, rt::Sel)
{
    return g_node(self).highlightState;
}
void nodeSetHighlightState(rt::Id self, rt::Sel, std::int64_t state)
{
    // Only stores the state; a redraw has to be asked for separately with setNeedsDisplay:.
    g_node(self).highlightState = state;
}
// A node without its own controller or view uses its parent's.
Obj nodeController(rt::Id self, rt::Sel)
{
    const NodeData &d = g_node(self);
    if (d.controller)
        return d.controller;
    // The message climbs one level at a time until a node has a controller of its own. At the
    // root, or when the parent is gone, the answer is null.
    const Obj parent = d.parent.lock();
    return parent ? rt::send<Obj>(parent, "controller"_sel) : Obj();
}
void nodeSetController(rt::Id self, rt::Sel, rt::Id controller)
{
    g_node(self).controller = Obj(controller);
}
Obj nodeView(rt::Id self, rt::Sel)
{
    const NodeData &d = g_node(self);
    // The view is held weakly, so when a node's own view has been freed the search goes on with
    // the parent, as if none had been set.
    if (Obj view = d.view.lock())
        return view;
    const Obj parent = d.parent.lock();
    return parent ? rt::send<Obj>(parent, "view"_sel) : Obj();
}
void nodeSetView(rt::Id self, rt::Sel, rt::Id view)
{
    g_node(self).view = rt::Weak<rt::Object>(view);
}
Obj nodeRepresentedObject(rt::Id self, rt::Sel)
{
    return g_node(self).representedObject;
}
void nodeSetRepresentedObject(rt::Id self, rt::Sel, rt::Id object)
{
    g_node(self).representedObject = Obj(object);
}
void nodeSetNeedsDisplay(rt::Id self, rt::Sel, bool flag)
{
    // Nodes have no display state of their own: the flag goes to the view found through the
    // parents, which redraws as a whole. A tree without a view ignores the call.
    if (const Obj view = rt::send<Obj>(self, "view"_sel))
        rt::send(view, "setNeedsDisplay:"_sel, flag);
}
void nodeNothing(rt::Id, rt::Sel)
{}
void nodeUpdatePresentation(rt::Id, rt::Sel, rt::Id, rt::Id)
{}
// A plain node draws nothing. Strips, text nodes and scales define the same selector in their own
// tables.
void nodeDrawRect(rt::Id, rt::Sel, rt::Rect, rt::Id)
{}

// MAStripNode

const char *stripList()
{
    // The key prefix under which this host version keeps its strip colours. The three strip
    // getters below build their key paths from it.
    return hostparts::part(hostparts::mixerSetsPart(g_versionCode)).keyPrefix;
}
Obj stripBackgroundColor(rt::Id, rt::Sel)
{
    return mixerAssetColor(QStringLiteral("%1.Colors.ChannelStrip_BG").arg(QLatin1String(stripList())));
}
Obj stripHighlightedBackgroundColor(rt::Id, rt::Sel)
{
    return mixerAssetColor(
        QStringLiteral("%1.Colors.ChannelStrip_SelectedBG").arg(QLatin1String(stripList())));
}
Obj stripBorderColor(rt::Id, rt::Sel)
{
    return mixerAssetColor(QStringLiteral("%1.Colors.ChannelStrip_Border").arg(QLatin1String(stripList())));
}

// An empty insert or send slot: a rounded frame in the strip's border colour.
void stripDrawSlotFrame(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    // The corner radius is 4 on both axes, so a slot must be at least 8 wide and 8 high: Core
    // Graphics requires the corners to fit within the rectangle. The border colour is passed as
    // the fill, which makes the shape solid.
    const Obj path = CGPathCreateWithRoundedRect(rect, 4, 4, nullptr);
    fillPath(context, path, rt::send<Obj>(self, "borderColor"_sel), nullptr);
}
void stripDrawKnobFrame(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const Obj path = CGPathCreateWithEllipseInRect(rect, nullptr);
    // Filled in the strip's border colour and outlined in the pointer colour. The pointer's key
    // path is fixed, unlike the strip's own colours, whose prefix depends on the host version.
    fillPath(context, path, rt::send<Obj>(self, "borderColor"_sel),
             mixerAssetColor(QStringLiteral("MAMixer.Colors.PanKnobPointer")));
}

// The title of an empty slot as an image, drawn once per title and size.
Obj stripCachedTitleImage(rt::Id, rt::Sel, rt::Id title, rt::Size size, double scale)
{
    // One cache shared by all strips, and never destroyed, so no images are released during static
    // destruction at exit.
    static auto *cache = new std::map<QString, Obj>;
    // For example, the title "Send" at 60 by 16 gives the key "Send_60x16".
    const QString key = QStringLiteral("%1_%2x%3").arg(hk::qstr(title)).arg(size.width).arg(size.height);
    if (const auto found = cache->find(key); found != cache->end())
        return found->second;
    // The bitmap is measured in pixels: 60 by 16 at scale 2 gives 120 by 32, with fractions cut
    // off. The scaling below lets the text still be laid out in points.
    const Obj bitmap =
        CGBitmapContextCreate(std::size_t(size.width * scale), std::size_t(size.height * scale));
    CGContextScaleCTM(bitmap, scale, scale);
    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    // This runs in the middle of a strip's drawing, so the current context is remembered and put
    // back afterwards. Without that, later text would land in this bitmap.
    const Obj previous = rt::send<Obj>(gc, "currentContext"_sel);
    rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(bitmap, false).get());
    drawCentredText(hk::qstr(title), mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColorOff")), 9,
                    {{0, 0}, size});
    rt::send(gc, "setCurrentContext:"_sel, previous.get());
    Obj image = CGBitmapContextCreateImage(bitmap);
    (*cache)[key] = image;
    return image;
}

// Paints from back to front: background, border, empty slots with their titles, then the knob
// frame. Colours and parts are reached by message, so a replaced getter or drawing method takes
// effect here.
void stripDrawRect(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const Obj background = isHighlighted(self) ? rt::send<Obj>(self, "highlightedBackgroundColor"_sel)
                                               : rt::send<Obj>(self, "backgroundColor"_sel);
    CGContextSetFillColorWithColor(context, cgColorOf(background).get());
    CGContextFillRect(context, rect);
    CGContextSetStrokeColorWithColor(context, cgColorOf(rt::send<Obj>(self, "borderColor"_sel)).get());
    // A line is centred on its path, so the half-point inset keeps it inside the strip: with a
    // left edge at 100, the line runs along 100.5 and covers 100 to 101.
    CGContextStrokeRectWithWidth(context, NSInsetRect(rect, 0.5, 0.5), 1);
    const StripLayout &layout = g_stripLayout(self);
    // The loop walks the strip's stored list by reference, so the methods it calls must not set a
    // new layout on the same strip.
    for (const auto &[slot, title] : layout.emptySlots) {
        rt::send(self, "drawSlotFrame:inContext:"_sel, slot, context);
        // Asked for at the slot's own size and scale 1, so the image fills the slot without being
        // stretched.
        const Obj image = rt::send<Obj>(self, "cachedElementTitleImageForLocalizedTitle:imageSize:scale:"_sel,
                                        hk::str(title).get(), slot.size, 1.0);
        if (image)
            CGContextDrawImage(context, slot, image.get());
    }
    if (!NSIsEmptyRect(layout.knob))
        rt::send(self, "drawKnobFrame:inContext:"_sel, layout.knob, context);
}

// MATextNode

Obj textString(rt::Id self, rt::Sel)
{
    return hk::str(g_text(self).text);
}
void textSetString(rt::Id self, rt::Sel, rt::Id text)
{
    g_text(self).text = hk::qstr(text);
}
Obj textForegroundColor(rt::Id self, rt::Sel)
{
    // A colour set explicitly wins; setting null brings the default back. Otherwise a node named
    // "label" gets the dimmer "off" colour and others, such as "panner readout", get the general
    // control text colour.
    if (g_text(self).foreground)
        return g_text(self).foreground;
    return mixerAssetColor(g_node(self).name == QLatin1String("label")
                               ? QStringLiteral("Colors.Dark.controlTextColorOff")
                               : QStringLiteral("Colors.MAKit.controlTextColor"));
}
void textSetForegroundColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_text(self).foreground = Obj(color);
}
Obj textBackgroundColor(rt::Id self, rt::Sel)
{
    return g_text(self).background;
}
void textSetBackgroundColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_text(self).background = Obj(color);
}
void textDrawRect(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    // The colours come through the getters, but the text is read straight from the state, so a
    // replaced string getter would not change what is drawn.
    if (const Obj background = rt::send<Obj>(self, "backgroundColor"_sel)) {
        CGContextSetFillColorWithColor(context, cgColorOf(background).get());
        CGContextFillRect(context, rect);
    }
    drawCentredText(g_text(self).text, rt::send<Obj>(self, "foregroundColor"_sel), 10, rect);
}

// MAScaleTick

Obj tickWith(rt::Class *self, std::int64_t type, rt::Id color, rt::Id highlighted, double y, rt::Id label)
{
    // Made from the class that received the message, so a subclass gets ticks of its own kind.
    Obj tick = rt::createInstance(self);
    // The values are assigned by position and must follow the order of TickData's fields.
    g_tick(tick) = {type, Obj(color), Obj(highlighted), y, hk::qstr(label)};
    return tick;
}
// Serves both class methods, for ordinary and infinity ticks; the two differ only in the arguments
// the caller passes.
Obj tickScaleTick(rt::Class *self, rt::Sel, std::int64_t type, rt::Id color, rt::Id highlighted, double y,
                  rt::Id label)
{
    return tickWith(self, type, color, highlighted, y, label);
}
std::int64_t tickType(rt::Id self, rt::Sel)
{
    return g_tick(self).type;
}
rt::Id tickColor(rt::Id self, rt::Sel)
{
    // Returned without a new reference: the tick's own one keeps the colour alive, until setColor:
    // replaces it.
    return g_tick(self).color;
}
void tickSetColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_tick(self).color = Obj(color);
}
rt::Id tickHighlightedColor(rt::Id self, rt::Sel)
{
    return g_tick(self).highlightedColor;
}
void tickSetHighlightedColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_tick(self).highlightedColor = Obj(color);
}
double tickDefaultYPosition(rt::Id self, rt::Sel)
{
    return g_tick(self).defaultYPosition;
}
Obj tickLabel(rt::Id self, rt::Sel)
{
    return hk::str(g_tick(self).label);
}

// MAScaleNode: the fader scale, its ticks at default positions 0 (bottom) to 130 (top). Its label
// colours are Core Graphics colours, as the ticks' are.

constexpr double kScaleRange = 130;
Obj scaleLabelColor(rt::Id, rt::Sel)
{
    // Converted here to match the ticks' colours; scaleDrawRect turns it back into an NSColor,
    // which text drawing needs.
    return cgColorOf(mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColorOff")));
}
Obj scaleHighlightedLabelColor(rt::Id, rt::Sel)
{
    return cgColorOf(mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColor")));
}
// The scale sets its ticks up when it is first shown or asked for them, as the window draws.
void ensureTicks(rt::Id self)
{
    // A filled list marks the scale as set up, so the messages below are sent once. An
    // implementation of setUpFaderScale: that left the list empty would be called again on each
    // draw and each request.
    if (!g_ticks(self).empty())
        return;
    // The implementation in this file ignores the argument.
    rt::send(self, "setUpFaderScale:"_sel, std::int64_t(0));
    // Hosts from 11.1 then give the scale its type: 2, a fader's scale.
    if (rt::respondsToSelector(self, "setType:"_sel))
        rt::send(self, "setType:"_sel, std::int64_t(2));
}
Obj scaleLargeTicks(rt::Id self, rt::Sel)
{
    ensureTicks(self);
    return hk::array(g_ticks(self));
}
// Builds the whole list before storing it, so calling it again replaces the ticks instead of
// adding to them. Ticks are created by message, so a replaced class method sees each of them.
void scaleSetUpFaderScale(rt::Id self, rt::Sel, std::int64_t)
{
    struct Mark
    {
        const char *label;
        double y;
    };
    // Labels carry no sign, so "6" appears twice: above zero at 118 and below it at 84. Positions
    // lie on the 0 to 130 range and are not evenly spaced.
    static const Mark marks[] = {{"6", 118}, {"0", 101}, {"6", 84}, {"12", 67}, {"24", 42}, {"48", 14}};
    rt::Class *tickClass = rt::lookUpClass("MAScaleTick");
    const Obj plain = cgColorOf(mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColorOff")));
    const Obj plainHighlighted = cgColorOf(mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColor")));
    const Obj zero =
        cgColorOf(mixerAssetColor(QStringLiteral("Colors.Mixer.ChannelStrip_Fader_0dB_TickMark")));
    const Obj zeroHighlighted = cgColorOf(
        mixerAssetColor(QStringLiteral("Colors.Mixer.ChannelStrip_Fader_0dB_TickMark_Highlighted")));
    std::vector<Obj> ticks;
    for (const Mark &m : marks) {
        // The zero mark is recognised by its position, which has to match its entry in the table
        // above. It alone gets type 1 and its own pair of colours.
        const bool isZero = m.y == 101;
        ticks.push_back(
            rt::send<Obj>(tickClass, "scaleTickWithType:color:highlightedColor:defaultYPosition:label:"_sel,
                          std::int64_t(isZero ? 1 : 0), (isZero ? zero : plain).get(),
                          (isZero ? zeroHighlighted : plainHighlighted).get(), m.y, hk::str(m.label).get()));
    }
    // The infinity tick sits at the very bottom, position 0, in the plain colours, and goes
    // through its own class method.
    ticks.push_back(rt::send<Obj>(
        tickClass, "scaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"_sel,
        std::int64_t(2), plain.get(), plainHighlighted.get(), 0.0, hk::str("\u221e").get()));
    g_ticks(self) = std::move(ticks);
}
void scaleDrawRect(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    ensureTicks(self);
    const Obj parent = rt::send<Obj>(self, "parent"_sel);
    // The scale lights up with its parent, the strip; its own highlight state plays no part.
    const bool lit = parent && isHighlighted(parent);
    const Obj labelCGColor =
        lit ? rt::send<Obj>(self, "highlightedLabelColor"_sel) : rt::send<Obj>(self, "labelColor"_sel);
    const Obj labelColor =
        rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithCGColor:"_sel, labelCGColor.get());
    for (const Obj &tick : hk::items(rt::send<Obj>(self, "largeScaleTicks"_sel))) {
        // Maps the 0 to 130 range onto the node's height. In a scale at y 70 and 100 high, the
        // zero mark at 101 gives 70 + 77.69, rounded to 148, and infinity lands on 70.
        const double y = std::round(rect.origin.y + rt::send<double>(tick, "defaultYPosition"_sel) *
                                                        rect.size.height / kScaleRange);
        const Obj color =
            lit ? rt::send<Obj>(tick, "highlightedColor"_sel) : rt::send<Obj>(tick, "color"_sel);
        CGContextSetFillColorWithColor(context, color.get());
        // The mark is 6 wide at the right edge and the label box ends 8 before it, which leaves a
        // gap of 2. In a scale 24 wide, the label has 0 to 16 and the mark 18 to 24. The box is 10
        // high, centred on the mark's position.
        CGContextFillRect(context, {{rect.origin.x + rect.size.width - 6, y}, {6, 1}});
        drawCentredText(hk::qstr(rt::send<Obj>(tick, "label"_sel)), labelColor, 8,
                        {{rect.origin.x, y - 5}, {rect.size.width - 8, 10}});
    }
}

} // namespace

// The class must be MANode or derive from it, because the name and frame are written directly into
// the node's state. The new node has no parent yet, and the returned reference is what keeps it
// alive.
Obj makeNode(const char *className, const QString &name, const rt::Rect &frame)
{
    Obj node = newObject(className);
    g_node(node).name = name;
    g_node(node).frame = frame;
    return node;
}

void addChildNode(rt::Id parent, rt::Id child)
{
    // Sent as a message, so a replaced addChild: takes part. The parent then holds the child, and
    // the caller may drop its own reference.
    rt::send(parent, "addChild:"_sel, child);
}

Obj mixerAssetColor(const QString &keyPath)
{
    // Looked up anew on each call, so drawing follows whatever colours the asset manager currently
    // gives.
    const Obj manager = rt::send<Obj>(rt::lookUpClass("MAAssetManager"), "sharedManager"_sel);
    return rt::send<Obj>(manager, "colorForKeyPath:"_sel, hk::str(keyPath).get());
}

// Replaces the whole layout of a MAStripNode. A strip that never gets one draws just its
// background and border.
void setStripLayout(rt::Id strip, std::vector<std::pair<rt::Rect, QString>> emptySlots, const rt::Rect &knob)
{
    g_stripLayout(strip) = {std::move(emptySlots), knob};
}

int hostVersionCode()
{
    return g_versionCode;
}
void setHostVersionCode(int code)
{
    g_versionCode = code;
}

STANDIN_METHODS(nodeMethods, rt::def<&nodeName>("name"), rt::def<&nodeSetName>("setName:"),
                rt::def<&nodeParent>("parent"), rt::def<&nodeChildren>("childrenArray"),
                rt::def<&nodeAddChild>("addChild:"), rt::def<&nodeFrame>("frame"),
                rt::def<&nodeSetFrame>("setFrame:"), rt::def<&nodeHighlightState>("highlightState"),
                rt::def<&nodeSetHighlightState>("setHighlightState:"), rt::def<&nodeController>("controller"),
                rt::def<&nodeSetController>("setController:"), rt::def<&nodeView>("view"),
                rt::def<&nodeSetView>("setView:"), rt::def<&nodeRepresentedObject>("representedObject"),
                rt::def<&nodeSetRepresentedObject>("setRepresentedObject:"),
                rt::def<&nodeSetNeedsDisplay>("setNeedsDisplay:"),
                rt::def<&nodeNothing>("willUpdatePresentationObject"),
                rt::def<&nodeUpdatePresentation>("updatePresentationObject:view:"),
                rt::def<&nodeDrawRect>("drawRect:inContext:"))
std::span<const rt::IvarDefinition> nodeIvars()
{
    // Static, because the returned span refers to the table and must stay valid after the call.
    static const rt::IvarDefinition table[] = {{"_node", &rt::ivarType<NodeData>()}};
    return table;
}
STANDIN_METHODS(stripNodeMethods, rt::def<&stripBackgroundColor>("backgroundColor"),
                rt::def<&stripHighlightedBackgroundColor>("highlightedBackgroundColor"),
                rt::def<&stripBorderColor>("borderColor"),
                rt::def<&stripDrawSlotFrame>("drawSlotFrame:inContext:"),
                rt::def<&stripDrawKnobFrame>("drawKnobFrame:inContext:"),
                rt::def<&stripCachedTitleImage>("cachedElementTitleImageForLocalizedTitle:imageSize:scale:"),
                rt::def<&stripDrawRect>("drawRect:inContext:"))
std::span<const rt::IvarDefinition> stripNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_layout", &rt::ivarType<StripLayout>()}};
    return table;
}
STANDIN_METHODS(textNodeMethods, rt::def<&textString>("string"), rt::def<&textSetString>("setString:"),
                rt::def<&textForegroundColor>("foregroundColor"),
                rt::def<&textSetForegroundColor>("setForegroundColor:"),
                rt::def<&textBackgroundColor>("backgroundColor"),
                rt::def<&textSetBackgroundColor>("setBackgroundColor:"),
                rt::def<&textDrawRect>("drawRect:inContext:"))
std::span<const rt::IvarDefinition> textNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_text", &rt::ivarType<TextData>()}};
    return table;
}
// setType: is not among these, which is why ensureTicks asks whether the scale responds to it
// before sending it.
STANDIN_METHODS(scaleNodeMethods, rt::def<&scaleLabelColor>("labelColor"),
                rt::def<&scaleHighlightedLabelColor>("highlightedLabelColor"),
                rt::def<&scaleLargeTicks>("largeScaleTicks"),
                rt::def<&scaleSetUpFaderScale>("setUpFaderScale:"),
                rt::def<&scaleDrawRect>("drawRect:inContext:"))
std::span<const rt::IvarDefinition> scaleNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_ticks", &rt::ivarType<std::vector<Obj>>()}};
    return table;
}
// Only the two colours have setters; type, position and label are fixed when the tick is made.
STANDIN_METHODS(scaleTickMethods, rt::def<&tickType>("type"), rt::def<&tickColor>("color"),
                rt::def<&tickSetColor>("setColor:"), rt::def<&tickHighlightedColor>("highlightedColor"),
                rt::def<&tickSetHighlightedColor>("setHighlightedColor:"),
                rt::def<&tickDefaultYPosition>("defaultYPosition"), rt::def<&tickLabel>("label"))
STANDIN_METHODS(
    scaleTickClassMethods,
    rt::def<&tickScaleTick>("scaleTickWithType:color:highlightedColor:defaultYPosition:label:"),
    rt::def<&tickScaleTick>("scaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:"))
std::span<const rt::IvarDefinition> scaleTickIvars()
{
    static const rt::IvarDefinition table[] = {{"_tick", &rt::ivarType<TickData>()}};
    return table;
}

} // namespace standin
