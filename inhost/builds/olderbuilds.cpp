#include "olderbuilds.h"

#include "arrangeviewcolouring.h"
#include "buildbind.h"
#include "buildtables.h"
#include "gridsettingsreader.h"
#include "hostform.h"
#include "hostkit/objects.h"
#include "loaderclass.h"
#include "themeutility.h"
#include "utility.h"

#include <atomic>
#include <string_view>

namespace helperbuilds {

namespace {

using rt::operator""_sel;

std::atomic<ViewHookForm> g_form{ViewHookForm::Older};

bool gateSaysYes()
{
    return g_form.load() == ViewHookForm::Oldest ? bundle::useCustomThemeFromPreferenceFile()
                                                 : bundle::useCustomTheme();
}

using bundle::color;

// After the swaps the replacing selectors run the host's own getters and setter.
hk::Obj rulerClockDisplayBackgroundColor(rt::Id self, rt::Sel)
{
    if (hk::Obj themed = color("LiveLoopsGridClockBackgroundColor"))
        return themed;
    return rt::send<hk::Obj>(self, "rulerClockDisplayBackgroundColor"_sel);
}

hk::Obj rulerClockDisplayProgressColor(rt::Id self, rt::Sel)
{
    if (hk::Obj themed = color("LiveLoopsGridClockForegroundColor"))
        return themed;
    return rt::send<hk::Obj>(self, "rulerClockDisplayProgressColor"_sel);
}

void gridViewSetBackgroundColor(rt::Id self, rt::Sel, rt::Id colour)
{
    // The older builds replace only a background the host makes almost transparent; the oldest
    // replaces any.
    const bool replace = g_form.load() == ViewHookForm::Oldest ||
                         (colour && rt::send<double>(colour, "alphaComponent"_sel) < 0.02);
    if (replace) {
        if (const hk::Obj themed = color("LiveLoopsBackgroundColor")) {
            rt::send(self, "LiveLoopsGridViewSetBackgroundColor:"_sel, themed.get());
            return;
        }
    }
    rt::send(self, "LiveLoopsGridViewSetBackgroundColor:"_sel, colour);
}

void swap(rt::Class *cls, const char *original, const char *replacing)
{
    bundle::swizzleInstanceMethod(cls, rt::sel(original), rt::sel(replacing));
}

void swapClock(rt::Class *cls)
{
    // Both clock views share this token: only the first of them to be initialised is swapped.
    static rt::OnceToken token;
    rt::once(token, [cls] {
        swap(cls, "backgroundColor", "rulerClockDisplayBackgroundColor");
        swap(cls, "glyphColor", "rulerClockDisplayProgressColor");
    });
}

void classInitialized(rt::Class *cls)
{
    const std::string_view name = cls->name();
    const bool oldest = g_form.load() == ViewHookForm::Oldest;
    if (name == "LiveLoopsRulerClockDisplayView" || (!oldest && name == "LiveLoopsGridClockView")) {
        swapClock(cls);
    } else if (name == "LiveLoopsGridView") {
        static rt::OnceToken token;
        rt::once(token, [cls] { swap(cls, "setBackgroundColor:", "LiveLoopsGridViewSetBackgroundColor:"); });
    } else if (!oldest && name == "NotePadBackgroundView") {
        static rt::OnceToken token;
        rt::once(token, [cls] { swap(cls, "backgroundColor", "notePadViewBackgroundColor"); });
    } else if (!oldest && name == "CLgDocwNotesListView") {
        static rt::OnceToken token;
        rt::once(token, [cls] { swap(cls, "drawRect:", "clgDocwNotesListViewDrawRect:"); });
    }
}

// Sent once to NSView and to each subclass without a class initialiser of its own, before the
// class is first used; classes the host used before the bundle was loaded never pass here.
void viewInitialize(rt::Class *self, rt::Sel)
{
    rt::sendSuper(rt::lookUpClass("NSView")->metaclass(), self, "initialize"_sel);
    if (!gateSaysYes())
        return;
    classInitialized(self);
}

// --- The oldest build's own replacing methods ---

// A getter answering the theme's colour for its key, else the host's (after the swap the
// replacing selector runs the host's own getter).
template<const char *Replacing, const char *Key> hk::Obj themedGetter(rt::Id self, rt::Sel)
{
    if (hk::Obj themed = color(Key))
        return themed;
    static const rt::Sel own = rt::sel(Replacing);
    return rt::send<hk::Obj>(self, own);
}

// The divider node's getters take the highlighted key while the node is highlighted.
template<const char *Replacing, const char *HighlightedKey, const char *NormalKey>
hk::Obj dividerNodeGetter(rt::Id self, rt::Sel)
{
    const bool highlighted = rt::send<bool>(self, "highlighted"_sel);
    if (hk::Obj themed = color(highlighted ? HighlightedKey : NormalKey))
        return themed;
    static const rt::Sel own = rt::sel(Replacing);
    return rt::send<hk::Obj>(self, own);
}

#define OLDEST_TEXT(name, text) constexpr char name[] = text;
OLDEST_TEXT(kGlyph, "customDividerNodeGlyphColor")
OLDEST_TEXT(kBackground, "customDividerNodeBackgroundColor")
OLDEST_TEXT(kMouseover, "customDividerNodeMouseoverBackgroundColor")
OLDEST_TEXT(kPressed, "customDividerNodePressedStateBackgroundColor")
OLDEST_TEXT(kRTGlyph, "LiveLoopsRTGlyphColor")
OLDEST_TEXT(kRTGlyphHighlight, "LiveLoopsRTGlyphHighlightColor")
OLDEST_TEXT(kRTBackground, "LiveLoopsRTBGColor")
OLDEST_TEXT(kRTBackgroundHighlight, "LiveLoopsRTBGHighlightColor")
OLDEST_TEXT(kRTMouseover, "LiveLoopsRTMouseoverBGColor")
OLDEST_TEXT(kRTMouseoverHighlight, "LiveLoopsRTMouseoverHighlightedBGColor")
OLDEST_TEXT(kRTPressed, "LiveLoopsRTPressedBGColor")
OLDEST_TEXT(kRTPressedHighlight, "LiveLoopsRTPressedHighlightedBGColor")
OLDEST_TEXT(kUtilityBasic, "customBasicBackgroundColor")
OLDEST_TEXT(kUtilityMouseover, "customBackgroundMouseoverColor")
OLDEST_TEXT(kUtilityPressed, "customBackgroundPressedStateColor")
OLDEST_TEXT(kUtilityGlyph, "customGlyphColor")
OLDEST_TEXT(kUtilityBorder, "customBorderColor")
OLDEST_TEXT(kHnFBackground, "LiveLoopsDividerHnFBGColor")
OLDEST_TEXT(kHnFMouseover, "LiveLoopsDividerHnFMouseoverBGColor")
OLDEST_TEXT(kHnFPressed, "LiveLoopsDividerHnFPressedBGColor")
OLDEST_TEXT(kHnFGlyph, "LiveLoopsDividerHnFGlyphColor")
OLDEST_TEXT(kHnFBorder, "LiveLoopsDividerHnFBorderColor")
#undef OLDEST_TEXT

// The mixer's contents view: its class takes the mixer background swaps when the first one is
// made; later ones swap nothing again.
hk::Obj customInitWithFrame(rt::Id self, rt::Sel, rt::Rect frame)
{
    // After the swap the replacing selector runs the host's own initialiser.
    hk::Obj made = rt::send<hk::Obj>(self, "customInitWithFrame:"_sel, frame);
    if (made && rt::className(made.get()) == std::string_view("CLgRupertContentsView") &&
        rt::respondsToSelector(made.get(), "backgroundColor"_sel)) {
        static rt::OnceToken token;
        rt::Class *cls = rt::classOf(made.get());
        rt::once(token, [cls] {
            swap(cls, "backgroundColor", "mixerBackgroundColor");
            swap(cls, "viewWillMoveToWindow:", "customViewWillMoveToWindow:");
        });
    }
    return made;
}

void registerOldestMethods()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition dividerNode[] = {
            rt::def<&dividerNodeGetter<kGlyph, kRTGlyphHighlight, kRTGlyph>>(kGlyph),
            rt::def<&dividerNodeGetter<kBackground, kRTBackgroundHighlight, kRTBackground>>(kBackground),
            rt::def<&dividerNodeGetter<kMouseover, kRTMouseoverHighlight, kRTMouseover>>(kMouseover),
            rt::def<&dividerNodeGetter<kPressed, kRTPressedHighlight, kRTPressed>>(kPressed),
        };
        rt::addCategory({"MALiveLoopsDividerNode", "ThemeSupport", dividerNode});
        // Class getters of the utility alone, so that no other class answers them.
        static const rt::MethodDefinition utility[] = {
            rt::def<&themedGetter<kUtilityBasic, kHnFBackground>>(kUtilityBasic),
            rt::def<&themedGetter<kUtilityMouseover, kHnFMouseover>>(kUtilityMouseover),
            rt::def<&themedGetter<kUtilityPressed, kHnFPressed>>(kUtilityPressed),
            rt::def<&themedGetter<kUtilityGlyph, kHnFGlyph>>(kUtilityGlyph),
            rt::def<&themedGetter<kUtilityBorder, kHnFBorder>>(kUtilityBorder),
        };
        rt::addCategory({"LiveLoopsDividerColorUtility", "ThemeSupport", {}, utility});
        static const rt::MethodDefinition nodeView[] = {
            rt::def<&customInitWithFrame>("customInitWithFrame:")};
        rt::addCategory({"MANodeView", "OldestThemeSupport", nodeView});
    });
}

