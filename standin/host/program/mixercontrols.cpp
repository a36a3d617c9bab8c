// The strip's controls drawn in vector form: the pan knob (a stereo panner with its cap), a send
// knob with its cap, the peak and empty group displays, the gain-reduction meter and the mute, solo,
// input-monitoring and record buttons.
// Each draws through its own getters and setters, reached by message send, and sets its
// level-dependent colours and symbols as it draws, as the host does while levels change.

#include "mixercontrols.h"

#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"
#include "mixerpresentation.h"

#include <cmath>

namespace standin {

namespace {

// The host's own colours of its controls.
const Color kRing = Color::srgb(0.30, 0.30, 0.32);
const Color kKnobFill = Color::srgb(0.45, 0.45, 0.50);
const Color kCap = Color::srgb(0.80, 0.80, 0.82);
const Color kDisplayBackground = Color::srgb(0.05, 0.05, 0.05);
// The peak display's three colours: normal, maximum and warning.
const Color kPeakColors[] = {Color::srgb(102 / 255.0, 1, 127 / 255.0), Color::srgb(1, 1, 1),
                             Color::srgb(1.0, 0.84, 0.2)};
const char *const kPeakTexts[] = {"-3.2", "0.0", "-0.8"};
const Color kEmptyGroupLabel = Color::srgb(0.50, 0.50, 0.52);
const Color kGainBackground = Color::srgb(0.12, 0.12, 0.12);
const Color kGainFill = Color::srgb(0.90, 0.55, 0.10);
const Color kGlyph = Color::srgb(0.70, 0.70, 0.70);
const Color kMonitorBlink = Color::srgb(0.95, 0.60, 0.15);

struct ControlData
{
    QString assetSetPath;
    int peakLevel = 0; // an index into kPeakColors
    Obj textColor;
    Obj symbol;
    Obj foreground;
    hostmodel::StateButton state = hostmodel::StateButton::Off; // symbol buttons
    bool on = true;                                             // gain reduction meters
};

const Slot<ControlData> g_display("MADisplayNode", "_control");
const Slot<ControlData> g_symbol("MASymbolButtonNode", "_control");
const Slot<ControlData> g_control("MAGainReductionMeterNode", "_control");

Obj cg(rt::Id color)
{
    return color ? rt::send<Obj>(color, "CGColor"_sel) : Obj();
}

const char kInverseSpreadKey = 0;

// Knobs and the stereo panner: the meter ring. A knob's value is a node of its own inside the ring
// (below), which the knob's drawing leaves to it.
void knobDrawRect(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSetStrokeColorWithColor(context, hk::makeCGColor(kRing).get());
    CGContextSetLineWidth(context, 3.5);
    CGContextStrokeEllipseInRect(context, NSInsetRect(r, 2.5, 2.5));
}
// The knob's fill: a send whose send is bypassed shows it in a grey.
Obj knobFillColor(rt::Id self, rt::Sel)
{
    const Obj send = rt::send<Obj>(self, "representedObject"_sel);
    if (send && rt::respondsToSelector(send, "isOn"_sel) && !rt::send<bool>(send, "isOn"_sel))
        return rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.45, 1.0);
    return hk::makeColor(kKnobFill);
}

// A knob's value: a sector from the top to the value, in the knob's fill colour, between the ring
// and the cap, so the fill shows around the cap.
void knobValueDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    const Obj knob = rt::send<Obj>(self, "parent"_sel);
    if (!knob || !rt::respondsToSelector(knob, "fillColor"_sel))
        return;
    const rt::Rect e = NSInsetRect(r, 4, 4);
    const double cx = e.origin.x + e.size.width / 2, cy = e.origin.y + e.size.height / 2;
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(knob, "fillColor"_sel)).get());
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, cx, cy);
    // From the top clockwise over 250 degrees (y up, so clockwise runs to smaller angles).
    CGContextAddArc(context, cx, cy, e.size.width / 2, M_PI / 2, M_PI / 2 - 250 * M_PI / 180, 1);
    CGContextClosePath(context);
    CGContextFillPath(context);
    CGContextRestoreGState(context);
}

// The stereo panner's spread runs from the centre outwards, or inwards from the sides.
bool pannerInverseSpread(rt::Id self, rt::Sel)
{
    const rt::Id flag = rt::associatedObject(self, &kInverseSpreadKey);
    return flag && rt::send<bool>(flag, "boolValue"_sel);
}

// MASendDescription: what a send knob represents, its send's type and whether it is on.
struct SendData
{
    std::int64_t type = 1;
    bool on = true;
};
const Slot<SendData> g_send("MASendDescription", "_send");
std::int64_t sendType(rt::Id self, rt::Sel)
{
    return g_send(self).type;
}
bool sendIsOn(rt::Id self, rt::Sel)
{
    return g_send(self).on;
}

// Caps: the centre disc.
void capDrawCap(rt::Id, rt::Sel, rt::Rect r, rt::Id context, bool)
{
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kCap).get());
    CGContextFillEllipseInRect(context, NSInsetRect(r, 1, 1));
}
void capDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    rt::send(self, "drawCapInRect:inContext:flipped:"_sel, r, context, false);
}

