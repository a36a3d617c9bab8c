/*
 * Registers host classes whose methods record what they are sent, then installs the category rows
 * under test over them. Records hang on each object as associated values under the keys below, so
 * two objects never mix; the host methods write them and the exported readers at the end of the
 * file read them back. Two process-wide switches change what the label cell and the kit colour
 * class answer. A test needs registerBrowserHost before it creates any of these objects, and
 * resetHostRecords puts the switches back to their defaults.
 */
#include "browsertestclasses.h"

#include "categorytable.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "loaderclass.h"

#include <QColor>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace browsertest {

using rt::operator""_sel;

namespace {

// Keys of the per-object records.
const char kVariantKey = 0;
// The keys are told apart by address alone, as all of them hold the same value. Each therefore has
// to stay a separate object, and callers pass its address and never its content.
const char kHelpCountKey = 0;
const char kHelpIDKey = 0;
const char kTitleColorKey = 0;
const char kArrowKey = 0;
const char kPopUpStateKey = 0;
const char kLabelKey = 0;
const char kTintKey = 0;
const char kTextAttributesKey = 0;
const char kPlainKey = 0;
const char kBoldKey = 0;
const char kHeaderKey = 0;
const char kPopUpKey = 0;
const char kUpdatesKey = 0;
const char kDrawsKey = 0;

// Both switches are shared by all objects of the process, so a test that changes one affects the
// later tests until resetHostRecords runs.
bool g_labelImmutable = false;
bool g_kitColorAnswers = true;

// The object retains the value, so a record lives as long as its object or until the next call
// with the same key replaces it. The value is kept as the same object, not as a copy.
void remember(rt::Id object, const char *key, rt::Id value)
{
    rt::setAssociatedObject(object, key, value, rt::AssociationPolicy::RetainNonatomic);
}
hk::Obj recalled(rt::Id object, const char *key)
{
    return rt::associatedObject(object, key);
}
// An object without a record hands an empty object to the send. count builds on that answer being
// zero, so that its first call stores 1.
qint64 recalledInteger(rt::Id object, const char *key)
{
    return rt::send<qint64>(recalled(object, key), "longLongValue"_sel);
}
void count(rt::Id object, const char *key)
{
    remember(object, key, hk::number(recalledInteger(object, key) + 1));
}

void setThemeVariant(rt::Id self, rt::Sel, qint64 variant)
{
    remember(self, &kVariantKey, hk::number(variant));
}

// The count goes up even when the same ID is sent again, so a repeated call shows although the
// stored ID does not change.
void setQuickHelpID(rt::Id self, rt::Sel, rt::Id helpID)
{
    count(self, &kHelpCountKey);
    remember(self, &kHelpIDKey, helpID);
}
void setTitleColor(rt::Id self, rt::Sel, rt::Id color)
{
    remember(self, &kTitleColorKey, color);
}

// Setting the state also puts the host's own arrow colour back. A colour given through
// setMenuArrowColor: before this call is lost, and one given after it stays, so the order of the
// two calls decides what menuArrowColor answers.
void sendsOnFaderHackState(rt::Id self, rt::Sel, qint64 state)
{
    remember(self, &kPopUpStateKey, hk::number(state));
    remember(self, &kArrowKey, hk::makeColor(kHostArrow));
}
void setMenuArrowColor(rt::Id self, rt::Sel, rt::Id color)
{
    remember(self, &kArrowKey, color);
}
hk::Obj menuArrowColor(rt::Id self, rt::Sel)
{
    return recalled(self, &kArrowKey);
}

// Answers a new image and leaves the receiver as it was. Nothing is painted: the tint shows in the
// records only. An image labelled "arrow" gives "arrow tinted", and tinting that one again gives
// "arrow tinted tinted" with just the last colour kept.
hk::Obj imageWithColor(rt::Id self, rt::Sel, rt::Id color)
{
    const hk::Obj copy = plainImage("");
    remember(copy, &kLabelKey, hk::str(imageLabel(self) + QStringLiteral(" tinted")));
    remember(copy, &kTintKey, color);
    return copy;
}

// Each row's text in its own colour; the line feeds between rows have none.
hk::Obj labelAttributedString(rt::Id self, rt::Sel)
{
    const QString text = hk::qstr(rt::send<hk::Obj>(self, "stringValue"_sel));
    // The immutable answer has one colour over the whole text, line feeds included, unlike the
    // mutable one built below.
    if (g_labelImmutable)
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                 "initWithString:attributes:"_sel, hk::str(text),
                                 hk::dictionary({{hk::str("NSColor"), hk::makeColor(kHostFirstRow)}}));
    const hk::Obj string =
        rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSMutableAttributedString"), "alloc"_sel),
                          "initWithString:"_sel, hk::str(text));
    // Start of the current row in the whole text, in UTF-16 units, which both QString and NSString
    // count in.
    qint64 at = 0;
    bool first = true;
    // For "Drums\nKick" the first row gets the range {0, 5}; then 5 + 1 moves the start past the
    // line feed and the second row gets {6, 4}.
    for (const QString &row : text.split(u'\n')) {
        // An empty row gets no attribute but still counts as a row: in "\nKick" the text starts at
        // 1 and takes the second row's colour. From the third row on, the second colour is used
        // again.
        if (!row.isEmpty())
            rt::send(string, "addAttribute:value:range:"_sel, hk::str("NSColor"),
                     hk::makeColor(first ? kHostFirstRow : kHostSecondRow), rt::Range{at, row.size()});
        at += row.size() + 1;
        first = false;
    }
    return string;
}

