#include "loaderclass.h"

#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "gridsettingsreader.h"
#include "hostkit/objects.h"
#include "themeutility.h"
#include "utility.h"

namespace bundle {

void registerNSStringThemeSupport();
void registerArrangeViewThemeSupport();
void registerBrowserThemeSupport();
void registerLiveLoopsThemeSupport();
void registerMixerStripThemeSupport();
void registerMixerPannerThemeSupport();
void registerMixerLabelThemeSupport();
void registerOlderLiveLoopsThemeSupport();

namespace {

using rt::operator""_sel;

// The table of the build loaded into this process.
std::span<const CategoryRow> g_entryTable;

void initializeEntry(rt::Id, rt::Sel)
{
    enter(g_entryTable);
}

bool useCustomThemeMethod(rt::Id, rt::Sel)
{
    return useCustomTheme();
}

hk::Obj getSelectedThemeNameMethod(rt::Id, rt::Sel)
{
    return hk::str(getSelectedThemeName());
}

} // namespace

QString getSelectedThemeName()
{
    const hk::Obj defaults =
        rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "alloc"_sel),
                          "initWithSuiteName:"_sel, hk::str(exchange::kApplicationDomain));
    const hk::Obj name =
        rt::send<hk::Obj>(defaults, "objectForKey:"_sel, hk::str(defaultskeys::kLastSelectedTheme));
    if (!name || !hk::isString(name))
        return QStringLiteral("Default");
    return hk::qstr(name);
}

bool useCustomTheme()
{
    return getSelectedThemeName() != QLatin1String("Default");
}

bool useCustomThemeFromPreferenceFile()
{
    const hk::Obj preferences =
        rt::send<hk::Obj>(rt::lookUpClass("NSDictionary"), "dictionaryWithContentsOfFile:"_sel,
                          hk::str(exchange::applicationPreferencesFile()));
    const hk::Obj name = preferences
                             ? hk::objectForKey(preferences, QLatin1String(defaultskeys::kLastSelectedTheme))
                             : hk::Obj();
    if (!name || !hk::isString(name))
        return false;
    return hk::qstr(name) != QLatin1String("Default");
}

void enter(std::span<const CategoryRow> table)
{
    static rt::OnceToken token;
    rt::once(token, [table] {
        if (useCustomTheme()) {
            registerUtilityClass();
            registerRows(table);
            const ThemeUtility &store = ThemeUtility::shared();
            InstallOptions options;
            options.useTrackColorAsArrangeStripBackground = store.useTrackColorAsArrangeStripBackground();
            options.useImagesToDraw = store.useImagesToDraw();
            installRows(table, options);
        }
        QorvBundleGridStart();
    });
}

void registerLoaderClass()
{
    registerLoaderClass(categoryTable());
}

void registerLoaderClass(std::span<const CategoryRow> table)
{
    static rt::OnceToken token;
    rt::once(token, [table] {
        g_entryTable = table;
        hk::ensureRegistered();
        registerUtilityClass();
        registerNSStringThemeSupport();
        registerArrangeViewThemeSupport();
        registerBrowserThemeSupport();
        registerLiveLoopsThemeSupport();
        registerMixerStripThemeSupport();
        registerMixerPannerThemeSupport();
        registerMixerLabelThemeSupport();
        registerOlderLiveLoopsThemeSupport();
        // Built here, not as a namespace-scope table: this runs from the library's constructor,
        // before the dynamic initialisers of other files. The entry is the instance method.
        const rt::MethodDefinition instanceMethods[] = {
            rt::def<&initializeEntry>("initialize"),
            rt::def<&useCustomThemeMethod>("useCustomTheme"),
            rt::def<&getSelectedThemeNameMethod>("getSelectedThemeName"),
        };
        if (!rt::lookUpClass("LoaderClass"))
            rt::defineClass({"LoaderClass", "NSObject", instanceMethods});
    });
}

} // namespace bundle
