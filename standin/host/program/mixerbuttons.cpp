// The mixer's buttons (plug-in slots, sends, input, output, setting and automation): an asset set
// path names the button's image set in the host's lists, the state is on or off, and the title is
// drawn in the foreground colour the button sets itself when its presentation is updated. Also the
// objects plug-in slots represent, and the host's own image addition imageWithColor:.

#include "common/hostparts.h"
#include "hostkit/coregraphics.h"
#include "mixerclasses.h"

#include <QImage>
#include <cmath>

namespace standin {

namespace {

struct ButtonData
{
    Obj assetSetPath;
    std::int64_t state = 0;
    QString title;
    Obj foreground;
    bool lowLatency = false;
    bool dim = false;
};

struct PlugInData
{
    QString name;
    std::uint32_t type = 0, subType = 0, manufacturer = 0;
};

const Slot<ButtonData> g_button("MAButtonNode", "_button");
const Slot<PlugInData> g_plugIn("MAPlugInDescription", "_plugIn");

// The button's set in the host's lists: MAGUI's in hosts without the mixer framework, MAMixer's after.
QString setKeyPath(rt::Id button, const char *field)
{
    QString path = hk::qstr(g_button(button).assetSetPath);
    if (path.isEmpty())
        return {};
    return QStringLiteral("%1.AssetSets.%2.%3")
        .arg(QLatin1String(hostparts::part(hostparts::mixerSetsPart(hostVersionCode())).keyPrefix), path,
             QLatin1String(field));
}

Obj assetObject(const QString &keyPath)
{
    const Obj manager = rt::send<Obj>(rt::lookUpClass("MAAssetManager"), "sharedManager"_sel);
    return rt::send<Obj>(manager, "objectForKeyPath:"_sel, hk::str(keyPath).get());
}

Obj grey(double white)
{
    return rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithWhite:alpha:"_sel, white, 1.0);
}

// The title colour the host gives a button of that set and state. Plug-in slots and sends title
// their plain states in greys; a slot in low latency mode, or one the host is not running (dim, half
// clear), and a low latency send in colours of their styles; automation buttons that are off in a
// grey, on in the control text colour.
Obj hostTitleColor(const ButtonData &d)
{
    const QString path = hk::qstr(d.assetSetPath);
    const bool on = d.state != 0;
    const auto style = [](const char *name) {
        return mixerAssetColor(QStringLiteral("AttributedStringStyles.%1.NSColor").arg(QLatin1String(name)));
    };
    const bool plugIn = path.startsWith(QLatin1String("Buttons.AudioPlugIn")) ||
                        path == QLatin1String("Buttons.CustomInstrument");
    const bool midi = path == QLatin1String("Buttons.MIDIPlugIn");
    const bool send = path == QLatin1String("Buttons.Send") || path == QLatin1String("Buttons.SendIsOnFader");
    if (plugIn || midi || send) {
        if (d.dim && !send) {
            const Obj dim = style(midi ? "Mixer_CSMIDIButtonTitleDim" : "Mixer_CSInsertButtonTitleDim");
            return midi || !dim ? dim : rt::send<Obj>(dim, "colorWithAlphaComponent:"_sel, 0.5);
        }
        if (d.lowLatency && !midi)
            return style(send ? "Mixer_CSSendButtonTitleLowLatency" : "Mixer_CSInsertButtonTitle");
        return grey(on ? 0.85 : 0.55);
    }
    if (path.startsWith(QLatin1String("Buttons.Automation")))
        return on ? mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColor")) : grey(0.55);
    return mixerAssetColor(on ? QStringLiteral("Colors.Dark.controlTextColor")
                              : QStringLiteral("Colors.Dark.controlTextColorOff"));
}

Obj buttonAssetSetPath(rt::Id self, rt::Sel)
{
    return g_button(self).assetSetPath;
}
void buttonSetAssetSetPath(rt::Id self, rt::Sel, rt::Id path)
{
    g_button(self).assetSetPath = hk::str(hk::qstr(path));
}
std::int64_t buttonState(rt::Id self, rt::Sel)
{
    return g_button(self).state;
}
void buttonSetState(rt::Id self, rt::Sel, std::int64_t state)
{
    g_button(self).state = state;
}
Obj buttonTitle(rt::Id self, rt::Sel)
{
    return hk::str(g_button(self).title);
}
void buttonSetTitle(rt::Id self, rt::Sel, rt::Id title)
{
    g_button(self).title = hk::qstr(title);
}
Obj buttonForegroundColor(rt::Id self, rt::Sel)
{
    const ButtonData &d = g_button(self);
    return d.foreground ? d.foreground : hostTitleColor(d);
}
void buttonSetForegroundColor(rt::Id self, rt::Sel, rt::Id color)
{
    g_button(self).foreground = Obj(color);
}
std::int64_t buttonNumberOfSegments(rt::Id self, rt::Sel)
{
    return rt::send<std::int64_t>(assetObject(setKeyPath(self, "segments")), "integerValue"_sel);
}
// Plug-in slots and automation buttons title in the style of their state; the other buttons in
// their foreground colour.
Obj buttonAttributedTitle(rt::Id self, rt::Sel, std::int64_t)
{
    const ButtonData &d = g_button(self);
    const QString path = hk::qstr(d.assetSetPath);
    const bool styled = path.startsWith(QLatin1String("Buttons.AudioPlugIn")) ||
                        path.startsWith(QLatin1String("Buttons.Automation"));
    const Obj font = rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, 9.0);
    std::vector<std::pair<Obj, Obj>> entries{{hk::str("NSFont"), font}};
    if (const Obj color = styled ? hostTitleColor(d) : rt::send<Obj>(self, "foregroundColor"_sel))
        entries.push_back({hk::str("NSColor"), color});
    const Obj attributes = hk::dictionary(entries);
    const Obj text = rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel);
    return rt::send<Obj>(text, "initWithString:attributes:"_sel, hk::str(g_button(self).title).get(),
                         attributes.get());
}
// The set's image from the host's resources.
rt::Value buttonImageForState(rt::Id self, rt::Sel, std::int64_t)
{
    const QString name = hk::qstr(assetObject(setKeyPath(self, "#SELF")));
    if (name.isEmpty())
        return {};
    const Obj host = rt::send<Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel);
    const QString frameworks =
        hk::qstr(rt::send<Obj>(host, "bundlePath"_sel)) + QStringLiteral("/Contents/Frameworks/");
    for (const hostparts::Index part : {hostparts::kMAResources, hostparts::kMAMixer, hostparts::kMAGUI}) {
        const QString framework =
            frameworks + QLatin1String(hostparts::part(part).name) + QLatin1String(".framework");
        const Obj bundle =
            rt::send<Obj>(rt::lookUpClass("NSBundle"), "bundleWithPath:"_sel, hk::str(framework).get());
        if (const Obj image = rt::send<Obj>(bundle, "imageForResource:"_sel, hk::str(name).get()))
            return image;
    }
    return {};
}
// The host sets its title colour for the current state whenever the button is presented.
void buttonUpdatePresentation(rt::Id self, rt::Sel, rt::Id, rt::Id)
{
    rt::send(self, "setForegroundColor:"_sel, hostTitleColor(g_button(self)).get());
}
void buttonDrawRect(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const std::int64_t state = g_button(self).state;
    if (const Obj image = rt::send<Obj>(self, "imageForState:"_sel, state)) {
        // The set's picture is drawn pixel for pixel, stretched to the slot without blending.
        CGContextSaveGState(context);
        CGContextSetInterpolationQuality(context, kCGInterpolationNone);
        rt::send(image, "drawInRect:"_sel, rect);
        CGContextRestoreGState(context);
    } else {
        CGContextSetFillColorWithColor(
            context,
            rt::send<Obj>(mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColorOff")), "CGColor"_sel)
                .get());
        CGContextFillRect(context, rect);
    }
    const Obj title = rt::send<Obj>(self, "attributedTitleForState:"_sel, state);
    const rt::Size size = rt::send<rt::Size>(title, "size"_sel);
    rt::send(title, "drawAtPoint:"_sel,
             rt::Point{std::round(rect.origin.x + (rect.size.width - size.width) / 2),
                       std::round(rect.origin.y + (rect.size.height - size.height) / 2)});
}

// MAPlugInDescription
std::int64_t plugInType(rt::Id self, rt::Sel)
{
    return g_plugIn(self).type;
}
std::int64_t plugInSubType(rt::Id self, rt::Sel)
{
    return g_plugIn(self).subType;
}
std::int64_t plugInManufacturer(rt::Id self, rt::Sel)
{
    return g_plugIn(self).manufacturer;
}
Obj plugInName(rt::Id self, rt::Sel)
{
    return hk::str(g_plugIn(self).name);
}

// NSImage (the host's addition): the image in one colour, keeping its shape's alpha. Without a
// colour the image comes back untinted (a copy), not blackened.
Obj imageWithColor(rt::Id self, rt::Sel, rt::Id color)
{
    const Obj cg = rt::send<Obj>(self, "CGImageForProposedRect:context:hints:"_sel, rt::Value(), rt::Value(),
                                 rt::Value());
    if (!color)
        return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                             "initWithCGImage:size:"_sel, cg.get(), rt::send<rt::Size>(self, "size"_sel));
    QImage pixels = hk::imageOf(cg).convertToFormat(QImage::Format_ARGB32);
    const Color c = hk::srgbOf(color);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = int(std::lround(qAlpha(line[x]) * c.a));
            line[x] = qRgba(int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                            int(std::lround(c.b * 255)), a);
        }
    }
    const Obj tinted = hk::makeCGImage(pixels);
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                         tinted.get(), rt::send<rt::Size>(self, "size"_sel));
}

} // namespace

