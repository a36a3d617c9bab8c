// The arrange area's colouring and grid overlay in stand-in hosts 10.8.1 and 11.0.1, the bundle
// loaded among the host's plug-ins, the arrange window rendered through the control socket at
// backing scale 1 and 2 and probed by pixel.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "model/songfile.h"
#include "testsupport/hostfixture.h"
#include "testsupport/hostversionnames.h"
#include "testsupport/plistentries.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Where the stand-in's arrange window puts things, in points of its content (y up).
constexpr double kContentHeight = 560;
constexpr double kTitleBar = 22;
constexpr double kContentsX = 221;
constexpr double kTracksHeight = 504;

const QColor kMagenta(255, 0, 255);

struct Theme
{
    QString name = QStringLiteral("Night");
    bool trackColours = false;
    bool grid = false;
    QString gridEntries; // more keys of the grid settings file
};

struct Config
{
    int controlSurfaceBars = 0;
    bool colorBars = true;
    bool element14 = true;
};

// Four tracks of 44 points: a plain one with a region over bars 2 to 5, a selected one, a folder,
// and a selected folder; a cycle area over bars 1 to 3.
hostmodel::Song song(const Config &config)
{
    hostmodel::Song s;
    s.name = QStringLiteral("Arrange");
    s.controlSurfaceBars = config.controlSurfaceBars;
    s.headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kColorBars] = config.colorBars;
    s.headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kControlSurfaceBars] = config.element14;
    s.cycleStartBar = 1;
    s.cycleEndBar = 3;
    const auto track = [](const char *name, hostmodel::TrackKind kind, int color, bool selected) {
        hostmodel::Track t;
        t.name = QLatin1String(name);
        t.kind = kind;
        t.colorIndex = color;
        t.selected = selected;
        return t;
    };
    hostmodel::Track plain = track("Bass", hostmodel::TrackKind::Audio, 3, false);
    plain.regions.push_back({QStringLiteral("Riff"), 2, 3});
    s.tracks = {plain, track("Keys", hostmodel::TrackKind::Instrument, 10, true),
                track("Drums", hostmodel::TrackKind::Folder, 20, false),
                track("Horns", hostmodel::TrackKind::Folder, 14, true)};
    s.strips = hostmodel::Song::stripsForTracks(s.tracks);
    return s;
}

QString colorEntry(const char *key, int r, int g, int b)
{
    return QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
        .arg(QLatin1String(key))
        .arg(r)
        .arg(g)
        .arg(b);
}

void writeGrid(bool enabled, const QString &more = {})
{
    EXPECT_TRUE(testsupport::writePlistEntries(
        exchange::gridSettingsFile(),
        QStringLiteral("<key>enabled</key><%1/><key>colorMode</key><integer>0</integer>")
                .arg(enabled ? QStringLiteral("true") : QStringLiteral("false")) +
            more));
}

QString tickKinds(bool enabled)
{
    const QString value = enabled ? QStringLiteral("<true/>") : QStringLiteral("<false/>");
    return QStringLiteral("<key>barEnabled</key>%1<key>beatEnabled</key>%1<key>divEnabled</key>%1")
        .arg(value);
}

class ArrangeEndToEnd : public ::testing::TestWithParam<const char *>
{
protected:
    // A host with or without the bundle, a song of that configuration, rendered once.
    QImage run(const Config &config, const Theme *theme, double scale = 1, QStringList extra = {},
               const std::function<void(HostProcess &, QImage &)> &more = {})
    {
        const hostinstaller::Result r =
            hostinstaller::install(QString::fromLatin1(GetParam()), standardpaths::applications());
        EXPECT_TRUE(r) << r.error.toStdString();
        const QString bundle = testsupport::plugInHelperBundle(r.bundlePath);
        QDir(bundle).removeRecursively();
        if (theme) {
            EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
            EXPECT_TRUE(testsupport::selectTheme(theme->name));
            EXPECT_TRUE(testsupport::writePlistEntries(
                exchange::pluginHelperFile(),
                QStringLiteral("<key>useTrackColorAsArrangeStripBackground</key><%1/>")
                        .arg(theme->trackColours ? QStringLiteral("true") : QStringLiteral("false")) +
                    colorEntry("EmptyAreaBelow", 20, 20, 20) +
                    colorEntry("arrangeStripBackgroundColor", 40, 0, 0) +
                    colorEntry("arrangeStripHighlightBackgroundColor", 0, 40, 0) +
                    colorEntry("arrangeFolderStripBackgroundColor", 0, 0, 40) +
                    colorEntry("arrangeFolderSelectedStripBackgroundColor", 40, 40, 0) +
                    colorEntry("ArrangeWorkspaceColor", 10, 30, 50) +
                    colorEntry("GlobalTracks_ContentBar_BG", 60, 10, 60) +
                    colorEntry("MainSeparators", 70, 70, 0)));
            writeGrid(theme->grid, theme->gridEntries);
        }
        const QString document = QDir::home().filePath(QStringLiteral("arrange.logicx"));
        EXPECT_TRUE(songfile::write(song(config), document));

        HostProcess host(r.bundlePath);
        HostProcess::Options options;
        options.arguments = QStringList{document} + extra;
        if (scale == 2)
            options.arguments << QStringLiteral("--backing-scale") << QStringLiteral("2");
        if (!host.start(options)) {
            ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
            return {};
        }
        // Set before the extra steps, which probe at this scale too.
        m_scale = scale;
        QImage image = render(host);
        if (more)
            more(host, image);
        EXPECT_TRUE(host.quit());
        return image;
    }

