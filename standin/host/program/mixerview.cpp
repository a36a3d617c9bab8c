// The mixer window: a legend of the strip's rows beside the node view that draws the mixer's
// node tree, and what the nodes ask of the mixer: its controller's data source (strip colours and
// types), the strips' and plug-in slots' represented objects, the window delegate's fenster.

#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"
#include "mixercontrols.h"
#include "mixerpresentation.h"
#include "mixerwindow.h"
#include "songclasses.h"

#include <QImage>
#include <algorithm>
#include <utility>

namespace standin {

namespace {

// Builds the mixer as a tree of nodes and draws it from that tree. makeMixerViews copies the
// song's strips into nodes at fixed rows, hangs the tree on the node view and links view,
// delegate, controller and data source; makeMixerWindow puts the result in a window. On each draw
// the node view walks the strips, updates them and composites them. Colours, labels and child
// lists are asked through message sends, so a replaced method takes effect at the next ask. State
// sits in typed instance variables and associated objects, which the tables at the end declare by
// name.
constexpr double kLegendWidth = 70;
constexpr double kStripWidth = 72;
constexpr double kMixerHeight = 520;
// The widest mixer window: strips past it lie outside the window, as in a mixer scrolled to its
// start. Without a bound the window (and every picture of it) grows with the document.
constexpr double kMaxMixerWidth = 8192;
// Rows drawn per strip, whatever the song holds: makeStrip leaves out inserts and sends past these
// counts and records the rows a strip doesn't fill.
constexpr int kInsertSlots = 4;
constexpr int kSendSlots = 2;

struct NodeViewData
{
    Obj root;
    Obj background;
    Obj delegate;
    // Set by the first draw and not reset by setRootNode:, so a root that is swapped in later
    // doesn't have its plug-in slots filled again.
    bool shown = false;
};

// Each slot reaches an instance variable by class and variable name. The name and the type must
// agree with the matching Ivars table at the end of the file, so change both together.
const Slot<NodeViewData> g_nodeView("MANodeView", "_nodeView");
const Slot<SongRef> g_dataSourceSong("MAMixerDataSource", "_song");
const Slot<Obj> g_controllerDataSource("MAMixerController", "_dataSource");
const Slot<std::int64_t> g_stripIndex("MAChannelStrip", "_index");
const Slot<Obj> g_delegateFenster("CLgMixerWindowDelegate", "_fenster");
// Keys for associated objects: the address of each variable identifies the association, not its
// content, so every association needs a variable of its own.
const char kContentsControllerKey = 0;
const char kRootNodeKey = 0;

// MANodeView and CLgRupertContentsView

Obj nodeViewRoot(rt::Id self, rt::Sel)
{
    return g_nodeView(self).root;
}
void nodeViewSetRoot(rt::Id self, rt::Sel, rt::Id root)
{
    // Only stores the root and asks for no redraw, unlike setBackgroundColor:. A caller that swaps
    // the tree in a view already on screen has to request the redraw itself.
    g_nodeView(self).root = Obj(root);
}
Obj nodeViewBackground(rt::Id self, rt::Sel)
{
    return g_nodeView(self).background;
}
void nodeViewSetBackground(rt::Id self, rt::Sel, rt::Id color)
{
    g_nodeView(self).background = Obj(color);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
Obj nodeViewDelegate(rt::Id self, rt::Sel)
{
    return g_nodeView(self).delegate;
}
void nodeViewSetDelegate(rt::Id self, rt::Sel, rt::Id delegate)
{
    g_nodeView(self).delegate = Obj(delegate);
}

// The mixer fills its plug-in slots again when it is first shown, as the host does once its mixer
// is on screen, so code loaded after the document opened meets the slots being filled.
void fillPlugInSlots(rt::Id root)
{
    // Looks exactly two levels down, at the strips and their direct children. Each button is sent
    // its own represented object again, which leaves the value as it was but runs the setter once
    // more. Buttons without one, such as the MIDI inserts and sends from makeStrip, are passed
    // over.
    for (const Obj &strip : hk::items(rt::send<Obj>(root, "childrenArray"_sel)))
        for (const Obj &child : hk::items(rt::send<Obj>(strip, "childrenArray"_sel)))
            if (rt::isKindOfClass(child, rt::lookUpClass("MAButtonNode")))
                if (const Obj plugIn = rt::send<Obj>(child, "representedObject"_sel))
                    rt::send(child, "setRepresentedObject:"_sel, plugIn.get());
}

// Each strip is brought up to date (its buttons' presentation too), then drawn with its nodes.
void nodeViewDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    // The flag is raised before the slots are filled, so a draw that starts while a setter runs
    // doesn't fill them a second time.
    if (!std::exchange(g_nodeView(self).shown, true))
        fillPlugInSlots(rt::send<Obj>(self, "rootNode"_sel));
    const Obj context = hk::currentCGContext();
    // Sent as a message rather than read from the instance variable, so that CLgRupertContentsView
    // answers with its own default. Without a colour nothing is filled and the strips are drawn
    // over what is already there.
    if (const Obj background = rt::send<Obj>(self, "backgroundColor"_sel)) {
        CGContextSetFillColorWithColor(context, rt::send<Obj>(background, "CGColor"_sel).get());
        CGContextFillRect(context, dirty);
    }
    const Obj root = rt::send<Obj>(self, "rootNode"_sel);
    for (const Obj &strip : hk::items(rt::send<Obj>(root, "childrenArray"_sel))) {
        // Skips strips outside the dirty area. Strip frames are in the view's coordinates and
        // leave 2 points between neighbours: strip 0 covers x 1 to 71 and strip 1 covers 73 to
        // 143, so a dirty area from 0 to 72 draws strip 0 alone.
        if (NSIsEmptyRect(NSIntersectionRect(rt::send<rt::Rect>(strip, "frame"_sel), dirty)))
            continue;
        // The order matters: the strip is told first, then its buttons refresh their presentation,
        // and only then does presentNodeTree draw and composite. Drawing earlier would show the
        // buttons' previous state.
        rt::send(strip, "willUpdatePresentationObject"_sel);
        for (const Obj &child : hk::items(rt::send<Obj>(strip, "childrenArray"_sel))) {
            if (rt::isKindOfClass(child, rt::lookUpClass("MAButtonNode")))
                rt::send(child, "updatePresentationObject:view:"_sel, rt::Value(), self);
        }
        presentNodeTree(strip, self, context);
    }
}
// The mixer's background unless someone set another.
Obj rupertBackground(rt::Id self, rt::Sel)
{
    // Reads the instance variable directly because this method is itself the backgroundColor
    // getter; sending the message here would call it again without end.
    const Obj set = g_nodeView(self).background;
    return set ? set : mixerAssetColor(QStringLiteral("Colors.Mixer.Background"));
}
void rupertViewWillMoveToWindow(rt::Id, rt::Sel, rt::Id)
{}

// MixerLegendView: what each row of the strips holds.
Obj legendBackground(rt::Id, rt::Sel)
{
    return mixerAssetColor(QStringLiteral("Colors.Mixer.Background"));
}
Obj legendLabelColor(rt::Id, rt::Sel)
{
    return mixerAssetColor(QStringLiteral("Colors.Dark.controlTextColorOff"));
}

// The legend's rows are text fields (identifier "MAMixerLegend<row>Item"; the volume row's
// "MAMixerLegendVolumeLabelItem"), each showing its label in the legend's label colour. The legend
// lays them out when it is first drawn, as the mixer fills its legend once it is shown.
void legendDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    const Obj context = hk::currentCGContext();
    CGContextSetFillColorWithColor(
        context, rt::send<Obj>(rt::send<Obj>(self, "backgroundColor"_sel), "CGColor"_sel).get());
    CGContextFillRect(context, dirty);
    // An empty subview list is the only sign that the legend has not been filled. Any subview
    // added before the first draw therefore keeps the rows from being made, and removing all
    // subviews has them made again at the next draw.
    if (hk::items(rt::send<Obj>(self, "subviews"_sel)).empty())
        addMixerLegendFields(self);
}

// Declared ahead of its definition because the legend items below need it.
Obj makeView(const char *className, const rt::Rect &frame);

struct LegendRow
{
    const char *label;
    const char *identifier;
    rt::Rect frame;
};
// The volume scale's picture beside the volume row, from hosts whose contents controller hands
// the legend items out: its numbers left, its ticks right (the last 23 points), white at 40 %, and
// its 0 dB marks opaque white 220 points from its top.
constexpr rt::Rect kVolumeScaleFrame{{40, 30}, {28, 260}};
// The first six rows use the same distances from the top as makeStrip: 24, 44, 64, 150, 200 and
// 220. Legend and node view both start at y 0 and are equally high, so each label stands level
// with its strip row; "Setting" is at y 520 - 24 = 496 in both. Move a row here and in makeStrip
// together.
const LegendRow kLegendRows[] = {
    {"Setting", "MAMixerLegendSettingItem", {{4, kMixerHeight - 24}, {kLegendWidth - 8, 16}}},
    {"Input", "MAMixerLegendInputItem", {{4, kMixerHeight - 44}, {kLegendWidth - 8, 16}}},
    {"Audio FX", "MAMixerLegendAudioFXItem", {{4, kMixerHeight - 64}, {kLegendWidth - 8, 16}}},
    {"Sends", "MAMixerLegendSendsItem", {{4, kMixerHeight - 150}, {kLegendWidth - 8, 16}}},
    {"Output", "MAMixerLegendOutputItem", {{4, kMixerHeight - 200}, {kLegendWidth - 8, 16}}},
    {"Automation", "MAMixerLegendAutomationItem", {{4, kMixerHeight - 220}, {kLegendWidth - 8, 16}}},
    {"Volume", "MAMixerLegendVolumeLabelItem", {{4, 120}, {kLegendWidth - 8, 16}}},
};

Obj legendLabel(rt::Id legend, const char *text)
{
    // The colour is asked of the legend and stored in the string's attributes, so a label keeps
    // the colour it was built with even if labelColor later answers differently.
    const Obj attributes = hk::dictionary(
        {{hk::str("NSFont"), rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, 9.0)},
         {hk::str("NSColor"), rt::send<Obj>(legend, "labelColor"_sel)}});
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                         "initWithString:attributes:"_sel, hk::str(text).get(), attributes.get());
}

