// The arrange area's colouring on small host classes of the test's own: the track colour column,
// the strips by row kind and opacity, the header drawing read back from the backup bitmap, the
// workspace, content bar and document background, the name field, the grid registration and what
// an exception on the way leaves behind.

#include "arrangeviewcolouring.h"
#include "bundlefixture.h"
#include "categorytable.h"
#include "common/exchangepaths.h"
#include "gridoverlay.h"
#include "gridsettingsreader.h"
#include "hostkit/colors.h"
#include "hostkit/drawing.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "themeutility.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// What the test's host shows; each case sets it.
struct FakeRow
{
    // Rows stack downwards from the top of the header, so a row's place follows from the heights
    // before it: two rows of 40 in the 300-point view cover y 260 to 300 and 220 to 260.
    double height = 40;
    bool selected = false;
    bool folder = false;
    // Drawn at 8 bits this becomes (153, 102, 77), the value the pixel checks on the colour bar
    // look for.
    Color trackColor = Color::srgb(0.6, 0.4, 0.3);
};
// The fake classes' methods read this at the moment they are called, so a test may change a field
// between two draws and the next call sees it. SetUp replaces the whole object, which keeps one
// test's settings out of the next.
struct FakeHost
{
    std::vector<FakeRow> rows;
    // When false, createSaveConfigDict: returns an empty object instead of raising; the two
    // failures are tested apart.
    bool configAvailable = true;
    bool raiseInConfig = false;
    bool colorBars = true;
    bool element14 = true;
    bool trackNumbers = true;
    bool adapterAvailable = true;
    // Each bar is 5 points wide and pushes the track colour bar to the right: 3 bars put it at x
    // 15 to 20.
    qint64 controlSurfaceBars = 0;
    // Raises just for a dirty rectangle narrower than the header, so the host's own full-width
    // pass still completes in the same render.
    bool raiseInHeaderDrawingOffScreen = false;
    bool raiseInChildren = false;
    qint64 section = 2;
    // One entry for each header drawing call, including a call that goes on to raise. Tests count
    // the passes and tell them apart by width.
    std::vector<rt::Rect> headerDrawRects;
    // Grows until a test zeroes it, so a check must reset it before the step it measures.
    int contentsNeedsDisplay = 0;
};
FakeHost g_host;

// Pure green is unlike any row or strip colour used here, so a track colour read from the wrong
// column shows up at once.
const Color kHostHeaderBar = Color::srgb(0, 1, 0); // the columns before the colour bar
const Color kHostWorkspace = Color::srgb(0.2, 0.2, 0.2);
const Color kHostDocBackground = Color::srgb(0.3, 0.1, 0.1);

constexpr double kHeaderWidth = 200;
// Serves both as the view's height and as the y of the first row's top edge, since the header's y
// axis points up.
constexpr double kHeaderHeight = 300;

// Paints into whatever graphics context is current. NSRectFill replaces pixels instead of
// blending, so a translucent colour would overwrite what lies below it.
void fillColor(const Color &c, const rt::Rect &r)
{
    rt::send(hk::makeColor(c), "setFill"_sel);
    NSRectFill(r);
}

// The host's header drawing: per row, its control surface bars in a colour no strip has, then the
// 5-point track colour bar; the rest of the row is left for the strips.
void headerDrawRect(rt::Id, rt::Sel, rt::Rect dirty)
{
    // Recorded before the possible raise, so a failing off-screen pass still counts. The exception
    // test relies on this to see two passes.
    g_host.headerDrawRects.push_back(dirty);
    // The off-screen pass draws only the headers' left strip.
    if (g_host.raiseInHeaderDrawingOffScreen && dirty.size.width < kHeaderWidth)
        rt::raise("NSGenericException", "host drawing failed");
    // y grows upwards, so each row first subtracts its height and is then drawn from that lower
    // edge. A long list may run below 0, which the tests for rows past the frame make use of.
    double top = kHeaderHeight;
    // With 7 control surface bars the colour bar covers x 35 to 40, with none it covers 0 to 5.
    const double barX = 5.0 * double(g_host.controlSurfaceBars);
    for (const FakeRow &row : g_host.rows) {
        top -= row.height;
        const rt::Rect rect{{0, top}, {kHeaderWidth, row.height}};
        if (barX > 0)
            fillColor(kHostHeaderBar, {{0, rect.origin.y}, {barX, rect.size.height}});
        if (g_host.colorBars)
            fillColor(row.trackColor, {{barX, rect.origin.y}, {5, rect.size.height}});
    }
}

bool rowIsSelected(rt::Id self, rt::Sel)
{
    return rt::send<bool>(self, "isAccessibilitySelected"_sel);
}

// Builds new elements on every call from g_host.rows, in the order and with the rectangles
// headerDrawRect uses, so what is reported and what is drawn agree. The frames stay in the
// header's own coordinates: the header view has no window in these tests, unlike the contents
// view, whose regions are converted to the screen.
hk::Obj headerChildren(rt::Id self, rt::Sel)
{
    // Fails before any element is made, so the caller gets no partial row list.
    if (g_host.raiseInChildren)
        rt::raise("NSGenericException", "accessibility failed");
    std::vector<hk::Obj> rows;
    double top = kHeaderHeight;
    for (const FakeRow &row : g_host.rows) {
        top -= row.height;
        const hk::Obj element = rt::createInstance(rt::lookUpClass("FakeRowElement"));
        rt::send(element, "setAccessibilityFrame:"_sel, rt::Rect{{0, top}, {kHeaderWidth, row.height}});
        rt::send(element, "setAccessibilitySelected:"_sel, row.selected);
        std::vector<hk::Obj> children;
        // A folder row differs from a plain one just by this extra child with the disclosure
        // triangle role. It stands before the name field, which each row has.
        if (row.folder) {
            const hk::Obj triangle = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
            rt::send(triangle, "setAccessibilityRole:"_sel, hk::str("AXDisclosureTriangle"));
            children.push_back(triangle);
        }
        const hk::Obj name = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
        rt::send(name, "setAccessibilityRole:"_sel, hk::str("AXTextField"));
        children.push_back(name);
        rt::send(element, "setAccessibilityChildren:"_sel, hk::array(children));
        rows.push_back(element);
    }
    (void)self;
    return hk::array(rows);
}

// One object plays several roles: registered under names such as fenster, songDocument and
// docManager, this returns the receiver, so a chain of such lookups ends at the same view, which
// also answers songID.
hk::Obj selfObject(rt::Id self, rt::Sel)
{
    return hk::Obj(self);
}
qint64 songID(rt::Id, rt::Sel)
{
    // Must equal the number adapterInitWithSongID accepts, or each test would run as if no adapter
    // existed.
    return 7;
}
hk::Obj headerSong(rt::Id, rt::Sel)
{
    return hk::str("song");
}
// Pins the origin to the bottom left; the row rectangles and the strip rectangles the tests expect
// are computed for that orientation.
bool notFlipped(rt::Id, rt::Sel)
{
    return false;
}

hk::Obj createSaveConfigDict(rt::Class *, rt::Sel, rt::Id fenster)
{
    if (g_host.raiseInConfig)
        rt::raise("NSRangeException", "no configuration");
    // A missing window object gives the same empty result as an unavailable configuration, so a
    // caller that passes none ends in the failure case.
    if (!g_host.configAvailable || !fenster)
        return {};
    // Sixteen entries, so that indices 12 and 14 exist. The remaining ones stay true and play no
    // part in the cases.
    std::vector<hk::Obj> shown(16, hk::number(true));
    shown[12] = hk::number(g_host.colorBars);
    shown[14] = hk::number(g_host.element14);
    return hk::dictionary({{hk::str("trackelemShow"), hk::array(shown)},
                           {hk::str("isshowtrnums"), hk::number(g_host.trackNumbers)}});
}