// Records the dictionary without applying it, so the cell's own text attributes are not touched.
// The plain and bold setters below work the same way under their own keys.
void setTextAttributes(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kTextAttributesKey, attributes);
}
void setAttributesPlain(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kPlainKey, attributes);
}
void setAttributesBold(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kBoldKey, attributes);
}

hk::Obj stepSequencerColor(rt::Class *, rt::Sel)
{
    return hk::makeColor(kHostStepSequencer);
}

// Answers a colour for one path alone. Other paths, and that path too while the switch is off, get
// an empty object, which lets a test drive a caller through the case of a missing kit colour.
hk::Obj kitColorWithPath(rt::Class *, rt::Sel, rt::Id path)
{
    if (!g_kitColorAnswers || hk::qstr(path) != QLatin1String("Dark.menuArrows"))
        return {};
    return hk::makeColor(kHostMenuArrows);
}

// A call with false leaves no trace, so the count tells how often the method was reached with an
// available data source.
void updateUI(rt::Id self, rt::Sel, bool available)
{
    if (available)
        count(self, &kUpdatesKey);
}
// Goes through the same function the tests call, so the installed code and the test handle one and
// the same label.
hk::Obj headerTitle(rt::Id self, rt::Sel)
{
    return libraryHeaderOf(self);
}
hk::Obj soundPacksFilter(rt::Id self, rt::Sel)
{
    return libraryPopUpOf(self);
}

// The count tells that the host's drawing ran, and the fill leaves a known colour to look for in a
// rendered image. setFill has to come first, because NSRectFill paints with the current fill
// colour.
void controlsDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    count(self, &kDrawsKey);
    rt::send(hk::makeColor(kHostControlsView), "setFill"_sel);
    NSRectFill(dirty);
}

// A failed registration is reported as a test failure but does not stop the run, so the classes
// after it are still attempted.
rt::Class *define(const char *name, const char *superclass)
{
    rt::Class *cls = rt::ClassBuilder(name, superclass).registerClass();
    EXPECT_TRUE(cls) << name;
    return cls;
}

// The rows of the installation order this test covers, by category class.
const std::set<std::string> kRowsUnderTest = {
    "NSColor",
    "MAKitTableView",
    "MAKitTabView",
    "MAKitOutlineView",
    "NSButtonCell",
    "NSButton",
    "MASplitView",
    "NSTableView",
    "MAPopUpButton",
    "MALoopBrowserSegmentedTextLabelCell",
    "LiveLoopsGridHeaderColors",
    "LiveLoopsGeneralColors",
    "LiveLoopsGridClockColors",
    "LiveLoopsDividerHeaderAndFooterColors",
    "LiveLoopsSceneTriggerColors",
    "LiveLoopsRowTriggerColors",
    "MATextFieldCell",
    "NSViewController",
    "MAKitView",
    "MAPopUpButtonCell",
};

