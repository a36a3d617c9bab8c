// The loop browser, library, action bar, step sequencer and Live Loops windows of stand-in hosts
// 10.7.0 to 11.1.0 with the bundle loaded among the host's plug-ins, rendered through the control
// socket and probed by pixel, each element in its own key's colour; a toolbar button pressed
// through the socket; and theme "Default" against the host without the bundle.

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
        const QString bundle = r.bundlePath + QStringLiteral("/Contents/PlugIns/TintoraHelper.bundle");
        QDir(bundle).removeRecursively();
        if (theme) {
            EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
            EXPECT_TRUE(testsupport::writePlistEntries(
                exchange::applicationPreferencesFile(),
                QStringLiteral("<key>kLastSelectedTheme</key><string>%1</string>").arg(*theme)));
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

TEST_P(BrowserEndToEnd, eachElementShowsItsKeysColour)
{
    const QString theme = QStringLiteral("Night");
    ASSERT_TRUE(start(&theme));
    const std::map<QString, QColor> colours = themeColours();
    const auto key = [&colours](const char *name) {
        return colours.at(QLatin1String(name));
    };

    const QImage loopBrowser = render("loopBrowser");
    ASSERT_FALSE(loopBrowser.isNull());
    // The split view is flipped: the tab view lies in its top half.
    EXPECT_EQ(at(loopBrowser, 100, 125), key("LoopBrowserHeaderColor")) << "loop browser split view";
    EXPECT_EQ(at(loopBrowser, 100, 180), key("LoopBrowser_PaneHeaderColor")) << "tab view in the split view";
    EXPECT_EQ(at(loopBrowser, 300, 150), key("LoopBrowserControlBackgroundColor")) << "loop browser table";
    EXPECT_EQ(at(loopBrowser, 195, 95), key("LoopBrowserControlBackgroundColor")) << "outline view";
    EXPECT_EQ(at(loopBrowser, 299, 150), key("LoopBrowserGridColor")) << "loop browser table's vertical line";
    EXPECT_EQ(at(loopBrowser, 99, 45), key("LoopBrowserGridColor")) << "outline view's vertical line";
    EXPECT_TRUE(contains(loopBrowser, 10, 60, 80, 30, key("LoopbrowserSearchButtonTitleOn")))
        << "one-row label, on";
    EXPECT_TRUE(contains(loopBrowser, 100, 50, 80, 40, key("LoopbrowserSearchButtonTitleOff")))
        << "two-row label, first row";
    EXPECT_TRUE(contains(loopBrowser, 100, 50, 80, 40, key("LoopbrowserSearchButtonTitleSecondRowOff")))
        << "two-row label, second row";
    EXPECT_TRUE(contains(loopBrowser, 10, 10, 80, 30, key("LoopPacksMenuTitleColor"))) << "loops menu title";
    EXPECT_EQ(at(loopBrowser, 115, 25), key("popupButtonMenuArrowColorOff")) << "sends pop-up arrow, state 0";
    EXPECT_EQ(at(loopBrowser, 155, 25), key("sendsOnFaderPopupMenuArrowColorOn"))
        << "sends pop-up arrow, state 1";

    const QImage fileBrowser = render("fileBrowser");
    ASSERT_FALSE(fileBrowser.isNull());
    EXPECT_TRUE(contains(fileBrowser, 10, 150, 120, 30, key("FileBrowserCellTextColor")))
        << "file browser cell";
    EXPECT_TRUE(contains(fileBrowser, 150, 150, 120, 30, key("FileBrowserCellTextColor")))
        << "media browser cell";
    EXPECT_TRUE(contains(fileBrowser, 10, 100, 120, 30, key("FileBrowserCellTextColor"))) << "bin cell";
    EXPECT_TRUE(contains(fileBrowser, 150, 100, 120, 30, key("FileBrowserCellTextColor"))) << "bin info cell";

    const QImage library = render("library");
    ASSERT_FALSE(library.isNull());
    EXPECT_EQ(at(library, 100, 75), key("TableviewColor")) << "library search table";
    EXPECT_EQ(at(library, 300, 75), key("LibraryColorHeaderBackground")) << "library colour header";
    EXPECT_EQ(at(library, 99, 75), key("TableViewSeparatorColor")) << "library search table's vertical line";
    EXPECT_TRUE(contains(library, 0, 170, 100, 20, key("LibraryHeaderTextColor"))) << "library header title";
    EXPECT_TRUE(contains(library, 200, 170, 150, 22, key("LibrarySoundPacksFilterPopUpTextColor")))
        << "sound packs filter";
    EXPECT_TRUE(contains(library, kFilterArrow[0], kFilterArrow[1], kFilterArrow[2], kFilterArrow[3],
                         kHostMenuArrows))
        << "sound packs filter's arrow";

    const QImage stepSequencer = render("stepSequencer");
    ASSERT_FALSE(stepSequencer.isNull());
    EXPECT_EQ(at(stepSequencer, 60, 100), key("StepSequencerHeader_EmptyAreaBelow")) << "row headers";

    const QImage liveLoops = render("liveLoops");
    ASSERT_FALSE(liveLoops.isNull());
    // Hosts before 10.8 have neither the general nor the clock colour classes: the grid's own
    // background (set almost clear, which the builds for 10.7 and 10.7.5 replace) shows where a
    // release has no getter, and the grid clock is a view of its own over the clock row's first
    // square. 10.7 has no trigger colour classes; 10.7.5 has them with fewer getters.
    const QString host = QString::fromLatin1(GetParam());
    const bool older = host.startsWith(QLatin1String("10.7."));
    const bool before1075 = older && host < QLatin1String("10.7.5");
    const auto expectedKey = [&](std::size_t row, std::size_t i) -> const char * {
        const char *name = kLiveLoopsRows[row].keys[i];
        if (!older)
            return name;
        const bool unpainted = row == 1 || (row == 2 && i > 0) || (row >= 4 && before1075) ||
                               (row == 4 && i >= 8) || (row == 5 && (i == 9 || i == 11 || i == 12));
        return unpainted ? "LiveLoopsBackgroundColor" : name;
    };
    for (std::size_t row = 0; row < std::size(kLiveLoopsRows); ++row)
        for (std::size_t i = 0; i < kLiveLoopsRows[row].keys.size(); ++i) {
            const char *name = kLiveLoopsRows[row].keys[i];
            EXPECT_EQ(
                at(liveLoops, 10.0 + 24.0 * double(i) + 10, kContentHeight - 30.0 - 24.0 * double(row) + 10),
                key(expectedKey(row, i)))
                << name;
        }

    const QImage actionBar = render("actionBar");
    ASSERT_FALSE(actionBar.isNull());
    EXPECT_EQ(at(actionBar, 40, 100), key("On_OffToolbarIcons_OffSymbolsColor")) << "on/off button, off";
    EXPECT_EQ(at(actionBar, 120, 100), key("OneClickToolbarIconsSymbolsColor")) << "one-click button";
}

TEST_P(BrowserEndToEnd, pressedToolbarButton_showsTheIconOfItsNewState)
{
    const QString theme = QStringLiteral("Night");
    ASSERT_TRUE(start(&theme));
    const std::map<QString, QColor> colours = themeColours();
    const auto press = [this](const char *control) {
        const std::optional<QJsonObject> reply =
            m_host->request(QStringLiteral("press"), {{QStringLiteral("window"), QStringLiteral("actionBar")},
                                                      {QStringLiteral("control"), QLatin1String(control)}});
        EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool());
        return reply ? reply->value(QStringLiteral("state")).toInteger() : -1;
    };
    EXPECT_EQ(press("onOff"), 1);
    QImage image = render("actionBar");
    EXPECT_EQ(at(image, 40, 100), colours.at(QStringLiteral("On_OffToolbarIcons_OnSymbolsColor")))
        << "on icon";
    EXPECT_EQ(at(image, 26, 86), colours.at(QStringLiteral("On_OffToolbarIcons_OnBackgroundColor")))
        << "on background";
    EXPECT_EQ(press("onOff"), 0);
    image = render("actionBar");
    EXPECT_EQ(at(image, 40, 100), colours.at(QStringLiteral("On_OffToolbarIcons_OffSymbolsColor")))
        << "off icon";
    // A one-click button has no state to show: the same icon after a press.
    press("oneClick");
    image = render("actionBar");
    EXPECT_EQ(at(image, 120, 100), colours.at(QStringLiteral("OneClickToolbarIconsSymbolsColor")));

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
// the base build, and one host each for the builds of 10.7 and 10.7.5. The oldest build colours
// none of these browsers' table, tab, split, button or controller classes, so it has no host here.
INSTANTIATE_TEST_SUITE_P(Hosts, BrowserEndToEnd,
                         ::testing::Values("10.8.1", "11.0.1", "11.1.0", "10.7.0", "10.7.9"),
                         [](const auto &info) {
                             std::string name = std::string("Host") + info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