rt::Value adapterInitWithSongID(rt::Id self, rt::Sel, qint64 id)
{
    // Any song ID but 7 also yields an empty object, so a wrongly looked up ID shows as the column
    // for a missing adapter.
    if (!g_host.adapterAvailable || id != 7)
        return {};
    return rt::Value(hk::Obj(self));
}
qint64 adapterBars(rt::Id, rt::Sel)
{
    return g_host.controlSurfaceBars;
}

// The contents view's regions, in its coordinates, and the ruler's ticks.
struct FakeRegion
{
    // In the contents view's own coordinates, y up; regionElement turns it into the screen
    // rectangle that accessibility reports.
    rt::Rect frame;
    Color color;
    QString label = QStringLiteral("Region");
};
// Both the drawing and the accessibility children are made from this list, so moving a region here
// moves its picture and its reported frame together.
std::vector<FakeRegion> g_regions;
bool g_cycleRegion = false;
std::vector<std::pair<double, double>> g_ticks; // x, length in points
double g_tickBase = 0;                          // the y the ticks rise from
// Handed out by parentSectionView. Being global it outlives a fixture, so SetUp and TearDown both
// clear it.
hk::Obj g_ruler;

void contentsDrawRect(rt::Id, rt::Sel, rt::Rect)
{
    // The host draws its regions; the workspace behind them is its parent's.
    for (const FakeRegion &region : g_regions)
        fillColor(region.color, region.frame);
}

// Converts in two steps, from view to window (a nil view stands for the window) and from window to
// screen. With the contents view at the window's origin and the window at (100, 100), a region at
// x 50 is reported at x 150. The view must be in a window for the second step.
hk::Obj regionElement(rt::Id view, const rt::Rect &frame, const QString &label)
{
    const rt::Rect inWindow = rt::send<rt::Rect>(view, "convertRect:toView:"_sel, frame, rt::Id(nullptr));
    const rt::Rect onScreen =
        rt::send<rt::Rect>(rt::send<hk::Obj>(view, "window"_sel), "convertRectToScreen:"_sel, inWindow);
    const hk::Obj element = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
    rt::send(element, "setAccessibilityFrame:"_sel, onScreen);
    rt::send(element, "setAccessibilityLabel:"_sel, hk::str(label));
    return element;
}

// One lane holding every region, and the cycle area's lane when there is one.
hk::Obj contentsChildren(rt::Id self, rt::Sel)
{
    // Without a window there is no screen position to report, so the view answers with an empty
    // list rather than wrong frames.
    if (!rt::send<hk::Obj>(self, "window"_sel))
        return hk::array();
    std::vector<hk::Obj> regions;
    for (const FakeRegion &region : g_regions)
        regions.push_back(regionElement(self, region.frame, region.label));
    const hk::Obj lane = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
    rt::send(lane, "setAccessibilityChildren:"_sel, hk::array(regions));
    // The string among the lanes is a child that answers no accessibility calls, so a walk over
    // the lanes has to pass over it.
    std::vector<hk::Obj> lanes{lane, hk::str("not an element")};
    if (g_cycleRegion) {
        const hk::Obj cycleLane = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
        // The cycle region spans the whole view. If it were taken for an ordinary region, grid
        // lines would appear everywhere and the snapshot would hold two regions instead of one.
        const rt::Rect all = rt::send<rt::Rect>(self, "bounds"_sel);
        rt::send(cycleLane, "setAccessibilityChildren:"_sel,
                 hk::array({regionElement(self, all, QStringLiteral("cycle region"))}));
        lanes.push_back(cycleLane);
    }
    return hk::array(lanes);
}

hk::Obj contentsParentView(rt::Id self, rt::Sel)
{
    return rt::send<hk::Obj>(self, "superview"_sel);
}

hk::Obj parentSectionView(rt::Id, rt::Sel, qint64 number)
{
    // Section 2 is the ruler; any other number gives an empty object, so asking for a different
    // section finds no ticks.
    return number == 2 ? g_ruler : hk::Obj();
}

void rulerDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    // Light ground under dark ticks gives the contrast from which the ticks can be found in the
    // ruler's picture.
    fillColor(Color::srgb(0.8, 0.8, 0.8), rt::send<rt::Rect>(self, "bounds"_sel));
    for (const auto &[x, length] : g_ticks)
        fillColor(Color::srgb(0.1, 0.1, 0.1), {{x, g_tickBase}, {1, length}});
}
void contentsSetNeedsDisplay(rt::Id self, rt::Sel, bool flag)
{
    // Counts each call whatever the flag, then passes it on. The super call names this class, so
    // the lookup starts above it and does not come back here.
    ++g_host.contentsNeedsDisplay;
    rt::sendSuper(rt::lookUpClass("ArrangeContentsSectionView"), self, "setNeedsDisplay:"_sel, flag);
}
void arrangeParentDrawRect(rt::Id, rt::Sel, rt::Rect dirty)
{
    fillColor(kHostWorkspace, dirty);
}
qint64 sectionNumber(rt::Id, rt::Sel)
{
    return g_host.section;
}
// Draws nothing, so any pixel with alpha above 0 in a rendered section comes from the colouring.
void sectionDrawRect(rt::Id, rt::Sel, rt::Rect)
{}
hk::Obj docBackground(rt::Id, rt::Sel)
{
    return hk::makeColor(kHostDocBackground);
}

