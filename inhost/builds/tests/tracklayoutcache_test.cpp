// The 11.1 build's track header strips on hosts from 12.3 (the track-layout cache, its refresh
// timing on the host clock, the strips built from it) and the effect-layer guard, on small host
// classes of the test's own; earlier hosts keep reading the accessibility elements in each draw.

#include "arrangeviewcolouring.h"
#include "buildtables.h"
#include "bundlefixture.h"
#include "categorytable.h"
#include "effectlayerguard.h"
#include "hostkit/colors.h"
#include "hostkit/drawing.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "themeutility.h"
#include "tracklayoutcache.h"
#include "versionswitched.h"

#include <QDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// One row the fake header reports. The member order height, selected, folder is what lets the
// fixture write a row as {25.5, true, false}.
struct FakeRow
{
    double height = 40;
    bool selected = false;
    bool folder = false;
};
// What the fake classes answer with, and counters of what was asked of them. The registered
// methods are plain functions without a test object, so they reach the running test's state
// through one global, which SetUp replaces as a whole.
struct FakeHost
{
    std::vector<FakeRow> rows;
    bool raiseInChildren = false;
    // Counts how often the rows were asked for. On hosts with the cache this equals the number of
    // refreshes that got as far as reading rows, because draws there do not ask.
    int childrenCalls = 0;
    int needsDisplay = 0;
    bool trackNumbers = false;
    int effectDraws = 0;
};
FakeHost g_host;

constexpr double kHeaderWidth = 200;
constexpr double kHeaderHeight = 300;

// Answers from the accessibility flag that headerChildren sets, so both ways of asking for the
// selection agree.
bool rowIsSelected(rt::Id self, rt::Sel)
{
    return rt::send<bool>(self, "isAccessibilitySelected"_sel);
}

// Makes new elements from g_host.rows on each call, so a changed row reaches the bundle only when
// it asks again. Rows are stacked downwards from the top edge, in the order of the vector.
hk::Obj headerChildren(rt::Id, rt::Sel)
{
    // Counted before the raise, so a refresh that fails still shows up in the count.
    ++g_host.childrenCalls;
    if (g_host.raiseInChildren)
        rt::raise("NSGenericException", "accessibility failed");
    std::vector<hk::Obj> rows;
    double top = kHeaderHeight;
    for (const FakeRow &row : g_host.rows) {
        // The view is not flipped, so a frame's origin is its bottom edge: the height has to come
        // off before the frame is set.
        top -= row.height;
        const hk::Obj element = rt::createInstance(rt::lookUpClass("CacheRowElement"));
        rt::send(element, "setAccessibilityFrame:"_sel, rt::Rect{{0, top}, {kHeaderWidth, row.height}});
        rt::send(element, "setAccessibilitySelected:"_sel, row.selected);
        std::vector<hk::Obj> children;
        // Nothing but a child with the disclosure triangle role tells a folder from another row. A
        // plain row gets an empty array, not a missing one.
        if (row.folder) {
            const hk::Obj triangle = rt::createInstance(rt::lookUpClass("NSAccessibilityElement"));
            rt::send(triangle, "setAccessibilityRole:"_sel, hk::str("AXDisclosureTriangle"));
            children.push_back(triangle);
        }
        rt::send(element, "setAccessibilityChildren:"_sel, hk::array(children));
        rows.push_back(element);
    }
    return hk::array(rows);
}

// Takes the place of the view's own method and only counts. The flag is ignored, so a call with
// false would count as well.
void headerSetNeedsDisplay(rt::Id, rt::Sel, bool)
{
    ++g_host.needsDisplay;
}

// Serves both parentView and fenster, so following either from the header leads back to the header
// itself.
hk::Obj selfObject(rt::Id self, rt::Sel)
{
    return hk::Obj(self);
}

// Reads trackNumbers at the time of the call, so a test can switch the numbers without registering
// the class again.
hk::Obj createSaveConfigDict(rt::Class *, rt::Sel, rt::Id)
{
    std::vector<hk::Obj> shown(16, hk::number(true));
    return hk::dictionary({{hk::str("trackelemShow"), hk::array(shown)},
                           {hk::str("isshowtrnums"), hk::number(g_host.trackNumbers)}});
}

// Counts the draws that reach the view's own code. Once the guard is installed, a count of 0 means
// that it held the draw back.
void effectDrawRect(rt::Id, rt::Sel, rt::Rect)
{
    ++g_host.effectDraws;
}

