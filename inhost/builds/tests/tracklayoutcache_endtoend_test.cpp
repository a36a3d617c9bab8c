// The track-layout cache and the effect layer guard in a 12.3.0 stand-in host with the bundle
// brought in by the loader, driven through the control socket's clock and mouse: a region drag of
// two seconds refreshes nothing until 0.4 s after the button is released, a refresh that finds the
// same rows asks for no redraw, and an effect layer of a kind not met yet draws only once met with
// the button down.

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

// The theme's strip colours, one per kind of row; no host colour is one of them.
const QColor kPlainStrip(40, 0, 0);
const QColor kSelectedStrip(0, 40, 0);
const QColor kFolderStrip(0, 0, 40);

QString colorEntry(const char *key, const QColor &c)
{
    return QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
        .arg(QLatin1String(key))
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// Three tracks: a plain one, a selected one and a folder.
hostmodel::Song song()
{
    hostmodel::Song s;
    s.name = QStringLiteral("Drag");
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
                track("Drums", hostmodel::TrackKind::Folder, 20, false)};
    s.strips = hostmodel::Song::stripsForTracks(s.tracks);
    return s;
}

struct Render
{
    bool ok = false;
    bool drawn = false;
    QImage image;
};

class TrackLayoutCacheEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const hostinstaller::Result installed =
            hostinstaller::install(QStringLiteral("12.3.0"), standardpaths::applications());
        ASSERT_TRUE(installed) << installed.error.toStdString();
        m_app = installed.bundlePath;
        const QString bundle = testsupport::loaderHelperBundle();
        QDir(bundle).removeRecursively();
        ASSERT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
        EXPECT_TRUE(testsupport::selectTheme(QStringLiteral("Midnight")));
        EXPECT_TRUE(testsupport::writePlistEntries(
            exchange::pluginHelperFile(),
            colorEntry("EmptyAreaBelow", QColor(20, 20, 20)) +
                colorEntry("arrangeStripBackgroundColor", kPlainStrip) +
                colorEntry("arrangeStripHighlightBackgroundColor", kSelectedStrip) +
                colorEntry("arrangeFolderStripBackgroundColor", kFolderStrip) +
                colorEntry("arrangeFolderSelectedStripBackgroundColor", QColor(40, 40, 0))));
        // No grid overlay: its own refresh after a drag would mark the arrange area too.
        EXPECT_TRUE(testsupport::writePlistEntries(exchange::gridSettingsFile(),
                                                   QStringLiteral("<key>enabled</key><false/>")));
        m_document = QDir::home().filePath(QStringLiteral("drag.logicx"));
        ASSERT_TRUE(songfile::write(song(), m_document));
    }

    bool start(HostProcess &host)
    {
        HostProcess::Options options;
        options.arguments = QStringList{m_document};
        options.preload = QStringLiteral(TINTORA_LOADER_LIBRARY);
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment.remove(QStringLiteral("TINTORA_TEST_HELPER_BUILD"));
        return host.start(options);
    }

    // One pass of the host's event loop over the arrange window: with ifNeeded only what the
    // host marked is drawn.
    static Render render(HostProcess &host, bool ifNeeded)
    {
        Render r;
        const std::optional<QJsonObject> reply =
            host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")},
                                                    {QStringLiteral("ifNeeded"), ifNeeded}});
        r.ok = reply && reply->value(QStringLiteral("ok")).toBool();
        r.drawn = reply && reply->value(QStringLiteral("drawn")).toBool();
        r.image = testsupport::renderedImage(reply);
        return r;
    }

    static bool request(HostProcess &host, const char *command, const char *key, double value)
    {
        const std::optional<QJsonObject> reply =
            host.request(QLatin1String(command), {{QLatin1String(key), value}});
        return reply && reply->value(QStringLiteral("ok")).toBool();
    }

    // How many pixels of the window show each of the theme's strip colours.
    static std::map<QRgb, int> stripPixels(const QImage &image)
    {
        std::map<QRgb, int> counts{
            {kPlainStrip.rgb(), 0}, {kSelectedStrip.rgb(), 0}, {kFolderStrip.rgb(), 0}};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const auto it = counts.find(image.pixel(x, y)); it != counts.end())
                    ++it->second;
        return counts;
    }

    QString m_app;
    QString m_document;
};

} // namespace