void drawText(const QString &text, rt::Id color, const rt::Rect &r)
{
    const Obj attributes = hk::dictionary(
        {{hk::str("NSFont"), rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, 9.0)},
         {hk::str("NSColor"), Obj(color)}});
    rt::send(hk::str(text).get(), "drawAtPoint:withAttributes:"_sel, rt::Point{r.origin.x + 1, r.origin.y},
             attributes.get());
}

// MADisplayNode: the peak level, in the colour the level gives.
Obj displayTextColor(rt::Id self, rt::Sel)
{
    return g_display(self).textColor;
}
void displaySetTextColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_display(self).textColor = Obj(color);
}
Obj displayAssetSetPath(rt::Id self, rt::Sel)
{
    return hk::str(g_display(self).assetSetPath);
}
Obj displayNormalPeakColor(rt::Id, rt::Sel)
{
    return hk::makeColor(kPeakColors[0]);
}
// A peak display shows its level in the level's colour; an empty group display its label.
void displayDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    const ControlData &d = g_display(self);
    const bool peak = d.assetSetPath == QLatin1String("Displays.Peak");
    // The normal level's colour is the release's own (the oldest releases have another).
    const Obj levelColor = !peak              ? hk::makeColor(kEmptyGroupLabel)
                           : d.peakLevel == 0 ? rt::send<Obj>(self, "normalPeakColor"_sel)
                                              : hk::makeColor(kPeakColors[d.peakLevel]);
    rt::send(self, "setTextColor:"_sel, levelColor.get());
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kDisplayBackground).get());
    CGContextFillRect(context, r);
    drawText(peak ? QLatin1String(kPeakTexts[d.peakLevel]) : QStringLiteral("Grp"),
             rt::send<Obj>(self, "textColor"_sel), r);
}

// MAGainReductionMeterNode: its background, then the reduction from the top.
bool gainIsOn(rt::Id self, rt::Sel)
{
    return g_control(self).on;
}
Obj gainBackground(rt::Id, rt::Sel)
{
    return hk::makeColor(kGainBackground);
}
Obj gainFill(rt::Id, rt::Sel)
{
    return hk::makeColor(kGainFill);
}
void gainDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(self, "backgroundFillColor"_sel)).get());
    CGContextFillRect(context, r);
    CGContextSetFillColorWithColor(context, cg(rt::send<Obj>(self, "fillColor"_sel)).get());
    CGContextFillRect(context,
                      {{r.origin.x, r.origin.y + r.size.height * 0.6}, {r.size.width, r.size.height * 0.4}});
}

// MASymbolButtonNode: its glyph ("M" or "S") as an attributed symbol.
void symbolSetSymbol(rt::Id self, rt::Sel, rt::Id symbol)
{
    g_symbol(self).symbol = Obj(symbol);
}
void symbolSetForeground(rt::Id self, rt::Sel, rt::Id color)
{
    g_symbol(self).foreground = Obj(color);
}
std::int64_t symbolState(rt::Id self, rt::Sel)
{
    return g_symbol(self).state == hostmodel::StateButton::On ? 1 : 0;
}
// Each button's letter; a blinking button shows its glyph in the host's blink colour, the others
// in grey.
QString symbolLetter(const QString &name)
{
    if (name == QLatin1String("mute"))
        return QStringLiteral("M");
    if (name == QLatin1String("monitoring"))
        return QStringLiteral("I");
    if (name == QLatin1String("record"))
        return QStringLiteral("R");
    return QStringLiteral("S");
}
Obj symbolGlyphColor(hostmodel::StateButton state)
{
    if (state == hostmodel::StateButton::Blinking)
        return hk::makeColor(kMonitorBlink);
    return rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.7, 1.0);
}
void symbolDrawRect(rt::Id self, rt::Sel, rt::Rect r, rt::Id context)
{
    const QString name = hk::qstr(rt::send<Obj>(self, "name"_sel));
    rt::send(self, "setForegroundColor:"_sel, hk::makeColor(kGlyph).get());
    const Obj attributes = hk::dictionary(
        {{hk::str("NSFont"), rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, 9.0)},
         {hk::str("NSColor"), symbolGlyphColor(g_symbol(self).state)}});
    const Obj symbol =
        rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                      "initWithString:attributes:"_sel, hk::str(symbolLetter(name)).get(), attributes.get());
    rt::send(self, "setSymbol:"_sel, symbol.get());
    CGContextSetFillColorWithColor(context, hk::makeCGColor(kDisplayBackground).get());
    CGContextFillRect(context, r);
    rt::send(g_symbol(self).symbol.get(), "drawAtPoint:"_sel, rt::Point{r.origin.x + 4, r.origin.y});
}

Obj control(const char *cls, const char *name, const rt::Rect &frame, rt::Id parent)
{
    Obj node = makeNode(cls, QString::fromLatin1(name), frame);
    addChildNode(parent, node);
    return node;
}

} // namespace

