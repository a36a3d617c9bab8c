// The older builds in stand-in hosts, one host per build (10.6.3 oldest, 10.7.0, 10.7.9 for
// 10.7.5): the Live Loops colour classes each release has, with the getters it has, the release's
// own trigger, divider and drawing utility classes, the two clocks, and the notes area, whose
// swaps the class initialisation hook installs when the host first uses its views.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "testsupport/hostfixture.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr double kTitleBar = 22;
constexpr double kBrowserContentHeight = 200;
constexpr double kNotesContentHeight = 220;

// The Live Loops grid's rows as the stand-in draws them: a square per getter of each class, in the
// key of the getter the bundle replaces it with.
const std::vector<const char *> kDividerKeys = {
    "LiveLoopsDividerHnFBGColor", "LiveLoopsDividerHnFPressedBGColor", "LiveLoopsDividerHnFMouseoverBGColor",
    "LiveLoopsDividerHnFGlyphColor", "LiveLoopsDividerHnFBorderColor"};
const std::vector<const char *> kSceneTriggerKeys = {"LiveLoopsSTTextColor",
                                                     "LiveLoopsSTBGColor",
                                                     "LiveLoopsSTSelectedBGColor",
                                                     "LiveLoopsSTMouseoverButtonBGColor",
                                                     "LiveLoopsSTMouseoverButtonBGColorFocusScene",
                                                     "LiveLoopsSTButtonPressedGlyphColor",
                                                     "LiveLoopsSTGlyphColor",
                                                     "LiveLoopsSTBorderColor",
                                                     "LiveLoopsSTFlashColor",
                                                     "LiveLoopsSTMouseOverColor",
                                                     "LiveLoopsSTExcessBGColor"};
const std::vector<const char *> kRowTriggerKeys = {
    "LiveLoopsRTGlyphColor",        "LiveLoopsRTGlyphHighlightColor",
    "LiveLoopsRTBGColor",           "LiveLoopsRTBGHighlightColor",
    "LiveLoopsRTMouseoverBGColor",  "LiveLoopsRTMouseoverHighlightedBGColor",
    "LiveLoopsRTPressedBGColor",    "LiveLoopsRTPressedHighlightedBGColor",
    "LiveLoopsRTBorderColor",       "LiveLoopsRTHighlightedBorderColor",
    "LiveLoopsRTRowSeparatorColor", "LiveLoopsRTRowSeparatorHighlightedColor",
    "LiveLoopsRTExcessBGColor"};
const char *const kNotePadKey = "ListArea_NotePad_BG";
const char *const kButtonMatrixKey = "ListAreabuttonMatrixBackgroundColor";
const char *const kClockBackgroundKey = "LiveLoopsGridClockBackgroundColor";
const char *const kClockForegroundKey = "LiveLoopsGridClockForegroundColor";