Obj volumeScaleImage()
{
    const int w = int(kVolumeScaleFrame.size.width), h = int(kVolumeScaleFrame.size.height);
    // A new QImage has undefined pixels, so it is cleared before the marks are set. The format
    // holds colours that are not premultiplied, which is what qRgba gives, so the faint white is
    // written as full white with alpha 102 of 255, or 40 %.
    QImage pixels(w, h, QImage::Format_ARGB32);
    pixels.fill(Qt::transparent);
    const QRgb faint = qRgba(255, 255, 255, 102);
    // Marks fall on rows 4, 16, 28 and so on to 244, which makes 21 of them. Each has a short
    // piece at columns 0 to 3 and a long one at columns 8 to 27, with a transparent gap between.
    // Row 0 is the top of the picture.
    for (int y = 4; y < h - 4; y += 12) {
        for (int x = 0; x < 4; ++x)
            pixels.setPixel(x, y, faint);
        for (int x = w - 20; x < w; ++x)
            pixels.setPixel(x, y, faint);
    }
    // Rows 224 to 227 are filled across the whole width. They lie between the faint marks'
    // positions, 220 rows below the first one at row 4.
    for (int y = 224; y < 228; ++y)
        for (int x = 0; x < w; ++x)
            pixels.setPixel(x, y, qRgba(255, 255, 255, 255));
    // The image's size in points equals its size in pixels, and the item's frame has that size
    // too, so the picture is drawn unscaled.
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                         hk::makeCGImage(pixels).get(), kVolumeScaleFrame.size);
}

