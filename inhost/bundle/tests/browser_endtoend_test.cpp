// The loop browser, library, action bar, step sequencer and Live Loops windows of stand-in hosts
// 10.6.3 to 11.1.0 with the bundle loaded among the host's plug-ins, rendered through the control
// socket and probed by pixel, each element in its own key's colour; a toolbar button pressed
// through the socket; and theme "Default" against the host without the bundle.

#include "common/exchangepaths.h"
#include "common/versioncompare.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "testsupport/hostfixture.h"
#include "testsupport/hostversionnames.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

constexpr double kContentHeight = 200;
constexpr double kTitleBar = 22;
// The stand-in host's own "Dark.menuArrows" colour, which the library filter's arrow takes as its
// content tint whatever the theme holds.
const QColor kHostMenuArrows(90, 200, 120);
// Around the library filter's arrow, at its right end (x, y, width, height of the content; y up).
constexpr double kFilterArrow[] = {330, 174, 20, 14};

// The Live Loops classes' getters with their keys, row by row as the grid shows them.
struct LiveLoopsRow
{
    std::vector<const char *> keys;
};
const LiveLoopsRow kLiveLoopsRows[] = {
    {{"LiveLoopsGridHeaderBGColor", "LiveLoopsGridHeaderLineColor", "LiveLoopsGlobalTrackBGColor",
      "LiveLoopsGlobalTrackBottomLineColor", "LiveLoopsGlobalTrackLineColor"}},
    {{"LiveLoopsBackgroundColor", "LiveLoopsBGColorInsideSubfolder"}},
    {{"LiveLoopsGridClockBackgroundColor", "LiveLoopsGridClockForegroundColor"}},
    {{"LiveLoopsDividerHnFBGColor", "LiveLoopsDividerHnFPressedBGColor",
      "LiveLoopsDividerHnFMouseoverBGColor", "LiveLoopsDividerHnFGlyphColor",
      "LiveLoopsDividerHnFBorderColor"}},
    {{"LiveLoopsSTTextColor", "LiveLoopsSTBGColor", "LiveLoopsSTSelectedBGColor",
      "LiveLoopsSTMouseoverButtonBGColor", "LiveLoopsSTMouseoverButtonBGColorFocusScene",
      "LiveLoopsSTButtonPressedGlyphColor", "LiveLoopsSTGlyphColor", "LiveLoopsSTBorderColor",
      "LiveLoopsSTFlashColor", "LiveLoopsSTMouseOverColor", "LiveLoopsSTExcessBGColor"}},
    {{"LiveLoopsRTGlyphColor", "LiveLoopsRTGlyphHighlightColor", "LiveLoopsRTBGColor",
      "LiveLoopsRTBGHighlightColor", "LiveLoopsRTMouseoverBGColor", "LiveLoopsRTMouseoverHighlightedBGColor",
      "LiveLoopsRTPressedBGColor", "LiveLoopsRTPressedHighlightedBGColor", "LiveLoopsRTBorderColor",
      "LiveLoopsRTHighlightedBorderColor", "LiveLoopsRTRowSeparatorColor",
      "LiveLoopsRTRowSeparatorHighlightedColor", "LiveLoopsRTExcessBGColor"}},
};

const char *const kBrowserKeys[] = {
    "LoopBrowser_PaneHeaderColor",
    "LoopBrowserHeaderColor",
    "LoopBrowserGridColor",
    "LoopBrowserControlBackgroundColor",
    "TableViewSeparatorColor",
    "TableviewColor",
    "StepSequencerHeader_EmptyAreaBelow",
    "On_OffToolbarIcons_OnBackgroundColor",
    "OneClickToolbarIconsSymbolsColor",
    "On_OffToolbarIcons_OffSymbolsColor",
    "On_OffToolbarIcons_OnSymbolsColor",
    "LibraryColorHeaderBackground",
    "LibraryHeaderTextColor",
    "LibrarySoundPacksFilterPopUpTextColor",
    "LoopbrowserSearchButtonTitleOn",
    "LoopbrowserSearchButtonTitleOff",
    "LoopbrowserSearchButtonTitleSecondRowOn",
    "LoopbrowserSearchButtonTitleSecondRowOff",
    "LoopPacksMenuTitleColor",
    "popupButtonMenuArrowColorOff",
    "sendsOnFaderPopupMenuArrowColorOn",
    "FileBrowserCellTextColor",
};