// The older releases' own Live Loops classes, which the grid asks directly.
enum OlderClass : unsigned {
    ColumnTrigger = 1,      // MALiveLoopsColumnTriggerNode, before 10.7.5
    DividerUtility = 2,     // LiveLoopsDividerColorUtility, before 10.7
    DividerColours = 4,     // MALiveLoopsDividerNodeColors and MALiveLoopsDividerColors, 10.7
    DividerNode = 8,        // MALiveLoopsDividerNode, before 10.7
    GridDrawingUtility = 16 // MANodeGridViewDrawingUtility, before 10.8
};
// Their squares in the grid's last two rows (row, square), each in the key of the getter the
// build replaces; the divider node is not highlighted, so it takes the normal keys.
const struct
{
    int row;
    int index;
    const char *key;
    OlderClass owner;
} kOlderSquares[] = {
    {6, 0, "LiveLoopsSTTextColor", ColumnTrigger},
    {6, 1, "LiveLoopsSTBGColor", ColumnTrigger},
    {6, 2, "LiveLoopsSTSelectedBGColor", ColumnTrigger},
    {6, 3, "LiveLoopsSTMouseoverButtonBGColor", ColumnTrigger},
    {6, 4, "LiveLoopsSTMouseoverButtonBGColorFocusScene", ColumnTrigger},
    {6, 5, "LiveLoopsSTButtonPressedGlyphColor", ColumnTrigger},
    {6, 6, "LiveLoopsSTGlyphColor", ColumnTrigger},
    {6, 7, "LiveLoopsDividerHnFBGColor", DividerUtility},
    {6, 8, "LiveLoopsDividerHnFMouseoverBGColor", DividerUtility},
    {6, 9, "LiveLoopsDividerHnFPressedBGColor", DividerUtility},
    {6, 10, "LiveLoopsDividerHnFGlyphColor", DividerUtility},
    {6, 11, "LiveLoopsDividerHnFBorderColor", DividerUtility},
    {6, 12, "LiveLoopsRTExcessBGColor", GridDrawingUtility},
    {7, 0, "LiveLoopsRTGlyphColor", DividerColours},
    {7, 1, "LiveLoopsRTGlyphHighlightColor", DividerColours},
    {7, 2, "LiveLoopsRTBGColor", DividerColours},
    {7, 3, "LiveLoopsRTBGHighlightColor", DividerColours},
    {7, 4, "LiveLoopsRTMouseoverBGColor", DividerColours},
    {7, 5, "LiveLoopsRTMouseoverHighlightedBGColor", DividerColours},
    {7, 6, "LiveLoopsRTPressedBGColor", DividerColours},
    {7, 7, "LiveLoopsRTPressedHighlightedBGColor", DividerColours},
    {7, 8, "LiveLoopsRTBorderColor", DividerColours},
    {7, 9, "LiveLoopsRTRowSeparatorColor", DividerColours},
    {7, 10, "LiveLoopsRTGlyphColor", DividerNode},
    {7, 11, "LiveLoopsRTBGColor", DividerNode},
    {7, 12, "LiveLoopsRTMouseoverBGColor", DividerNode},
    {7, 13, "LiveLoopsRTPressedBGColor", DividerNode},
};

// Each key's own colour.
std::vector<const char *> allKeys()
{
    std::vector<const char *> keys = kDividerKeys;
    keys.insert(keys.end(), kSceneTriggerKeys.begin(), kSceneTriggerKeys.end());
    keys.insert(keys.end(), kRowTriggerKeys.begin(), kRowTriggerKeys.end());
    keys.push_back(kNotePadKey);
    keys.push_back(kButtonMatrixKey);
    keys.push_back(kClockBackgroundKey);
    keys.push_back(kClockForegroundKey);
    return keys;
}

QColor key(const char *name)
{
    const std::vector<const char *> keys = allKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::string_view(keys[i]) == name)
            return QColor(10 + 5 * int(i), 200, 40);
    return {};
}

QColor at(const QImage &image, double contentHeight, double x, double y)
{
    return image.pixelColor(int(x), int(kTitleBar + contentHeight - y) - 1);
}

// A point of a square of the grid (dx, dy from its corner; 10, 10 its middle).
QColor square(const QImage &liveLoops, int row, int index, double dx = 10, double dy = 10)
{
    return at(liveLoops, kBrowserContentHeight, 10.0 + 24.0 * index + dx,
              kBrowserContentHeight - 30.0 - 24.0 * row + dy);
}

struct Rendered
{
    QImage liveLoops;
    QImage notes;
};

Rendered run(const char *version)
{
    Rendered out;
    const hostinstaller::Result r =
        hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
    EXPECT_TRUE(r) << r.error.toStdString();
    const QString bundle = testsupport::plugInHelperBundle(r.bundlePath);
    QDir(bundle).removeRecursively();
    EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
    EXPECT_TRUE(testsupport::selectTheme(QStringLiteral("Midnight")));
    QString entries;
    for (const char *name : allKeys()) {
        const QColor c = key(name);
        entries += QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
                       .arg(QLatin1String(name))
                       .arg(c.red())
                       .arg(c.green())
                       .arg(c.blue());
    }
    EXPECT_TRUE(testsupport::writePlistEntries(exchange::pluginHelperFile(), entries));
    HostProcess host(r.bundlePath);
    HostProcess::Options options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.remove(QStringLiteral("TINTORA_TEST_HELPER_BUILD"));
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return out;
    }
    out.liveLoops = testsupport::renderedImage(
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("liveLoops")}}));
    out.notes = testsupport::renderedImage(
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("notes")}}));
    EXPECT_TRUE(host.quit());
    return out;
}

} // namespace