const char kLegendControllerKey = 0;
const char kItemImageKey = 0;

// MATextField: a legend item; the volume scale item shows its picture.
Obj textFieldImage(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kItemImageKey);
}
void textFieldSetImage(rt::Id self, rt::Sel, rt::Id image)
{
    rt::setAssociatedObject(self, &kItemImageKey, image, rt::AssociationPolicy::Retain);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void textFieldDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    // The class is named outright instead of being taken from self. For an instance of a subclass,
    // the superclass of its own class would be MATextField again, and this method would call
    // itself without end. The picture comes after the inherited drawing, so it lies on top of any
    // text.
    rt::sendSuper(rt::lookUpClass("MATextField"), self, "drawRect:"_sel, dirty);
    if (const Obj image = rt::send<Obj>(self, "image"_sel))
        rt::send(image, "drawInRect:"_sel, rt::send<rt::Rect>(self, "bounds"_sel));
}

// CLgRupertContentsViewController (from 11.2): hands out the legend's items, the labels and the
// volume scale's picture.
Obj contentsControllerLegendItem(rt::Id self, rt::Sel, rt::Id identifier)
{
    const QString name = hk::qstr(identifier);
    const rt::Id legend = rt::send<Obj>(self, "view"_sel).get();
    // The scale has no entry in kLegendRows and is handled before the search. Every request builds
    // a new view, which the caller has to add to the legend; an identifier that matches nothing
    // gives an empty result.
    if (name == QLatin1String("MAMixerLegendVolumeScaleItem")) {
        const Obj item = makeView("MATextField", kVolumeScaleFrame);
        rt::send(item, "setIdentifier:"_sel, identifier);
        // The picture is mostly transparent, so the field must not paint a background of its own
        // or it would cover the legend around the marks.
        rt::send(item, "setDrawsBackground:"_sel, false);
        rt::send(item, "setImage:"_sel, volumeScaleImage().get());
        return item;
    }
    for (const LegendRow &row : kLegendRows) {
        if (name != QLatin1String(row.identifier))
            continue;
        const Obj item = makeView("MATextField", row.frame);
        rt::send(item, "setIdentifier:"_sel, identifier);
        rt::send(item, "setAttributedStringValue:"_sel, legendLabel(legend, row.label).get());
        return item;
    }
    return {};
}

} // namespace

