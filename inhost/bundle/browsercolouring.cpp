/*
 * Puts theme colours into the host's browsers, library panel, toolbar buttons and pop-up menus by
 * standing in for some of its methods. registerBrowserThemeSupport adds the replacements first;
 * once selectors are swapped, a host call lands in a replacement, which reaches the host's own
 * code by sending its custom-prefixed selector. Most replacements do that first and colour
 * afterwards, so the theme has the last word, and a colour the store lacks mostly leaves the
 * host's look alone. The state kept between calls is the cache of shared framework colours and the
 * token that limits registration to one run.
 */
#include "browsercolouring.h"

#include "hostkit/drawing.h"
#include "hostkit/objects.h"
#include "themeutility.h"

#include <QHash>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace bundle {

namespace {

using rt::operator""_sel;

// Compares the object's own class name, so an instance of a subclass with another name does not
// match. Nil matches nothing.
bool classNamed(rt::Id object, const char *name)
{
    return object && rt::className(object) == name;
}

// The type is checked before conversion, so nil or an object that is not a string compares as
// unequal.
bool stringEquals(rt::Id object, const char *text)
{
    return object && hk::isString(object) && hk::qstr(object) == QLatin1String(text);
}

rt::Class *lookUp(const char *name)
{
    return rt::lookUpClass(name);
}

// --- NSColor: the host's named asset colours and the step sequencer's header ---

// The shared resources framework's named colours, asked only for names that neither the theme nor
// the main catalogue has. The framework's bundle, once found, is the same object for the life of the
// process, and its catalogue does not change while the host runs, so the bundle and each answer
// (none included) are kept: otherwise every such name would search the host's frameworks and
// then a second catalogue after the main one, twice the host's own cost of a lookup.
class SharedResourcesColours
{
public:
    hk::Obj colour(rt::Class *colorClass, rt::Id name)
    {
        // bundle() takes m_mutex itself, so it has to be called before this method locks it: the
        // mutex is not recursive and a nested lock would deadlock.
        const hk::Obj resources = bundle();
        // No such bundle gives nothing rather than the main bundle's catalogue a nil bundle would
        // mean, which the host's lookup already asked.
        if (!resources)
            return {};
        // Without a string there is no cache key, so such a name is passed on uncached.
        if (!name || !hk::isString(name))
            return rt::send<hk::Obj>(colorClass, "colorNamed:bundle:"_sel, name, resources);
        const QString key = hk::qstr(name);
        {
            const std::lock_guard lock(m_mutex);
            // Looking for the entry rather than its value tells a stored nil, a name known to be
            // absent, from a name not asked yet.
            if (const auto known = m_colours.constFind(key); known != m_colours.cend())
                return *known;
        }
        // Asked outside the lock: the host's lookup may come back through this route.
        hk::Obj found = rt::send<hk::Obj>(colorClass, "colorNamed:bundle:"_sel, name, resources);
        // Two threads that miss on the same name may both ask the host. The later insert replaces
        // the earlier one with the answer to the same question, so the race costs only a second
        // lookup.
        const std::lock_guard lock(m_mutex);
        m_colours.insert(key, found);
        return found;
    }

private:
    hk::Obj bundle()
    {
        const std::lock_guard lock(m_mutex);
        // A nil result is not remembered as final: the next call asks again, so a framework loaded
        // later is still found.
        if (!m_bundle)
            m_bundle = rt::send<hk::Obj>(lookUp("NSBundle"), "bundleWithIdentifier:"_sel,
                                         hk::str(kMAResourcesIdentifier));
        return m_bundle;
    }