TEST(OlderBuildsEndToEnd, liveLoopsClassesAndNotesAreaByRelease)
{
    const struct
    {
        const char *version;
        bool dividerColours; // LiveLoopsDividerHeaderAndFooterColors, from 10.7
        bool triggerColours; // the trigger colour classes, with fewer getters, from 10.7.5
        bool notesArea;      // the hook's notes-area swaps, not in the oldest build
        unsigned older;      // the release's own Live Loops classes, all coloured by its build
        // Which clock takes the clock keys: the oldest build knows only the ruler clock; the others
        // swap the first clock initialised, and the grid's own clock view is made first.
        bool rulerClock;
    } cases[] = {
        {"10.6.3", false, false, false, ColumnTrigger | DividerUtility | DividerNode | GridDrawingUtility,
         true},
        {"10.7.0", true, false, true, ColumnTrigger | DividerColours | GridDrawingUtility, false},
        {"10.7.9", true, true, true, GridDrawingUtility, false},
    };
    // The getters 10.7.5 lacks: the scene trigger's last three, the row trigger's highlighted
    // border and separator and its excess background.
    const std::vector<std::size_t> sceneMissing = {8, 9, 10};
    const std::vector<std::size_t> rowMissing = {9, 11, 12};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const Rendered rendered = run(c.version);
        ASSERT_FALSE(rendered.liveLoops.isNull());
        ASSERT_FALSE(rendered.notes.isNull());
        for (std::size_t i = 0; i < kDividerKeys.size(); ++i)
            EXPECT_EQ(square(rendered.liveLoops, 3, int(i)) == key(kDividerKeys[i]), c.dividerColours)
                << kDividerKeys[i];
        for (std::size_t i = 0; i < kSceneTriggerKeys.size(); ++i) {
            const bool expected = c.triggerColours && std::find(sceneMissing.begin(), sceneMissing.end(),
                                                                i) == sceneMissing.end();
            EXPECT_EQ(square(rendered.liveLoops, 4, int(i)) == key(kSceneTriggerKeys[i]), expected)
                << kSceneTriggerKeys[i];
        }
        for (std::size_t i = 0; i < kRowTriggerKeys.size(); ++i) {
            const bool expected =
                c.triggerColours && std::find(rowMissing.begin(), rowMissing.end(), i) == rowMissing.end();
            EXPECT_EQ(square(rendered.liveLoops, 5, int(i)) == key(kRowTriggerKeys[i]), expected)
                << kRowTriggerKeys[i];
        }
        for (const auto &older : kOlderSquares)
            EXPECT_EQ(square(rendered.liveLoops, older.row, older.index) == key(older.key),
                      (c.older & older.owner) != 0)
                << older.key << " in row " << older.row << ", square " << older.index;
        // The clocks: the background in the middle, the progress glyph a bar along the left edge.
        const struct
        {
            const char *what;
            int row;
            int index;
            bool themed;
        } clocks[] = {{"ruler clock", 6, 13, c.rulerClock}, {"grid clock", 2, 0, !c.rulerClock}};
        for (const auto &clock : clocks) {
            EXPECT_EQ(square(rendered.liveLoops, clock.row, clock.index) == key(kClockBackgroundKey),
                      clock.themed)
                << clock.what;
            EXPECT_EQ(square(rendered.liveLoops, clock.row, clock.index, 4, 10) == key(kClockForegroundKey),
                      clock.themed)
                << clock.what << "'s glyph";
        }
        // The notes area's window: the pad over y 100..220, the list's button matrix y 0..24.
        EXPECT_EQ(at(rendered.notes, kNotesContentHeight, 150, 150) == key(kNotePadKey), c.notesArea)
            << "note pad";
        EXPECT_EQ(at(rendered.notes, kNotesContentHeight, 150, 20) == key(kButtonMatrixKey), c.notesArea)
            << "button matrix";
    }
}