void addMixerLegendFields(rt::Id legend)
{
    // From 11.2 the mixer contents' controller hands the items out.
    const Obj controller = rt::associatedObject(legend, &kLegendControllerKey);
    // The controller may answer with nothing for an identifier, and such a row is simply left out.
    const auto add = [legend](const Obj &item) {
        if (item)
            rt::send(legend, "addSubview:"_sel, item.get());
    };
    // Adds a full set of rows on every call without looking for existing ones; legendDrawRect
    // guards against doubles by calling it only while the legend has no subviews.
    for (const LegendRow &row : kLegendRows) {
        if (controller) {
            add(rt::send<Obj>(controller, "legendItemForIdentifier:"_sel, hk::str(row.identifier).get()));
            continue;
        }
        const Obj field = makeView("MATextField", row.frame);
        rt::send(field, "setIdentifier:"_sel, hk::str(row.identifier).get());
        rt::send(field, "setAttributedStringValue:"_sel, legendLabel(legend, row.label).get());
        add(field);
    }
    // The scale picture exists only where a controller hands items out; a legend without one gets
    // the seven text rows and nothing else.
    if (controller)
        add(rt::send<Obj>(controller, "legendItemForIdentifier:"_sel,
                          hk::str("MAMixerLegendVolumeScaleItem").get()));
}

namespace {

// MAMixerController, MAMixerDataSource, MAChannelStrip, CLgMixerWindowDelegate

Obj controllerDataSource(rt::Id self, rt::Sel)
{
    return g_controllerDataSource(self);
}

const hostmodel::MixerStrip *stripOf(rt::Id dataSource, rt::Id channelStrip)
{
    const SongRef &song = g_dataSourceSong(dataSource);
    const std::int64_t *index = g_stripIndex.find(channelStrip);
    // Yields null for a missing song, an object without an index, or an index outside the song:
    // with 3 strips, 0 to 2 pass and 3 does not. The negative test has to come before the cast to
    // an unsigned type. The result points into the song's own vector, so use it at once and don't
    // keep it.
    if (!song || !index || *index < 0 || *index >= std::int64_t(song->strips.size()))
        return nullptr;
    return &song->strips[std::size_t(*index)];
}
rt::Value dataSourceColorOfStrip(rt::Id self, rt::Sel, rt::Id strip, bool)
{
    const hostmodel::MixerStrip *s = stripOf(self, strip);
    if (!s)
        return {};
    // The colour comes from the strip's palette index alone; the highlighted argument has no
    // influence on it.
    const Obj manager = rt::send<Obj>(rt::lookUpClass("MAAssetManager"), "sharedManager"_sel);
    return rt::send<Obj>(manager, "paletteColorAtIndex:"_sel, std::int64_t(s->colorIndex));
}
std::int64_t dataSourceTypeOfStrip(rt::Id self, rt::Sel, rt::Id strip)
{
    const hostmodel::MixerStrip *s = stripOf(self, strip);
    // -1 stands for a strip that can't be found; otherwise the answer is the numeric value of the
    // strip's TrackKind.
    return s ? std::int64_t(s->kind) : -1;
}
std::int64_t channelStripIndex(rt::Id self, rt::Sel)
{
    return g_stripIndex(self);
}
Obj delegateMixerFenster(rt::Id self, rt::Sel)
{
    return g_delegateFenster(self);
}
rt::Id delegateContentsController(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kContentsControllerKey).get();
}
rt::Id controllerNode(rt::Id self, rt::Sel)
{
    // The association doesn't own the node. The answer is good only as long as something else,
    // here the node view, keeps the root alive.
    return rt::associatedObject(self, &kRootNodeKey).get();
}

