// The mixer's colouring in stand-in hosts 10.6.3 to 11.1.0, the bundle loaded among the host's
// plug-ins, the mixer window rendered through the control socket and probed by pixel: a theme that
// gives each key its own colour, track colours at opacity 40, the bundle's images by track type,
// selection and shared type, a grouped insert's image set, and "Default" drawn as the host.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "model/songfile.h"
#include "testsupport/hostfixture.h"
#include "testsupport/hostversionnames.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Where the stand-in's mixer window puts things, in points of its content (y up).
constexpr double kContentHeight = 520;
constexpr double kTitleBar = 22;
constexpr double kStripsX = 71;
constexpr double kStripWidth = 72;

// Each key of the theme in its own colour.
struct Key
{
    const char *name;
    QColor color;
};
const Key kKeys[] = {
    {"mixerBackgroundColor", QColor(20, 20, 24)},
    {"stripBackgroundColor", QColor(40, 0, 0)},
    {"stripHighlightBackgroundColor", QColor(0, 40, 0)},
    {"folderStripBackgroundColor", QColor(0, 0, 40)},
    {"folderStripHighlightBackgroundColor", QColor(40, 40, 0)},
    {"auxStripBackgroundColor", QColor(40, 0, 40)},
    {"auxStripHighlightBackgroundColor", QColor(0, 40, 40)},
    {"stripBorderColor", QColor(90, 10, 10)},
    {"typeAndNumberTitleColor", QColor(250, 10, 10)},
    {"typeAndNumberTitleHighlightColor", QColor(250, 20, 20)},
    {"nameAndNumberTitleColor", QColor(10, 250, 10)},
    {"nameAndNumberTitleHighlightColor", QColor(20, 250, 20)},
    {"scaleNumberColor", QColor(250, 250, 10)},
    {"scaleNumberHighlightColor", QColor(250, 250, 20)},
    {"scale0DBTickMarkColor", QColor(10, 250, 250)},
    {"scale0DBTickMarkHighlightColor", QColor(20, 250, 250)},
    {"scaleTickMarkColor", QColor(250, 10, 250)},
    {"scaleTickMarkHighlightColor", QColor(250, 20, 250)},
    {"emptySlotBGColor", QColor(60, 60, 10)},
    {"emptySlotSelectedBGColor", QColor(10, 60, 60)},
    {"emptySlotButtonLabelColor", QColor(200, 150, 10)},
    {"settingButtonTitleColor", QColor(150, 200, 10)},
    {"outputButtonTitleColor", QColor(10, 150, 200)},
    {"sendButtonTitleColor", QColor(200, 10, 150)},
    {"sendButtonTitleHighlightColor", QColor(200, 10, 160)},
    {"sendButtonLowLatencyTitleColor", QColor(200, 10, 170)},
    {"sendButtonLowLatencyTitleHighlightColor", QColor(200, 10, 180)},
    {"componentsLabelBackgroundColor", QColor(30, 30, 60)},
    {"componentsLabelColor", QColor(240, 120, 60)},
    {"pannerKnobMeterBackgroundColor", QColor(50, 90, 130)},
    {"sendKnobMeterBackgroundColor", QColor(130, 90, 50)},
    {"pannerKnobBackgroundColor", QColor(160, 60, 160)},
    {"sendKnobBackgroundColor", QColor(60, 160, 60)},
    {"normalPeakLevelTitleColor", QColor(230, 230, 100)},
    {"GainReductionBackgroundColor", QColor(100, 30, 30)},
    {"UnselectedGainReductionFillColor", QColor(30, 100, 30)},
    {"GlyphSymbolsColor", QColor(240, 240, 120)},
    {"ListArea_NotePad_BG", QColor(70, 20, 90)},
    {"ListAreabuttonMatrixBackgroundColor", QColor(90, 70, 20)},
    {"pannerKnobMeterBackgroundHighlightColor", QColor(50, 90, 140)},
    {"sendKnobMeterBackgroundHighlightColor", QColor(140, 90, 50)},
    {"pannerKnobBackgroundHighlightColor", QColor(170, 60, 160)},
    {"sendKnobBackgroundHighlightColor", QColor(60, 170, 60)},
    {"SelectedGainReductionFillColor", QColor(30, 110, 30)},
    {"stereoPannerKnobFillColor", QColor(110, 200, 230)},
    {"surroundPannerKnobGridColor", QColor(230, 110, 200)},
    {"surroundPannerKnobBackgroundColor", QColor(20, 70, 50)},
    {"emptyEQLabelColor", QColor(255, 128, 0)},
    {"VUMeterBackground", QColor(70, 50, 30)},
    {"InputMonitorBlinkOnGlyphSymbolColor", QColor(0, 128, 255)},
    {"RecordBlinkOnGlyphSymbolColor", QColor(255, 0, 128)},
    {"maxPeakLevelTitleColor", QColor(128, 255, 0)},
    {"warningPeakLevelTitleColor", QColor(128, 0, 255)},
    {"emptyGroupLabelColor", QColor(0, 255, 128)},
};