    static QImage render(HostProcess &host)
    {
        return testsupport::renderedImage(
            host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")}}));
    }

    // What one pass of the host's event loop draws: only what the host marked for display.
    static QImage renderIfNeeded(HostProcess &host, bool *drawn)
    {
        const std::optional<QJsonObject> reply =
            host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")},
                                                    {QStringLiteral("ifNeeded"), true}});
        *drawn = reply && reply->value(QStringLiteral("drawn")).toBool();
        return testsupport::renderedImage(reply);
    }

    static void clock(HostProcess &host, const char *key, double seconds)
    {
        const std::optional<QJsonObject> reply =
            host.request(QStringLiteral("clock"), {{QLatin1String(key), seconds}});
        EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool());
    }

    static void mouse(HostProcess &host, int buttons)
    {
        const std::optional<QJsonObject> reply =
            host.request(QStringLiteral("mouse"), {{QStringLiteral("buttons"), buttons}});
        EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool());
    }

    // The pixel at a point of the window's content (y up).
    QColor at(const QImage &image, double x, double y) const
    {
        return image.pixelColor(int(x * m_scale), int((kTitleBar + kContentHeight - y) * m_scale) - 1);
    }

    // Row i's probe point in the header, right of the first 32 columns and clear of the text.
    static double rowY(int row) { return kTracksHeight - 44.0 * row - 30; }

    // Hosts before 10.7 load the oldest build, which neither fills the workspace in the theme's
    // colour nor colours the global tracks' content bar.
    static bool oldest() { return QString::fromLatin1(GetParam()).startsWith(QLatin1String("10.6.")); }

    double m_scale = 1;
};

TEST_P(ArrangeEndToEnd, themeStripsWorkspaceContentBarAndDocumentBackground)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const Theme theme;
        const QImage image = run({}, &theme, scale);
        ASSERT_FALSE(image.isNull());
        // The oldest build colours the content bar nowhere: the host's own shows.
        const QImage host = oldest() ? run({}, nullptr, scale) : QImage();
        EXPECT_EQ(at(image, 180, rowY(0)), QColor(40, 0, 0)) << "plain row";
        EXPECT_EQ(at(image, 180, rowY(1)), QColor(0, 40, 0)) << "selected row";
        EXPECT_EQ(at(image, 180, rowY(2)), QColor(0, 0, 40)) << "folder row";
        EXPECT_EQ(at(image, 180, rowY(3)), QColor(40, 40, 0)) << "selected folder row";
        EXPECT_EQ(at(image, 950, rowY(0)) == QColor(10, 30, 50), !oldest()) << "workspace";
        EXPECT_EQ(at(image, 500, 506), oldest() ? at(host, 500, 506) : QColor(60, 10, 60)) << "content bar";
        EXPECT_EQ(at(image, 220, 300), QColor(70, 70, 0)) << "document background";
    }
}