Obj makeView(const char *className, const rt::Rect &frame)
{
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel, frame);
}

Obj makeButton(const char *name, const QString &path, const QString &title, bool on, const rt::Rect &frame)
{
    Obj button = makeNode("MAButtonNode", QString::fromLatin1(name), frame);
    rt::send(button, "setAssetSetPath:"_sel, hk::str(path).get());
    rt::send(button, "setTitle:"_sel, hk::str(title).get());
    rt::send(button, "setState:"_sel, std::int64_t(on ? 1 : 0));
    return button;
}

Obj makeText(const char *name, const QString &text, const rt::Rect &frame)
{
    Obj node = makeNode("MATextNode", QString::fromLatin1(name), frame);
    rt::send(node, "setString:"_sel, hk::str(text).get());
    return node;
}

QString typeLabel(hostmodel::TrackKind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added kind. Audio, and any value outside the enum, reaches the return at the end.
    switch (kind) {
    case hostmodel::TrackKind::Instrument:
        return QStringLiteral("Inst");
    case hostmodel::TrackKind::Aux:
        return QStringLiteral("Aux");
    case hostmodel::TrackKind::Bus:
        return QStringLiteral("Bus");
    case hostmodel::TrackKind::StereoOut:
        return QStringLiteral("Output");
    case hostmodel::TrackKind::Master:
        return QStringLiteral("Master");
    case hostmodel::TrackKind::Folder:
        return QStringLiteral("Folder");
    case hostmodel::TrackKind::Audio:
        break;
    }
    return QStringLiteral("Audio");
}