// The Live Loops classes' getters, as the host answers them: a colour derived from the class
// and the getter, so each answer is told apart.
const std::pair<const char *, std::vector<const char *>> kLiveLoopsGetters[] = {
    {"LiveLoopsGridHeaderColors",
     {"backgroundColor", "lineColor", "globalTrackPlaceholderBackgroundColor",
      "globalTrackPlaceholderBottomLineColor", "globalTrackPlaceholderLineColor"}},
    {"LiveLoopsGeneralColors", {"backgroundColor", "backgroundColorInsideSubfolder"}},
    {"LiveLoopsGridClockColors", {"backgroundColor", "foregroundColor"}},
    {"LiveLoopsDividerHeaderAndFooterColors",
     {"basicBackgroundColor", "backgroundPressedStateColor", "backgroundMouseoverColor", "glyphColor",
      "borderColor"}},
    {"LiveLoopsSceneTriggerColors",
     {"foregroundTextColor", "backgroundColor", "backgroundSelectedColor", "mouseoverButtonBackgroundColor",
      "mouseoverButtonBackgroundColorForFocusScene", "mousePressedButtonGlyphColor", "buttonGlyphColor",
      "borderColor", "flashColor", "mouseoverColor", "excessSceneTriggerBackgroundColor"}},
    {"LiveLoopsRowTriggerColors",
     {"glyphColor", "glyphHighlightedColor", "backgroundColor", "backgroundHighlightedColor",
      "mouseoverBackgroundColor", "mouseoverBackgroundHighlightedColor", "pressedStateBackgroundColor",
      "pressedStateBackgroundHighlightedColor", "borderColor", "borderHighlightedColor", "rowSeparatorColor",
      "rowSeparatorHighlightedColor", "excessBackgroundColor"}},
};

} // namespace

// The hash is read as three base-200 digits, each raised by 30, so every channel lies between 30
// and 229. For a hash of 1234567 the digits are 167, 172 and 30, which gives 197, 202 and 60. Hash
// values differ between standard libraries, so expected colours have to come from this function
// and not from written-out numbers.
Color liveLoopsHostColorFor(const char *className, const char *getter)
{
    const std::size_t h = std::hash<std::string>()(std::string(className) + "." + getter);
    return Color::srgb(double(h % 200 + 30) / 255.0, double((h / 200) % 200 + 30) / 255.0,
                       double((h / 40000) % 200 + 30) / 255.0);
}

namespace {

// A method implementation is a plain function without captured state, so the class and the getter
// are fixed as template arguments and each pair gets a function of its own.
template<std::size_t ClassIndex, std::size_t GetterIndex> hk::Obj hostGetter(rt::Id, rt::Sel)
{
    const auto &[cls, getters] = kLiveLoopsGetters[ClassIndex];
    // Every class is instantiated for 13 indexes though most lists are shorter; without this check
    // those extra instances would read past the end of the list.
    if (GetterIndex >= getters.size())
        return {};
    return hk::makeColor(liveLoopsHostColorFor(cls, getters[GetterIndex]));
}

// The index sequence must be at least as long as the class's getter list, because the loop below
// takes one definition per getter. LiveLoopsGeneralColors has 2 getters: 13 definitions are built,
// 11 of them under the filler name, and just the first 2 are registered.
template<std::size_t ClassIndex, std::size_t... I> void defineLiveLoopsClass(std::index_sequence<I...>)
{
    const auto &[cls, getters] = kLiveLoopsGetters[ClassIndex];
    const rt::MethodDefinition all[] = {
        rt::def<&hostGetter<ClassIndex, I>>(I < getters.size() ? getters[I] : "unusedGetter")...};
    rt::ClassBuilder builder(cls, "NSObject");
    for (std::size_t i = 0; i < getters.size(); ++i)
        builder.method(all[i]);
    EXPECT_TRUE(builder.registerClass()) << cls;
}

} // namespace