// Every key its own colour: green and blue number it, red stays away from the host's colours.
std::map<QString, QColor> themeColours()
{
    std::map<QString, QColor> colours;
    int n = 0;
    const auto add = [&](const char *key) {
        ++n;
        colours[QLatin1String(key)] = QColor(250 - n, 7 * n % 256, 3 * n % 256);
    };
    for (const char *key : kBrowserKeys)
        add(key);
    for (const LiveLoopsRow &row : kLiveLoopsRows)
        for (const char *key : row.keys)
            add(key);
    return colours;
}

// The pixel at a point of the window's content (y up).
QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(kTitleBar + kContentHeight - y) - 1);
}

// Whether any pixel of a rectangle of the content (x, y, width, height; y up) has that colour: text
// is probed this way, its glyphs drawn without smoothing.
bool contains(const QImage &image, double x, double y, double width, double height, const QColor &colour)
{
    for (double py = y; py < y + height; ++py)
        for (double px = x; px < x + width; ++px)
            if (at(image, px, py) == colour)
                return true;
    return false;
}

const char *const kWindows[] = {"loopBrowser",   "library",   "fileBrowser",
                                "stepSequencer", "liveLoops", "actionBar"};

class BrowserEndToEnd : public ::testing::TestWithParam<const char *>
{
protected:
    // A host with the bundle and that theme, or without the bundle (theme null).
    bool start(const QString *theme)
    {
        const hostinstaller::Result r =
            hostinstaller::install(QString::fromLatin1(GetParam()), standardpaths::applications());
        EXPECT_TRUE(r) << r.error.toStdString();
        if (!r)
            return false;
        const QString bundle = testsupport::plugInHelperBundle(r.bundlePath);
        QDir(bundle).removeRecursively();
        if (theme) {
            EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
            EXPECT_TRUE(testsupport::selectTheme(*theme));
            QString entries;
            for (const auto &[key, c] : themeColours())
                entries += QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
                               .arg(key)
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue());
            EXPECT_TRUE(testsupport::writePlistEntries(exchange::pluginHelperFile(), entries));
        }
        m_host = std::make_unique<HostProcess>(r.bundlePath);
        if (!m_host->start()) {
            ADD_FAILURE() << "the host did not start: " << m_host->standardError().toStdString();
            return false;
        }
        return true;
    }

    void TearDown() override
    {
        if (m_host) {
            EXPECT_TRUE(m_host->quit());
        }
    }

    QImage render(const char *window)
    {
        return testsupport::renderedImage(
            m_host->request(QStringLiteral("render"), {{QStringLiteral("window"), QLatin1String(window)}}));
    }

    std::unique_ptr<HostProcess> m_host;
};