TEST_P(ArrangeEndToEnd, trackColourStripsForEachHeaderConfiguration)
{
    struct Case
    {
        const char *name;
        Config config;
        bool trackColour;
    };
    const Case cases[] = {
        {"no control surface bars", {0, true, true}, true},
        {"3 control surface bars", {3, true, true}, true},
        {"7 control surface bars", {7, true, true}, true},
        {"control surface bars hidden", {3, true, false}, true},
        {"colour bars hidden", {0, false, true}, false},
    };
    Theme theme;
    theme.trackColours = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double scale = c.config.controlSurfaceBars == 3 ? 2 : 1;
        const QImage image = run(c.config, &theme, scale);
        ASSERT_FALSE(image.isNull());
        const double barX = c.config.element14 ? 5.0 * c.config.controlSurfaceBars + 2 : 2;
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const QColor strip = at(image, 180, rowY(row));
            EXPECT_NE(strip, kMagenta) << "read in a column the host does not draw the bar in";
            if (c.trackColour) {
                EXPECT_EQ(strip, at(image, barX, rowY(row))) << "the track's own colour bar";
            }
        }
        if (!c.trackColour) {
            EXPECT_EQ(at(image, 180, rowY(0)), QColor(40, 0, 0)) << "the theme's strip colour";
        }
    }
}

TEST_P(ArrangeEndToEnd, gridLinesInsideRegionsFollowTheSettingsFile)
{
    Theme theme;
    theme.grid = true;
    QImage withGrid, withoutGrid;
    const Theme noGrid;
    const QImage plain = run({}, &noGrid, 1);
    run({}, &theme, 1, {}, [&](HostProcess &host, QImage &first) {
        withGrid = first;
        writeGrid(false);
        // The host reloads on the file's replacement; no restart.
        const QDeadlineTimer deadline(10000);
        do {
            withoutGrid = render(host);
        } while (withoutGrid == withGrid && !deadline.hasExpired() && (QThread::msleep(20), true));
    });
    ASSERT_FALSE(withGrid.isNull());
    EXPECT_EQ(withoutGrid, plain) << "the overlay went off at the next render";
    // The region spans bars 2 to 5 in the first row: lines inside it, at the ruler's ticks.
    const double y = rowY(0) + 10;
    const double regionLeft = kContentsX + 4 + 48, regionRight = kContentsX + 4 + 4 * 48;
    int changedInside = 0;
    for (double x = regionLeft; x < regionRight; ++x)
        if (at(withGrid, x, y) != at(plain, x, y))
            ++changedInside;
    EXPECT_GE(changedInside, 3) << "bar and beat lines";
    for (double x : {regionLeft, regionLeft + 1})
        EXPECT_EQ(at(withGrid, x, y), at(plain, x, y)) << "no line on the region's start";
    for (double x = regionRight + 2; x < 995; ++x)
        ASSERT_EQ(at(withGrid, x, y), at(plain, x, y)) << "no line outside regions, x " << x;
    for (double x = kContentsX; x < regionLeft; ++x)
        ASSERT_EQ(at(withGrid, x, rowY(1)), at(plain, x, rowY(1))) << "none in the cycle area, x " << x;
}

// The bundle enters after the host has put the launch document's arrange area in its window; the
// area is registered for the grid settings all the same, so a change of the file redraws it.
TEST_P(ArrangeEndToEnd, gridSettingsChangeRedrawsTheLaunchDocumentsArrangeArea)
{
    Theme theme;
    theme.grid = true;
    theme.gridEntries = tickKinds(false);
    run({}, &theme, 1, {}, [&](HostProcess &host, QImage &launched) {
        ASSERT_FALSE(launched.isNull());
        bool drawn = true;
        renderIfNeeded(host, &drawn);
        EXPECT_FALSE(drawn) << "nothing asked for a redraw yet";
        writeGrid(true, tickKinds(true));
        QImage redrawn;
        const QDeadlineTimer deadline(10000);
        do {
            redrawn = renderIfNeeded(host, &drawn);
        } while (!drawn && !deadline.hasExpired() && (QThread::msleep(20), true));
        ASSERT_TRUE(drawn) << "the settings change redraws the launch document's arrange area";
        const double y = rowY(0) + 10;
        const double regionLeft = kContentsX + 4 + 48, regionRight = kContentsX + 4 + 4 * 48;
        int changedInside = 0;
        for (double x = regionLeft; x < regionRight; ++x)
            if (at(redrawn, x, y) != at(launched, x, y))
                ++changedInside;
        EXPECT_GE(changedInside, 3) << "the ticks now turned on show as lines";
    });
}