TEST_F(TrackLayoutCacheEndToEnd, dragPutsTheRefreshOffUntilAfterRelease_unchangedRefreshDrawsNothing)
{
    HostProcess host(m_app);
    ASSERT_TRUE(start(host)) << host.standardError().toStdString();
    constexpr double kStep = 0.05;
    ASSERT_TRUE(request(host, "clock", "uptime", 100));
    // A region drag begins before the headers are first drawn with the bundle.
    ASSERT_TRUE(request(host, "mouse", "buttons", 1));

    // The first draw has no cache: no strips, and a refresh is queued.
    const Render first = render(host, false);
    ASSERT_TRUE(first.ok) << host.standardError().toStdString();
    for (const auto &[colour, count] : stripPixels(first.image))
        EXPECT_EQ(count, 0) << qPrintable(QColor(colour).name());

    // Two seconds of drag, in steps of the host clock: no refresh runs, so nothing is marked.
    for (int step = 1; step <= 40; ++step) {
        ASSERT_TRUE(request(host, "clock", "advance", kStep));
        const Render pass = render(host, true);
        ASSERT_TRUE(pass.ok);
        EXPECT_FALSE(pass.drawn) << "a refresh during the drag, " << step * kStep << " s in";
    }

    // Released: still nothing for 0.4 s, then one refresh fills the cache and marks the headers.
    ASSERT_TRUE(request(host, "mouse", "buttons", 0));
    double refreshedAfter = -1;
    Render refreshed;
    for (int step = 1; step <= 20 && refreshedAfter < 0; ++step) {
        ASSERT_TRUE(request(host, "clock", "advance", kStep));
        const Render pass = render(host, true);
        ASSERT_TRUE(pass.ok);
        if (pass.drawn) {
            refreshedAfter = step * kStep;
            refreshed = pass;
        }
    }
    ASSERT_GT(refreshedAfter, 0) << "no refresh within a second of the release";
    EXPECT_GE(refreshedAfter, 0.4 - 1e-9);
    EXPECT_LE(refreshedAfter, 0.5 + 1e-9) << "postponed by 100 ms at most once past 0.4 s";
    for (const auto &[colour, count] : stripPixels(refreshed.image))
        EXPECT_GT(count, 0) << qPrintable(QColor(colour).name()) << " strips drawn from the cache";

    // Every draw queues a refresh; with the same rows it asks for no redraw.
    ASSERT_TRUE(render(host, false).ok);
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(request(host, "clock", "advance", 0.5));
        const Render again = render(host, true);
        ASSERT_TRUE(again.ok);
        EXPECT_FALSE(again.drawn) << "pass " << pass;
    }
    EXPECT_TRUE(host.quit());
}

// The arrange window's effect layer view: its layer's kind is unknown to the guard, so the view
// draws nothing until the left button is down during a draw, and from then on always.
TEST_F(TrackLayoutCacheEndToEnd, effectLayerView_drawsOnceItsKindWasMetWithTheButtonDown)
{
    HostProcess host(m_app);
    ASSERT_TRUE(start(host)) << host.standardError().toStdString();
    // The view's middle: content point (13, 545) under 22 points of title bar.
    const auto middle = [](const Render &r) {
        return r.image.pixel(13, 22 + 560 - 545 - 1);
    };
    const Render before = render(host, false);
    ASSERT_TRUE(before.ok) << host.standardError().toStdString();
    ASSERT_TRUE(request(host, "mouse", "buttons", 1));
    const Render held = render(host, false);
    ASSERT_TRUE(held.ok);
    EXPECT_NE(middle(held), middle(before)) << "drawn while the button is down, not before";
    EXPECT_EQ(QColor(middle(held)), QColor::fromRgb(89, 77, 115)) << "in the view's own colour";
    ASSERT_TRUE(request(host, "mouse", "buttons", 0));
    EXPECT_EQ(middle(render(host, false)), middle(held)) << "its kind is known from then on";
    EXPECT_TRUE(host.quit());
}