QColor keyColor(const char *name)
{
    for (const Key &k : kKeys)
        if (QLatin1String(k.name) == QLatin1String(name))
            return k.color;
    return {};
}

// A plain audio strip with one insert and one send, a selected audio strip, a folder, a selected
// folder, an aux and a selected aux.
hostmodel::Song song()
{
    hostmodel::Song s;
    s.name = QStringLiteral("Mixer");
    const auto strip = [](const char *name, hostmodel::TrackKind kind, int number, int color, bool selected) {
        hostmodel::MixerStrip m;
        m.name = QLatin1String(name);
        m.kind = kind;
        m.number = number;
        m.colorIndex = color;
        m.selected = selected;
        return m;
    };
    hostmodel::MixerStrip plain = strip("Bass", hostmodel::TrackKind::Audio, 1, 3, false);
    plain.inserts.push_back({QStringLiteral("Comp"), 0x61756678, 0x636f6d70, 0x4c6f6f70, true});
    plain.sends.push_back({QStringLiteral("Bus 1")});
    s.strips = {plain,
                strip("Keys", hostmodel::TrackKind::Audio, 2, 10, true),
                strip("Drums", hostmodel::TrackKind::Folder, 3, 20, false),
                strip("Horns", hostmodel::TrackKind::Folder, 4, 14, true),
                strip("Verb", hostmodel::TrackKind::Aux, 5, 7, false),
                strip("Delay", hostmodel::TrackKind::Aux, 6, 9, true)};
    return s;
}