// Class names belong to the whole process, so the work is done on the first call and later calls
// return at once. Superclasses are given by name and come before their subclasses, and the rows
// come after all classes.
void registerBrowserHost()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    hk::ensureRegistered();
    bundle::registerLoaderClass();

    rt::ClassBuilder("MAKitTableView", "NSTableView")
        .method(rt::def<&setThemeVariant>("setThemeVariant:"))
        .registerClass();
    define("MALoopBrowserTableView", "MAKitTableView");
    define("MyMAKitTableView", "MAKitTableView");
    define("OtherKitTableView", "MAKitTableView");
    rt::ClassBuilder("MAKitOutlineView", "NSOutlineView")
        .method(rt::def<&setThemeVariant>("setThemeVariant:"))
        .registerClass();
    define("MAKitTabView", "NSTabView");
    define("MASplitView", "NSSplitView");
    define("MALoopBrowserSplitView", "MASplitView");
    define("MAABButton", "NSButton");
    define("MAActionBarButton", "NSButton");
    define("OtherToolbarButton", "NSButton");
    // These two selectors go onto classes that already exist, so they are added as categories: the
    // first as an instance method of NSImage, the second, in the class method position, as a class
    // method of NSColor.
    const rt::MethodDefinition imageAdditions[] = {rt::def<&imageWithColor>("imageWithColor:")};
    rt::addCategory({"NSImage", "MAKitAdditions", imageAdditions});
    const rt::MethodDefinition colorAdditions[] = {
        rt::def<&stepSequencerColor>("stepSequencerRowHeadersBackgroundColor")};
    rt::addCategory({"NSColor", "MAKitAdditions", {}, colorAdditions});
    rt::ClassBuilder("MAPopUpButton", "NSPopUpButton")
        .method(rt::def<&setQuickHelpID>("setQuickHelpID:"))
        .method(rt::def<&setTitleColor>("setTitleColor:"))
        .registerClass();
    rt::ClassBuilder("MAPopUpButtonCell", "NSPopUpButtonCell")
        .method(rt::def<&sendsOnFaderHackState>("sendsOnFaderHackState:"))
        .method(rt::def<&setMenuArrowColor>("setMenuArrowColor:"))
        .method(rt::def<&menuArrowColor>("menuArrowColor"))
        .registerClass();
    rt::ClassBuilder("MALoopBrowserSegmentedTextLabelCell", "NSCell")
        .method(rt::def<&labelAttributedString>("attributedString"))
        .registerClass();
    rt::ClassBuilder("MATextFieldCell", "NSTextFieldCell")
        .method(rt::def<&setTextAttributes>("setTextAttributes:"))
        .registerClass();
    define("BinTextFieldCell", "MATextFieldCell");
    rt::ClassBuilder("BinProEditableInfoFieldCell", "MATextFieldCell")
        .method(rt::def<&setAttributesPlain>("setAttributesPlain:"))
        .method(rt::def<&setAttributesBold>("setAttributesBold:"))
        .registerClass();
    define("LGFileBrowserTextFieldCell", "MATextFieldCell");
    define("ImageAndTextCell", "MATextFieldCell");
    define("LGMediaBrowserViewController", "NSObject");
    define("OtherDataSource", "NSObject");
    rt::ClassBuilder("MAKitColor", "NSObject")
        .classMethod(rt::def<&kitColorWithPath>("colorWithPath:"))
        .registerClass();
    rt::ClassBuilder("CLgLibraryViewController", "NSViewController")
        .method(rt::def<&updateUI>("_updateUIWithAvailableDataSource:"))
        .registerClass();
    // The base controller has neither accessor. The three subclasses add the header, the filter or
    // both, so that each combination of present and absent accessors can be tried.
    rt::ClassBuilder("HeaderOnlyLibraryController", "CLgLibraryViewController")
        .method(rt::def<&headerTitle>("headerTitle"))
        .registerClass();
    rt::ClassBuilder("FilterOnlyLibraryController", "CLgLibraryViewController")
        .method(rt::def<&soundPacksFilter>("soundPacksFilterPopUpButton"))
        .registerClass();
    rt::ClassBuilder("FullLibraryController", "CLgLibraryViewController")
        .method(rt::def<&headerTitle>("headerTitle"))
        .method(rt::def<&soundPacksFilter>("soundPacksFilterPopUpButton"))
        .registerClass();
    define("MAKitView", "NSView");
    rt::ClassBuilder("CLgDocwControlsView", "MAKitView")
        .method(rt::def<&controlsDrawRect>("drawRect:"))
        .registerClass();
    // The six subclasses hold an ivar of the same name in different widths, signedness and kinds,
    // while CLgDocwControlsView itself has none. Code that reads the type by name thus meets each
    // storage form.
    rt::ClassBuilder("TypedControlsView", "CLgDocwControlsView")
        .ivar<int>("docwControlsViewType")
        .registerClass();
    rt::ClassBuilder("WideTypedControlsView", "CLgDocwControlsView")
        .ivar<long long>("docwControlsViewType")
        .registerClass();
    rt::ClassBuilder("RealTypedControlsView", "CLgDocwControlsView")
        .ivar<double>("docwControlsViewType")
        .registerClass();
    rt::ClassBuilder("UnsignedWideTypedControlsView", "CLgDocwControlsView")
        .ivar<unsigned long long>("docwControlsViewType")
        .registerClass();
    rt::ClassBuilder("UnsignedShortTypedControlsView", "CLgDocwControlsView")
        .ivar<unsigned short>("docwControlsViewType")
        .registerClass();
    rt::ClassBuilder("ByteTypedControlsView", "CLgDocwControlsView")
        .ivar<unsigned char>("docwControlsViewType")
        .registerClass();
    // The number picks the entry of kLiveLoopsGetters, and 13 is the length of the longest list,
    // that of LiveLoopsRowTriggerColors. A longer list would need a longer sequence here.
    defineLiveLoopsClass<0>(std::make_index_sequence<13>());
    defineLiveLoopsClass<1>(std::make_index_sequence<13>());
    defineLiveLoopsClass<2>(std::make_index_sequence<13>());
    defineLiveLoopsClass<3>(std::make_index_sequence<13>());
    defineLiveLoopsClass<4>(std::make_index_sequence<13>());
    defineLiveLoopsClass<5>(std::make_index_sequence<13>());

    // This has to follow the class definitions: a row may look up a host class by name just once,
    // and a class missing then is not picked up later. All rows are registered, but only those
    // under test are installed, in the order of the table.
    bundle::registerRows(bundle::categoryTable());
    for (const bundle::CategoryRow &row : bundle::categoryTable())
        if (kRowsUnderTest.contains(row.categoryClass))
            bundle::installRow(row, {});
}

