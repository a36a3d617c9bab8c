#include "olderbuilds.h"

#include "buildbind.h"
#include "buildtables.h"
#include "common/exchangepaths.h"
#include "gridsettingsreader.h"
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
    return g_form.load() == ViewHookForm::Oldest ? oldestUseCustomTheme() : bundle::useCustomTheme();
}

hk::Obj color(const char *key)
{
    return ThemeUtility::shared().colorForKey(QLatin1String(key));
}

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

// The oldest build's table, kept for its entry.
std::span<const bundle::CategoryRow> g_oldestTable;

// The oldest build's entry: the gate, then the table's rows; the grid settings watch whatever the
// theme. The gate reads the preference file itself, so the colour store (which colours window
// titles once it exists) is made only for a theme, and "Default" leaves the host untouched.
void oldestEntry(rt::Id, rt::Sel)
{
    static rt::OnceToken token;
    rt::once(token, [] {
        if (oldestUseCustomTheme()) {
            const ThemeUtility &store = ThemeUtility::shared();
            bundle::registerRows(g_oldestTable);
            bundle::InstallOptions options;
            options.useTrackColorAsArrangeStripBackground = store.useTrackColorAsArrangeStripBackground();
            options.useImagesToDraw = store.useImagesToDraw();
            bundle::installRows(g_oldestTable, options);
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

bool oldestUseCustomTheme()
{
    const hk::Obj preferences =
        rt::send<hk::Obj>(rt::lookUpClass("NSDictionary"), "dictionaryWithContentsOfFile:"_sel,
                          hk::str(exchange::applicationPreferencesFile()));
    const hk::Obj name =
        preferences ? hk::objectForKey(preferences, QStringLiteral("kLastSelectedTheme")) : hk::Obj();
    // A value that is no text names no theme: the built-in one.
    if (!name || !hk::isString(name))
        return false;
    return hk::qstr(name) != QLatin1String("Default");
}

const char *bindOldestBuild(std::span<const char *const> boundClasses,
                            std::span<const bundle::CategoryRow> table)
{
    if (const char *missing = bindBuild(boundClasses, table))
        return missing;
    g_oldestTable = table;
    static const std::string &types = rt::types<&oldestEntry>();
    rt::lookUpClass("LoaderClass")->replaceMethod(rt::sel("initialize"), rt::imp<&oldestEntry>, types);
    registerViewInitializeHook(ViewHookForm::Oldest);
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