QString colorEntry(const char *key, const QColor &c)
{
    return QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
        .arg(QLatin1String(key))
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

struct Theme
{
    QString name = QStringLiteral("Night");
    bool keys = true;
    QString more;                                         // further settings
    QStringList withoutImages;                            // images taken out of the bundle
    std::function<void(const QString &host)> prepareHost; // changes to the installed host
};

// The face colours of the bundle's panner and fader images, and the host's own fader knob.
const QColor kFaceColors[] = {QColor::fromRgbF(0.35, 0.35, 0.37), QColor::fromRgbF(0.85, 0.85, 0.87)};
const QColor kHostFaderKnob = QColor::fromRgbF(0.62, 0.62, 0.65);

class MixerEndToEnd : public ::testing::TestWithParam<const char *>
{
protected:
    // The hosts before 10.7 load the oldest build; before 10.8 the builds of 10.7 and 10.7.5.
    static bool oldest() { return QString::fromLatin1(GetParam()).startsWith(QLatin1String("10.6.")); }
    static bool beforeLegendColours()
    {
        const QString host = QString::fromLatin1(GetParam());
        return oldest() || host.startsWith(QLatin1String("10.7."));
    }

    // A host with or without the bundle showing the song; its mixer window rendered once.
    QImage run(const Theme *theme, const char *window = "mixer")
    {
        const hostinstaller::Result r =
            hostinstaller::install(QString::fromLatin1(GetParam()), standardpaths::applications());
        EXPECT_TRUE(r) << r.error.toStdString();
        if (theme && theme->prepareHost)
            theme->prepareHost(r.bundlePath);
        const QString bundle = testsupport::plugInHelperBundle(r.bundlePath);
        QDir(bundle).removeRecursively();
        if (theme) {
            EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
            for (const QString &name : theme->withoutImages)
                EXPECT_TRUE(QFile::remove(bundle + QStringLiteral("/Contents/Resources/") + name +
                                          QStringLiteral(".png")))
                    << name.toStdString();
            EXPECT_TRUE(testsupport::selectTheme(theme->name));
            QString entries = theme->more;
            if (theme->keys)
                for (const Key &k : kKeys)
                    entries += colorEntry(k.name, k.color);
            EXPECT_TRUE(testsupport::writePlistEntries(exchange::pluginHelperFile(), entries));
        }
        const QString document = QDir::home().filePath(QStringLiteral("mixer.logicx"));
        EXPECT_TRUE(songfile::write(song(), document));
        HostProcess host(r.bundlePath);
        HostProcess::Options options;
        options.arguments = QStringList{document};
        if (!host.start(options)) {
            ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
            return {};
        }
        const QImage image = testsupport::renderedImage(
            host.request(QStringLiteral("render"), {{QStringLiteral("window"), QLatin1String(window)}}));
        if (qEnvironmentVariableIsSet("MIXER_DUMP"))
            image.save(qEnvironmentVariable("MIXER_DUMP"));
        EXPECT_TRUE(host.quit());
        return image;
    }

    // The pixel at a point of the window's content (y up).
    static QColor at(const QImage &image, double x, double y)
    {
        return image.pixelColor(int(x), int(kTitleBar + kContentHeight - y) - 1);
    }
    // Strip i's x in the window's content.
    static double stripX(int i) { return kStripsX + kStripWidth * i; }

    // Whether a pixel of that colour lies in the rectangle (content points, y up).
    static bool contains(const QImage &image, double x, double y, double w, double h, const QColor &c)
    {
        for (int py = int(kTitleBar + kContentHeight - (y + h)); py < int(kTitleBar + kContentHeight - y);
             ++py)
            for (int px = int(x); px < int(x + w); ++px)
                if (image.pixelColor(px, py).rgb() == c.rgb())
                    return true;
        return false;
    }
    // The same, each component within 2 of the colour's (images are scaled as they are drawn).
    static bool containsNear(const QImage &image, double x, double y, double w, double h, const QColor &c)
    {
        for (int py = int(kTitleBar + kContentHeight - (y + h)); py < int(kTitleBar + kContentHeight - y);
             ++py)
            for (int px = int(x); px < int(x + w); ++px) {
                const QColor p = image.pixelColor(px, py);
                if (std::abs(p.red() - c.red()) <= 2 && std::abs(p.green() - c.green()) <= 2 &&
                    std::abs(p.blue() - c.blue()) <= 2)
                    return true;
            }
        return false;
    }
    static bool containsFace(const QImage &image, double x, double y, double w, double h)
    {
        for (const QColor &c : kFaceColors)
            if (containsNear(image, x, y, w, h, c))
                return true;
        return false;
    }
};

TEST_P(MixerEndToEnd, eachElementShowsItsKeysColour)
{
    const Theme theme;
    const QImage image = run(&theme);
    ASSERT_FALSE(image.isNull());
    // A selected strip lights its labels with it.
    struct Strip
    {
        const char *background;
        const char *emptySlot;
        const char *name;
        const char *label;
    };
    const Strip strips[] = {
        {"stripBackgroundColor", "emptySlotBGColor", "nameAndNumberTitleColor", "typeAndNumberTitleColor"},
        {"stripHighlightBackgroundColor", "emptySlotSelectedBGColor", "nameAndNumberTitleHighlightColor",
         "typeAndNumberTitleHighlightColor"},
        {"folderStripBackgroundColor", "emptySlotBGColor", "nameAndNumberTitleColor",
         "typeAndNumberTitleColor"},
        {"folderStripHighlightBackgroundColor", "emptySlotSelectedBGColor",
         "nameAndNumberTitleHighlightColor", "typeAndNumberTitleHighlightColor"},
        {"auxStripBackgroundColor", "emptySlotBGColor", "nameAndNumberTitleColor", "typeAndNumberTitleColor"},
        {"auxStripHighlightBackgroundColor", "emptySlotSelectedBGColor", "nameAndNumberTitleHighlightColor",
         "typeAndNumberTitleHighlightColor"},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double x = stripX(i);
        const Strip &s = strips[i];
        // Every second strip is selected, and its controls light with it.
        const bool lit = i % 2;
        const auto pick = [lit](const char *plain, const char *highlighted) {
            return keyColor(lit ? highlighted : plain);
        };
        EXPECT_EQ(at(image, x + 50, 150), keyColor(s.background)) << "strip background";
        EXPECT_EQ(at(image, x + 1, 150), keyColor("stripBorderColor")) << "border";
        // The oldest build swaps the mixer contents view's background when such a view is made,
        // and the launch document's mixer exists before any build enters: it keeps the host's.
        EXPECT_EQ(at(image, x + 0.2, 150) == keyColor("mixerBackgroundColor"), !oldest())
            << "mixer between strips";
        // The last insert slot is empty on every strip: its frame in the slot colour.
        EXPECT_EQ(at(image, x + 35, 396 + 8), keyColor(s.emptySlot)) << "empty slot";
        EXPECT_TRUE(contains(image, x + 4, 18, 62, 16, keyColor(s.name))) << "name";
        EXPECT_TRUE(contains(image, x + 4, 2, 62, 14, keyColor(s.name))) << "number";
        EXPECT_TRUE(contains(image, x + 4, 36, 62, 14, keyColor(s.label))) << "type label";
        EXPECT_TRUE(contains(image, x + 4, 60, 22, 170,
                             keyColor(i % 2 ? "scaleNumberHighlightColor" : "scaleNumberColor")))
            << "scale numbers";
        EXPECT_TRUE(contains(image, x + 28, 60, 6, 170,
                             keyColor(i % 2 ? "scale0DBTickMarkHighlightColor" : "scale0DBTickMarkColor")))
            << "0 dB tick";
        EXPECT_TRUE(contains(image, x + 28, 60, 6, 170,
                             keyColor(i % 2 ? "scaleTickMarkHighlightColor" : "scaleTickMarkColor")))
            << "ticks";
        EXPECT_TRUE(contains(image, x + 4, 496, 62, 16, keyColor("settingButtonTitleColor"))) << "setting";
        EXPECT_TRUE(contains(image, x + 4, 320, 62, 16, keyColor("outputButtonTitleColor"))) << "output";
        // The first strip's pan control is the surround panner (below).
        if (i > 0) {
            EXPECT_TRUE(
                contains(image, x + 30, 284, 12, 4,
                         pick("pannerKnobMeterBackgroundColor", "pannerKnobMeterBackgroundHighlightColor")))
                << "pan ring";
            EXPECT_EQ(at(image, x + 36, 276),
                      pick("pannerKnobBackgroundColor", "pannerKnobBackgroundHighlightColor"))
                << "pan cap";
            EXPECT_TRUE(contains(image, x + 34, 282, 4, 2, keyColor("stereoPannerKnobFillColor")))
                << "spread";
        }
        EXPECT_TRUE(contains(image, x + 52, 252, 8, 4,
                             pick("sendKnobMeterBackgroundColor", "sendKnobMeterBackgroundHighlightColor")))
            << "send ring";
        EXPECT_EQ(at(image, x + 56, 246), pick("sendKnobBackgroundColor", "sendKnobBackgroundHighlightColor"))
            << "send cap";
        // The peak displays show the normal, maximum and warning levels in turn.
        const char *const peakKeys[] = {"normalPeakLevelTitleColor", "maxPeakLevelTitleColor",
                                        "warningPeakLevelTitleColor"};
        EXPECT_TRUE(contains(image, x + 38, 212, 28, 12, keyColor(peakKeys[i % 3]))) << "peak";
        EXPECT_TRUE(contains(image, x + 4, 236, 20, 12, keyColor("emptyGroupLabelColor"))) << "empty group";
        EXPECT_EQ(at(image, x + 41, 100), keyColor("GainReductionBackgroundColor")) << "gain reduction";
        EXPECT_EQ(at(image, x + 41, 160),
                  pick("UnselectedGainReductionFillColor", "SelectedGainReductionFillColor"))
            << "gain reduction fill";
        // The oldest build has no symbol button colouring: the glyphs keep the host's colours.
        EXPECT_EQ(contains(image, x + 48, 130, 16, 12, keyColor("GlyphSymbolsColor")), !oldest())
            << "mute glyph";
        // Input monitoring shows its glyph in the host's blink colour; record is armed.
        EXPECT_EQ(contains(image, x + 48, 98, 16, 12, keyColor("InputMonitorBlinkOnGlyphSymbolColor")),
                  !oldest())
            << "monitoring glyph";
        EXPECT_EQ(contains(image, x + 48, 82, 16, 12, keyColor("RecordBlinkOnGlyphSymbolColor")), !oldest())
            << "record glyph";
        EXPECT_TRUE(contains(image, x + 4, 337, 62, 12, keyColor("emptyEQLabelColor"))) << "EQ title";
        EXPECT_EQ(at(image, x + 51, 195), keyColor("VUMeterBackground")) << "meter texture";
    }
    // The one surround panner, drawn by the bundle in its grid and background. The oldest build
    // replaces only the background drawing, and the host draws its spread region over it.
    EXPECT_EQ(at(image, stripX(0) + 36, 276) == keyColor("surroundPannerKnobBackgroundColor"), !oldest())
        << "surround background at the centre";
    EXPECT_TRUE(contains(image, stripX(0) + 16, 256, 40, 40, keyColor("surroundPannerKnobBackgroundColor")))
        << "surround background";
    EXPECT_TRUE(contains(image, stripX(0) + 16, 256, 40, 40, keyColor("surroundPannerKnobGridColor")))
        << "surround grid";
    // The empty send slots' titles, and the plain strip's send.
    EXPECT_TRUE(contains(image, stripX(1) + 4, 370, 62, 16, keyColor("emptySlotButtonLabelColor")))
        << "slot title";
    bool sendTitle = false;
    for (const char *key : {"sendButtonTitleColor", "sendButtonLowLatencyTitleColor"})
        sendTitle = sendTitle || contains(image, stripX(0) + 4, 370, 62, 16, keyColor(key));
    EXPECT_TRUE(sendTitle) << "send";
    // The builds before 10.8 leave the legend view's background to the host.
    EXPECT_EQ(at(image, 30, 10) == keyColor("componentsLabelBackgroundColor"), !beforeLegendColours())
        << "legend";
    // The 11.1 build leaves the legend's label text to the host's legend items (from 11.2) and to the
    // refresh of windows already open, so on 11.1.0 a legend made after loading keeps the host's text.
    const bool labelsColouredOnMove = QString::fromLatin1(GetParam()) != QLatin1String("11.1.0");
    for (const double y : {496.0, 476.0, 456.0, 370.0, 320.0, 300.0, 120.0}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(contains(image, 4, y, 62, 16, keyColor("componentsLabelColor")), labelsColouredOnMove)
            << "legend label";
    }
}

// The strips take their track's colour at alpha 0.4 over the mixer's background; the track colour
// is the one the name label shows.
TEST_P(MixerEndToEnd, trackColoursAtOpacity40)
{
    Theme theme;
    theme.keys = false;
    theme.more = QStringLiteral("<key>useTrackColorAsStripBackground</key><true/>"
                                "<key>UseTrackColor_MixerOpacity</key><integer>40</integer>") +
                 colorEntry("mixerBackgroundColor", QColor(0, 0, 0));
    const QImage image = run(&theme);
    ASSERT_FALSE(image.isNull());
    const QColor track = at(image, stripX(0) + 5, 19);
    const QColor strip = at(image, stripX(0) + 50, 150);
    // Over the mixer's background between the strips: the theme's black, except on the oldest
    // hosts, whose launch mixer keeps the host's background (see eachElementShowsItsKeysColour).
    const QColor background = at(image, stripX(1) + 0.2, 150);
    if (!oldest()) {
        EXPECT_EQ(background, QColor(0, 0, 0));
    }
    EXPECT_NEAR(strip.red(), track.red() * 0.4 + background.red() * 0.6, 1.5);
    EXPECT_NEAR(strip.green(), track.green() * 0.4 + background.green() * 0.6, 1.5);
    EXPECT_NEAR(strip.blue(), track.blue() * 0.4 + background.blue() * 0.6, 1.5);
    EXPECT_NE(track, background);
}

// With images the panners, knobs, caps and faders show the bundle's images by track type and
// selection. The pictures of the per-type panner and fader images are alike, so the run leaves some
// out of the bundle: a strip whose image is missing shows none, which names the image it asked for.
TEST_P(MixerEndToEnd, imagesByTrackTypeAndSelection)
{
    Theme theme;
    theme.more = QStringLiteral("<key>useImagesToDrawKnob</key><true/>");
    theme.withoutImages = {
        QStringLiteral("mixer_panner_stereo_bg_aux"), QStringLiteral("mixer_panner_knob_aux"),
        QStringLiteral("mixer_panner_pointer_aux"), QStringLiteral("mixer_fader_folder_sel")};
    const QImage image = run(&theme);
    ASSERT_FALSE(image.isNull());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double x = stripX(i);
        const bool lit = i % 2;
        if (i > 0) {
            // The plain aux strip (4) asked for the aux images, which are missing.
            EXPECT_EQ(containsFace(image, x + 24, 264, 24, 24), i != 4) << "pan images";
            EXPECT_FALSE(contains(
                image, x + 24, 264, 24, 24,
                keyColor(lit ? "pannerKnobMeterBackgroundHighlightColor" : "pannerKnobMeterBackgroundColor")))
                << "no pan ring";
            EXPECT_FALSE(
                contains(image, x + 24, 264, 24, 24,
                         keyColor(lit ? "pannerKnobBackgroundHighlightColor" : "pannerKnobBackgroundColor")))
                << "no pan cap";
        }
        EXPECT_TRUE(
            containsNear(image, x + 46, 236, 20, 20,
                         lit ? QColor::fromRgbF(0.70, 0.35, 0.75) : QColor::fromRgbF(0.60, 0.30, 0.65)))
            << "send ring image";
        EXPECT_TRUE(
            containsNear(image, x + 52, 242, 8, 8,
                         lit ? QColor::fromRgbF(0.85, 0.70, 0.25) : QColor::fromRgbF(0.75, 0.60, 0.20)))
            << "send cap image";
        // The selected folder strip (3) asked for the selected folder fader, which is missing.
        EXPECT_EQ(containsFace(image, x + 56, 172, 12, 24), i != 3) << "fader image";
        EXPECT_EQ(containsNear(image, x + 56, 172, 12, 24, kHostFaderKnob), i == 3) << "host's fader knob";
    }
    EXPECT_TRUE(containsNear(image, stripX(0) + 16, 256, 40, 40, QColor::fromRgbF(0.20, 0.45, 0.70)))
        << "surround image";
}