// One element of a window: its key's colour at a point (width 0), or somewhere in a rectangle
// (x, y, width, height of the content; y up) for text. `oldest`: whether the oldest build colours
// it too; it has only the text field cell and pop-up button classes of these windows.
struct Probe
{
    const char *window;
    double x, y, width, height;
    const char *key;
    const char *what;
    bool oldest;
};
const Probe kProbes[] = {
    // The split view is flipped: the tab view lies in its top half.
    {"loopBrowser", 100, 125, 0, 0, "LoopBrowserHeaderColor", "loop browser split view", false},
    {"loopBrowser", 100, 180, 0, 0, "LoopBrowser_PaneHeaderColor", "tab view in the split view", false},
    {"loopBrowser", 300, 150, 0, 0, "LoopBrowserControlBackgroundColor", "loop browser table", false},
    {"loopBrowser", 195, 95, 0, 0, "LoopBrowserControlBackgroundColor", "outline view", false},
    {"loopBrowser", 299, 150, 0, 0, "LoopBrowserGridColor", "loop browser table's vertical line", false},
    {"loopBrowser", 99, 45, 0, 0, "LoopBrowserGridColor", "outline view's vertical line", false},
    {"loopBrowser", 10, 60, 80, 30, "LoopbrowserSearchButtonTitleOn", "one-row label, on", false},
    {"loopBrowser", 100, 50, 80, 40, "LoopbrowserSearchButtonTitleOff", "two-row label, first row", false},
    {"loopBrowser", 100, 50, 80, 40, "LoopbrowserSearchButtonTitleSecondRowOff", "two-row label, second row",
     false},
    {"loopBrowser", 10, 10, 80, 30, "LoopPacksMenuTitleColor", "loops menu title", true},
    {"loopBrowser", 115, 25, 0, 0, "popupButtonMenuArrowColorOff", "sends pop-up arrow, state 0", true},
    {"loopBrowser", 155, 25, 0, 0, "sendsOnFaderPopupMenuArrowColorOn", "sends pop-up arrow, state 1", true},
    {"fileBrowser", 10, 150, 120, 30, "FileBrowserCellTextColor", "file browser cell", true},
    {"fileBrowser", 150, 150, 120, 30, "FileBrowserCellTextColor", "media browser cell", true},
    {"fileBrowser", 10, 100, 120, 30, "FileBrowserCellTextColor", "bin cell", true},
    {"fileBrowser", 150, 100, 120, 30, "FileBrowserCellTextColor", "bin info cell", true},
    {"library", 100, 75, 0, 0, "TableviewColor", "library search table", false},
    {"library", 300, 75, 0, 0, "LibraryColorHeaderBackground", "library colour header", false},
    {"library", 99, 75, 0, 0, "TableViewSeparatorColor", "library search table's vertical line", false},
    {"library", 0, 170, 100, 20, "LibraryHeaderTextColor", "library header title", false},
    {"library", 200, 170, 150, 22, "LibrarySoundPacksFilterPopUpTextColor", "sound packs filter", false},
    {"stepSequencer", 60, 100, 0, 0, "StepSequencerHeader_EmptyAreaBelow", "row headers", false},
    {"actionBar", 40, 100, 0, 0, "On_OffToolbarIcons_OffSymbolsColor", "on/off button, off", false},
    {"actionBar", 120, 100, 0, 0, "OneClickToolbarIconsSymbolsColor", "one-click button", false},
};

// The part of a window's picture a probe looks at, as its own picture.
QImage probed(const QImage &image, double x, double y, double width, double height)
{
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    return image.copy(int(x), int(kTitleBar + kContentHeight - y - h), int(w), int(h));
}