    // Guards both the bundle and the colour table, since lookups can come from several threads.
    std::mutex m_mutex;
    hk::Obj m_bundle;
    QHash<QString, hk::Obj> m_colours;
};

// Answers a named colour in a fixed order: theme, then the host's own catalogue, then the shared
// framework. Only the main bundle's catalogue takes this route; other catalogues go straight to
// the host.
hk::Obj customColorWithCatalogName(rt::Class *self, rt::Sel, rt::Id catalog, rt::Id name)
{
    // After the swap the replacing selector runs the host's own lookup.
    if (!stringEquals(catalog, "#$assets-mainBundleID"))
        return rt::send<hk::Obj>(self, "customColorWithCatalogName:colorName:"_sel, catalog, name);
    if (name && hk::isString(name))
        if (hk::Obj themed = ThemeUtility::shared().colorForKey(hk::qstr(name)))
            return themed;
    if (hk::Obj own = rt::send<hk::Obj>(self, "customColorWithCatalogName:colorName:"_sel, catalog, name))
        return own;
    // Built on the first name that both earlier sources lack, so every later miss shares one
    // cache.
    static SharedResourcesColours shared;
    return shared.colour(self, name);
}

// A themed colour is returned without running the host's method, which is asked only when the
// theme has none.
hk::Obj customStepSequencerBackgroundColor(rt::Class *self, rt::Sel)
{
    if (hk::Obj themed = color("StepSequencerHeader_EmptyAreaBelow"))
        return themed;
    return rt::send<hk::Obj>(self, "customStepSequencerBackgroundColor"_sel);
}

// --- Loop browser tables, tab and split views ---

void applyGridAndBackground(rt::Id table, const char *gridKey, const char *backgroundKey)
{
    // The two colours are independent: a theme that has only one of them changes that one and
    // leaves the other as the host set it.
    if (hk::Obj grid = color(gridKey))
        rt::send(table, "setGridColor:"_sel, grid);
    if (hk::Obj background = color(backgroundKey))
        rt::send(table, "setBackgroundColor:"_sel, background);
}

// The host's variant change runs first, so that any colours it sets are overridden rather than the
// theme's. Tables of other classes get the host's behaviour alone.
void tableSetThemeVariant(rt::Id self, rt::Sel, qint64 variant)
{
    rt::send(self, "customSetThemeVariant:"_sel, variant);
    if (classNamed(self, "MALoopBrowserTableView") || classNamed(self, "MyMAKitTableView"))
        applyGridAndBackground(self, "LoopBrowserGridColor", "LoopBrowserControlBackgroundColor");
}

void tableSetGridStyleMask(rt::Id self, rt::Sel, qint64 mask)
{
    // The loop browser's table always shows its vertical lines, whatever was asked or themed.
    rt::send(self, "customSetGridStyleMask:"_sel,
             classNamed(self, "MALoopBrowserTableView") ? qint64(1) : mask);
}

// Unlike the table version this checks no class, so every outline view that reaches this method
// gets the loop browser's colours.
void outlineSetThemeVariant(rt::Id self, rt::Sel, qint64 variant)
{
    rt::send(self, "customSetThemeVariant:"_sel, variant);
    applyGridAndBackground(self, "LoopBrowserGridColor", "LoopBrowserControlBackgroundColor");
}

// A layer's background is a CGColor, not an NSColor, hence the conversion. Callers pass a colour
// they have already found to be non-nil.
void setLayerBackground(rt::Id view, const hk::Obj &background)
{
    rt::send(rt::send<hk::Obj>(view, "layer"_sel), "setBackgroundColor:"_sel,
             rt::send<hk::Obj>(background, "CGColor"_sel));
}

// The layer has to be installed before it can be coloured. The superview is examined only at this
// moment, so a tab view given its layer before it is placed in the loop browser's split view is
// not coloured here.
void tabViewSetLayer(rt::Id self, rt::Sel, rt::Id layer)
{
    rt::send(self, "customSetLayer:"_sel, layer);
    if (classNamed(rt::send<hk::Obj>(self, "superview"_sel), "MALoopBrowserSplitView"))
        if (hk::Obj header = color("LoopBrowser_PaneHeaderColor"))
            setLayerBackground(self, header);
}

// Here the view's own class decides, not its superview's, and the key differs from the tab view's,
// so the two headers can be themed apart.
void splitViewSetLayer(rt::Id self, rt::Sel, rt::Id layer)
{
    rt::send(self, "customSetLayer:"_sel, layer);
    if (classNamed(self, "MALoopBrowserSplitView"))
        if (hk::Obj header = color("LoopBrowserHeaderColor"))
            setLayerBackground(self, header);
}

// The autosave name serves as the table's identity, since the class alone does not tell the
// library's search table from others. The colouring therefore happens when the name is set.
void tableSetAutosaveName(rt::Id self, rt::Sel, rt::Id name)
{
    rt::send(self, "customSetAutosaveName:"_sel, name);
    if (!stringEquals(name, "LibrarySearchTableView"))
        return;
    // Mask 1 asks for solid vertical grid lines, without which the separator colour set next would
    // have no vertical lines to show on.
    rt::send(self, "setGridStyleMask:"_sel, qint64(1));
    applyGridAndBackground(self, "TableViewSeparatorColor", "TableviewColor");
}

// --- Toolbar buttons ---

bool isToolbarButton(rt::Id view)
{
    return classNamed(view, "MAABButton") || classNamed(view, "MAActionBarButton");
}

void cellSetState(rt::Id self, rt::Sel, qint64 state)
{
    // The old state is read before the host's setter runs, because the image exchange at the end
    // depends on whether the state really changed.
    const qint64 before = rt::send<qint64>(self, "state"_sel);
    rt::send(self, "customSetState:"_sel, state);
    // Zero means the cell does not show its state at all, so it is a momentary button and needs
    // neither background nor image exchange.
    if (rt::send<qint64>(self, "showsStateBy"_sel) == 0)
        return;
    const hk::Obj control = rt::send<hk::Obj>(self, "controlView"_sel);
    if (!isToolbarButton(control))
        return;
    // Read back rather than taken from the argument, since the cell may settle on a state other
    // than the one asked for.
    const qint64 now = rt::send<qint64>(self, "state"_sel);
    if (now == 1) {
        // The on state's background is the theme's, none when it has no such colour.
        const hk::Obj background = color("On_OffToolbarIcons_OnBackgroundColor");
        // The border gives way to a flat, rounded background while the button is on, and comes
        // back in the other branch.
        rt::send(control, "setBordered:"_sel, false);
        rt::send(self, "setBackgroundColor:"_sel, background);
        rt::send(rt::send<hk::Obj>(control, "layer"_sel), "setCornerRadius:"_sel, 7.0);
    } else {
        rt::send(control, "setBordered:"_sel, true);
    }
    // Setting the same state twice must not exchange the images twice. Going from 0 to 1 swaps
    // them once; a second request for 1 finds before and now equal and stops here.
    if (now == before)
        return;
    const hk::Obj image = rt::send<hk::Obj>(self, "image"_sel);
    const hk::Obj alternate = rt::send<hk::Obj>(self, "alternateImage"_sel);
    // Both images are needed, otherwise the exchange would leave the button without a picture.
    // They are set on the cell, so they do not pass through buttonSetImage and are not tinted
    // again.
    if (image && alternate) {
        rt::send(self, "setImage:"_sel, alternate);
        rt::send(self, "setAlternateImage:"_sel, image);
    }
}

hk::Obj tinted(rt::Id image, const char *key)
{
    // Tinted with whatever the store gives, none included: the host's addition decides.
    return rt::send<hk::Obj>(image, "imageWithColor:"_sel, color(key));
}

// Tints a toolbar button's image on its way in. For a button that shows its state it leaves the
// current state's picture as the image and the other as the alternate, which is the arrangement
// cellSetState relies on when it exchanges them.
void buttonSetImage(rt::Id self, rt::Sel, rt::Id image)
{
    if (!isToolbarButton(self)) {
        rt::send(self, "customSetImage:"_sel, image);
        return;
    }
    // A button that does not show its state needs only one tint, and its alternate image is left
    // alone.
    if (rt::send<qint64>(rt::send<hk::Obj>(self, "cell"_sel), "showsStateBy"_sel) == 0) {
        rt::send(self, "customSetImage:"_sel, tinted(image, "OneClickToolbarIconsSymbolsColor"));
        return;
    }
    // Both versions are tinted from the same source image, so they differ in colour and not in
    // shape.
    const hk::Obj off = tinted(image, "On_OffToolbarIcons_OffSymbolsColor");
    const hk::Obj on = tinted(image, "On_OffToolbarIcons_OnSymbolsColor");
    const bool isOn = rt::send<qint64>(self, "state"_sel) == 1;
    rt::send(self, "customSetImage:"_sel, isOn ? on : off);
    rt::send(self, "setAlternateImage:"_sel, isOn ? off : on);
}

// --- Pop-up buttons ---

void popUpSetQuickHelpID(rt::Id self, rt::Sel, rt::Id helpID)
{
    // The help ID picks out the loop packs menu among the host's pop-up buttons. The ID itself is
    // passed on unchanged in every case.
    if (stringEquals(helpID, "LPB_023_LoopsMenu"))
        if (hk::Obj title = color("LoopPacksMenuTitleColor"))
            rt::send(self, "setTitleColor:"_sel, title);
    rt::send(self, "customSetQuickHelpID:"_sel, helpID);
}

void popUpCellSendsOnFaderHackState(rt::Id self, rt::Sel, qint64 state)
{
    rt::send(self, "customSendsOnFaderHackState:"_sel, state);
    // States other than 0 and 1 have no key, so the arrow keeps whatever colour it had.
    const char *key = state == 0   ? "popupButtonMenuArrowColorOff"
                      : state == 1 ? "sendsOnFaderPopupMenuArrowColorOn"
                                   : nullptr;
    if (!key)
        return;
    if (hk::Obj arrow = color(key))
        rt::send(self, "setMenuArrowColor:"_sel, arrow);
}

// --- Loop browser search buttons ---

hk::Obj foregroundName()
{
    return hk::str("NSColor");
}

// Takes the old colour off before adding the new one. Only this attribute is touched, so font and
// paragraph style in the range survive.
void recolour(rt::Id string, rt::Range range, const hk::Obj &foreground)
{
    rt::send(string, "removeAttribute:range:"_sel, foregroundName(), range);
    rt::send(string, "addAttribute:value:range:"_sel, foregroundName(), foreground, range);
}

// Recolours the host's label in place and returns that same object, with separate theme keys for
// the on and off states and for the first and second row.
hk::Obj segmentedLabelAttributedString(rt::Id self, rt::Sel)
{
    const hk::Obj string = rt::send<hk::Obj>(self, "customAttributedString"_sel);
    rt::Class *mutableClass = lookUp("NSMutableAttributedString");
    // Editing in place needs a mutable string, so an immutable one, or nil, goes back as the host
    // made it.
    if (!string || !mutableClass || !rt::isKindOfClass(string, mutableClass))
        return string;
    const bool on = rt::send<qint64>(self, "state"_sel) != 0;
    const char *firstRowKey = on ? "LoopbrowserSearchButtonTitleOn" : "LoopbrowserSearchButtonTitleOff";
    const char *secondRowKey =
        on ? "LoopbrowserSearchButtonTitleSecondRowOn" : "LoopbrowserSearchButtonTitleSecondRowOff";
    const qint64 length = rt::send<qint64>(string, "length"_sel);
    const rt::Range whole{0, length};
    // A line break in the cell's plain value decides between the two layouts. A label without one
    // is coloured over its whole length with the first row's key.
    const bool twoRows = hk::qstr(rt::send<hk::Obj>(self, "stringValue"_sel)).contains(u'\n');
    if (!twoRows) {
        if (hk::Obj foreground = color(firstRowKey))
            recolour(string, whole, foreground);
        return string;
    }
    // Groups the changes into one edit until endEditing below; the two calls must stay paired,
    // with no return between them.
    rt::send(string, "beginEditing"_sel);
    // The runs as they were: recolouring one must not change where the next begins.
    std::vector<rt::Range> runs;
    // The block receives a run's colour and its range. Runs without a colour are skipped and so
    // stay uncoloured. Capturing runs by reference works because the enumeration finishes before
    // the send returns.
    const hk::Obj collect = hk::block([&runs](rt::Args args) {
        if (args.size() >= 2 && args[0].as<hk::Obj>())
            runs.push_back(args[1].as<rt::Range>());
        return rt::Value();
    });
    rt::send(string, "enumerateAttribute:inRange:options:usingBlock:"_sel, foregroundName(), whole, qint64(0),
             collect);
    // Rows are told apart by where a run starts. With runs {0, 5} and {5, 3} the first takes the
    // first row's colour and the second the other; a single run {0, 8} would take the first row's
    // colour throughout.
    for (const rt::Range &run : runs)
        if (hk::Obj foreground = color(run.location == 0 ? firstRowKey : secondRowKey))
            recolour(string, run, foreground);
    rt::send(string, "endEditing"_sel);
    return string;
}

// --- File browser text ---

hk::Obj withForeground(rt::Id attributes, const hk::Obj &foreground)
{
    // Works on a copy, so the caller's dictionary stays as it was and its other attributes carry
    // over. The colour must not be nil, since a dictionary refuses nil values; callers check it
    // first.
    const hk::Obj copy = rt::send<hk::Obj>(attributes, "mutableCopy"_sel);
    rt::send(copy, "setObject:forKey:"_sel, foreground, foregroundName());
    return copy;
}

// File browser cells qualify by class alone. An ImageAndTextCell qualifies only inside a
// MyMAKitTableView whose data source is the media browser's controller, because that cell class by
// itself does not prove where it is used.
bool isMediaBrowserCell(rt::Id cell)
{
    if (classNamed(cell, "LGFileBrowserTextFieldCell"))
        return true;
    if (!classNamed(cell, "ImageAndTextCell"))
        return false;
    const hk::Obj table = rt::send<hk::Obj>(cell, "controlView"_sel);
    if (!classNamed(table, "MyMAKitTableView") || !rt::respondsToSelector(table, "dataSource"_sel))
        return false;
    return classNamed(rt::send<hk::Obj>(table, "dataSource"_sel), "LGMediaBrowserViewController");
}

// The colour is fetched first, so without a themed one the host gets its attributes untouched and
// the cell is not examined.
void cellSetTextAttributes(rt::Id self, rt::Sel, rt::Id attributes)
{
    const hk::Obj foreground = color("FileBrowserCellTextColor");
    if (foreground && isMediaBrowserCell(self))
        rt::send(self, "customSetTextAttributes:"_sel, withForeground(attributes, foreground));
    else
        rt::send(self, "customSetTextAttributes:"_sel, attributes);
}

// Replaces the given colour outright when the theme has one, with no look at which browser the
// cell belongs to, unlike cellSetTextAttributes.
void cellSetTextColor(rt::Id self, rt::Sel, rt::Id given)
{
    const hk::Obj foreground = color("FileBrowserCellTextColor");
    rt::send(self, "customSetTextColor:"_sel, foreground ? rt::Id(foreground.get()) : given);
}

// Shared body of the plain and bold setters. The selector passed in is the replacing one, so the
// send reaches the host's own setter rather than starting the replacement again.
void setAttributesVia(rt::Id self, rt::Sel replacing, rt::Id attributes)
{
    if (const hk::Obj foreground = color("FileBrowserCellTextColor"))
        rt::send(self, replacing, withForeground(attributes, foreground));
    else
        rt::send(self, replacing, attributes);
}

void cellSetAttributesPlain(rt::Id self, rt::Sel, rt::Id attributes)
{
    setAttributesVia(self, "customSetAttributesPlain:"_sel, attributes);
}

void cellSetAttributesBold(rt::Id self, rt::Sel, rt::Id attributes)
{
    setAttributesVia(self, "customSetAttributesBold:"_sel, attributes);
}

// --- Library panel ---

void libraryUpdateUI(rt::Id self, rt::Sel, bool available)
{
    // The host rebuilds its interface first; colours applied before it could be overwritten.
    rt::send(self, "customeUpdateUIWithAvailableDataSource:"_sel, available);
    const hk::Obj header = color("LibraryHeaderTextColor");
    // The method is added to NSViewController, a base of many controllers, so each part of the
    // library panel is asked for only if this controller has it.
    if (header && rt::respondsToSelector(self, "headerTitle"_sel))
        rt::send(rt::send<hk::Obj>(self, "headerTitle"_sel), "setTextColor:"_sel, header);
    if (!rt::respondsToSelector(self, "soundPacksFilterPopUpButton"_sel))
        return;
    const hk::Obj button = rt::send<hk::Obj>(self, "soundPacksFilterPopUpButton"_sel);
    const hk::Obj themed = color("LibrarySoundPacksFilterPopUpTextColor");
    hk::Obj arrows;
    // The class is looked up by name at run time, and without it arrows stays nil and the button
    // keeps its tint.
    if (rt::Class *kitColor = lookUp("MAKitColor"))
        arrows = rt::send<hk::Obj>(kitColor, "colorWithPath:"_sel, hk::str("Dark.menuArrows"));
    if (arrows)
        rt::send(button, "setContentTintColor:"_sel, arrows);
    // The arrow tint above does not depend on the theme's text colour, which is why this check
    // comes after it.
    if (!themed)
        return;
    const hk::Obj item = rt::send<hk::Obj>(button, "selectedItem"_sel);
    const hk::Obj title = rt::send<hk::Obj>(item, "title"_sel);
    // With nothing selected, or an empty title, there is no text to colour.
    if (!title || rt::send<qint64>(title, "length"_sel) <= 0)
        return;
    const hk::Obj attributes = hk::dictionary({{foregroundName(), themed}});
    // The colour is carried by an attributed title on the selected item only, so this has to be
    // done again after each update that changes the selection.
    const hk::Obj attributed = rt::send<hk::Obj>(rt::send<hk::Obj>(lookUp("NSAttributedString"), "alloc"_sel),
                                                 "initWithString:attributes:"_sel, title, attributes);
    rt::send(item, "setAttributedTitle:"_sel, attributed);
}

// Whether the variable has that integer type; its value then, unless past qint64's range, where it
// is no small type number and is kept out rather than wrapped.
template<class Integer> bool readInteger(const rt::Ivar &ivar, rt::Id object, std::optional<qint64> &value)
{
    // A null pointer means the variable is not of this type, and the caller goes on to the next
    // one.
    const Integer *v = ivar.pointer<Integer>(object);
    if (!v)
        return false;
    // Only an unsigned type as wide as qint64 can exceed its range. A value of 2^63 returns true
    // with value still empty, which ends the search without a number, while 2 is stored as 2.
    if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(qint64))
        if (*v > Integer(std::numeric_limits<qint64>::max()))
            return true;
    value = qint64(*v);
    return true;
}