TEST_P(ArrangeEndToEnd, mouseHeldFreezesTheSnapshotAndOneRedrawFollowsWithin150msOfRelease)
{
    // The first snapshot is taken with every tick kind off, so it holds the region but no ticks;
    // turning the kinds on while the button is held must not show lines until a fresh snapshot.
    Theme theme;
    theme.grid = true;
    theme.gridEntries = tickKinds(false);
    const double y = rowY(0) + 10;
    const double regionLeft = kContentsX + 4 + 48, regionRight = kContentsX + 4 + 4 * 48;
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        run({}, &theme, scale, {}, [&](HostProcess &host, QImage &launched) {
            ASSERT_FALSE(launched.isNull());
            const QImage first = render(host);
            EXPECT_EQ(first, launched);
            bool drawn = true;
            clock(host, "uptime", 1000);
            mouse(host, 1);
            EXPECT_EQ(render(host), first) << "held: the owner draws from its snapshot";
            renderIfNeeded(host, &drawn);
            EXPECT_FALSE(drawn) << "nothing asked for a redraw yet";

            writeGrid(true, tickKinds(true));
            // The reload's own redraw, still held; waits only for the file event to arrive.
            QImage frozen;
            const QDeadlineTimer deadline(10000);
            do {
                frozen = renderIfNeeded(host, &drawn);
            } while (!drawn && !deadline.hasExpired() && (QThread::msleep(20), true));
            ASSERT_TRUE(drawn) << "the settings change redraws the arrange area";
            EXPECT_EQ(frozen, first) << "the frozen snapshot has no ticks to draw";

            // Dragging on: each queued redraw finds the button down and asks again 150 ms later;
            // the release comes just as one is asked for, so a longer delay would show.
            for (double seconds : {0.2, 0.15}) {
                clock(host, "advance", seconds);
                renderIfNeeded(host, &drawn);
                EXPECT_FALSE(drawn) << "no redraw while the button is held";
            }

            mouse(host, 0);
            renderIfNeeded(host, &drawn);
            EXPECT_FALSE(drawn) << "the release itself redraws nothing";
            clock(host, "advance", 0.15);
            const QImage after = renderIfNeeded(host, &drawn);
            EXPECT_TRUE(drawn) << "a redraw 150 ms after the release";
            ASSERT_FALSE(after.isNull());
            int changedInside = 0;
            for (double x = regionLeft; x < regionRight; ++x)
                if (at(after, x, y) != at(frozen, x, y))
                    ++changedInside;
            EXPECT_GE(changedInside, 3) << "bar and beat lines from a fresh snapshot";
            for (double x = regionRight + 2; x < 995; ++x)
                ASSERT_EQ(at(after, x, y), at(frozen, x, y)) << "no line outside the region, x " << x;

            clock(host, "advance", 1);
            renderIfNeeded(host, &drawn);
            EXPECT_FALSE(drawn) << "one redraw only";
            EXPECT_EQ(render(host), after) << "the redraw showed the whole new state";
        });
    }
}

TEST_P(ArrangeEndToEnd, withoutGlobalTracksSectionTheOtherReplacementsStillHappen)
{
    const Theme theme;
    const QImage image =
        run({}, &theme, 1, {QStringLiteral("--without-class"), QStringLiteral("CLgSectionView")});
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(at(image, 180, rowY(0)), QColor(40, 0, 0));
    EXPECT_EQ(at(image, 950, rowY(0)) == QColor(10, 30, 50), !oldest());
    EXPECT_EQ(at(image, 220, 300), QColor(70, 70, 0));
}

TEST_P(ArrangeEndToEnd, defaultThemeRendersAsTheHostWithoutTheBundle)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Theme theme;
        theme.name = QStringLiteral("Default");
        theme.grid = true;
        theme.trackColours = true;
        const QImage with = run({3, true, true}, &theme, scale);
        const QImage without = run({3, true, true}, nullptr, scale);
        ASSERT_FALSE(with.isNull());
        EXPECT_EQ(with, without);
    }
}

// The base build's hosts, 11.1.0 for the build of host 11.1 and later, which these checks see as
// the base build, and one host each for the oldest build and the builds of 10.7 and 10.7.5.
INSTANTIATE_TEST_SUITE_P(Hosts, ArrangeEndToEnd,
                         ::testing::Values("10.8.1", "11.0.1", "11.1.0", "10.6.3", "10.7.0", "10.7.9"),
                         testsupport::hostVersionCaseName);

} // namespace