// Sets up the runtime classes once for the whole process, as a class name cannot be registered
// twice. The order matters: base classes before the classes derived from them, and the fake host's
// classes before the table rows that are installed on them.
void registerFakeHost()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    hk::ensureRegistered();
    bundle::registerLoaderClass();
    // Base of the header, contents, section and document views below, so it must exist before they
    // are built.
    rt::ClassBuilder("MAView", "NSView").registerClass();
    rt::ClassBuilder("FakeRowElement", "NSAccessibilityElement")
        .method(rt::def<&rowIsSelected>("isSelected"))
        .registerClass();
    rt::ClassBuilder("FakeArrangeParent", "NSView")
        .method(rt::def<&selfObject>("fenster"))
        .method(rt::def<&selfObject>("songDocument"))
        .method(rt::def<&songID>("songID"))
        .method(rt::def<&arrangeParentDrawRect>("drawRect:"))
        .method(rt::def<&parentSectionView>("sectionView:"))
        .registerClass();
    rt::ClassBuilder("ArrangeTrackHeaderSectionView", "MAView")
        .method(rt::def<&headerDrawRect>("drawRect:"))
        .method(rt::def<&headerChildren>("accessibilityChildren"))
        .method(rt::def<&selfObject>("parentView"))
        .method(rt::def<&selfObject>("fenster"))
        .method(rt::def<&selfObject>("docManager"))
        .method(rt::def<&selfObject>("songDocument"))
        .method(rt::def<&songID>("songID"))
        .method(rt::def<&headerSong>("song"))
        .method(rt::def<&notFlipped>("isFlipped"))
        .registerClass();
    rt::ClassBuilder("ArrangeContentsSectionView", "MAView")
        .method(rt::def<&contentsDrawRect>("drawRect:"))
        .method(rt::def<&contentsSetNeedsDisplay>("setNeedsDisplay:"))
        .method(rt::def<&contentsChildren>("accessibilityChildren"))
        .method(rt::def<&contentsParentView>("parentView"))
        .registerClass();
    rt::ClassBuilder("FakeRulerView", "NSView").method(rt::def<&rulerDrawRect>("drawRect:")).registerClass();
    rt::ClassBuilder("CLgSectionView", "MAView")
        .method(rt::def<&sectionNumber>("section"))
        .method(rt::def<&sectionDrawRect>("drawRect:"))
        .registerClass();
    rt::ClassBuilder("CLgDocwContentView", "MAView")
        .method(rt::def<&docBackground>("backgroundColor"))
        .registerClass();
    rt::ClassBuilder("GCMALineEditorTextField", "NSTextField").registerClass();
    rt::ClassBuilder("TrackHeaderConfigController", "NSObject")
        .classMethod(rt::def<&createSaveConfigDict>("createSaveConfigDict:"))
        .registerClass();
    rt::ClassBuilder("MAMixerModelAdapter", "NSObject")
        .method(rt::def<&adapterInitWithSongID>("initWithSongID:"))
        .method(rt::def<&adapterBars>("numberOfControlSurfaceBars"))
        .registerClass();

    bundle::registerArrangeViewThemeSupport();
    bundle::registerRows(bundle::categoryTable());
    // Installs just the rows whose category class is MAView. The test's other fake classes get
    // nothing from this loop.
    for (const bundle::CategoryRow &row : bundle::categoryTable())
        if (QLatin1String(row.categoryClass) == QLatin1String("MAView"))
            bundle::installRow(row, {});
}

// Writes a colour in the text form the theme settings hold: components from 0 to 255, then alpha
// in percent. sRGB(0, 0, 90, 50) is a dark blue at half opacity.
hk::Obj sRGB(int r, int g, int b, int alphaPercent = 100)
{
    return hk::str(QStringLiteral("sRGBColor:{%1, %2, %3, %4}").arg(r).arg(g).arg(b).arg(alphaPercent));
}

QColor qcolor(const Color &c)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

// The colour a strip entry carries, as drawn on the sRGB screen.
Color entryColor(rt::Id entry)
{
    // A strip entry is a pair with the rectangle as an NSValue at index 0 and the colour at index
    // 1. at() throws on a shorter entry instead of reading past its end.
    return hk::srgbOf(hk::items(entry).at(1));
}
rt::Rect entryRect(rt::Id entry)
{
    return rt::send<rt::Rect>(hk::items(entry).at(0), "rectValue"_sel);
}

// Allows two 8-bit steps for each colour component, since a colour read back from a bitmap has
// been rounded. Alpha gets its own tolerance of 0.01.
void expectNear(const Color &actual, const Color &expected)
{
    EXPECT_NEAR(actual.r, expected.r, 2.0 / 255);
    EXPECT_NEAR(actual.g, expected.g, 2.0 / 255);
    EXPECT_NEAR(actual.b, expected.b, 2.0 / 255);
    EXPECT_NEAR(actual.a, expected.a, 0.01);
}

class ArrangeColouringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first, since makeView looks the fake classes up by name.
        registerFakeHost();
        g_host = FakeHost();
        g_host.rows = {FakeRow{}, FakeRow{}};
        // Covers x 50 to 150 and y 50 to 90. The probe points of the workspace and grid tests are
        // chosen from these limits.
        g_regions = {{{{50, 50}, {100, 40}}, Color::srgb(0.9, 0.6, 0.1)}};
        g_cycleRegion = false;
        g_ticks.clear();
        g_tickBase = 0;
        g_ruler = {};
        // A theme other than the built-in "Default", under which the name field would be left
        // alone.
        writeSelectedTheme(QStringLiteral("Night"));
        // Writes an empty theme, so entries set by the test before do not carry over. Tests that
        // need keys call setTheme again.
        setTheme({});
        m_header = makeView("ArrangeTrackHeaderSectionView", {{0, 0}, {kHeaderWidth, kHeaderHeight}});
    }

    // The theme's settings: these entries over an empty theme.
    void setTheme(const std::vector<std::pair<QString, hk::Obj>> &entries)
    {
        writePluginHelper(entries);
        // Writing the settings is not enough when a test changes the theme several times; the
        // shared object has to be told to load them again.
        ThemeUtility::reloadOnNextUseForTesting();
    }

    static hk::Obj makeView(const char *cls, const rt::Rect &frame)
    {
        return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(cls), "alloc"_sel), "initWithFrame:"_sel,
                                 frame);
    }

    // The header section drawn alone into a bitmap as the host would draw it; y runs down.
    static QImage render(rt::Id view)
    {
        const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
        const hk::Obj bitmap = rt::send<hk::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
        // Draws the view together with its subviews, so rendering a parent shows its background
        // and the contents view over it. The drawing happens before this returns, and drawing
        // calls can be counted right after.
        rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap);
        // ARGB32 keeps colour and alpha apart, so untouched pixels can be recognised by alpha 0.
        return hk::imageOf(rt::send<hk::Obj>(bitmap, "CGImage"_sel)).convertToFormat(QImage::Format_ARGB32);
    }

    // verifyColor: for the whole header, inside a context of its own.
    hk::Obj verify()
    {
        const hk::Obj context = CGBitmapContextCreate(std::size_t(kHeaderWidth), std::size_t(kHeaderHeight));
        rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
        // The context that was current, possibly none, is kept and put back after the call, so
        // verify() leaves the drawing state as it found it.
        const hk::Obj previous = rt::send<hk::Obj>(gc, "currentContext"_sel);
        // Outside a view's drawing there is no current context, so one is supplied, not flipped,
        // to match the header's own orientation.
        rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context.get(), false));
        const hk::Obj list =
            rt::send<hk::Obj>(m_header, "verifyColor:"_sel, rt::Rect{{0, 0}, {kHeaderWidth, kHeaderHeight}});
        rt::send(gc, "setCurrentContext:"_sel, previous);
        return list;
    }

    hk::Obj m_header;
};