void setButtonTitleState(rt::Id button, bool lowLatency, bool dim)
{
    g_button(button).lowLatency = lowLatency;
    g_button(button).dim = dim;
}

Obj makePlugInDescription(const QString &name, std::uint32_t componentType, std::uint32_t componentSubType,
                          std::uint32_t manufacturer)
{
    Obj d = newObject("MAPlugInDescription");
    g_plugIn(d) = {name, componentSubType, componentType, manufacturer};
    return d;
}

STANDIN_METHODS(buttonNodeMethods, rt::def<&buttonAssetSetPath>("assetSetPath"),
                rt::def<&buttonSetAssetSetPath>("setAssetSetPath:"), rt::def<&buttonState>("state"),
                rt::def<&buttonSetState>("setState:"), rt::def<&buttonTitle>("title"),
                rt::def<&buttonSetTitle>("setTitle:"), rt::def<&buttonForegroundColor>("foregroundColor"),
                rt::def<&buttonSetForegroundColor>("setForegroundColor:"),
                rt::def<&buttonNumberOfSegments>("numberOfSegments"),
                rt::def<&buttonAttributedTitle>("attributedTitleForState:"),
                rt::def<&buttonImageForState>("imageForState:"),
                rt::def<&buttonUpdatePresentation>("updatePresentationObject:view:"),
                rt::def<&buttonDrawRect>("drawRect:inContext:"))
std::span<const rt::IvarDefinition> buttonNodeIvars()
{
    static const rt::IvarDefinition table[] = {{"_button", &rt::ivarType<ButtonData>()}};
    return table;
}
STANDIN_METHODS(plugInDescriptionMethods, rt::def<&plugInType>("type"), rt::def<&plugInSubType>("subType"),
                rt::def<&plugInManufacturer>("manufacturer"), rt::def<&plugInName>("name"))
std::span<const rt::IvarDefinition> plugInDescriptionIvars()
{
    static const rt::IvarDefinition table[] = {{"_plugIn", &rt::ivarType<PlugInData>()}};
    return table;
}
STANDIN_METHODS(imageAdditionMethods, rt::def<&imageWithColor>("imageWithColor:"))

} // namespace standin