// Restores the switches alone. Records stay with their objects, so a test that needs empty ones
// creates new objects.
void resetHostRecords()
{
    g_labelImmutable = false;
    g_kitColorAnswers = true;
}

// Builds a string and not a colour: 255, 128, 0 and 50 give "sRGBColor:{255, 128, 0, 50}". The
// channels are written as given, without a range check.
hk::Obj sRGB(int r, int g, int b, int alphaPercent)
{
    return hk::str(QStringLiteral("sRGBColor:{%1, %2, %3, %4}").arg(r).arg(g).arg(b).arg(alphaPercent));
}

// The colour channels may be off by one 8-bit step, as rounding through a bitmap can cause, but
// not by two: 1/255 is within 1.5/255 and 2/255 is not.
void expectNear(const Color &actual, const Color &expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1.5 / 255);
    EXPECT_NEAR(actual.g, expected.g, 1.5 / 255);
    EXPECT_NEAR(actual.b, expected.b, 1.5 / 255);
    EXPECT_NEAR(actual.a, expected.a, 0.01);
}

qint64 themeVariantOf(rt::Id table)
{
    return recalledInteger(table, &kVariantKey);
}

// The count covers all calls since the button was created, while the ID and the title colour are
// those of the last call.
PopUpRecord popUpRecordOf(rt::Id button)
{
    return {int(recalledInteger(button, &kHelpCountKey)), recalled(button, &kHelpIDKey),
            recalled(button, &kTitleColorKey)};
}

qint64 popUpCellStateOf(rt::Id cell)
{
    return recalledInteger(cell, &kPopUpStateKey);
}