// With the adapter present the column is 5 points for each control surface bar plus 1, one point
// inside the colour bar: 3 bars give 16, 7 give 36. Without it the column is 9 with track numbers
// and 6 without. Hidden colour bars give 0, a hidden element 14 gives 2, and a failing or missing
// configuration gives 1.
TEST_F(ArrangeColouringTest, trackColourColumn)
{
    // The defaults describe a working host, so each case names just what departs from it. The
    // expected column and flagSet have no default and are given in each case.
    struct Case
    {
        const char *name;
        bool option = true;
        bool colorBars = true;
        bool element14 = true;
        qint64 controlSurfaceBars = 0;
        bool adapter = true;
        bool trackNumbers = true;
        bool raise = false;
        bool config = true;
        qint64 column;
        // Whether the call must write the flag. When false, the flag has to keep the value it had
        // before the call.
        bool flagSet;
    };
    const Case cases[] = {
        {.name = "option off", .option = false, .column = 0, .flagSet = false},
        {.name = "bars hidden", .colorBars = false, .column = 0, .flagSet = true},
        {.name = "element 14 hidden", .element14 = false, .column = 2, .flagSet = true},
        {.name = "no control surface bars", .controlSurfaceBars = 0, .column = 1, .flagSet = true},
        {.name = "3 control surface bars", .controlSurfaceBars = 3, .column = 16, .flagSet = true},
        {.name = "7 control surface bars", .controlSurfaceBars = 7, .column = 36, .flagSet = true},
        {.name = "no adapter, numbers", .adapter = false, .trackNumbers = true, .column = 9, .flagSet = true},
        {.name = "no adapter, no numbers",
         .adapter = false,
         .trackNumbers = false,
         .column = 6,
         .flagSet = true},
        {.name = "exception", .raise = true, .column = 1, .flagSet = false},
        {.name = "no configuration", .config = false, .column = 1, .flagSet = false},
    };
    // Each setting is assigned anew for every case, so the cases do not depend on their order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(c.option)}});
        g_host.colorBars = c.colorBars;
        g_host.element14 = c.element14;
        g_host.controlSurfaceBars = c.controlSurfaceBars;
        g_host.adapterAvailable = c.adapter;
        g_host.trackNumbers = c.trackNumbers;
        g_host.raiseInConfig = c.raise;
        g_host.configAvailable = c.config;
        // Starting from the opposite value makes a write visible: with the bars shown the flag
        // starts false and turns true only if it is set.
        bool flag = !c.colorBars; // the opposite of what the configuration would set
        EXPECT_EQ(bundle::getXOffsetinTrack(m_header, &flag), c.column);
        if (c.flagSet)
            EXPECT_EQ(flag, c.colorBars);
        else
            EXPECT_EQ(flag, !c.colorBars);
    }
}

// The drawn widths equal the larger of the column and 16, plus 2: column 6 gives 18, 21 gives 23
// and 36 gives 38. The bitmap is at least 32 wide and grows with the drawing, so it measures 32,
// 32 and 38.
TEST_F(ArrangeColouringTest, offScreenHeaderDrawing_coversTheColumnWithTwoToSpare)
{
    struct Case
    {
        bool adapter;
        qint64 bars;
        double width;
    };
    // Column 6 (no adapter, no numbers) draws 18 points; 21 draws 23; 36 draws 38, past 32.
    const Case cases[] = {{false, 0, 18}, {true, 4, 23}, {true, 7, 38}};
    setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        g_host.adapterAvailable = c.adapter;
        g_host.trackNumbers = false;
        g_host.controlSurfaceBars = c.bars;
        // verify() adds to this list, so the passes of the case before have to go first.
        g_host.headerDrawRects.clear();
        verify();
        // verify() calls verifyColor: directly and never draws the view, so the one recorded pass
        // is the off-screen one.
        ASSERT_EQ(g_host.headerDrawRects.size(), 1u);
        EXPECT_EQ(g_host.headerDrawRects[0].size.width, c.width);
        const hk::Obj bitmap = rt::send<hk::Obj>(m_header, "backupImageRep"_sel);
        EXPECT_EQ(rt::send<qint64>(bitmap, "pixelsWide"_sel), qint64(std::max(32.0, c.width)));
        // The height is the view's full height whatever the width, since rows are read along its
        // whole length.
        EXPECT_EQ(rt::send<qint64>(bitmap, "pixelsHigh"_sel), qint64(kHeaderHeight));
    }
}

// At column 36 the colour lies outside a bitmap of the minimum width of 32. Two different row
// colours also show that each strip takes the colour of its own row.
TEST_F(ArrangeColouringTest, trackColourIsRead_whenControlSurfaceBarsPutTheColumnPast31)
{
    setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    g_host.controlSurfaceBars = 7; // the colour bar at 35 to 40, read at 36
    g_host.rows = {FakeRow{40, false, false, Color::srgb(0.3, 0.5, 0.6)},
                   FakeRow{40, false, false, Color::srgb(0.6, 0.4, 0.3)}};
    const std::vector<hk::Obj> entries = hk::items(verify());
    ASSERT_EQ(entries.size(), 2u);
    expectNear(entryColor(entries[0]), Color::srgb(0.3, 0.5, 0.6));
    expectNear(entryColor(entries[1]), Color::srgb(0.6, 0.4, 0.3));
    // The column affects where the colour is read, not the strip: the rectangle is the full header
    // width, and its lower edge is 300 - 40 = 260 for the first row and 220 for the second.
    EXPECT_EQ(entryRect(entries[0]), (rt::Rect{{0, 260}, {kHeaderWidth, 40}}));
    EXPECT_EQ(entryRect(entries[1]), (rt::Rect{{0, 220}, {kHeaderWidth, 40}}));
}

TEST_F(ArrangeColouringTest, rowsPastTheFrameGetNoStrip)
{
    setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    // 250 + 80 points of rows in a 300-point view: the second row reaches 30 points below it.
    g_host.rows = {FakeRow{250}, FakeRow{80, false, false, Color::srgb(0.3, 0.5, 0.6)}};
    // The first row covers y 50 to 300 and the second -30 to 50. Its colour is read 2 points below
    // its top, at y 48, which is still inside the bitmap.
    const std::vector<hk::Obj> entries = hk::items(verify());
    ASSERT_EQ(entries.size(), 2u);
    expectNear(entryColor(entries[1]), Color::srgb(0.3, 0.5, 0.6)); // read at its top, inside the bitmap
    g_host.rows = {FakeRow{299}, FakeRow{80}};
    // The second row's top is 1 point inside; its read 2 points below the top is outside.
    const std::vector<hk::Obj> beyond = hk::items(verify());
    EXPECT_EQ(beyond.size(), 1u);
}

// Each row kind has its own strip colour and its own opacity. With track colours off the strip
// colour is used. With them on, an opacity above 0 gives the track colour with that alpha, and an
// opacity of 0 falls back to the kind's strip colour.
TEST_F(ArrangeColouringTest, rowKindAndOpacity_chooseTheStripColour)
{
    // Indexed by row kind, each with a different mix of channels, so a wrong key gives a clearly
    // different colour.
    const Color stripKeys[] = {Color::srgb(10 / 255.0, 0, 0), Color::srgb(0, 20 / 255.0, 0),
                               Color::srgb(0, 0, 30 / 255.0), Color::srgb(40 / 255.0, 40 / 255.0, 0)};
    const Color track = Color::srgb(0.6, 0.4, 0.3);
    struct Case
    {
        const char *name;
        bool trackColours;
        bool selected;
        bool folder;
        int opacity; // for the row's kind
        Color expected;
    };
    const Case cases[] = {
        {"theme, plain", false, false, false, 100, stripKeys[0]},
        {"theme, selected", false, true, false, 100, stripKeys[1]},
        {"theme, folder", false, false, true, 100, stripKeys[2]},
        {"theme, selected folder", false, true, true, 100, stripKeys[3]},
        {"track, plain 100", true, false, false, 100, track},
        {"track, plain 0", true, false, false, 0, stripKeys[0]},
        {"track, selected 50", true, true, false, 50, Color::srgb(0.6, 0.4, 0.3, 0.5)},
        {"track, folder 0", true, false, true, 0, stripKeys[2]},
        {"track, selected folder 0", true, true, true, 0, stripKeys[3]},
        {"track, selected folder 50", true, true, true, 50, Color::srgb(0.6, 0.4, 0.3, 0.5)},
    };
    // In the order of the row kinds, as stripKeys is; both depend on the kind number worked out in
    // the loop.
    const char *opacityKeys[] = {"UseTrackColor_ArrangeOpacity", "UseTrackColor_ArrangeHighlightedOpacity",
                                 "UseTrackColor_ArrangeFolderOpacity",
                                 "UseTrackColor_ArrangeFolderHighlightedOpacity"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 0 is plain, 1 selected, 2 folder and 3 a selected folder. The combined case is tested
        // first, or a selected folder would count as merely selected.
        const int kind = c.selected && c.folder ? 3 : c.selected ? 1 : c.folder ? 2 : 0;
        std::vector<std::pair<QString, hk::Obj>> theme = {
            {QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(c.trackColours)},
            {QStringLiteral("arrangeStripBackgroundColor"), sRGB(10, 0, 0)},
            {QStringLiteral("arrangeStripHighlightBackgroundColor"), sRGB(0, 20, 0)},
            {QStringLiteral("arrangeFolderStripBackgroundColor"), sRGB(0, 0, 30)},
            {QStringLiteral("arrangeFolderSelectedStripBackgroundColor"), sRGB(40, 40, 0)},
        };
        // Every other kind at 100: only the row's own kind's opacity may matter.
        for (int k = 0; k < 4; ++k)
            theme.emplace_back(QLatin1String(opacityKeys[k]), hk::number(k == kind ? c.opacity : 100));
        setTheme(theme);
        // A single row, so the one entry returned belongs to the kind under test.
        g_host.rows = {FakeRow{40, c.selected, c.folder, track}};
        const std::vector<hk::Obj> entries = hk::items(verify());
        ASSERT_EQ(entries.size(), 1u);
        expectNear(entryColor(entries[0]), c.expected);
    }
}