// One channel strip with its nodes, top to bottom, at x in the node view.
Obj makeStrip(const hostmodel::MixerStrip &s, std::int64_t index, double x, rt::Id dataSource)
{
    const double top = kMixerHeight;
    // Child frames are in the node view's coordinates, not relative to the strip, which is why x
    // is added. For the second strip x is 72, so row(496, 16) starts at x 76 and is 62 wide,
    // inside a strip that spans 73 to 143.
    const auto row = [x](double y, double h) {
        return rt::Rect{{x + 4, y}, {kStripWidth - 10, h}};
    };
    Obj strip = makeNode("MAStripNode", s.name, {{x + 1, 1}, {kStripWidth - 2, kMixerHeight - 2}});
    Obj channel = newObject("MAChannelStrip");
    // Has to be set before the name label is made further down: the data source finds the strip's
    // colour through this index.
    g_stripIndex(channel) = index;
    rt::send(strip, "setRepresentedObject:"_sel, channel.get());
    rt::send(strip, "setHighlightState:"_sel, std::int64_t(s.selected ? 1 : 0));

    std::vector<std::pair<rt::Rect, QString>> empty;
    addChildNode(strip, makeButton("setting", "Buttons.Default", QStringLiteral("Setting"), s.settingOn,
                                   row(top - 24, 16)));
    if (s.kind == hostmodel::TrackKind::Instrument) {
        Obj input =
            makeButton("input", "Buttons.AudioPlugIn", s.instrument, s.instrumentOn, row(top - 44, 16));
        setButtonTitleState(input, false, s.instrumentDim);
        rt::send(input, "setRepresentedObject:"_sel,
                 makePlugInDescription(s.instrument, 0x61756d75, 0x73796e31, 0x73746e64).get());
        addChildNode(strip, input);
    } else if (s.kind != hostmodel::TrackKind::Folder) {
        // A folder strip gets no input button; its disclosure node takes this row instead.
        addChildNode(strip, makeButton("input", "Buttons.InputSegment", QStringLiteral("Input 1"), true,
                                       row(top - 44, 16)));
    }
    // The MIDI effect slots take the last insert rows.
    const int midiRows = std::min(int(s.midiInserts.size()), kInsertSlots);
    // Audio inserts fill from the top and MIDI inserts keep the bottom rows. With two audio
    // inserts and one MIDI insert, rows 0 and 1 are audio, row 2 is empty and row 3 shows MIDI
    // insert 3 - (4 - 1) = 0. MIDI wins when space is short: with two of them, only the first two
    // audio inserts are drawn.
    for (int k = 0; k < kInsertSlots; ++k) {
        const rt::Rect slot = row(top - 64 - 20 * k, 16);
        if (k >= kInsertSlots - midiRows) {
            const hostmodel::PluginSlot &p = s.midiInserts[std::size_t(k - (kInsertSlots - midiRows))];
            Obj button = makeButton("midiInsert", "Buttons.MIDIPlugIn", p.name, p.on, slot);
            setButtonTitleState(button, p.lowLatency, p.dim);
            addChildNode(strip, button);
        } else if (k < int(s.inserts.size())) {
            const hostmodel::PluginSlot &p = s.inserts[std::size_t(k)];
            Obj button = makeButton("insert", "Buttons.AudioPlugIn", p.name, p.on, slot);
            setButtonTitleState(button, p.lowLatency, p.dim);
            // This description is what fillPlugInSlots later finds and sets again.
            rt::send(button, "setRepresentedObject:"_sel,
                     makePlugInDescription(p.name, p.type, p.subType, p.manufacturer).get());
            addChildNode(strip, button);
        } else {
            empty.push_back({slot, QString()});
        }
    }
    for (int k = 0; k < kSendSlots; ++k) {
        const rt::Rect slot = row(top - 150 - 20 * k, 16);
        if (k < int(s.sends.size())) {
            const hostmodel::SendSlot &send = s.sends[std::size_t(k)];
            Obj button = makeButton("send", "Buttons.Send", send.bus, send.on, slot);
            setButtonTitleState(button, send.lowLatency, false);
            addChildNode(strip, button);
        } else {
            empty.push_back({slot, QStringLiteral("Send")});
        }
    }
    addChildNode(strip, makeButton("output", "Buttons.Default", QStringLiteral("Stereo Out"), true,
                                   row(top - 200, 16)));
    static const char *const kModes[] = {"Read", "Touch", "Latch", "Write"};
    // Clamping keeps the index inside the four names, so 7 would read "Write" and -1 "Read". The
    // name serves as the button's title and also completes its asset path, as in
    // "Buttons.AutomationRead", so renaming a mode changes which asset is looked up.
    const char *mode = kModes[std::clamp(int(s.automation), 0, 3)];
    addChildNode(strip,
                 makeButton("automation", QStringLiteral("Buttons.Automation%1").arg(QLatin1String(mode)),
                            QLatin1String(mode), s.automationOn, row(top - 220, 16)));

    Obj scale = makeNode("MAScaleNode", QStringLiteral("scale"), {{x + 4, 60}, {30, 170}});
    addChildNode(strip, scale);
    addChildNode(
        strip, makeText("label", QStringLiteral("%1 %2").arg(typeLabel(s.kind)).arg(s.number), row(36, 14)));
    Obj name = makeText("name", s.name, row(18, 16));
    // The name label shows the track's colour.
    rt::send(name, "setBackgroundColor:"_sel,
             rt::send<Obj>(dataSource, "colorOfStrip:highlighted:"_sel, channel.get(), false).get());
    addChildNode(strip, name);
    addChildNode(strip, makeText("number", QString::number(s.number), row(2, 14)));
    if (s.kind == hostmodel::TrackKind::Folder)
        addChildNode(strip, makeNode("MANode", QStringLiteral("disclosure"), row(top - 44, 16)));
    // Runs after both slot loops because it takes over the list of empty rows; don't use that list
    // below this line. The rectangle is 24 points square and centred, (72 - 24) / 2 = 24 points in
    // from x.
    setStripLayout(strip, std::move(empty), {{x + (kStripWidth - 24) / 2, top - 256}, {24, 24}});
    addStripControls(strip, x, index, s);
    addStripMeters(strip, x);
    // Comes after the controls and meters have been added, so that their nodes are in the strip
    // when it passes its highlight on.
    shareStripHighlight(strip);
    return strip;
}

} // namespace