// Only the address serves as the association key, so the value is irrelevant. Setting and reading
// the layer must both use this one object.
const char kLayerKey = 0;
rt::Id effectLayer(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kLayerKey);
}

// Two more than the eight kinds the guard remembers: kind 8 is met when its memory is full, and
// kind 9 is never drawn with the button down.
constexpr int kLayerKinds = 10;

// Superclasses are registered before their subclasses, and the host classes before the bundle's
// own registrations at the end.
void registerFakeHost()
{
    static rt::OnceToken token;
    // Classes belong to the whole process and a name can be registered only once, while SetUp
    // comes here for every test.
    rt::once(token, [] {
        hk::ensureRegistered();
        bundle::registerLoaderClass();
        rt::ClassBuilder("MAView", "NSView").registerClass();
        rt::ClassBuilder("CacheRowElement", "NSAccessibilityElement")
            .method(rt::def<&rowIsSelected>("isSelected"))
            .registerClass();
        rt::ClassBuilder("ArrangeTrackHeaderSectionView", "MAView")
            .method(rt::def<&headerChildren>("accessibilityChildren"))
            .method(rt::def<&headerSetNeedsDisplay>("setNeedsDisplay:"))
            .method(rt::def<&selfObject>("parentView"))
            .method(rt::def<&selfObject>("fenster"))
            .registerClass();
        rt::ClassBuilder("TrackHeaderConfigController", "NSObject")
            .classMethod(rt::def<&createSaveConfigDict>("createSaveConfigDict:"))
            .registerClass();
        rt::ClassBuilder("EffectLayerView", "NSView")
            .method(rt::def<&effectDrawRect>("drawRect:"))
            .method(rt::def<&effectLayer>("effectLayer"))
            .registerClass();
        for (int kind = 0; kind < kLayerKinds; ++kind)
            rt::ClassBuilder(QStringLiteral("TestEffectLayer%1").arg(kind).toStdString(), "NSObject")
                .registerClass();
        bundle::registerArrangeViewThemeSupport();
        helperbuilds::registerVersionSwitchedMethods();
    });
}

// The running host is of this short version.
void setHostVersion(const QString &version)
{
    const QString host = QDir::homePath() + QStringLiteral("/Host%1.app").arg(version);
    QDir().mkpath(host + QStringLiteral("/Contents"));
    rt::send(hk::dictionary({{hk::str("CFBundleIdentifier"), hk::str("com.example.host")},
                             {hk::str("CFBundleShortVersionString"), hk::str(version)}}),
             "writeToFile:atomically:"_sel, hk::str(host + QStringLiteral("/Contents/Info.plist")), true);
    // Set only after Info.plist is written, so that a version lookup through the main bundle finds
    // the file.
    hk::setMainBundlePath(host);
}

// One colour for each combination of selected and folder, so a strip's colour shows which case was
// chosen.
const Color kStrip = Color::srgb(0.2, 0.3, 0.4);
const Color kSelected = Color::srgb(0.9, 0.1, 0.1);
const Color kFolder = Color::srgb(0.1, 0.9, 0.1);
const Color kFolderSelected = Color::srgb(0.1, 0.1, 0.9);

// Channels are written as whole numbers from 0 to 255, which loses a little: 0.1 becomes 25.5, is
// written as 26 and reads back as about 0.102.
hk::Obj colourText(const Color &c)
{
    return hk::str(QStringLiteral("sRGBColor:{%1, %2, %3, 100}")
                       .arg(qRound(c.r * 255))
                       .arg(qRound(c.g * 255))
                       .arg(qRound(c.b * 255)));
}

struct Record
{
    std::uint64_t count = 0;
    double height = 0;
    unsigned char selected = 0;
    unsigned char folder = 0;
    bool reservedZero = true;
};

