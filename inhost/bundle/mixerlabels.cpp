// The rest of the mixer and its notes area: the legend's labels and background, the mixer's
// contents background, the mute, solo, monitoring and record glyphs, the gain-reduction meter,
// the level meters' background texture, the fader knob image, the note pad and the notes list.

#include "mixerlabels.h"

#include "bitmaphelpers.h"
#include "hostform.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mynsbitmapimagerep.h"
#include "themeutility.h"

#include <array>

namespace bundle {

namespace {

using rt::operator""_sel;

// A null node counts as not highlighted, and every nonzero state counts as highlighted.
bool isHighlighted(rt::Id node)
{
    return node && rt::send<std::int64_t>(node, "highlightState"_sel) != 0;
}

// Serves plain and attributed strings alike, since both answer length in UTF-16 units, the unit
// that attribute ranges use.
std::int64_t lengthOf(rt::Id text)
{
    return rt::send<std::int64_t>(text, "length"_sel);
}

// The attributed text in one foreground colour over its whole length, as a mutable copy.
hk::Obj recoloured(rt::Id text, rt::Id c, bool removeFirst)
{
    // The host's text may be immutable or shared, so the attributes are changed on a copy and the
    // argument stays as it was.
    const hk::Obj copy = rt::send<hk::Obj>(text, "mutableCopy"_sel);
    const rt::Range all{0, lengthOf(copy)};
    // The literal "NSColor" is the value of AppKit's foreground colour attribute name. Fonts,
    // paragraph styles and other attributes stay on the copy.
    if (removeFirst)
        rt::send(copy, "removeAttribute:range:"_sel, hk::str("NSColor"), all);
    rt::send(copy, "addAttribute:value:range:"_sel, hk::str("NSColor"), c, all);
    return copy;
}

// Callers test this before reading attributes, because a plain string does not answer the
// attribute methods. Null gives false.
bool isAttributed(rt::Id text)
{
    return text && rt::isKindOfClass(text, rt::lookUpClass("NSAttributedString"));
}

// Mixer legend

void legendFieldDidMoveToWindow(rt::Id self, rt::Sel)
{
    // The method is added to the text field class as a whole, so the identifier's prefix picks out
    // the legend's fields. A volume label's identifier also begins with "MAMixerLegend", so it
    // passes both tests: its superview's layer gets the background and its own text gets the label
    // colour.
    const QString identifier = hk::qstr(rt::send<hk::Obj>(self, "identifier"_sel));
    if (identifier.startsWith(QLatin1String("MAMixerLegendVolumeLabelItem"))) {
        const hk::Obj superview = rt::send<hk::Obj>(self, "superview"_sel);
        const hk::Obj layer = rt::send<hk::Obj>(superview, "layer"_sel);
        // A view without layer backing has no layer, and then the background is left alone.
        if (layer)
            if (const hk::Obj background = color("componentsLabelBackgroundColor"))
                rt::send(layer, "setBackgroundColor:"_sel, cgColorOf(background));
    }
    if (identifier.startsWith(QLatin1String("MAMixerLegend"))) {
        const hk::Obj value = rt::send<hk::Obj>(self, "attributedStringValue"_sel);
        const hk::Obj label = color("componentsLabelColor");
        // Text is replaced only when the theme has the colour and there is attributed text to
        // carry it; a plain or empty value stays as the host set it.
        if (label && isAttributed(value) && lengthOf(value) > 0)
            rt::send(self, "setAttributedStringValue:"_sel, recoloured(value, label, true));
    }
    // Once the methods are exchanged, this selector leads to the host's own implementation. It
    // runs for each text field, legend or not, so the host's work is never skipped.
    rt::send(self, "customViewDidMoveToWindow"_sel);
}

// Asks the store through its live loops lookup, not through color() as legendFieldDidMoveToWindow
// does for the same key. The host's colour is the fallback.
hk::Obj legendBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj c = store().liveLoopsColorForKey(QStringLiteral("componentsLabelBackgroundColor")))
        return c;
    return rt::send<hk::Obj>(self, "customBackgroundColor"_sel);
}

// Mixer contents

hk::Obj contentsBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj c = color("mixerBackgroundColor"))
        return c;
    // The added selector has no "custom" prefix here. After the exchange it names the host's
    // getter, so this call does not come back to this function.
    return rt::send<hk::Obj>(self, "mixerBackgroundColor"_sel);
}