// Shared types ask for the shared panner image and keep the host's fader knob.
TEST_P(MixerEndToEnd, sharedTypesUseTheSharedPannerImageAndTheHostsFader)
{
    Theme theme;
    theme.more =
        QStringLiteral("<key>useImagesToDrawKnob</key><true/>"
                       "<key>useSharedPanner?aux</key><true/><key>useSharedFader?folder</key><true/>");
    theme.withoutImages = {QStringLiteral("mixer_panner_stereo_bg_aux"),
                           QStringLiteral("mixer_panner_knob_aux"),
                           QStringLiteral("mixer_panner_pointer_aux")};
    const QImage image = run(&theme);
    ASSERT_FALSE(image.isNull());
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double x = stripX(i);
        EXPECT_TRUE(containsFace(image, x + 24, 264, 24, 24)) << "pan images";
        const bool folder = i == 2 || i == 3;
        EXPECT_EQ(containsFace(image, x + 56, 172, 12, 24), !folder) << "fader image";
        EXPECT_EQ(containsNear(image, x + 56, 172, 12, 24, kHostFaderKnob), folder) << "host's fader knob";
    }
}

// Without its background key the surround panner is drawn by the host, in the bundle's border and
// fill colours.
TEST_P(MixerEndToEnd, surroundPannerWithoutBackgroundKey_isDrawnByTheHostInTheBorderAndFillKeys)
{
    const QColor border(250, 140, 0);
    const QColor fill(0, 140, 250);
    const QColor grid(140, 250, 0);
    Theme theme;
    theme.keys = false;
    theme.more = colorEntry("surroundPannerKnobBorderColor", border) +
                 colorEntry("surroundPannerKnobFillColor", fill) +
                 colorEntry("surroundPannerKnobGridColor", grid);
    const QImage image = run(&theme);
    ASSERT_FALSE(image.isNull());
    const double x = stripX(0);
    // The host's spread region in the fill colour round the centre, its value indicator above it.
    EXPECT_EQ(at(image, x + 36, 276), fill) << "spread fill";
    EXPECT_TRUE(contains(image, x + 16, 256, 40, 40, border)) << "value indicator and spread outline";
    EXPECT_FALSE(contains(image, x + 16, 256, 40, 40, grid)) << "no grid";
}

