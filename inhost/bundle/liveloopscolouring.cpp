/*
 * Lets the theme replace the host's Live Loops colours, getter by getter. Each table entry pairs a
 * replacing selector with a theme key, and the pair becomes a function of its own through a
 * template. Registration adds these tables as categories to the host's colour classes, some tables
 * to several classes. When called, a getter asks the theme for its key and falls back to the
 * host's own colour if the theme has none. That fallback relies on the host's getter and the
 * replacing one having been swapped.
 */
#include "liveloopscolouring.h"

#include "hostkit/objects.h"
#include "runtime/runtime.h"
#include "themeutility.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace bundle {

namespace {

// A text usable as a template argument, so each getter is a function of its own.
template<std::size_t N> struct Text
{
    // Public because a class used as a template argument may have no private members. N counts the
    // terminating zero.
    char value[N];
    // Not explicit, so a plain string literal can stand as the template argument. The zero is
    // copied too, which lets the array be read as a C string.
    constexpr Text(const char (&text)[N]) { std::copy_n(text, N, value); }
};

// Every replacing getter: the theme's colour for its key, else the host's own.
template<Text Replacing, Text Key> hk::Obj customGetter(rt::Id self, rt::Sel)
{
    // The theme is asked on every call and the answer isn't kept here, so a changed theme colour
    // is returned by the next call.
    if (hk::Obj themed = ThemeUtility::shared().liveLoopsColorForKey(QLatin1String(Key.value)))
        return themed;
    // After the swap the replacing selector runs the host's own getter.
    static const rt::Sel own = rt::sel(Replacing.value);
    // Before the swap this selector still leads to this very function, and the send would recurse
    // without end. Each selector and key pair has its own static, so one getter can't pick up
    // another's selector.
    return rt::send<hk::Obj>(self, own);
}

// Uses the name both as template argument and as registered selector, so the fallback can't drift
// from the selector the getter is installed under.
#define LIVELOOPS_GETTER(replacing, key) rt::def<&customGetter<replacing, key>>(replacing)

// Each class's replacing getters with their keys. Tables built on first use: registration runs
// from the library's constructor, before the dynamic initialisers of this file.
std::span<const rt::MethodDefinition> gridHeader()
{
    // Selectors are case-sensitive: the lower-case g in the third name is part of it, and changing
    // it would make a different selector.
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customBackgroundColor", "LiveLoopsGridHeaderBGColor"),
        LIVELOOPS_GETTER("customLineColor", "LiveLoopsGridHeaderLineColor"),
        LIVELOOPS_GETTER("customglobalTrackPlaceholderBackgroundColor", "LiveLoopsGlobalTrackBGColor"),
        LIVELOOPS_GETTER("customGlobalTrackPlaceholderBottomLineColor",
                         "LiveLoopsGlobalTrackBottomLineColor"),
        LIVELOOPS_GETTER("customGlobalTrackPlaceholderLineColor", "LiveLoopsGlobalTrackLineColor"),
    };
    // The span only points at the array, which is static and so outlives the call. Its length
    // comes from the array, so a new entry needs no count changed.
    return methods;
}

std::span<const rt::MethodDefinition> general()
{
    // The selector customBackgroundColor also stands in other tables under other keys. The class
    // it is added to decides which key applies, so the tables can't be merged.
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customBackgroundColor", "LiveLoopsBackgroundColor"),
        LIVELOOPS_GETTER("customBackgroundColorInsideSubfolder", "LiveLoopsBGColorInsideSubfolder"),
    };
    return methods;
}

std::span<const rt::MethodDefinition> gridClock()
{
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customBackgroundColor", "LiveLoopsGridClockBackgroundColor"),
        LIVELOOPS_GETTER("customForegroundColor", "LiveLoopsGridClockForegroundColor"),
    };
    return methods;
}

std::span<const rt::MethodDefinition> divider()
{
    // This table serves two classes at registration, so an entry added here reaches both.
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customBasicBackgroundColor", "LiveLoopsDividerHnFBGColor"),
        LIVELOOPS_GETTER("customBackgroundPressedStateColor", "LiveLoopsDividerHnFPressedBGColor"),
        LIVELOOPS_GETTER("customBackgroundMouseoverColor", "LiveLoopsDividerHnFMouseoverBGColor"),
        LIVELOOPS_GETTER("customGlyphColor", "LiveLoopsDividerHnFGlyphColor"),
        LIVELOOPS_GETTER("customBorderColor", "LiveLoopsDividerHnFBorderColor"),
    };
    return methods;
}