// The image has no drawn content, so the label is what identifies it in a test.
hk::Obj plainImage(const char *label)
{
    const hk::Obj image = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                            "initWithSize:"_sel, rt::Size{4, 4});
    remember(image, &kLabelKey, hk::str(label));
    return image;
}

QString imageLabel(rt::Id image)
{
    return hk::qstr(recalled(image, &kLabelKey));
}

// Stays empty for an image that came from plainImage, which tells an untinted image from a tinted
// one.
hk::Obj tintOf(rt::Id image)
{
    return recalled(image, &kTintKey);
}

void setLabelAnswersImmutable(bool immutable)
{
    g_labelImmutable = immutable;
}

hk::Obj textAttributesOf(rt::Id cell)
{
    return recalled(cell, &kTextAttributesKey);
}
hk::Obj plainAttributesOf(rt::Id cell)
{
    return recalled(cell, &kPlainKey);
}
hk::Obj boldAttributesOf(rt::Id cell)
{
    return recalled(cell, &kBoldKey);
}

void setKitColorAnswers(bool answers)
{
    g_kitColorAnswers = answers;
}

// The label is made on first use and kept with the controller, so later calls answer the same
// object. The host's text colour is set at that moment only; a colour set afterwards is not
// overwritten by asking again. It also works for a controller class that has no headerTitle
// method.
hk::Obj libraryHeaderOf(rt::Id controller)
{
    hk::Obj header = recalled(controller, &kHeaderKey);
    if (!header) {
        header =
            rt::send<hk::Obj>(rt::lookUpClass("NSTextField"), "labelWithString:"_sel, hk::str("Library"));
        rt::send(header, "setTextColor:"_sel, hk::makeColor(kHostText));
        remember(controller, &kHeaderKey, header);
    }
    return header;
}

// Made once and kept, like the header, so changes made through the accessor are visible to the
// test.
hk::Obj libraryPopUpOf(rt::Id controller)
{
    hk::Obj popUp = recalled(controller, &kPopUpKey);
    if (!popUp) {
        popUp = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSPopUpButton"), "alloc"_sel),
                                  "initWithFrame:pullsDown:"_sel, rt::Rect{{0, 0}, {120, 22}}, false);
        remember(controller, &kPopUpKey, popUp);
    }
    return popUp;
}

int libraryUpdatesOf(rt::Id controller)
{
    return int(recalledInteger(controller, &kUpdatesKey));
}

// Tries one storage type after another and stops at the first write that reports success, which
// relies on writeIvar refusing a type that is not the ivar's. The value is converted to the type
// tried, so 300 becomes 44 in an unsigned char and -1 becomes 65535 in an unsigned short. The
// result of the last attempt, the double, is not looked at, so a view without the ivar passes
// silently.
void setControlsViewType(rt::Id view, qint64 type)
{
    if (!rt::writeIvar<int>(view, "docwControlsViewType", int(type)) &&
        !rt::writeIvar<long long>(view, "docwControlsViewType", static_cast<long long>(type)) &&
        !rt::writeIvar<unsigned long long>(view, "docwControlsViewType",
                                           static_cast<unsigned long long>(type)) &&
        !rt::writeIvar<unsigned short>(view, "docwControlsViewType", static_cast<unsigned short>(type)) &&
        !rt::writeIvar<unsigned char>(view, "docwControlsViewType", static_cast<unsigned char>(type)))
        rt::writeIvar<double>(view, "docwControlsViewType", double(type));
}

int controlsViewDrawsOf(rt::Id view)
{
    return int(recalledInteger(view, &kDrawsKey));
}

// Drawing happens during this call, so the view's drawRect: runs and a controls view's draw count
// goes up with it. The same bounds serve for creating the bitmap and for drawing, so the two match
// in size. The conversion gives the image one known format whatever the bitmap used.
QImage renderView(rt::Id view)
{
    const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
    const hk::Obj bitmap = rt::send<hk::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
    rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap);
    return hk::imageOf(rt::send<hk::Obj>(bitmap, "CGImage"_sel)).convertToFormat(QImage::Format_ARGB32);
}

// The coordinates are image pixels with y counted from the top, and they must lie inside the
// image.
Color pixelColor(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return Color::srgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace browsertest