// A plug-in group's button image set, as an apply adds it to the host's mixer sets, with its image
// in one colour of its own.
void addGroupImageSet(const QString &host, const QColor &color)
{
    const QString resources =
        host + QStringLiteral("/Contents/Frameworks/MAMixer.framework/Versions/A/Resources/");
    const QString list = resources + QStringLiteral("MAMixerAssetMapping.plist");
    std::optional<PlistDict> root = plist::readDictionaryFile(list);
    ASSERT_TRUE(root);
    PlistValue *sets = root->find(QStringLiteral("AssetSets"));
    ASSERT_TRUE(sets && sets->isDict());
    PlistValue *buttons = sets->dict().find(QStringLiteral("Buttons"));
    ASSERT_TRUE(buttons && buttons->isDict());
    buttons->dict().insert(QStringLiteral("AudioPlugIn_1"),
                           PlistValue(PlistDict{{"#SELF", PlistValue("mixer_insert_group_1")},
                                                {"segments", PlistValue(qint64(3))}}));
    ASSERT_TRUE(plist::writeFile(list, PlistValue(*root)));
    QImage image(62, 16, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(resources + QStringLiteral("mixer_insert_group_1.png")));
}

// The plain strip's insert is in a group: its button shows the group's image set and its title the
// group's on colour; the empty slots keep theirs.
TEST_P(MixerEndToEnd, groupedInsertShowsItsGroupsImageSetAndTitleColour)
{
    if (oldest())
        GTEST_SKIP() << "the oldest hosts have no mixer framework to hold the group's image set, and the "
                        "oldest build leaves button images to the host";
    const QColor groupImage(0, 200, 120);
    const QColor onText(255, 255, 0);
    Theme theme;
    theme.prepareHost = [&](const QString &host) {
        addGroupImageSet(host, groupImage);
    };
    // The insert's plug-in: type "aufx", subtype "comp", manufacturer "Loop", keyed as an installed
    // component's identifier (subtype, type, manufacturer).
    theme.more =
        QStringLiteral("<key>PluginGroupMapV2</key><dict><key>0x636F6D70:0x61756678:0x4C6F6F70</key><dict>"
                       "<key>image</key><string>AudioPlugIn_1</string>"
                       "<key>onTextColorStr</key><string>sRGBColor:{255, 255, 0, 100}</string>"
                       "<key>offTextColorStr</key><string>sRGBColor:{255, 0, 255, 100}</string>"
                       "</dict></dict>");
    const QImage image = run(&theme);
    const QImage host = run(nullptr);
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(host.isNull());
    const double x = stripX(0);
    EXPECT_TRUE(contains(image, x + 4, 456, 62, 16, groupImage)) << "group image set";
    EXPECT_TRUE(contains(image, x + 4, 456, 62, 16, onText)) << "group title colour";
    EXPECT_FALSE(contains(host, x + 4, 456, 62, 16, groupImage)) << "the host's own image set";
    EXPECT_FALSE(contains(image, x + 4, 436, 62, 16, groupImage)) << "an empty slot";
}

