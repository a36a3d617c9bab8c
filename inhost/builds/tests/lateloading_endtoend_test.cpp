// Late loading in a stand-in host 12.0.1: the loader brings the bundle in after the host's main
// window is open and drawn, and the build of host 11.1 and later recolours that window once
// (mixer, legend, track headers, note pad, loop browser, toolbar icons). With "Default" nothing is
// recoloured and no alert is shown. The main window is rendered through the control socket and
// probed by pixel.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "model/songfile.h"
#include "testsupport/hostfixture.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Where the stand-in's main window puts things, in points of its content (y up): the mixer at the
// bottom left, the arrange area above it right of the inspector, the note pad and loop browser in
// the right column, the action bar along the top.
constexpr double kContentHeight = 1190;
constexpr double kTitleBar = 22;
constexpr double kArrangeX = 80;
constexpr double kArrangeY = 520;
constexpr double kSideX = 1080;
constexpr double kNotesY = 520;
constexpr double kLoopBrowserY = 740;
constexpr double kActionBarY = 1140;
constexpr double kStripsX = 71;
constexpr double kStripWidth = 72;

struct Key
{
    const char *name;
    QColor color;
};
// Each key its own colour, none of them one the host draws with.
const Key kKeys[] = {
    {"mixerBackgroundColor", QColor(21, 22, 25)},
    {"componentsLabelBackgroundColor", QColor(31, 32, 61)},
    {"componentsLabelColor", QColor(241, 121, 61)},
    {"arrangeStripBackgroundColor", QColor(41, 1, 2)},
    {"arrangeStripHighlightBackgroundColor", QColor(1, 41, 2)},
    {"arrangeFolderStripBackgroundColor", QColor(2, 1, 41)},
    {"arrangeFolderSelectedStripBackgroundColor", QColor(41, 42, 1)},
    {"ListArea_NotePad_BG", QColor(71, 21, 91)},
    {"LoopPacksMenuTitleColor", QColor(251, 201, 11)},
    {"LoopBrowser_PaneHeaderColor", QColor(11, 201, 251)},
    {"OneClickToolbarIconsSymbolsColor", QColor(201, 11, 251)},
    {"On_OffToolbarIcons_OffSymbolsColor", QColor(11, 251, 201)},
};

QColor keyColor(const char *name)
{
    for (const Key &k : kKeys)
        if (QLatin1String(k.name) == QLatin1String(name))
            return k.color;
    return {};
}

// Four tracks of 44 points (plain, selected, folder, selected folder) and their strips.
hostmodel::Song song(bool colorBars)
{
    hostmodel::Song s;
    s.name = QStringLiteral("Late");
    s.headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kColorBars] = colorBars;
    const auto track = [](const char *name, hostmodel::TrackKind kind, int color, bool selected) {
        hostmodel::Track t;
        t.name = QLatin1String(name);
        t.kind = kind;
        t.colorIndex = color;
        t.selected = selected;
        return t;
    };
    s.tracks = {track("Bass", hostmodel::TrackKind::Audio, 3, false),
                track("Keys", hostmodel::TrackKind::Instrument, 10, true),
                track("Drums", hostmodel::TrackKind::Folder, 20, false),
                track("Horns", hostmodel::TrackKind::Folder, 14, true)};
    s.strips = hostmodel::Song::stripsForTracks(s.tracks);
    return s;
}

struct HostRun
{
    QImage main;
    int alerts = -1;
    QString stderrText;
};

// A 12.0.1 host started with the loader, the bundle where the loader finds it unless theme is
// null, and the main window rendered once loading is done.
HostRun run(const char *theme, bool colorBars = true, bool trackColours = false)
{
    HostRun result;
    const hostinstaller::Result installed =
        hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    EXPECT_TRUE(installed) << installed.error.toStdString();
    const QString bundle = testsupport::loaderHelperBundle();
    QDir(bundle).removeRecursively();
    if (theme) {
        EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
        EXPECT_TRUE(testsupport::selectTheme(QLatin1String(theme)));
        QString entries = QStringLiteral("<key>useTrackColorAsArrangeStripBackground</key><%1/>")
                              .arg(trackColours ? QStringLiteral("true") : QStringLiteral("false"));
        for (const Key &k : kKeys)
            entries += QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
                           .arg(QLatin1String(k.name))
                           .arg(k.color.red())
                           .arg(k.color.green())
                           .arg(k.color.blue());
        EXPECT_TRUE(testsupport::writePlistEntries(exchange::pluginHelperFile(), entries));
    }
    const QString document = QDir::home().filePath(QStringLiteral("late.logicx"));
    EXPECT_TRUE(songfile::write(song(colorBars), document));

    HostProcess host(installed.bundlePath);
    HostProcess::Options options;
    options.arguments = {document};
    options.preload = QStringLiteral(TINTORA_LOADER_LIBRARY);
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return result;
    }
    // The state request is answered after the launch's queued work, the loading included.
    EXPECT_TRUE(host.request(QStringLiteral("state")));
    const std::optional<QJsonObject> reply =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("main")}});
    result.main = testsupport::renderedImage(reply);
    EXPECT_TRUE(host.quit());
    result.stderrText = host.standardError();
    result.alerts = int(result.stderrText.count(QLatin1String("Tintora Use Track Color Warning")));
    return result;
}

QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(kTitleBar + kContentHeight - y) - 1);
}

// Whether any pixel of a rectangle of the content (x, y, width, height; y up) has that colour.
bool contains(const QImage &image, double x, double y, double width, double height, const QColor &colour)
{
    for (double py = y; py < y + height; ++py)
        for (double px = x; px < x + width; ++px)
            if (at(image, px, py) == colour)
                return true;
    return false;
}

// A point or an area of the main window and the key whose colour it shows once recoloured.
struct Probe
{
    const char *what;
    double x, y, width, height; // width 0: the one pixel at x, y
    const char *key;
};

bool shows(const QImage &image, const Probe &p, const QColor &colour)
{
    return p.width == 0 ? at(image, p.x, p.y) == colour
                        : contains(image, p.x, p.y, p.width, p.height, colour);
}

// Row i's probe point in the arrange area's track headers, clear of the colour bar and text.
double headerRowY(int row)
{
    return kArrangeY + 504 - 44.0 * row - 30;
}

} // namespace

TEST(LateLoadingEndToEnd, windowsOpenBeforeLoadingShowTheTheme)
{
    const HostRun themed = run("Midnight");
    const HostRun host = run(nullptr);
    ASSERT_FALSE(themed.main.isNull()) << themed.stderrText.toStdString();
    ASSERT_FALSE(host.main.isNull());
    ASSERT_EQ(themed.main.size(), host.main.size());

    const Probe probes[] = {
        {"mixer between strips", kStripsX + kStripWidth + 0.2, 150, 0, 0, "mixerBackgroundColor"},
        {"legend", 30, 10, 0, 0, "componentsLabelBackgroundColor"},
        {"legend label Setting", 4, 496, 62, 16, "componentsLabelColor"},
        {"legend label Sends", 4, 370, 62, 16, "componentsLabelColor"},
        {"legend label Volume", 4, 120, 62, 16, "componentsLabelColor"},
        {"track header, plain", kArrangeX + 180, headerRowY(0), 0, 0, "arrangeStripBackgroundColor"},
        {"track header, selected", kArrangeX + 180, headerRowY(1), 0, 0,
         "arrangeStripHighlightBackgroundColor"},
        {"track header, folder", kArrangeX + 180, headerRowY(2), 0, 0, "arrangeFolderStripBackgroundColor"},
        {"track header, selected folder", kArrangeX + 180, headerRowY(3), 0, 0,
         "arrangeFolderSelectedStripBackgroundColor"},
        {"note pad", kSideX + 150, kNotesY + 170, 0, 0, "ListArea_NotePad_BG"},
        {"loop browser's jam pack menu title", kSideX + 10, kLoopBrowserY + 10, 80, 30,
         "LoopPacksMenuTitleColor"},
        {"loop browser's split view", kSideX + 100, kLoopBrowserY + 180, 0, 0, "LoopBrowser_PaneHeaderColor"},
        {"on/off toolbar icon", 40, kActionBarY + 25, 0, 0, "On_OffToolbarIcons_OffSymbolsColor"},
        {"one-click toolbar icon", 120, kActionBarY + 25, 0, 0, "OneClickToolbarIconsSymbolsColor"},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(shows(themed.main, p, keyColor(p.key)));
        // The host drew it in a colour of its own before the bundle came.
        EXPECT_FALSE(shows(host.main, p, keyColor(p.key)));
    }
    EXPECT_EQ(themed.alerts, 0) << themed.stderrText.toStdString();
}

TEST(LateLoadingEndToEnd, defaultTheme_recoloursNothingAndShowsNoAlert)
{
    // The arrange area hides its colour bars and the settings ask for track colours: a custom
    // theme warns, the built-in one leaves the host alone.
    const HostRun custom = run("Midnight", false, true);
    EXPECT_GE(custom.alerts, 1) << custom.stderrText.toStdString();

    const HostRun builtIn = run("Default", false, true);
    const HostRun host = run(nullptr, false, true);
    ASSERT_FALSE(builtIn.main.isNull()) << builtIn.stderrText.toStdString();
    EXPECT_EQ(builtIn.main, host.main);
    EXPECT_EQ(builtIn.alerts, 0) << builtIn.stderrText.toStdString();
}