// The oldest build's table, kept for its entry.
std::span<const bundle::CategoryRow> g_oldestTable;

// The oldest build's entry: the gate, then the table's rows; the grid settings watch whatever the
// theme. The gate reads the preference file itself, so the colour store (which colours window
// titles once it exists) is made only for a theme, and "Default" leaves the host untouched.
void oldestEntry(rt::Id, rt::Sel)
{
    static rt::OnceToken token;
    rt::once(token, [] {
        if (bundle::useCustomThemeFromPreferenceFile()) {
            const ThemeUtility &store = ThemeUtility::shared();
            bundle::registerRows(g_oldestTable);
            bundle::InstallOptions options;
            options.useTrackColorAsArrangeStripBackground = store.useTrackColorAsArrangeStripBackground();
            options.useImagesToDraw = store.useImagesToDraw();
            bundle::installRows(g_oldestTable, options);
            bundle::registerShownArrangeContentsForGridSettings();
        }
        QorvBundleGridStart();
    });
}

} // namespace

void registerViewInitializeHook(ViewHookForm form)
{
    static rt::OnceToken token;
    rt::once(token, [form] {
        g_form.store(form);
        static const rt::MethodDefinition instanceMethods[] = {
            rt::def<&rulerClockDisplayBackgroundColor>("rulerClockDisplayBackgroundColor"),
            rt::def<&rulerClockDisplayProgressColor>("rulerClockDisplayProgressColor"),
            rt::def<&gridViewSetBackgroundColor>("LiveLoopsGridViewSetBackgroundColor:"),
        };
        static const rt::MethodDefinition classMethods[] = {rt::def<&viewInitialize>("initialize")};
        rt::addCategory({"NSView", "ThemeSupport", instanceMethods, classMethods});
    });
}

void registerOldestBuild(std::span<const bundle::CategoryRow> table)
{
    // The bundle's code takes the oldest hosts' form before any of it is registered.
    bundle::g_oldestHostForm.store(true);
    bundle::registerLoaderClass(table);
    g_oldestTable = table;
    registerOldestMethods();
    static const std::string &types = rt::types<&oldestEntry>();
    rt::lookUpClass("LoaderClass")->replaceMethod(rt::sel("initialize"), rt::imp<&oldestEntry>, types);
    registerViewInitializeHook(ViewHookForm::Oldest);
}

const char *bindOldestBuild(std::span<const char *const> boundClasses,
                            std::span<const bundle::CategoryRow> table)
{
    if (const char *missing = firstMissingClass(boundClasses))
        return missing;
    registerOldestBuild(table);
    return nullptr;
}

const char *bindOlderBuild(std::span<const char *const> boundClasses,
                           std::span<const bundle::CategoryRow> table)
{
    if (const char *missing = bindBuild(boundClasses, table))
        return missing;
    registerViewInitializeHook(ViewHookForm::Older);
    return nullptr;
}

} // namespace helperbuilds