// Three layers are probed. In the image y runs down, so y 20 is the middle of the first row and y
// 280 lies below both rows, which end at 80. At x 2 the host's colour bar is on top; at x 100 the
// host draws nothing and the layer under it shows.
TEST_F(ArrangeColouringTest, headerDraw_fillsEmptyAreaThenStripsUnderTheHostsDrawing)
{
    const int probeY = int(kHeaderHeight) - 20; // inside the empty area below the rows
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, hk::Obj>> theme;
        QColor emptyArea;
        QColor row;
    };
    const Case cases[] = {
        {"no empty area colour: grey 97",
         {{QStringLiteral("arrangeStripBackgroundColor"), sRGB(10, 0, 0)}},
         QColor(97, 97, 97),
         QColor(10, 0, 0)},
        {"empty area colour",
         {{QStringLiteral("EmptyAreaBelow"), sRGB(0, 0, 90)},
          {QStringLiteral("arrangeStripBackgroundColor"), sRGB(10, 0, 0)}},
         QColor(0, 0, 90),
         QColor(10, 0, 0)},
        // No strip key and no track colours: the host's own drawing over the empty area's colour.
        {"no strips",
         {{QStringLiteral("EmptyAreaBelow"), sRGB(0, 0, 90)}},
         QColor(0, 0, 90),
         QColor(0, 0, 90)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTheme(c.theme);
        g_host.rows = {FakeRow{40}, FakeRow{40}};
        const QImage image = render(m_header);
        // The third case expects this same colour in the row too, which shows that the fill covers
        // the whole header and not just the part below the rows.
        EXPECT_EQ(image.pixelColor(100, probeY), c.emptyArea);
        EXPECT_EQ(image.pixelColor(100, 20), c.row);
        EXPECT_EQ(image.pixelColor(2, 20), QColor(153, 102, 77)) << "the host's colour bar is drawn over it";
    }
}

TEST_F(ArrangeColouringTest, exceptionInOffScreenDrawing_restoresTheContextAndTheHostStillDraws)
{
    setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)},
              {QStringLiteral("EmptyAreaBelow"), sRGB(0, 0, 90)}});
    // The narrow off-screen pass raises while the full-width pass works, so a failure in reading
    // the track colours can be told from one in the host's drawing.
    g_host.raiseInHeaderDrawingOffScreen = true;
    const QImage image = render(m_header);
    ASSERT_EQ(g_host.headerDrawRects.size(), 2u) << "the off-screen pass, then the host's own";
    EXPECT_EQ(image.pixelColor(2, 20), QColor(153, 102, 77)) << "the host's drawing reached the view";
    EXPECT_EQ(image.pixelColor(100, 20), QColor(0, 0, 90)) << "no strips, the empty area's colour";
    EXPECT_FALSE(hk::currentGraphicsContext()) << "no context is left current";
}