MixerViews makeMixerViews(rt::Id songDocument, rt::Id fenster, std::size_t maxStrips)
{
    const SongRef song = songOf(songDocument);
    // A limit above the number of strips, such as the default, takes them all; a limit of 0 gives
    // a node view without strips.
    const std::size_t count = std::min(maxStrips, song->strips.size());
    const double stripsWidth = kStripWidth * double(count);
    MixerViews views;
    // The limit takes effect from 113 strips: 112 need 71 + 72 * 112 = 8135 points, 113 would need
    // 8207. Only this reported width is cut; the node view below keeps the full width of its
    // strips.
    views.width = std::min(kLegendWidth + 1 + stripsWidth, kMaxMixerWidth);
    views.legend = makeView("MixerLegendView", {{0, 0}, {kLegendWidth, kMixerHeight}});
    // The class's presence decides how the legend is filled. Without it no controller is attached,
    // and addMixerLegendFields builds the fields itself.
    if (rt::Class *controllerClass = rt::lookUpClass("CLgRupertContentsViewController")) {
        const Obj controller = rt::send<Obj>(rt::send<Obj>(controllerClass, "alloc"_sel),
                                             "initWithNibName:bundle:"_sel, rt::Value(), rt::Value());
        // The controller needs the legend as its view before the first item is requested, since it
        // asks that view for the label colour.
        rt::send(controller, "setView:"_sel, views.legend.get());
        rt::setAssociatedObject(views.legend, &kLegendControllerKey, controller,
                                rt::AssociationPolicy::Retain);
    }
    views.strips = makeView("CLgRupertContentsView", {{kLegendWidth + 1, 0}, {stripsWidth, kMixerHeight}});
    Obj delegate = newObject("CLgMixerWindowDelegate");
    g_delegateFenster(delegate) = Obj(fenster);
    rt::send(views.strips, "setDelegate:"_sel, delegate.get());

    Obj dataSource = newObject("MAMixerDataSource");
    // The song must be in place before makeStrip runs, because each strip asks the data source for
    // its colour while it is being built.
    g_dataSourceSong(dataSource) = song;
    Obj controller = newObject("MAMixerController");
    g_controllerDataSource(controller) = dataSource;
    Obj mixer = makeNode("MANode", QStringLiteral("mixer"), {{0, 0}, {stripsWidth, kMixerHeight}});
    rt::send(mixer, "setController:"_sel, controller.get());
    rt::send(mixer, "setView:"_sel, views.strips.get());
    // One number gives both the strip's index into the song and its position, so strip i starts at
    // x = 72 * i.
    for (std::size_t i = 0; i < count; ++i)
        addChildNode(mixer, makeStrip(song->strips[i], std::int64_t(i), kStripWidth * double(i), dataSource));
    rt::send(views.strips, "setRootNode:"_sel, mixer.get());
    // The contents controller that holds the root node; the node view owns both.
    rt::setAssociatedObject(delegate, &kContentsControllerKey, controller, rt::AssociationPolicy::Retain);
    // Only assigned, because the node view already holds the root and the root has been given this
    // controller; owning it here as well could close a cycle. setRootNode: doesn't touch this
    // link, so code that replaces the root has to renew it too.
    rt::setAssociatedObject(controller, &kRootNodeKey, mixer, rt::AssociationPolicy::Assign);
    return views;
}