// The host goes first, so a background it sets on the layer during the move is then covered by the
// theme's colour.
void contentsViewWillMoveToWindow(rt::Id self, rt::Sel, rt::Id window)
{
    rt::send(self, "customViewWillMoveToWindow:"_sel, window);
    if (const hk::Obj c = color("mixerBackgroundColor"))
        rt::send(rt::send<hk::Obj>(self, "layer"_sel), "setBackgroundColor:"_sel, cgColorOf(c));
}

// Button glyphs

void symbolSetForegroundColor(rt::Id self, rt::Sel, rt::Id c)
{
    // The host's setter runs in either case; only its argument changes, and without a theme colour
    // it receives the caller's own.
    const hk::Obj glyph = color("GlyphSymbolsColor");
    rt::send(self, "customSetForegroundColor:"_sel, glyph ? rt::Id(glyph) : c);
}

// One row for each button name that has colours of its own. symbolSetSymbol reads stateOn when the
// button's state is 1, and notGrey when it is not 1 and the symbol's present colour is not a
// two-component grey.
struct GlyphKeys
{
    const char *name;
    const char *stateOn;
    const char *notGrey;
};
// The column decides when a key is used, not the On or Off in its text: the record row holds its
// BlinkOn key in the first column, where the other three rows hold BlinkOff.
constexpr GlyphKeys kGlyphKeys[] = {
    {"mute", "MuteBlinkOffGlyphSymbolColor", "MuteBlinkOnGlyphSymbolColor"},
    {"solo", "SoloBlinkOffGlyphSymbolColor", "SoloBlinkOnGlyphSymbolColor"},
    {"monitoring", "InputMonitorBlinkOffGlyphSymbolColor", "InputMonitorBlinkOnGlyphSymbolColor"},
    {"record", "RecordBlinkOnGlyphSymbolColor", "RecordBlinkOffGlyphSymbolColor"},
};

// Recolours the attributed glyph before the host's setter gets it. For the button "mute", state 1
// takes MuteBlinkOffGlyphSymbolColor whatever the present colour; state 0 with a four-component
// colour takes MuteBlinkOnGlyphSymbolColor; state 0 with a grey takes GlyphSymbolsColor.
void symbolSetSymbol(rt::Id self, rt::Sel, rt::Id symbol)
{
    hk::Obj s(symbol);
    if (isAttributed(symbol) && lengthOf(symbol) > 0) {
        // Only the first character's colour is examined, as a sample for the whole glyph. The
        // length test above is required, because reading an attribute at index 0 of an empty
        // string raises an exception. The range pointer is null since the extent is not needed.
        const hk::Obj r = rt::send<hk::Obj>(symbol, "attribute:atIndex:effectiveRange:"_sel,
                                            hk::str("NSColor"), std::int64_t(0), rt::Value());
        // A glyph without a foreground colour has no components, which is not the grey's two.
        const bool grey = r && rt::send<std::int64_t>(r, "numberOfComponents"_sel) == 2;
        const QString name = hk::qstr(rt::send<hk::Obj>(self, "name"_sel));
        hk::Obj chosen;
        bool named = false;
        for (const GlyphKeys &keys : kGlyphKeys) {
            if (name != QLatin1String(keys.name))
                continue;
            // Remembered apart from the colour, so that a listed button whose key is missing can
            // be told from a button that is not in the table.
            named = true;
            // A state key the theme lacks gives no colour; the plain glyph colour is not used for it.
            if (rt::send<std::int64_t>(self, "state"_sel) == 1)
                chosen = color(keys.stateOn);
            else if (!grey)
                chosen = color(keys.notGrey);
            else
                chosen = color("GlyphSymbolsColor");
        }
        // Buttons outside the table take the plain glyph colour in every state.
        if (!named)
            chosen = color("GlyphSymbolsColor");
        // With no colour chosen, s still holds the host's symbol and is passed on unchanged.
        if (chosen)
            s = recoloured(symbol, chosen, false);
    }
    rt::send(self, "customSetSymbol:"_sel, s);
}

// Gain reduction

hk::Obj gainBackgroundFillColor(rt::Id self, rt::Sel)
{
    // The meter's on state selects the key, and a missing key falls back to the host's colour for
    // that same state.
    const bool on = rt::send<bool>(self, "isOn"_sel);
    if (hk::Obj c = color(on ? "GainReductionBackgroundColor" : "GainReductionEmptyBackgroundColor"))
        return c;
    return rt::send<hk::Obj>(self, "customBackgroundFillColor"_sel);
}

// Follows the node's highlight, where the background getter follows the meter's on state.
hk::Obj gainFillColor(rt::Id self, rt::Sel)
{
    if (hk::Obj c = color(isHighlighted(self) ? "SelectedGainReductionFillColor"
                                              : "UnselectedGainReductionFillColor"))
        return c;
    return rt::send<hk::Obj>(self, "customFillColor"_sel);
}