// Host state, clock, mouse, last drag time and theme outlive a test, so SetUp sets each of them
// again. The header is new each time and therefore starts without a cache.
class TrackLayoutCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFakeHost();
        g_host = FakeHost();
        // All four combinations of selected and folder. The height 25.5 shows that fractions
        // survive, and the sum of 155.5 fits into the 300 points of the header.
        g_host.rows = {{40, false, false}, {25.5, true, false}, {60, false, true}, {30, true, true}};
        // With the clock at 1000 and the last drag at 0, the drag lies far enough back that it
        // does not delay the first refresh.
        hk::useManualClock(1000);
        hk::setPressedMouseButtons(0);
        helperbuilds::setLastDragSeenTimeForTesting(0);
        setHostVersion(QStringLiteral("12.3.0"));
        writeSelectedTheme(QStringLiteral("Night"));
        setTheme(false);
        m_header = rt::send<hk::Obj>(
            rt::send<hk::Obj>(rt::lookUpClass("ArrangeTrackHeaderSectionView"), "alloc"_sel),
            "initWithFrame:"_sel, rt::Rect{{0, 0}, {kHeaderWidth, kHeaderHeight}});
        hk::testing::setLogSink([this](const QString &line) { m_log.append(line); });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it is removed before anything else can log.
        hk::testing::setLogSink({});
        // Runs refreshes that are already due while the header and this test's state are still in
        // place, instead of leaving them to the next test.
        hk::testing::drainMainQueue();
        hk::setPressedMouseButtons(0);
        m_header = {};
    }

    static void setTheme(bool useTrackColours)
    {
        writePluginHelper({
            {QStringLiteral("arrangeStripBackgroundColor"), colourText(kStrip)},
            {QStringLiteral("arrangeStripHighlightBackgroundColor"), colourText(kSelected)},
            {QStringLiteral("arrangeFolderStripBackgroundColor"), colourText(kFolder)},
            {QStringLiteral("arrangeFolderSelectedStripBackgroundColor"), colourText(kFolderSelected)},
            {QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(useTrackColours)},
        });
        // The theme utility is shared and outlives the file's earlier content, so it has to be
        // told to read the settings again.
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // verifyColor: for the whole header, inside a context of its own.
    std::vector<hk::Obj> verify()
    {
        const hk::Obj context = CGBitmapContextCreate(std::size_t(kHeaderWidth), std::size_t(kHeaderHeight));
        rt::Class *gc = rt::lookUpClass("NSGraphicsContext");
        // The current context is shared state; it is kept here and put back after the draw so that
        // no later code draws into this bitmap.
        const hk::Obj previous = rt::send<hk::Obj>(gc, "currentContext"_sel);
        rt::send(gc, "setCurrentContext:"_sel, hk::graphicsContextFor(context.get(), false));
        const hk::Obj list =
            rt::send<hk::Obj>(m_header, "verifyColor:"_sel, rt::Rect{{0, 0}, {kHeaderWidth, kHeaderHeight}});
        rt::send(gc, "setCurrentContext:"_sel, previous);
        return hk::items(list);
    }

    // The cache block, or empty when there is none.
    QByteArray block() const
    {
        const hk::Obj data = rt::send<hk::Obj>(m_header, "qorvCachedTrackData"_sel);
        // No data object means that no refresh has stored anything yet. That differs from a header
        // without rows, whose block still has the 8 bytes of its count.
        if (!data)
            return {};
        const auto *bytes = static_cast<const char *>(rt::send<const void *>(data, "bytes"_sel));
        // Copies the bytes, so a block taken before a refresh can still be compared after the
        // cache was replaced.
        return QByteArray(bytes, qsizetype(rt::send<std::int64_t>(data, "length"_sel)));
    }

    // The block must hold at least the 8 bytes of the count. An empty one, as block() gives
    // without a cache, must not be passed.
    static std::uint64_t countOf(const QByteArray &b)
    {
        std::uint64_t count = 0;
        std::memcpy(&count, b.constData(), sizeof count);
        return count;
    }

    // Moves the host clock on in steps, running what becomes due after each.
    static void run(double seconds, double step = 0.01)
    {
        // Small steps let a refresh that puts itself off run close to its due time, which one big
        // jump would hide. The 1e-9 keeps summed rounding errors from adding a step, and a span of
        // zero or less runs nothing.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            hk::advanceClock(step);
            hk::testing::drainMainQueue();
        }
    }

    hk::Obj m_header;
    QStringList m_log;
};

} // namespace

