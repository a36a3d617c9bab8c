/*
 * Attaches 11.1 forms of two replacing methods to the host's text field and button classes. The
 * button form passes most calls on to the base build's implementation, which registration saves
 * first. Once swapped, each form reaches the host's own method by sending its custom selector.
 */
#include "categories11_1.h"

#include "hostkit/objects.h"
#include "themeutility.h"

#include <QString>

namespace helperbuilds {

namespace {

using rt::operator""_sel;
using hk::Obj;

// The base build's replacing imageForState:, which the 11.1 form hands the other buttons.
rt::Imp g_baseImageForState = nullptr;

void legendFieldDidMoveToWindow(rt::Id self, rt::Sel)
{
    const QString identifier = hk::qstr(rt::send<Obj>(self, "identifier"_sel));
    if (identifier.startsWith(QLatin1String("MAMixerLegendVolumeLabelItem"))) {
        const Obj layer = rt::send<Obj>(rt::send<Obj>(self, "superview"_sel), "layer"_sel);
        const Obj background =
            ThemeUtility::shared().colorForKey(QStringLiteral("componentsLabelBackgroundColor"));
        // Without a layer or a theme colour the background is left alone, and the host's method
        // below still runs.
        if (layer && background)
            rt::send(layer, "setBackgroundColor:"_sel, rt::send<Obj>(background, "CGColor"_sel));
    }
    // After the swap the replacing selector runs the host's own method.
    rt::send(self, "customViewDidMoveToWindow"_sel);
}

// A path like "Buttons.Mute" or "Buttons.AudioPlugIn_A" goes to the base form, while
// "Buttons.AudioPlugInX" gets the host's image, as does every button when no base form was saved.
rt::Value buttonImageForState(rt::Id self, rt::Sel cmd, std::int64_t state)
{
    const QString path = hk::qstr(rt::send<Obj>(self, "assetSetPath"_sel));
    // The plain "Buttons.AudioPlugIn" set and names merely starting like it keep the host's image.
    if (!g_baseImageForState || (path.startsWith(QLatin1String("Buttons.AudioPlugIn")) &&
                                 !path.startsWith(QLatin1String("Buttons.AudioPlugIn_"))))
        return rt::send(self, "customimageForState:"_sel, state);
    return rt::callImp(g_baseImageForState, self, cmd, state);
}

} // namespace

void registerCategories11_1()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition field[] = {
            rt::def<&legendFieldDidMoveToWindow>("customViewDidMoveToWindow")};
        rt::addCategory({"MATextField", "ThemeSupport11_1", field});
        // Must come before the button category is added: afterwards this selector would find
        // buttonImageForState itself, which would then call itself without end.
        if (rt::Class *button = rt::lookUpClass("MAButtonNode")) {
            if (rt::Method *base = button->instanceMethod("customimageForState:"_sel))
                g_baseImageForState = base->implementation();
        }
        static const rt::MethodDefinition button[] = {rt::def<&buttonImageForState>("customimageForState:")};
        rt::addCategory({"MAButtonNode", "ThemeSupport11_1", button});
    });
}

} // namespace helperbuilds