// Level meter background

rt::Value levelTexture(rt::Class *self, rt::Sel, rt::Value name, rt::Size size, double scale)
{
    // A class method, hence the class as self. It paints a rounded rectangle in the theme's colour
    // into a new bitmap and gives back its CGImage. The texture's name matters only to the host's
    // version, so every name gets the same look at a given size and scale.
    const hk::Obj background = color("VUMeterBackground");
    // Points become whole pixels by truncation: 6.5 by 100 at scale 2 gives 13 by 200. A side
    // below one pixel becomes 0, and the host then makes the texture.
    const long pixelsWide = long(size.width * scale);
    const long pixelsHigh = long(size.height * scale);
    hk::Obj bitmap;
    // Four samples of 8 bits make 32-bit pixels with alpha. The null planes and the two zeros at
    // the end let AppKit allocate the memory and work out the row and pixel sizes.
    if (background && pixelsWide > 0 && pixelsHigh > 0)
        bitmap = rt::send<hk::Obj>(
            rt::send<hk::Obj>(registerMyNSBitmapImageRep(), "alloc"_sel),
            "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"_sel,
            rt::Value(), qint64(pixelsWide), qint64(pixelsHigh), qint64(8), qint64(4), true, false,
            hk::str("NSDeviceRGBColorSpace"), qint64(0), qint64(0));
    // Covers a missing theme colour, an empty size and a failed bitmap alike.
    if (!bitmap)
        return rt::send(self, "customBackgroundTextureNamed:withSize:constentScale:"_sel, name, size, scale);
    rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
    // Pairs with restoreGraphicsState below. Without the pair, the host's later drawing would go
    // into this bitmap.
    rt::send(gc, "saveGraphicsState"_sel);
    rt::send(gc, "setCurrentContext:"_sel,
             rt::send<hk::Obj>(gc, "graphicsContextWithBitmapImageRep:"_sel, bitmap));
    // Must be fetched after the bitmap's context is made current, or the path would be drawn into
    // the host's context.
    const hk::Obj context = hk::currentCGContext();
    // The context works in pixels, so the corner radius is 3 pixels, which is 1.5 points at scale
    // 2.
    const hk::Obj path =
        CGPathCreateWithRoundedRect({{0, 0}, {double(pixelsWide), double(pixelsHigh)}}, 3, 3, nullptr);
    CGContextAddPath(context, path);
    CGContextSetFillColorWithColor(context, cgColorOf(background));
    CGContextFillPath(context);
    rt::send(gc, "restoreGraphicsState"_sel);
    return rt::send(bitmap, "CGImage"_sel);
}

// Fader knob

constexpr std::array<int, 7> kFaderImageTypes{0, 1, 2, 3, 7, 8, 100};

// Puts the theme's image on the knob when the fader's mode is 0 or 2, its track type is in the
// list above, and both an image name and the image are found. Failing one of these, the host
// updates the knob.
void faderUpdateKnob(rt::Id self, rt::Sel)
{
    // The oldest hosts' fader is a slider node whose knob is named after it.
    const hk::Obj knob = rt::send<hk::Obj>(self, "childNodeWithName:"_sel,
                                           hk::str(oldestHostForm() ? "slider knob" : "fader knob"));
    const std::int64_t mode = rt::send<std::int64_t>(self, "faderMode"_sel);
    const int type = getTrackType(self);
    if ((mode == 0 || mode == 2) &&
        std::find(kFaderImageTypes.begin(), kFaderImageTypes.end(), type) != kFaderImageTypes.end()) {
        const QString name = getFaderImage(isHighlighted(self), type, store().useSharedFaderType(type));
        if (!name.isEmpty()) {
            if (const hk::Obj image = store().getImage(name, 0, 0)) {
                rt::send(knob, "setContents:"_sel, image);
                return;
            }
        }
    }
    // Sent under the host's own name. This function is registered as customUpdateFaderKnob and
    // called by faderUpdatePresentationObject; if those two selectors were exchanged, this line
    // would call itself without end.
    rt::send(self, "updateFaderKnob"_sel);
}

void faderUpdatePresentationObject(rt::Id self, rt::Sel, rt::Value p, rt::Value view)
{
    rt::send(self, "customUpdatePresentationObject:view:"_sel, p, view);
    // Comes after the host's update, so that a knob image set there does not replace the theme's.
    rt::send(self, "customUpdateFaderKnob"_sel);
}