Obj makeMixerWindow(rt::Id songDocument, rt::Id fenster)
{
    const MixerViews views = makeMixerViews(songDocument, fenster);
    Obj window = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                               "initWithContentRect:styleMask:backing:defer:"_sel,
                               rt::Rect{{60, 40}, {views.width, kMixerHeight}}, std::int64_t(15),
                               std::int64_t(2), false);
    const Obj name = rt::send<Obj>(songDocument, "displayName"_sel);
    rt::send(window, "setTitle:"_sel, hk::str(hk::qstr(name) + QStringLiteral(" - Mixer")).get());

    Obj content = makeView("MAView", {{0, 0}, {views.width, kMixerHeight}});
    rt::send(content, "addSubview:"_sel, views.legend.get());
    rt::send(content, "addSubview:"_sel, views.strips.get());
    rt::send(window, "setContentView:"_sel, content.get());
    const Obj manager = rt::send<Obj>(songDocument, "unilibDocManager"_sel);
    const std::vector<Obj> visible = hk::items(rt::send<Obj>(manager, "visibleUnilibViews"_sel));
    // The setter takes the complete list, so the views already registered are copied and the new
    // node view is appended; passing it alone would drop the others.
    std::vector<Obj> all(visible);
    all.push_back(views.strips);
    rt::send(manager, "setVisibleUnilibViews:"_sel, hk::array(all).get());
    return window;
}

// Each entry ties a selector to its function. The number of colons must match the arguments the
// function takes after self and the selector.
STANDIN_METHODS(nodeViewMethods, rt::def<&nodeViewRoot>("rootNode"),
                rt::def<&nodeViewSetRoot>("setRootNode:"), rt::def<&nodeViewBackground>("backgroundColor"),
                rt::def<&nodeViewSetBackground>("setBackgroundColor:"),
                rt::def<&nodeViewDelegate>("delegate"), rt::def<&nodeViewSetDelegate>("setDelegate:"),
                rt::def<&nodeViewDrawRect>("drawRect:"))
std::span<const rt::IvarDefinition> nodeViewIvars()
{
    static const rt::IvarDefinition table[] = {{"_nodeView", &rt::ivarType<NodeViewData>()}};
    return table;
}
// Has no drawRect: of its own: the drawing is nodeViewDrawRect, whose backgroundColor message
// arrives at rupertBackground for this class.
STANDIN_METHODS(rupertContentsViewMethods, rt::def<&rupertBackground>("backgroundColor"),
                rt::def<&rupertViewWillMoveToWindow>("viewWillMoveToWindow:"))
STANDIN_METHODS(mixerTextFieldMethods, rt::def<&textFieldImage>("image"),
                rt::def<&textFieldSetImage>("setImage:"), rt::def<&textFieldDrawRect>("drawRect:"))
STANDIN_METHODS(rupertContentsControllerMethods,
                rt::def<&contentsControllerLegendItem>("legendItemForIdentifier:"))
STANDIN_METHODS(mixerLegendViewMethods, rt::def<&legendBackground>("backgroundColor"),
                rt::def<&legendLabelColor>("labelColor"), rt::def<&legendDrawRect>("drawRect:"))
STANDIN_METHODS(mixerControllerMethods, rt::def<&controllerDataSource>("dataSource"),
                rt::def<&controllerNode>("node"))
std::span<const rt::IvarDefinition> mixerControllerIvars()
{
    static const rt::IvarDefinition table[] = {{"_dataSource", &rt::ivarType<Obj>()}};
    return table;
}
STANDIN_METHODS(mixerDataSourceMethods, rt::def<&dataSourceColorOfStrip>("colorOfStrip:highlighted:"),
                rt::def<&dataSourceTypeOfStrip>("typeOfStrip:"))
std::span<const rt::IvarDefinition> mixerDataSourceIvars()
{
    static const rt::IvarDefinition table[] = {{"_song", &rt::ivarType<SongRef>()}};
    return table;
}
STANDIN_METHODS(channelStripMethods, rt::def<&channelStripIndex>("index"))
std::span<const rt::IvarDefinition> channelStripIvars()
{
    static const rt::IvarDefinition table[] = {{"_index", &rt::ivarType<std::int64_t>()}};
    return table;
}
STANDIN_METHODS(mixerWindowDelegateMethods, rt::def<&delegateMixerFenster>("mixerFENSTER"),
                rt::def<&delegateContentsController>("contentsController"))
std::span<const rt::IvarDefinition> mixerWindowDelegateIvars()
{
    static const rt::IvarDefinition table[] = {{"_fenster", &rt::ivarType<Obj>()}};
    return table;
}

} // namespace standin