void addStripControls(rt::Id strip, double x, std::int64_t index, const hostmodel::MixerStrip &model)
{
    const bool surround = index == 0 && !model.panKnob;
    const rt::Rect pan{{x + 24, 264}, {24, 24}};
    Obj panControl;
    if (surround) {
        addSurroundPanner(strip, x);
    } else if (model.panKnob) {
        panControl = control("MAKnobNode", "pan", pan, strip);
        control("MAKnobValueNode", "value", pan, panControl);
        control("_MACapNode", "cap", NSInsetRect(pan, 7, 7), panControl);
    } else {
        panControl = control("MAStereoPannerNode", "pan", pan, strip);
        if (model.inverseSpread)
            rt::setAssociatedObject(panControl, &kInverseSpreadKey, hk::number(true),
                                    rt::AssociationPolicy::RetainNonatomic);
        addPannerParts(panControl);
        control("_MAStereoPannerCapNode", "cap", NSInsetRect(pan, 6, 6), panControl);
    }
    // The pan position's read-out, above the pan control.
    if (panControl) {
        const Obj readout = control("MATextNode", "panner readout", {{x + 18, 288}, {36, 12}}, panControl);
        rt::send(readout, "setString:"_sel, hk::str(QStringLiteral("0")).get());
    }
    if (model.inputGain) {
        const rt::Rect gain{{x + 4, 266}, {18, 18}};
        const Obj knob = control("MAKnobNode", "inputGainKnob", gain, strip);
        control("MAKnobValueNode", "value", gain, knob);
    }
    const rt::Rect send{{x + 46, 236}, {20, 20}};
    const Obj knob = control("MAKnobNode", "sendKnob", send, strip);
    // The knob stands for the strip's first send: its type, and whether it is on.
    Obj sendObject = newObject("MASendDescription");
    if (!model.sends.empty())
        g_send(sendObject) = {model.sends.front().type, model.sends.front().on};
    rt::send(knob, "setRepresentedObject:"_sel, sendObject.get());
    control("MAKnobValueNode", "value", send, knob);
    control("_MACapNode", "cap", NSInsetRect(send, 6, 6), knob);
    const Obj peak = control("MADisplayNode", "peak", {{x + 38, 212}, {28, 12}}, strip);
    g_display(peak).assetSetPath = QStringLiteral("Displays.Peak");
    g_display(peak).peakLevel = int(index % 3);
    const Obj group = control("MADisplayNode", "group", {{x + 4, 236}, {20, 12}}, strip);
    g_display(group).assetSetPath = QStringLiteral("Displays.Empty");
    const Obj gain = control("MAGainReductionMeterNode", "gainReduction", {{x + 38, 70}, {6, 100}}, strip);
    g_control(gain).on = model.gainReductionOn;
    const struct
    {
        const char *name;
        double y;
        hostmodel::StateButton state;
    } buttons[] = {{"mute", 130, model.mute},
                   {"solo", 114, model.solo},
                   {"monitoring", 98, model.monitoring},
                   {"record", 82, model.record}};
    for (const auto &b : buttons)
        g_symbol(control("MASymbolButtonNode", b.name, {{x + 48, b.y}, {16, 12}}, strip)).state = b.state;
}

std::span<const rt::IvarDefinition> controlNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_control", &rt::ivarType<ControlData>()}};
    return table;
}
STANDIN_METHODS(knobNodeMethods, rt::def<&knobDrawRect>("drawRect:inContext:"),
                rt::def<&knobFillColor>("fillColor"))
STANDIN_METHODS(knobValueNodeMethods, rt::def<&knobValueDrawRect>("drawRect:inContext:"))
STANDIN_METHODS(sendDescriptionMethods, rt::def<&sendType>("type"), rt::def<&sendIsOn>("isOn"))
std::span<const rt::IvarDefinition> sendDescriptionIvars()
{
    static const rt::IvarDefinition table[] = {{"_send", &rt::ivarType<SendData>()}};
    return table;
}
STANDIN_METHODS(stereoPannerNodeMethods, rt::def<&knobDrawRect>("drawRect:inContext:"),
                rt::def<&pannerInverseSpread>("inverseSpread"))
STANDIN_METHODS(capNodeMethods, rt::def<&capDrawRect>("drawRect:inContext:"),
                rt::def<&capDrawCap>("drawCapInRect:inContext:flipped:"))
STANDIN_METHODS(displayNodeMethods, rt::def<&displayDrawRect>("drawRect:inContext:"),
                rt::def<&displayTextColor>("textColor"), rt::def<&displaySetTextColor>("setTextColor:"),
                rt::def<&displayAssetSetPath>("assetSetPath"),
                rt::def<&displayNormalPeakColor>("normalPeakColor"))
STANDIN_METHODS(gainReductionNodeMethods, rt::def<&gainDrawRect>("drawRect:inContext:"),
                rt::def<&gainIsOn>("isOn"), rt::def<&gainBackground>("backgroundFillColor"),
                rt::def<&gainFill>("fillColor"))
STANDIN_METHODS(symbolButtonNodeMethods, rt::def<&symbolDrawRect>("drawRect:inContext:"),
                rt::def<&symbolSetSymbol>("setSymbol:"), rt::def<&symbolSetForeground>("setForegroundColor:"),
                rt::def<&symbolState>("state"))

} // namespace standin