// Notes area

hk::Obj notePadBackgroundColor(rt::Id self, rt::Sel)
{
    // The getter also has a side effect: on a layer-backed view it paints the layer, so the colour
    // shows there as well as being returned.
    const hk::Obj c = color("ListArea_NotePad_BG");
    if (!c)
        return rt::send<hk::Obj>(self, "notePadViewBackgroundColor"_sel);
    if (rt::send<bool>(self, "wantsLayer"_sel))
        rt::send(rt::send<hk::Obj>(self, "layer"_sel), "setBackgroundColor:"_sel, cgColorOf(c));
    return c;
}

void notesListDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    // The host draws first and the fill goes on top; in the other order the host's drawing could
    // cover it.
    rt::send(self, "clgDocwNotesListViewDrawRect:"_sel, dirty);
    const hk::Obj c = color("ListAreabuttonMatrixBackgroundColor");
    if (!c)
        return;
    for (const hk::Obj &sub : hk::items(rt::send<hk::Obj>(self, "subviews"_sel))) {
        // Compared by class name as text, so the host's class need not be known here.
        if (hk::qstr(rt::send<hk::Obj>(sub, "className"_sel)) != QLatin1String("NotePadDecorationView"))
            continue;
        rt::send(c, "setFill"_sel);
        // The subview's bounds are in its own coordinates, while drawing happens in this view's,
        // so the rectangle is converted first. Only the first decoration view is painted, since
        // the function then returns.
        NSRectFill(rt::send<rt::Rect>(self, "convertRect:fromView:"_sel,
                                      rt::send<rt::Rect>(sub, "bounds"_sel), sub));
        return;
    }
}

} // namespace

void registerMixerLabelThemeSupport()
{
    // Makes repeated calls harmless: the categories are added once in a process.
    static rt::OnceToken token;
    rt::once(token, [] {
        // Local tables: this runs from the library's constructor, before other files' initialisers.
        const rt::MethodDefinition field[] = {
            rt::def<&legendFieldDidMoveToWindow>("customViewDidMoveToWindow")};
        rt::addCategory({"MATextField", "ThemeSupport", field, {}});
        const rt::MethodDefinition nodeView[] = {
            rt::def<&contentsBackgroundColor>("mixerBackgroundColor"),
            rt::def<&contentsViewWillMoveToWindow>("customViewWillMoveToWindow:"),
        };
        rt::addCategory({"MANodeView", "ThemeSupport", nodeView, {}});
        const rt::MethodDefinition symbol[] = {
            rt::def<&symbolSetForegroundColor>("customSetForegroundColor:"),
            rt::def<&symbolSetSymbol>("customSetSymbol:"),
        };
        rt::addCategory({"MASymbolButtonNode", "ThemeSupport", symbol, {}});
        const rt::MethodDefinition gain[] = {
            rt::def<&gainBackgroundFillColor>("customBackgroundFillColor"),
            rt::def<&gainFillColor>("customFillColor"),
        };
        rt::addCategory({"MAGainReductionMeterNode", "ThemeSupport", gain, {}});
        const rt::MethodDefinition texture[] = {
            rt::def<&levelTexture>("customBackgroundTextureNamed:withSize:constentScale:")};
        // The methods stand in the last slot, for class methods; the other categories here fill
        // the instance slot.
        rt::addCategory({"MALevelNodeBackgroundTextureCache", "ThemeSupport", {}, texture});
        const rt::MethodDefinition legend[] = {rt::def<&legendBackgroundColor>("customBackgroundColor")};
        rt::addCategory({"MixerLegendView", "ThemeSupport", legend, {}});
        const rt::MethodDefinition notes[] = {
            rt::def<&notePadBackgroundColor>("notePadViewBackgroundColor"),
            rt::def<&notesListDrawRect>("clgDocwNotesListViewDrawRect:"),
        };
        // Added to NSView itself, so each view answers these selectors. Their long, particular
        // names keep them from colliding with others.
        rt::addCategory({"NSView", "ThemeSupport", notes, {}});
        const rt::MethodDefinition fader[] = {
            rt::def<&faderUpdatePresentationObject>("customUpdatePresentationObject:view:"),
            rt::def<&faderUpdateKnob>("customUpdateFaderKnob"),
        };
        rt::addCategory({"MAFaderNode", "ThemeSupport", fader, {}});
        // The same table serves the slider node, whose knob faderUpdateKnob looks up under the
        // name "slider knob" on the oldest hosts.
        rt::addCategory({"MASliderNode", "ThemeSupport", fader, {}});
    });
}

} // namespace bundle
