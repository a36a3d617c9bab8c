// A palette edited in the tab of a real editor window and applied with Colorize to a generated
// stand-in host: the host's asset lists hold the new palette values, and the host's arrange window,
// rendered through its control socket, paints a region in the new colour.
#include "colorizerun.h"
#include "control/hostprocess.h"
#include "hostcontrol/controlclient.h"
#include "model/song.h"
#include "model/songfile.h"
#include "palettefixture.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/controllerrunwindow.h"
#include "testsupport/manualclock.h"
#include "testsupport/sliderdrag.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>

namespace {

constexpr int kRunBoundMilliseconds = 180000; // the apply recolours every image of the host

// Where the stand-in's arrange window puts a region, in points of its content (y up): the first
// track's row is the top 44 points of the 504-point track area; the contents start at x 221 and
// bar b at 4 + 48 (b - 1).
constexpr int kTitleBar = 22;
constexpr int kContentHeight = 560;
constexpr double kRegionProbeX = 221 + 4 + 48 * 1 + 120; // inside a region over bars 2 to 6
constexpr double kRegionProbeY = 470;                    // above the row's separator, below the name

using ObservedWindow = editortest::ControllerRunWindow;

using editortest::runUntil;

// One audio track of palette colour 0 with a region over bars 2 to 6.
QString writeSong()
{
    hostmodel::Song song;
    song.name = QStringLiteral("Regions");
    hostmodel::Track track;
    track.name = QStringLiteral("Bass");
    track.colorIndex = 0;
    track.regions.push_back({QStringLiteral("R"), 2, 4});
    song.tracks = {track};
    song.strips = hostmodel::Song::stripsForTracks(song.tracks);
    const QString document = QDir::home().filePath(QStringLiteral("regions.logicx"));
    EXPECT_TRUE(songfile::write(song, document));
    return document;
}

QColor regionPixel(const QString &bundlePath, const QString &document)
{
    HostProcess host(bundlePath);
    HostProcess::Options options;
    options.arguments = {document};
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return {};
    }
    const std::optional<QJsonObject> reply = host.request(
        QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")}}, 120000);
    EXPECT_TRUE(host.quit());
    const QImage image = reply ? controlclient::imageOf(*reply) : QImage();
    if (image.isNull()) {
        ADD_FAILURE() << "no arrange image";
        return {};
    }
    return image.pixelColor(int(kRegionProbeX), kTitleBar + kContentHeight - int(kRegionProbeY) - 1);
}

class PaletteEndToEnd : public palettetest::PaletteWindow
{
protected:
    // A generated host, not running, that Colorize applies to and the test then starts itself.
    void startHost() override
    {
        Utility &u = applyfixture::startGeneratedHost(QStringLiteral("11.0.1"));
        u.verifyAudioPlugin();
        // The helper application's install notice is start-up's, not the edit's.
        testsupport::ModalResponder::current().reset();
    }
};

} // namespace

TEST_F(PaletteEndToEnd, paletteEditedInTheTab_colorizesTheHostsRegions)
{
    using namespace palettetest;
    Utility &u = Utility::sharedInstance();
    const QString bundle = u.logicProApplicationPath();
    const QString document = writeSong();
    const QColor before = regionPixel(bundle, document);

    // Column 1's hue to 120 through the hue popover, base saturation to 80 with its slider and
    // base brightness to 60 in its field.
    QTableWidget *table = tab->tableView;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    HueSelectionPopover &popover = HueSelectionPopover::shared();
    ASSERT_TRUE(popover.isShown());
    QLineEdit *hue = popover.contentViewController()->textField;
    hue->setFocus();
    hue->selectAll();
    QTest::keyClicks(hue, QStringLiteral("120"));
    QTest::keyClick(hue, Qt::Key_Return);
    sliderdrag::drag(tab->saturationBaseSlider, {65, 80});
    tab->brightnessBase->setFocus();
    tab->brightnessBase->selectAll();
    QTest::keyClicks(tab->brightnessBase, QStringLiteral("60"));
    QTest::keyClick(tab->brightnessBase, Qt::Key_Return);
    ASSERT_EQ(saved(kSaturation), PlistValue(qint64(80)));
    ASSERT_EQ(saved(kBrightness), PlistValue(qint64(60)));

    ObservedWindow observed(*c);
    testsupport::ImmediateClock clock; // the host's half second is not waited out
    ColorizeRun::Services services = ColorizeRun::platformServices();
    services.host.clock = &clock;
    services.quitApplication = [] {
    };
    ColorizeRun run(observed, services);
    run.colorizeLogicPro();
    ASSERT_TRUE(runUntil([&] { return observed.ended; }, kRunBoundMilliseconds));
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());

    const PlistDict lists = u.GetAssetDictionary().value_or(PlistDict());
    // The pure hue 120 is green.
    EXPECT_EQ(u.objectAtKeyPath(QStringLiteral("Colors.Regions.01.BaseHue"), lists),
              std::optional<PlistValue>(PlistValue("sRGBColor:{0,255,0,100}")));
    const struct
    {
        const char *keyPath;
        qint64 value;
    } expected[] = {
        {"Colors.Regions.Values.baseSaturation", 80}, {"Colors.Regions.Values.baseBrightness", 60},
        {"Colors.Regions.Values.groups", 5},          {"Colors.Regions.Values.saturationDiff", 10},
        {"Colors.Regions.Values.brightnessDiff", 10},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.keyPath);
        EXPECT_EQ(u.objectAtKeyPath(QLatin1String(e.keyPath), lists), std::optional<PlistValue>(e.value));
    }

    // The top palette row at hue 120, saturation 80 %, brightness 60 %: green 0.6 x 255 = 153, red
    // and blue 0.6 x 0.2 x 255 = 30.6.
    const QColor after = regionPixel(bundle, document);
    EXPECT_NE(after, before);
    EXPECT_NEAR(after.red(), 31, 1);
    EXPECT_NEAR(after.green(), 153, 1);
    EXPECT_NEAR(after.blue(), 31, 1);
}