TEST_F(ArrangeColouringTest, exceptionInTheGuardedQuery_leavesStringsFormatted)
{
    setTheme({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    // The failure comes from the row query this time; the off-screen drawing itself would succeed.
    g_host.raiseInChildren = true;
    const QImage image = render(m_header);
    // The flag belongs to an object shared by the process, so if it stayed set after the
    // exception, later uses would still see drawing mode.
    EXPECT_FALSE(ThemeUtility::shared().isInDrawingMode());
    EXPECT_EQ(image.pixelColor(2, 20), QColor(153, 102, 77)) << "the host's drawing still runs";
}

// Mode 0 and an unset mode take ArrangeWorkspaceColor, mode 1 takes ArrangeWorkspaceBrightColor,
// and mode 2 leaves the host's own fill.
TEST_F(ArrangeColouringTest, workspaceByTracksBackgroundMode)
{
    setTheme({{QStringLiteral("ArrangeWorkspaceColor"), sRGB(0, 0, 50)},
              {QStringLiteral("ArrangeWorkspaceBrightColor"), sRGB(200, 200, 250)}});
    const hk::Obj parent = makeView("FakeArrangeParent", {{0, 0}, {300, 200}});
    const hk::Obj contents = makeView("ArrangeContentsSectionView", {{0, 0}, {300, 200}});
    // The parent fills the workspace and the contents view draws regions over it, so both have to
    // be rendered together to check which of them ends up on top.
    rt::send(parent, "addSubview:"_sel, contents);
    const hk::Obj defaults = rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
    struct Case
    {
        hk::Obj mode;
        QColor workspace;
    };
    const Case cases[] = {{hk::number(0), QColor(0, 0, 50)},
                          {hk::number(1), QColor(200, 200, 250)},
                          {hk::number(2), qcolor(kHostWorkspace)},
                          {{}, QColor(0, 0, 50)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(hk::describe(c.mode).toStdString());
        // An empty value removes the key, so the last case runs with no mode set even though the
        // case before stored 2.
        rt::send(defaults, "setObject:forKey:"_sel, c.mode, hk::str("TracksBackgroundMode"));
        const QImage image = render(parent);
        EXPECT_EQ(image.pixelColor(10, 10), c.workspace);
        // Image y 130 in a 200-point view is y 69 from the bottom, inside the region's 50 to 90.
        EXPECT_EQ(image.pixelColor(100, 130), QColor(230, 153, 26)) << "the host's region over it";
    }
    // The defaults belong to the process, so a mode left there would change what later tests draw.
    rt::send(defaults, "removeObjectForKey:"_sel, hk::str("TracksBackgroundMode"));
}

TEST_F(ArrangeColouringTest, contentBarAndDocumentBackground)
{
    setTheme({{QStringLiteral("GlobalTracks_ContentBar_BG"), sRGB(0, 60, 0)},
              {QStringLiteral("MainSeparators"), sRGB(70, 0, 70)}});
    const hk::Obj section = makeView("CLgSectionView", {{0, 0}, {100, 24}});
    g_host.section = 2;
    EXPECT_EQ(render(section).pixelColor(50, 10), QColor(0, 60, 0));
    // Section 1 is drawn with the same theme. As the fake section paints nothing itself, an alpha
    // of 0 shows that no bar colour was filled.
    g_host.section = 1;
    EXPECT_EQ(render(section).pixelColor(50, 10).alpha(), 0) << "the global track headers keep theirs";
    const hk::Obj doc = makeView("CLgDocwContentView", {{0, 0}, {10, 10}});
    expectNear(hk::srgbOf(rt::send<hk::Obj>(doc, "backgroundColor"_sel)),
               Color::srgb(70 / 255.0, 0, 70 / 255.0));
    // Without the MainSeparators key the getter has to fall back to the host's colour, on the same
    // view that returned the theme's colour a moment ago.
    setTheme({});
    expectNear(hk::srgbOf(rt::send<hk::Obj>(doc, "backgroundColor"_sel)), kHostDocBackground);
}

// The colour changes just when the field's class, its parent's class and the translucent
// background all fit; each further case breaks one of these. The theme's colour is half
// transparent, but the field is expected to receive it at full opacity.
TEST_F(ArrangeColouringTest, nameField_takesTheEmptyAreaColourOnlyWhenTranslucent)
{
    setTheme({{QStringLiteral("EmptyAreaBelow"), sRGB(0, 0, 90, 50)}});
    struct Case
    {
        const char *name;
        const char *fieldClass;
        const char *parentClass;
        Color background;
        Color expected;
    };
    const Color translucent = Color::srgb(1, 1, 1, 0.5);
    const Color opaque = Color::srgb(1, 1, 1, 1);
    const Case cases[] = {
        {"translucent", "GCMALineEditorTextField", "ArrangeTrackHeaderSectionView", translucent,
         Color::srgb(0, 0, 90 / 255.0, 1)},
        {"opaque", "GCMALineEditorTextField", "ArrangeTrackHeaderSectionView", opaque, opaque},
        {"other field", "NSTextField", "ArrangeTrackHeaderSectionView", translucent, translucent},
        {"other section", "GCMALineEditorTextField", "ArrangeContentsSectionView", translucent, translucent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hk::Obj parent = makeView(c.parentClass, {{0, 0}, {100, 100}});
        const hk::Obj field = makeView(c.fieldClass, {{0, 0}, {50, 20}});
        // Set before the field joins its parent, because the outcome depends on the alpha the
        // field already has.
        rt::send(field, "setBackgroundColor:"_sel, hk::makeColor(c.background));
        rt::send(parent, "addSubview:"_sel, field);
        // Whatever happens to the colour, the field must still be added, and added once.
        EXPECT_EQ(hk::items(rt::send<hk::Obj>(parent, "subviews"_sel)).size(), 1u);
        expectNear(hk::srgbOf(rt::send<hk::Obj>(field, "backgroundColor"_sel)), c.expected);
    }
    // The same field, parent and translucent background as in the first case, so the theme is the
    // one difference. The next SetUp selects another theme again.
    writeSelectedTheme(QStringLiteral("Default"));
    const hk::Obj parent = makeView("ArrangeTrackHeaderSectionView", {{0, 0}, {100, 100}});
    const hk::Obj field = makeView("GCMALineEditorTextField", {{0, 0}, {50, 20}});
    rt::send(field, "setBackgroundColor:"_sel, hk::makeColor(translucent));
    rt::send(parent, "addSubview:"_sel, field);
    // The built-in theme leaves it.
    expectNear(hk::srgbOf(rt::send<hk::Obj>(field, "backgroundColor"_sel)), translucent);
}

TEST_F(ArrangeColouringTest, gridRegistration_followsTheWindowOnce)
{
    // Style mask 0 is a borderless window and backing 2 a buffered one. The window is never shown;
    // being a view's window is enough here.
    const hk::Obj window = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSWindow"), "alloc"_sel),
                                             "initWithContentRect:styleMask:backing:defer:"_sel,
                                             rt::Rect{{0, 0}, {300, 200}}, qint64(0), qint64(2), false);
    const hk::Obj content = rt::send<hk::Obj>(window, "contentView"_sel);
    const hk::Obj contents = makeView("ArrangeContentsSectionView", {{0, 0}, {300, 200}});
    const hk::Obj center = rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
    // Returns how many redraw requests one notification causes. NSNotificationCenter delivers
    // before the post returns, so the count is complete. It is zeroed first because adding or
    // removing the view may ask for a redraw too.
    const auto post = [&] {
        g_host.contentsNeedsDisplay = 0;
        rt::send(center, "postNotificationName:object:"_sel, hk::str(kQorvGridSettingsDidChangeNotification),
                 QorvGridSettingsReader::sharedReader().object());
        return g_host.contentsNeedsDisplay;
    };
    rt::send(content, "addSubview:"_sel, contents);
    EXPECT_EQ(post(), 1);
    rt::send(contents, "removeFromSuperview"_sel);
    EXPECT_EQ(post(), 0) << "out of the window: not observing";
    rt::send(content, "addSubview:"_sel, contents);
    // A second registration added on top of the first would deliver twice and give 2.
    EXPECT_EQ(post(), 1) << "back in the window: observing once";
    // Another object's notification of that name is not the reader's.
    g_host.contentsNeedsDisplay = 0;
    rt::send(center, "postNotificationName:object:"_sel, hk::str(kQorvGridSettingsDidChangeNotification),
             window);
    // The observer has to be bound to the reader object as well as to the name; one bound to the
    // name alone would count 1 here.
    EXPECT_EQ(g_host.contentsNeedsDisplay, 0);
}

} // namespace

namespace {

// The grid overlay drawn in the contents view of a small arrange window: ruler above, regions
// below, settings from the grid settings file.
class GridOverlayDrawTest : public ArrangeColouringTest
{
protected:
    void SetUp() override
    {
        // Runs first because it clears the ticks and the ruler that are filled in below.
        ArrangeColouringTest::SetUp();
        // Time moves just when a test calls advanceClock, so the delay after a mouse release and
        // the 2-second sampling interval can be stepped through without waiting.
        hk::useManualClock(1000);
        hk::setPressedMouseButtons(0);
        // The overlay keeps its snapshot and sampling state outside the view, so it survives from
        // one test to the next unless it is reset.
        bundle::grid::resetStateForTesting();
        // The window's left edge at 100 differs from 0 on purpose: a tick at x 51 is at screen x
        // 151, so mixing up window and screen coordinates changes the result.
        m_window = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSWindow"), "alloc"_sel),
                                     "initWithContentRect:styleMask:backing:defer:"_sel,
                                     rt::Rect{{100, 100}, {400, 290}}, qint64(0), qint64(2), false);
        // The contents view takes y 0 to 260 of the parent and the ruler 260 to 290. They share
        // their left edge, so a tick's x is also the x of its line in the contents view.
        m_parent = makeView("FakeArrangeParent", {{0, 0}, {400, 290}});
        g_ruler = makeView("FakeRulerView", {{0, 260}, {400, 30}});
        m_contents = makeView("ArrangeContentsSectionView", {{0, 0}, {400, 260}});
        rt::send(m_parent, "addSubview:"_sel, g_ruler);
        rt::send(m_parent, "addSubview:"_sel, m_contents);
        rt::send(rt::send<hk::Obj>(m_window, "contentView"_sel), "addSubview:"_sel, m_parent);
        // Bars 14 points long, beats 9; the bar at 51 lies on the region's start.
        for (double x : {51.0, 100.0, 200.0, 300.0})
            g_ticks.emplace_back(x, 14);
        // Of these, 75 and 125 fall inside the default region at x 50 to 150, while 175 and 225
        // fall outside and must leave no line.
        for (double x : {75.0, 125.0, 175.0, 225.0})
            g_ticks.emplace_back(x, 9);
    }
    void TearDown() override
    {
        hk::setPressedMouseButtons(0);
        // Runs what is still queued while this test's views exist, so that it cannot run during
        // the next test.
        hk::testing::drainMainQueue();
        QFile::remove(exchange::gridSettingsFile());
        // Deleting the file alone would leave the shared reader with the settings it had loaded.
        QorvGridSettingsReader::sharedReader().reloadSettings();
        g_ruler = {};
    }

    // The file is replaced as a whole, so a key left out is gone and not kept from an earlier
    // call. Tests that change one setting therefore repeat the others.
    static void writeGrid(const std::vector<std::pair<QString, hk::Obj>> &entries)
    {
        // writeToFile: does not create missing folders, and without this the settings would
        // silently not be written.
        QDir().mkpath(exchange::supportFolder());
        std::vector<std::pair<hk::Obj, hk::Obj>> pairs;
        for (const auto &[key, value] : entries)
            pairs.emplace_back(hk::str(key), value);
        rt::send(hk::dictionary(pairs), "writeToFile:atomically:"_sel, hk::str(exchange::gridSettingsFile()),
                 true);
        QorvGridSettingsReader::sharedReader().reloadSettings();
    }

    // The contents view's pixel at a point of its own (y up).
    QColor pixel(rt::Id view, double x, double y)
    {
        // Image rows run from the top and the view is 260 points high, so y 70 is row 189.
        return render(view).pixelColor(int(x), int(260 - 1 - y));
    }

    hk::Obj m_window;
    hk::Obj m_parent;
    hk::Obj m_contents;
};

// The default region's colour (0.9, 0.6, 0.1) at 8 bits. A pixel that still equals it has no grid
// line over it.
const QColor kOrange(230, 153, 26);

TEST_F(GridOverlayDrawTest, linesAtRulerTicksInsideRegionsOnly)
{
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}});
    // The second round adds a cycle region covering the whole view, and each expectation must hold
    // unchanged.
    for (bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "with a cycle area" : "without");
        g_cycleRegion = cycle;
        const QImage image = render(m_contents);
        const auto at = [&](int x, int y) {
            return image.pixelColor(x, 260 - 1 - y);
        };
        EXPECT_NE(at(100, 70), kOrange) << "bar line";
        EXPECT_GT(at(100, 70).red(), kOrange.red()) << "a light grey line";
        EXPECT_NE(at(75, 70), kOrange) << "beat line";
        EXPECT_EQ(at(51, 70), kOrange) << "no line on the region's start";
        EXPECT_EQ(at(100, 51), kOrange) << "lines start 2 points above the region's bottom";
        EXPECT_EQ(at(200, 70).alpha(), 0) << "no line outside regions";
        const auto state = bundle::grid::stateForTesting();
        EXPECT_EQ(state.regions.size(), 1u);
        // Ticks are recorded along the whole ruler, so all four bars and four beats count although
        // some lie outside the region. Limiting lines to regions is a separate step.
        EXPECT_EQ(state.ticks.bars.size(), 4u);
        EXPECT_EQ(state.ticks.beats.size(), 4u);
    }
}