bool hasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_P(BrowserEndToEnd, eachElementShowsItsKeysColour)
{
    // Hosts before 10.7 load the oldest build: what it leaves alone must show as the same host
    // draws it without the bundle, in a colour other than the key's, so that the check can fail.
    const QString host = QString::fromLatin1(GetParam());
    const bool oldest = host.startsWith(QLatin1String("10.6."));
    std::map<QString, QImage> alone;
    if (oldest) {
        ASSERT_TRUE(start(nullptr));
        for (const char *window : kWindows)
            alone[QLatin1String(window)] = render(window);
        EXPECT_TRUE(m_host->quit());
        m_host.reset();
    }
    const QString theme = QStringLiteral("Night");
    ASSERT_TRUE(start(&theme));
    const std::map<QString, QColor> colours = themeColours();
    const auto key = [&colours](const char *name) {
        return colours.at(QLatin1String(name));
    };
    std::map<QString, QImage> rendered;
    for (const char *window : kWindows) {
        rendered[QLatin1String(window)] = render(window);
        ASSERT_FALSE(rendered[QLatin1String(window)].isNull()) << window;
    }

    for (const Probe &p : kProbes) {
        SCOPED_TRACE(p.what);
        const QImage &image = rendered[QLatin1String(p.window)];
        if (oldest && !p.oldest) {
            const QImage own = probed(alone[QLatin1String(p.window)], p.x, p.y, p.width, p.height);
            EXPECT_EQ(probed(image, p.x, p.y, p.width, p.height), own) << "the host's own drawing";
            EXPECT_FALSE(hasColour(own, key(p.key))) << "the key's colour";
        } else if (p.width == 0) {
            EXPECT_EQ(at(image, p.x, p.y), key(p.key));
        } else {
            EXPECT_TRUE(contains(image, p.x, p.y, p.width, p.height, key(p.key)));
        }
    }
    // The library filter's arrow takes the host's menu arrow colour from the library's controller,
    // which the oldest build does not colour.
    EXPECT_EQ(contains(rendered[QStringLiteral("library")], kFilterArrow[0], kFilterArrow[1], kFilterArrow[2],
                       kFilterArrow[3], kHostMenuArrows),
              !oldest)
        << "sound packs filter's arrow";

    const QImage &liveLoops = rendered[QStringLiteral("liveLoops")];
    // Hosts before 10.8 have neither the general nor the clock colour classes: the grid's own
    // background (set almost clear, which the older builds replace) shows where a release has no
    // getter, and the grid clock is a view of its own over the clock row's first square. 10.7 has
    // no trigger colour classes; 10.7.5 has them with fewer getters. The oldest hosts have none of
    // these colour classes, and the oldest build leaves the grid clock to the host (null here).
    const bool older = oldest || host.startsWith(QLatin1String("10.7."));
    const bool before1075 = older && CompareToVersion::isOlderThanVersion(host, QStringLiteral("10.7.5"));
    const auto expectedKey = [&](std::size_t row, std::size_t i) -> const char * {
        const char *name = kLiveLoopsRows[row].keys[i];
        if (!older)
            return name;
        if (oldest)
            return row == 2 && i == 0 ? nullptr : "LiveLoopsBackgroundColor";
        const bool unpainted = row == 1 || (row == 2 && i > 0) || (row >= 4 && before1075) ||
                               (row == 4 && i >= 8) || (row == 5 && (i == 9 || i == 11 || i == 12));
        return unpainted ? "LiveLoopsBackgroundColor" : name;
    };
    for (std::size_t row = 0; row < std::size(kLiveLoopsRows); ++row)
        for (std::size_t i = 0; i < kLiveLoopsRows[row].keys.size(); ++i) {
            const char *name = kLiveLoopsRows[row].keys[i];
            const double x = 10.0 + 24.0 * double(i) + 10;
            const double y = kContentHeight - 30.0 - 24.0 * double(row) + 10;
            if (const char *expected = expectedKey(row, i)) {
                EXPECT_EQ(at(liveLoops, x, y), key(expected)) << name;
            } else {
                const QColor own = at(alone[QStringLiteral("liveLoops")], x, y);
                EXPECT_EQ(at(liveLoops, x, y), own) << name;
                EXPECT_NE(own, key(name)) << name;
            }
        }
}