TEST_F(TrackLayoutCacheTest, block_holdsTheCountThenOneSixteenByteRecordPerRow)
{
    // The draw only queues the refresh; the block exists once the queue has been drained.
    verify();
    hk::testing::drainMainQueue();
    const QByteArray b = block();
    ASSERT_EQ(b.size(), 8 + 16 * 4);
    EXPECT_EQ(countOf(b), 4u);
    for (std::size_t i = 0; i < g_host.rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Row 2, for example, starts at 8 + 32 = 40, with its height in bytes 40 to 47, the
        // selected flag at 48 and the folder flag at 49.
        const char *record = b.constData() + 8 + 16 * i;
        double height = 0;
        std::memcpy(&height, record, sizeof height);
        EXPECT_EQ(height, g_host.rows[i].height);
        EXPECT_EQ(record[8], g_host.rows[i].selected ? 1 : 0);
        EXPECT_EQ(record[9], g_host.rows[i].folder ? 1 : 0);
        for (int r = 10; r < 16; ++r)
            EXPECT_EQ(record[r], 0) << "reserved byte " << r;
    }
}

TEST_F(TrackLayoutCacheTest, noRows_storesTheCountZeroAloneAndDrawsNoStrips)
{
    g_host.rows.clear();
    EXPECT_TRUE(verify().empty());
    hk::testing::drainMainQueue();
    const QByteArray b = block();
    ASSERT_EQ(b.size(), 8);
    EXPECT_EQ(countOf(b), 0u);
    EXPECT_TRUE(verify().empty());
}

TEST_F(TrackLayoutCacheTest, strips_comeFromTheCacheAfterTheFirstDrawWithoutAskingTheHostInDraws)
{
    // The first draw has no cache: no strips, one refresh queued however often it draws.
    for (int draw = 0; draw < 5; ++draw)
        EXPECT_TRUE(verify().empty());
    // Five draws without a cache neither ask the host nor queue five refreshes: draining the queue
    // then brings exactly one call.
    EXPECT_EQ(g_host.childrenCalls, 0);
    hk::testing::drainMainQueue();
    EXPECT_EQ(g_host.childrenCalls, 1);
    EXPECT_EQ(g_host.needsDisplay, 1) << "the new cache asks for a redraw";

    const std::vector<hk::Obj> strips = verify();
    EXPECT_EQ(g_host.childrenCalls, 1) << "the draw reads the cache only";
    // Top row first, rows laid downwards from the top of the unflipped header.
    const struct
    {
        // The bottom edge is 300 less all heights down to and including the row: 300 - 40 = 260,
        // then 260 - 25.5 = 234.5, 174.5 and 144.5.
        double y, height;
        Color colour;
    } expected[] = {
        {260, 40, kStrip}, {234.5, 25.5, kSelected}, {174.5, 60, kFolder}, {144.5, 30, kFolderSelected}};
    ASSERT_EQ(strips.size(), std::size(expected));
    for (std::size_t i = 0; i < strips.size(); ++i) {
        SCOPED_TRACE(i);
        // Each strip is an array with its rectangle at index 0 and its colour at index 1.
        const rt::Rect rect = rt::send<rt::Rect>(hk::items(strips[i]).at(0), "rectValue"_sel);
        EXPECT_DOUBLE_EQ(rect.origin.y, expected[i].y);
        EXPECT_DOUBLE_EQ(rect.size.height, expected[i].height);
        EXPECT_DOUBLE_EQ(rect.size.width, kHeaderWidth);
        const Color c = hk::srgbOf(hk::items(strips[i]).at(1));
        // The tolerance of two steps in 255 covers the rounding in colourText.
        EXPECT_NEAR(c.r, expected[i].colour.r, 2.0 / 255);
        EXPECT_NEAR(c.g, expected[i].colour.g, 2.0 / 255);
        EXPECT_NEAR(c.b, expected[i].colour.b, 2.0 / 255);
    }
}