TEST_F(GridOverlayDrawTest, rulerStrip_isTheWholeRulerUpTo38Points)
{
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}});
    struct Case
    {
        const char *name;
        double height;
        double tickBase;
        double barLength, beatLength;
        // Expected number of bars and also of beats; each case finds either four of both or none.
        std::size_t bars;
    };
    const Case cases[] = {
        // 20 points: scanned whole (its lower half holds the ticks).
        {"20 high", 20, 0, 8, 4, 4},
        // 60 points: only the top 38 are scanned; ticks at its bottom are not seen.
        {"60 high, ticks at the bottom", 60, 0, 14, 9, 0},
        {"60 high, ticks in the top 38", 60, 22, 14, 9, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The height decides how much of the ruler is scanned. The changed y makes no difference
        // to the ticks' x, which is what the last check compares.
        rt::send(g_ruler, "setFrame:"_sel, rt::Rect{{0, 200}, {400, c.height}});
        g_tickBase = c.tickBase;
        // The lengths left by one case are the input of the next. A length of 14 or more, or
        // exactly 8, marks a bar: the first case turns 14 into 8 and 9 into 4, and the second
        // turns 8 back into 14 and 4 into 9.
        for (auto &[x, length] : g_ticks)
            length = length >= 14 || length == 8 ? c.barLength : c.beatLength;
        render(m_contents);
        const auto state = bundle::grid::stateForTesting();
        EXPECT_EQ(state.ticks.bars.size(), c.bars);
        EXPECT_EQ(state.ticks.beats.size(), c.bars);
        if (c.bars) {
            EXPECT_EQ(state.ticks.bars.front(), 100 + 51) << "screen x: the window's left edge is at 100";
        }
    }
}

TEST_F(GridOverlayDrawTest, disabledDrawsSnapshotsAndSamplesNothing)
{
    // Colour mode 1 would ask for a sampling if the overlay were on, so the absence of one is due
    // to the disabled setting.
    writeGrid({{QStringLiteral("enabled"), hk::number(false)}, {QStringLiteral("colorMode"), hk::number(1)}});
    EXPECT_EQ(pixel(m_contents, 100, 70), kOrange);
    const auto state = bundle::grid::stateForTesting();
    EXPECT_EQ(state.snapshotOwner, nullptr);
    EXPECT_FALSE(state.samplePending);
    // Runs anything that was queued after all, so the count below would show a sampling the
    // pending flag missed.
    hk::testing::drainMainQueue();
    EXPECT_EQ(bundle::grid::stateForTesting().samplingsRun, 0);
}

TEST_F(GridOverlayDrawTest, mouseHeld_freezesTheSnapshotAndRedrawsAfterRelease)
{
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}});
    render(m_contents);
    ASSERT_EQ(bundle::grid::stateForTesting().snapshotOwner, m_contents.get());
    // Kept as a copy, since the state is read anew after each later draw.
    const rt::Rect before = bundle::grid::stateForTesting().regions.at(0);

    hk::setPressedMouseButtons(1);
    // The region now covers x 150 to 250 while the snapshot still holds its old place.
    g_regions[0].frame.origin.x += 100; // being dragged
    render(m_contents);
    EXPECT_EQ(bundle::grid::stateForTesting().regions.at(0), before) << "the snapshot is frozen";
    EXPECT_TRUE(bundle::grid::stateForTesting().mouseUpRefreshPending);

    // Another contents view in the window draws no overlay while the button is held.
    const hk::Obj other = makeView("ArrangeContentsSectionView", {{0, 0}, {400, 260}});
    rt::send(m_parent, "addSubview:"_sel, other);
    // x 200 is a bar tick and now lies inside the moved region, so an overlay would leave a line
    // there. Plain orange shows that none was drawn.
    EXPECT_EQ(pixel(other, 200, 70), kOrange);

    // Still held after 150 ms: asked again; released: one redraw.
    g_host.contentsNeedsDisplay = 0;
    // Time has to pass and the queue has to run before the delayed check fires. With the button
    // still down it asks for no redraw and stays pending.
    hk::advanceClock(0.15);
    hk::testing::drainMainQueue();
    EXPECT_EQ(g_host.contentsNeedsDisplay, 0);
    EXPECT_TRUE(bundle::grid::stateForTesting().mouseUpRefreshPending);
    hk::setPressedMouseButtons(0);
    hk::advanceClock(0.15);
    hk::testing::drainMainQueue();
    // Exactly one request, although the check ran more than once while waiting for the release.
    EXPECT_EQ(g_host.contentsNeedsDisplay, 1);
    EXPECT_FALSE(bundle::grid::stateForTesting().mouseUpRefreshPending);
    // The redraw was merely requested, and the snapshot is taken while drawing, so the view has to
    // be drawn before the new region can be seen.
    render(m_contents);
    EXPECT_NE(bundle::grid::stateForTesting().regions.at(0), before) << "a fresh snapshot after release";
}