// The value of an instance variable of one of these integer types; none for another type.
template<class... Integers> std::optional<qint64> integerIvar(const rt::Ivar &ivar, rt::Id object)
{
    // The fold after this stops at the first type that matches, so at most one read sets the
    // value.
    std::optional<qint64> value;
    (readInteger<Integers>(ivar, object, value) || ...);
    return value;
}

// The controls view's type, when its class has the variable with an integer type.
std::optional<qint64> controlsViewType(rt::Id view)
{
    // The variable is looked up by name in the object's class at run time, so a view without it
    // gives no type instead of a wrong read.
    const rt::Class *cls = rt::classOf(view);
    const rt::Ivar *ivar = cls ? cls->ivar("docwControlsViewType") : nullptr;
    if (!ivar)
        return std::nullopt;
    // The variable's exact integer type is not assumed: signed and unsigned types of each width
    // are tried in turn.
    return integerIvar<int, long, long long, short, signed char, char, unsigned int, unsigned long,
                       unsigned long long, unsigned short, unsigned char>(*ivar, view);
}

// An empty type never equals 2, so views without the variable fall through to the host's drawing.
// For type 2 with a themed colour the fill takes the place of that drawing entirely.
void controlsViewDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    if (controlsViewType(self) == 2) {
        if (const hk::Obj background = color("LibraryColorHeaderBackground")) {
            // NSRectFill paints with the current fill colour, so it has to be set first. Only the
            // dirty rectangle is painted.
            rt::send(background, "setFill"_sel);
            NSRectFill(dirty);
            return;
        }
    }
    rt::send(self, "customCLgDocwControlsViewDrawRect:"_sel, dirty);
}

} // namespace