TEST_P(BrowserEndToEnd, pressedToolbarButton_showsTheIconOfItsNewState)
{
    // The action bar after the on/off button is pressed on and off again and the one-click button
    // once, with the states the presses report.
    struct Pressed
    {
        std::vector<qint64> states;
        std::vector<QImage> images;
    };
    const auto pressAll = [this] {
        Pressed out;
        for (const char *control : {"onOff", "onOff", "oneClick"}) {
            const std::optional<QJsonObject> reply = m_host->request(
                QStringLiteral("press"), {{QStringLiteral("window"), QStringLiteral("actionBar")},
                                          {QStringLiteral("control"), QLatin1String(control)}});
            EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool());
            out.states.push_back(reply ? reply->value(QStringLiteral("state")).toInteger() : -1);
            out.images.push_back(render("actionBar"));
        }
        return out;
    };
    // The oldest build leaves the action bar's buttons to the host: the same host without the
    // bundle shows what the presses must show.
    const bool oldest = QString::fromLatin1(GetParam()).startsWith(QLatin1String("10.6."));
    Pressed alone;
    if (oldest) {
        ASSERT_TRUE(start(nullptr));
        alone = pressAll();
        EXPECT_TRUE(m_host->quit());
        m_host.reset();
    }
    const QString theme = QStringLiteral("Night");
    ASSERT_TRUE(start(&theme));
    const std::map<QString, QColor> colours = themeColours();
    const Pressed pressed = pressAll();
    EXPECT_EQ(pressed.states[0], 1);
    EXPECT_EQ(pressed.states[1], 0);
    // Each probe: after which press, where, in which key's colour.
    const struct
    {
        std::size_t after;
        double x, y;
        const char *key;
    } probes[] = {
        {0, 40, 100, "On_OffToolbarIcons_OnSymbolsColor"},
        {0, 26, 86, "On_OffToolbarIcons_OnBackgroundColor"},
        {1, 40, 100, "On_OffToolbarIcons_OffSymbolsColor"},
        // A one-click button has no state to show: the same icon after a press.
        {2, 120, 100, "OneClickToolbarIconsSymbolsColor"},
    };
    for (const auto &p : probes) {
        SCOPED_TRACE(p.key);
        const QColor keyColour = colours.at(QLatin1String(p.key));
        if (oldest) {
            const QColor own = at(alone.images[p.after], p.x, p.y);
            EXPECT_EQ(at(pressed.images[p.after], p.x, p.y), own);
            EXPECT_NE(own, keyColour);
        } else {
            EXPECT_EQ(at(pressed.images[p.after], p.x, p.y), keyColour);
        }
    }
    if (oldest) {
        EXPECT_EQ(pressed.states, alone.states);
    }

    const std::optional<QJsonObject> unknown =
        m_host->request(QStringLiteral("press"), {{QStringLiteral("window"), QStringLiteral("actionBar")},
                                                  {QStringLiteral("control"), QStringLiteral("nothing")}});
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->value(QStringLiteral("ok")).toBool());
}

TEST_P(BrowserEndToEnd, defaultTheme_rendersAsTheHostWithoutTheBundle)
{
    std::map<QString, QImage> alone;
    ASSERT_TRUE(start(nullptr));
    for (const char *window : kWindows)
        alone[QLatin1String(window)] = render(window);
    EXPECT_TRUE(m_host->quit());
    m_host.reset();
    // Without the bundle the filter's arrow has no content tint.
    const QImage &library = alone[QStringLiteral("library")];
    ASSERT_FALSE(library.isNull());
    EXPECT_FALSE(contains(library, kFilterArrow[0], kFilterArrow[1], kFilterArrow[2], kFilterArrow[3],
                          kHostMenuArrows));

    const QString theme = QStringLiteral("Default");
    ASSERT_TRUE(start(&theme));
    for (const char *window : kWindows) {
        SCOPED_TRACE(window);
        const QImage withBundle = render(window);
        ASSERT_FALSE(withBundle.isNull());
        EXPECT_TRUE(withBundle == alone[QLatin1String(window)]);
    }
}

// The base build's hosts, 11.1.0 for the build of host 11.1 and later, which these checks see as
// the base build, and one host each for the oldest build and the builds of 10.7 and 10.7.5.
INSTANTIATE_TEST_SUITE_P(Hosts, BrowserEndToEnd,
                         ::testing::Values("10.8.1", "11.0.1", "11.1.0", "10.6.3", "10.7.0", "10.7.9"),
                         testsupport::hostVersionCaseName);

} // namespace