TEST_F(TrackLayoutCacheTest, refresh_requestsARedrawOnlyWhenTheLayoutChanged)
{
    verify();
    hk::testing::drainMainQueue();
    ASSERT_EQ(g_host.needsDisplay, 1);
    struct Case
    {
        const char *name;
        void (*change)(std::vector<FakeRow> &);
        int redraws;
    };
    // The changes add up, since each case works on the rows the one before it left. "same again"
    // therefore compares with the five rows of "row added", not with the first layout.
    const Case cases[] = {
        {"same rows", [](std::vector<FakeRow> &) {}, 0},
        {"height", [](std::vector<FakeRow> &rows) { rows[0].height = 41; }, 1},
        {"selection", [](std::vector<FakeRow> &rows) { rows[2].selected = true; }, 1},
        {"folder", [](std::vector<FakeRow> &rows) { rows[0].folder = true; }, 1},
        {"row added", [](std::vector<FakeRow> &rows) { rows.push_back({}); }, 1},
        {"same again", [](std::vector<FakeRow> &) {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change(g_host.rows);
        const int calls = g_host.childrenCalls;
        g_host.needsDisplay = 0;
        verify();
        hk::testing::drainMainQueue();
        // The refresh reads the rows whether or not they changed; only the request for a redraw
        // depends on the comparison.
        EXPECT_EQ(g_host.childrenCalls, calls + 1) << "each draw after a refresh schedules one more";
        EXPECT_EQ(g_host.needsDisplay, c.redraws);
    }
}

TEST_F(TrackLayoutCacheTest, drag_putsTheRefreshOffUntilFourTenthsOfASecondAfterTheLastDragSeen)
{
    // A two-second drag: draws go on, the cache is not refreshed.
    hk::setPressedMouseButtons(1);
    verify();
    // 200 steps of 0.01 s make the two seconds. Drawing after each step checks that a new draw
    // does not get a refresh through during the drag.
    for (int step = 0; step < 200; ++step) {
        run(0.01);
        verify();
    }
    EXPECT_EQ(g_host.childrenCalls, 0);
    EXPECT_TRUE(block().isEmpty());
    // The clock began at 1000, so a later time proves that a refresh came due during the drag,
    // found the button down and noted it.
    EXPECT_GT(helperbuilds::lastDragSeenTime(), 1000.0);

    // Released right after a refresh found the button down: nothing for the next 0.35 s, the
    // refresh by 0.5 s, once.
    const double released = helperbuilds::lastDragSeenTime();
    hk::setPressedMouseButtons(0);
    // The wait counts from the last time the button was seen down, not from the release. If that
    // was 0.05 s ago, only 0.30 s are run here to reach the 0.35 s mark.
    run(released + 0.35 - hk::systemUptime());
    EXPECT_EQ(g_host.childrenCalls, 0);
    // Ends 0.5 s after the last drag seen, which leaves room for one more postponement past 0.4 s.
    run(0.15);
    EXPECT_EQ(g_host.childrenCalls, 1);
    EXPECT_EQ(countOf(block()), 4u);
    run(1.0);
    EXPECT_EQ(g_host.childrenCalls, 1) << "no refresh without a draw";
}

TEST_F(TrackLayoutCacheTest, exceptionWhileBuilding_keepsTheOldCacheLogsAndSchedulesAgainAtTheNextDraw)
{
    verify();
    hk::testing::drainMainQueue();
    const QByteArray before = block();
    ASSERT_EQ(countOf(before), 4u);

    // Taking a row away as well makes the outcomes distinct: a count of 4 is the kept cache, a
    // count of 3 a rebuilt one.
    g_host.rows.pop_back();
    g_host.raiseInChildren = true;
    m_log.clear();
    verify();
    hk::testing::drainMainQueue();
    EXPECT_EQ(block(), before);
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("[Tintora] qorvRefreshTrackLayout: caught exception while building "
                                      "track cache: NSGenericException — accessibility failed")))
        << m_log.join(u'\n').toStdString();
    // The theme utility is shared, so drawing mode left on by the exception would carry over into
    // whatever runs next.
    EXPECT_FALSE(ThemeUtility::shared().isInDrawingMode());

    g_host.raiseInChildren = false;
    // This draw does two things: it shows the four old strips and queues the refresh that brings
    // the count down to 3.
    EXPECT_EQ(verify().size(), 4u) << "the old cache still draws";
    hk::testing::drainMainQueue();
    EXPECT_EQ(countOf(block()), 3u);
}