// Adds each replacement to its host class under the selector that the replacement itself sends.
// The two spellings must agree, or the send would not reach the host's method. Later calls do
// nothing.
void registerBrowserThemeSupport()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        // Local tables: this runs from the library's constructor, before other files' initialisers.
        const rt::MethodDefinition colorClassMethods[] = {
            rt::def<&customColorWithCatalogName>("customColorWithCatalogName:colorName:"),
            rt::def<&customStepSequencerBackgroundColor>("customStepSequencerBackgroundColor"),
        };
        // Both colour methods are class methods, so the instance list stays empty and they go in
        // the last field. The other categories add instance methods.
        rt::addCategory({"NSColor", "ThemeSupport", {}, colorClassMethods});
        const rt::MethodDefinition tableMethods[] = {
            rt::def<&tableSetThemeVariant>("customSetThemeVariant:"),
            rt::def<&tableSetGridStyleMask>("customSetGridStyleMask:"),
        };
        rt::addCategory({"MAKitTableView", "ThemeSupport", tableMethods});
        const rt::MethodDefinition tabMethods[] = {rt::def<&tabViewSetLayer>("customSetLayer:")};
        rt::addCategory({"MAKitTabView", "ThemeSupport", tabMethods});
        const rt::MethodDefinition outlineMethods[] = {
            rt::def<&outlineSetThemeVariant>("customSetThemeVariant:")};
        rt::addCategory({"MAKitOutlineView", "ThemeSupport", outlineMethods});
        const rt::MethodDefinition buttonCellMethods[] = {rt::def<&cellSetState>("customSetState:")};
        rt::addCategory({"NSButtonCell", "ThemeSupport", buttonCellMethods});
        const rt::MethodDefinition buttonMethods[] = {rt::def<&buttonSetImage>("customSetImage:")};
        rt::addCategory({"NSButton", "ThemeSupport", buttonMethods});
        const rt::MethodDefinition splitMethods[] = {rt::def<&splitViewSetLayer>("customSetLayer:")};
        rt::addCategory({"MASplitView", "ThemeSupport", splitMethods});
        const rt::MethodDefinition tableViewMethods[] = {
            rt::def<&tableSetAutosaveName>("customSetAutosaveName:")};
        rt::addCategory({"NSTableView", "ThemeSupport", tableViewMethods});
        const rt::MethodDefinition popUpMethods[] = {rt::def<&popUpSetQuickHelpID>("customSetQuickHelpID:")};
        rt::addCategory({"MAPopUpButton", "ThemeSupport", popUpMethods});
        const rt::MethodDefinition labelMethods[] = {
            rt::def<&segmentedLabelAttributedString>("customAttributedString")};
        rt::addCategory({"MALoopBrowserSegmentedTextLabelCell", "ThemeSupport", labelMethods});
        const rt::MethodDefinition textFieldCellMethods[] = {
            rt::def<&cellSetTextAttributes>("customSetTextAttributes:"),
            rt::def<&cellSetTextColor>("customSetTextColor:"),
            rt::def<&cellSetAttributesPlain>("customSetAttributesPlain:"),
            rt::def<&cellSetAttributesBold>("customSetAttributesBold:"),
        };
        rt::addCategory({"MATextFieldCell", "ThemeSupport", textFieldCellMethods});
        // The selector's unusual spelling has to match the one libraryUpdateUI sends.
        const rt::MethodDefinition controllerMethods[] = {
            rt::def<&libraryUpdateUI>("customeUpdateUIWithAvailableDataSource:")};
        rt::addCategory({"NSViewController", "ThemeSupport", controllerMethods});
        const rt::MethodDefinition kitViewMethods[] = {
            rt::def<&controlsViewDrawRect>("customCLgDocwControlsViewDrawRect:")};
        rt::addCategory({"MAKitView", "ThemeSupport", kitViewMethods});
        const rt::MethodDefinition popUpCellMethods[] = {
            rt::def<&popUpCellSendsOnFaderHackState>("customSendsOnFaderHackState:")};
        rt::addCategory({"MAPopUpButtonCell", "ThemeSupport", popUpCellMethods});
    });
}

} // namespace bundle