std::span<const rt::MethodDefinition> sceneTrigger()
{
    // Used for instance methods on one class and class methods on another. The getter works for
    // both, since it only passes self on to the fallback send.
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customForegroundTextColor", "LiveLoopsSTTextColor"),
        LIVELOOPS_GETTER("customBackgroundColor", "LiveLoopsSTBGColor"),
        LIVELOOPS_GETTER("customBackgroundSelectedColor", "LiveLoopsSTSelectedBGColor"),
        LIVELOOPS_GETTER("customMouseoverButtonBackgroundColor", "LiveLoopsSTMouseoverButtonBGColor"),
        LIVELOOPS_GETTER("customMouseoverButtonBackgroundColorForFocusScene",
                         "LiveLoopsSTMouseoverButtonBGColorFocusScene"),
        LIVELOOPS_GETTER("customMousePressedButtonGlyphColor", "LiveLoopsSTButtonPressedGlyphColor"),
        LIVELOOPS_GETTER("customButtonGlyphColor", "LiveLoopsSTGlyphColor"),
        LIVELOOPS_GETTER("customBorderColor", "LiveLoopsSTBorderColor"),
        LIVELOOPS_GETTER("customFlashColor", "LiveLoopsSTFlashColor"),
        LIVELOOPS_GETTER("customMouseoverColor", "LiveLoopsSTMouseOverColor"),
        LIVELOOPS_GETTER("customExcessSceneTriggerBackgroundColor", "LiveLoopsSTExcessBGColor"),
    };
    return methods;
}

std::span<const rt::MethodDefinition> rowTrigger()
{
    // Plain and highlighted states have separate keys with no link between them: a theme that sets
    // LiveLoopsRTBGColor but not LiveLoopsRTBGHighlightColor gets the host's own highlighted
    // background, not its plain one. Three classes share this table.
    static const rt::MethodDefinition methods[] = {
        LIVELOOPS_GETTER("customGlyphColor", "LiveLoopsRTGlyphColor"),
        LIVELOOPS_GETTER("customGlyphHighlightedColor", "LiveLoopsRTGlyphHighlightColor"),
        LIVELOOPS_GETTER("customBackgroundColor", "LiveLoopsRTBGColor"),
        LIVELOOPS_GETTER("customBackgroundHighlightedColor", "LiveLoopsRTBGHighlightColor"),
        LIVELOOPS_GETTER("customMouseoverBackgroundColor", "LiveLoopsRTMouseoverBGColor"),
        LIVELOOPS_GETTER("customMouseoverBackgroundHighlightedColor",
                         "LiveLoopsRTMouseoverHighlightedBGColor"),
        LIVELOOPS_GETTER("customPressedStateBackgroundColor", "LiveLoopsRTPressedBGColor"),
        LIVELOOPS_GETTER("customPressedStateBackgroundHighlightedColor",
                         "LiveLoopsRTPressedHighlightedBGColor"),
        LIVELOOPS_GETTER("customBorderColor", "LiveLoopsRTBorderColor"),
        LIVELOOPS_GETTER("customBorderHighlightedColor", "LiveLoopsRTHighlightedBorderColor"),
        LIVELOOPS_GETTER("customRowSeparatorColor", "LiveLoopsRTRowSeparatorColor"),
        LIVELOOPS_GETTER("customRowSeparatorHighlightedColor", "LiveLoopsRTRowSeparatorHighlightedColor"),
        LIVELOOPS_GETTER("customExcessBackgroundColor", "LiveLoopsRTExcessBGColor"),
    };
    return methods;
}

#undef LIVELOOPS_GETTER

} // namespace

// The once token makes repeated calls harmless; a second pass would add the same categories again.
void registerLiveLoopsThemeSupport()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        rt::addCategory({"LiveLoopsGridHeaderColors", "ThemeSupport", gridHeader()});
        rt::addCategory({"LiveLoopsGeneralColors", "ThemeSupport", general()});
        rt::addCategory({"LiveLoopsGridClockColors", "ThemeSupport", gridClock()});
        rt::addCategory({"LiveLoopsDividerHeaderAndFooterColors", "ThemeSupport", divider()});
        rt::addCategory({"LiveLoopsSceneTriggerColors", "ThemeSupport", sceneTrigger()});
        rt::addCategory({"LiveLoopsRowTriggerColors", "ThemeSupport", rowTrigger()});
        // From host 11.1: the row trigger colour utility answers the divider's getters.
        rt::addCategory({"LiveLoopsRowTriggerColorUtility", "ThemeSupport", divider()});
        // Hosts 10.7 to below 10.7.5: the divider's colour classes answer the row trigger's keys
        // and the column trigger node's class getters the scene trigger's.
        rt::addCategory({"MALiveLoopsDividerColors", "ThemeSupport", rowTrigger()});
        // Gets the same functions and keys as the class before it, so one theme colour shows
        // through both.
        rt::addCategory({"MALiveLoopsDividerNodeColors", "ThemeSupport", rowTrigger()});
        // The empty list stands for the instance methods; the scene trigger table goes in the
        // class method place after it, so self in the getter is the class itself.
        rt::addCategory({"MALiveLoopsColumnTriggerNode", "ThemeSupport", {}, sceneTrigger()});
    });
}

} // namespace bundle