TEST_F(GridOverlayDrawTest, samplingTriggers)
{
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}, {QStringLiteral("colorMode"), hk::number(1)}});
    // Reports whether the draw asked for a sampling, then runs it. The flag is read before the
    // queue is drained, because running the sampling settles it. Each call so starts from a
    // finished sampling, and what follows is caused by the one thing changed in between.
    const auto drawAndSample = [&] {
        render(m_contents);
        const bool pending = bundle::grid::stateForTesting().samplePending;
        hk::testing::drainMainQueue();
        return pending;
    };
    EXPECT_TRUE(drawAndSample()) << "first draw";
    EXPECT_EQ(bundle::grid::stateForTesting().samplingsRun, 1);
    EXPECT_FALSE(drawAndSample()) << "nothing changed";
    hk::advanceClock(2.0);
    EXPECT_TRUE(drawAndSample()) << "2 seconds passed";
    // The clock stands still from here, so the interval cannot be what triggers; just the adaptive
    // strength differs from the settings before.
    writeGrid({{QStringLiteral("enabled"), hk::number(true)},
               {QStringLiteral("colorMode"), hk::number(1)},
               {QStringLiteral("adaptiveStrength"), hk::number(0.9)}});
    EXPECT_TRUE(drawAndSample()) << "strength";
    writeGrid({{QStringLiteral("enabled"), hk::number(true)},
               {QStringLiteral("colorMode"), hk::number(1)},
               {QStringLiteral("adaptiveStrength"), hk::number(0.9)},
               {QStringLiteral("tintVibrance"), hk::number(0.1)}});
    EXPECT_TRUE(drawAndSample()) << "vibrance";
    writeGrid({{QStringLiteral("enabled"), hk::number(true)},
               {QStringLiteral("colorMode"), hk::number(2)},
               {QStringLiteral("adaptiveStrength"), hk::number(0.9)},
               {QStringLiteral("tintVibrance"), hk::number(0.1)}});
    EXPECT_TRUE(drawAndSample()) << "mode";
    // The settings stay as they were; the second region alone must cause a new sampling, which
    // then yields one colour per region.
    g_regions.push_back({{{200, 100}, {60, 40}}, Color::srgb(0.2, 0.3, 0.8)});
    EXPECT_TRUE(drawAndSample()) << "region count";
    EXPECT_EQ(bundle::grid::stateForTesting().regionColors.size(), 2u);
    // Two draws before the queue runs: one sampling.
    hk::advanceClock(2.0);
    render(m_contents);
    render(m_contents);
    // Taken after both draws and before the queue runs, so the difference counts just what those
    // two draws queued.
    const int runs = bundle::grid::stateForTesting().samplingsRun;
    hk::testing::drainMainQueue();
    EXPECT_EQ(bundle::grid::stateForTesting().samplingsRun, runs + 1);
    writeGrid({{QStringLiteral("enabled"), hk::number(true)}, {QStringLiteral("colorMode"), hk::number(0)}});
    EXPECT_FALSE(drawAndSample()) << "mode 0";
    // Mode 0 needs no sampled colours, so the old ones are dropped and not kept for a later mode.
    // The sampled mode goes back to -1, which matches none of the modes used here.
    EXPECT_FALSE(bundle::grid::stateForTesting().hasRegionColors);
    EXPECT_EQ(bundle::grid::stateForTesting().sampledMode, -1);
}

TEST_F(GridOverlayDrawTest, regionColoursByMode)
{
    // In order a dark blue, a light yellowish and a mid grey region, and one that is dark but just
    // 7 points wide. The colours come back in this order, so the indices below refer to it.
    g_regions = {{{{60, 20}, {80, 40}}, Color::srgb(0.1, 0.1, 0.3)},
                 {{{160, 20}, {80, 40}}, Color::srgb(0.9, 0.9, 0.8)},
                 {{{60, 120}, {80, 40}}, Color::srgb(0.5, 0.5, 0.5)},
                 {{{160, 120}, {7, 40}}, Color::srgb(0.1, 0.1, 0.3)}};
    // Relative luminance with the Rec. 709 weights, which comes to about 0.114 for the dark region
    // and 0.893 for the light one.
    const double lumDark = 0.2126 * 0.1 + 0.7152 * 0.1 + 0.0722 * 0.3;
    const double lumLight = 0.2126 * 0.9 + 0.7152 * 0.9 + 0.0722 * 0.8;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        writeGrid(
            {{QStringLiteral("enabled"), hk::number(true)}, {QStringLiteral("colorMode"), hk::number(mode)}});
        render(m_contents);
        // Drawing just queues the sampling; the colours exist once the queue has run.
        hk::testing::drainMainQueue();
        const std::vector<hk::Obj> colors = bundle::grid::stateForTesting().regionColors;
        ASSERT_EQ(colors.size(), 4u);
        EXPECT_FALSE(colors[3]) << "a 7-point region takes the grey";
        const std::optional<Color> grey = hk::colorOf(colors[2]);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->space, Color::Space::Grey);
        // A grey region gets a grey line, half the range away in mode 2, shifted by 0.725 in mode 1.
        EXPECT_NEAR(grey->r, 0.0, 0.01); // lum 0.5: max(0.5 - shift, 0) in both modes
        const std::optional<Color> dark = hk::colorOf(colors[0]);
        const std::optional<Color> light = hk::colorOf(colors[1]);
        ASSERT_TRUE(dark && light);
        if (mode == 1) {
            // The line moves away from the region's luminance: 0.114 + 0.725 gives about 0.839 for
            // the dark region, and 0.893 - 0.725 about 0.168 for the light one. The limits 1 and 0
            // are not reached here, but the grey region does reach 0, as 0.5 - 0.725 is negative.
            EXPECT_NEAR(dark->r, std::min(lumDark + 0.725, 1.0), 0.01);
            EXPECT_NEAR(light->r, std::max(lumLight - 0.725, 0.0), 0.01);
        } else {
            // A dark blue region: a brighter blue line; a light yellowish one: a darker line.
            EXPECT_EQ(dark->space, Color::Space::SRGB);
            // Mode 2 keeps the region's hue, so the checks compare channels with each other: blue
            // stays the strongest for the dark region, and red stays above blue for the light one.
            EXPECT_GT(dark->b, 0.7);
            EXPECT_GT(dark->b, dark->r);
            EXPECT_LT(std::max({light->r, light->g, light->b}), 0.5);
            EXPECT_GT(light->r, light->b);
        }
        // Clears the colours of mode 1, so the second round cannot pass on what the first one
        // sampled.
        bundle::grid::resetStateForTesting();
    }
}

} // namespace