TEST_P(MixerEndToEnd, defaultThemeRendersAsTheHostWithoutTheBundle)
{
    Theme theme;
    theme.name = QStringLiteral("Default");
    const QImage with = run(&theme);
    const QImage without = run(nullptr);
    ASSERT_FALSE(with.isNull());
    EXPECT_EQ(with, without);
}

// The notes area: the note pad and the notes list's button matrix in their keys' colours, the
// list's own rows as the host draws them.
TEST_P(MixerEndToEnd, notesAreaNotePadAndButtonMatrix)
{
    const Theme theme;
    const QImage image = run(&theme, "notes");
    const QImage host = run(nullptr, "notes");
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(host.isNull());
    // The window: 300 x 220 points of content, the pad over y 100..220, the list below, its
    // button matrix y 0..24.
    const auto pixel = [](const QImage &i, double x, double y) {
        return i.pixelColor(int(x), int(kTitleBar + 220 - y) - 1);
    };
    // The oldest build has no notes-area colouring: it shows as the host draws it.
    EXPECT_EQ(pixel(image, 150, 150), oldest() ? pixel(host, 150, 150) : keyColor("ListArea_NotePad_BG"))
        << "note pad";
    EXPECT_EQ(pixel(image, 150, 20),
              oldest() ? pixel(host, 150, 20) : keyColor("ListAreabuttonMatrixBackgroundColor"))
        << "button matrix";
    EXPECT_EQ(pixel(image, 150, 60), pixel(host, 150, 60)) << "the list's rows";
    EXPECT_NE(pixel(host, 150, 150), keyColor("ListArea_NotePad_BG"));
    Theme defaultTheme;
    defaultTheme.name = QStringLiteral("Default");
    EXPECT_EQ(run(&defaultTheme, "notes"), host);
}

// The base build's hosts, 11.1.0 for the build of host 11.1 and later, which these checks see as
// the base build, and one host each for the oldest build and the builds of 10.7 and 10.7.5.
INSTANTIATE_TEST_SUITE_P(Hosts, MixerEndToEnd,
                         ::testing::Values("10.8.1", "11.0.1", "11.1.0", "10.6.3", "10.7.0", "10.7.9"),
                         testsupport::hostVersionCaseName);

} // namespace