TEST_F(TrackLayoutCacheTest, versionSwitch_cacheFrom12_3BaseReadingBefore)
{
    const struct
    {
        const char *version;
        // 12.2.1 and 12.3.0 lie on either side of the switch, and 13.0 checks a version with a
        // higher first number, a lower second one and no third.
        bool cache;
    } cases[] = {{"11.1.0", false}, {"12.2.1", false}, {"12.3.0", true}, {"13.0", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        setHostVersion(QString::fromLatin1(c.version));
        // The cache belongs to the header, so a new one is needed; otherwise 13.0 would start with
        // the block filled under 12.3.0.
        m_header = rt::send<hk::Obj>(
            rt::send<hk::Obj>(rt::lookUpClass("ArrangeTrackHeaderSectionView"), "alloc"_sel),
            "initWithFrame:"_sel, rt::Rect{{0, 0}, {kHeaderWidth, kHeaderHeight}});
        g_host.childrenCalls = 0;
        const std::vector<hk::Obj> first = verify();
        EXPECT_EQ(first.size(), c.cache ? 0u : 4u);
        EXPECT_EQ(g_host.childrenCalls, c.cache ? 0 : 1);
        hk::testing::drainMainQueue();
        EXPECT_EQ(block().isEmpty(), !c.cache);
        // Same rows either way once the cache is filled.
        EXPECT_EQ(verify().size(), 4u);
        // The last draw on a cache host queued another refresh. It is run here, under this case's
        // version and not the next one's.
        hk::testing::drainMainQueue();
    }
}

TEST_F(TrackLayoutCacheTest, trackNumbersFlag_isSetBesideTheColourBarFlag)
{
    setTheme(true);
    for (const bool numbers : {false, true}) {
        SCOPED_TRACE(numbers);
        g_host.trackNumbers = numbers;
        bool bars = false;
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool trackNumbers = !numbers;
        const qint64 column =
            rt::send<qint64>(m_header, "getXOffsetinTrack:showTrackNumP:"_sel, &bars, &trackNumbers);
        EXPECT_TRUE(bars);
        EXPECT_EQ(trackNumbers, numbers);
        // Without the control surface adapter the column follows the numbers: 9 with, 6 without.
        EXPECT_EQ(column, numbers ? 9 : 6);
    }
}

TEST_F(TrackLayoutCacheTest, effectLayerGuard_from12_3DrawsKnownKindsAndNewOnesOnlyWhileTheButtonIsHeld)
{
    const hk::Obj view = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("EffectLayerView"), "alloc"_sel),
                                           "initWithFrame:"_sel, rt::Rect{{0, 0}, {10, 10}});
    // Gives the view a layer of the wanted kind, or none for -1, and returns how many draws got
    // through. The layer is a new object on each call, so a kind can only be recognised by its
    // class.
    auto drawWith = [&](int kind) {
        const hk::Obj layer = kind < 0 ? hk::Obj()
                                       : rt::createInstance(rt::lookUpClass(
                                             QStringLiteral("TestEffectLayer%1").arg(kind).toStdString()));
        rt::setAssociatedObject(view.get(), &kLayerKey, layer.get(), rt::AssociationPolicy::Retain);
        g_host.effectDraws = 0;
        rt::send(view, "drawRect:"_sel, rt::Rect{{0, 0}, {10, 10}});
        return g_host.effectDraws;
    };
    // The installation and the remembered kinds last as long as the process. When the test is
    // repeated in one process, the state before the installation cannot come back, so the checks
    // run only the first time.
    static bool installed = false;
    bundle::registerRows(helperbuilds::table11_1());
    if (!installed) {
        // 12.2.1: MAView's installation leaves the class alone.
        setHostVersion(QStringLiteral("12.2.1"));
        rt::send(rt::lookUpClass("MAView"), "addSwizzleMethod"_sel);
        EXPECT_EQ(drawWith(-1), 1);
        EXPECT_EQ(drawWith(0), 1);
    }
    setHostVersion(QStringLiteral("12.3.0"));
    rt::send(rt::lookUpClass("MAView"), "addSwizzleMethod"_sel);
    rt::send(rt::lookUpClass("MAView"), "addSwizzleMethod"_sel); // once: never wrapped twice
    if (installed)
        return;
    installed = true;

    EXPECT_EQ(drawWith(-1), 0) << "no effect layer";
    EXPECT_EQ(drawWith(0), 0) << "a kind not seen yet, button up";
    hk::setPressedMouseButtons(1);
    // Kinds 0 to 7 fill the eight places; kind 8 is drawn only because the button is down.
    for (int kind = 0; kind < 9; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(drawWith(kind), 1) << "held: drawn, the ninth too";
    }
    EXPECT_EQ(helperbuilds::knownEffectLayerClassCount(), 8);
    hk::setPressedMouseButtons(0);
    // With the button up, only the remembered class can let these draws through, although each
    // layer is a new object.
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(drawWith(kind), 1) << "remembered";
    }
    EXPECT_EQ(drawWith(8), 0) << "the ninth was not remembered";
    EXPECT_EQ(drawWith(9), 0);
}
