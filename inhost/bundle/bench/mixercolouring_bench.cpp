// The mixer window of a stand-in host (32 strips of every kind, plug-ins and sends) drawn by the
// host alone, then with the bundle's mixer colouring under a theme that sets every mixer key, with
// images on and the title image cache warm; prints the ratio. The host's own drawing runs first:
// the bundle's replacements stay for the process. Runs in a temporary home: the host installation
// and the settings files go there. Run it with TINTORA_STANDIN_HOST=build/bin/standin-host (the
// installer copies that program).

#include "bench/benchisolation.h"
#include "bench/standinbench.h"
#include "bench/timesreporter.h"
#include "categorytable.h"
#include "foundation/memoryreuse.h"
#include "foundation/standardpaths.h"
#include "hostapplication.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using rt::operator""_sel;

// Borrowed pointer: main sets it after the launch and keeps the owning unique_ptr until it
// returns. The benchmarks use it without a null check, so none may run before that assignment.
HostApplication *g_host = nullptr;

// The mixer window's content drawn whole into a bitmap, as a window update draws it.
standin::Obj renderMixer()
{
    const standin::Obj content =
        rt::send<standin::Obj>(g_host->window(QStringLiteral("mixer")), "contentView"_sel);
    // The same rectangle goes to both calls below, since the bitmap is made to fit it and the view
    // then draws that area into it. A new bitmap is made on each call, so its allocation counts in
    // both benchmarks' times.
    const rt::Rect bounds = rt::send<rt::Rect>(content, "bounds"_sel);
    const standin::Obj bitmap =
        rt::send<standin::Obj>(content, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
    rt::send(content, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap.get());
    return bitmap;
}

// Measures whatever methods are in place when it runs, so it stands for the host's own drawing
// only as long as installMixerColouring has not been called in this process.
void hostAlone(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderMixer());
        // Drained inside the timed loop, so that work the drawing put on the main queue is paid
        // for by the iteration that caused it and does not pile up over the run.
        hk::testing::drainMainQueue();
    }
}
// The function name becomes the benchmark's name, which main passes as a string to order the run
// and to fetch the time; rename both together.
BENCHMARK(hostAlone)->Unit(benchmark::kMillisecond);

// The rows of the mixer's categories, with images on.
void installMixerColouring()
{
    // The library may call a benchmark function several times while it looks for an iteration
    // count, so the flag keeps the rows from being installed again on later calls.
    static bool done = false;
    if (done)
        return;
    done = true;
    bundle::registerLoaderClass();
    bundle::registerRows(bundle::categoryTable());
    bundle::InstallOptions options;
    // This switch is passed to installRow, while the knob images have a key of their own in
    // themeEntries.
    options.useImagesToDraw = true;
    for (const bundle::CategoryRow &row : bundle::categoryTable()) {
        // Rows are chosen by exclusion: a category added to the table joins this benchmark by
        // itself. MAView is the arrange area's category and has its own benchmark.
        const QLatin1String name(row.categoryClass);
        if (name != QLatin1String("NSString") && name != QLatin1String("MAView"))
            bundle::installRow(row, options);
    }
}

void withMixerTheme(benchmark::State &state)
{
    installMixerColouring();
    // Caches warm: the slot title images made once before timing.
    renderMixer();
    // Work queued by the warm-up drawing is finished here, or the first timed iteration would pay
    // for it.
    hk::testing::drainMainQueue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderMixer());
        hk::testing::drainMainQueue();
    }
}
BENCHMARK(withMixerTheme)->Unit(benchmark::kMillisecond);

// Every mixer key of the theme in a colour of its own.
QString themeEntries()
{
    static const char *const keys[] = {"mixerBackgroundColor",
                                       "stripBackgroundColor",
                                       "folderStripBackgroundColor",
                                       "auxStripBackgroundColor",
                                       "stripHighlightBackgroundColor",
                                       "folderStripHighlightBackgroundColor",
                                       "auxStripHighlightBackgroundColor",
                                       "stripBorderColor",
                                       "typeAndNumberTitleColor",
                                       "typeAndNumberTitleHighlightColor",
                                       "pannerTitleColor",
                                       "pannerTitleHighlightColor",
                                       "nameAndNumberTitleColor",
                                       "nameAndNumberTitleHighlightColor",
                                       "scaleNumberColor",
                                       "scaleNumberHighlightColor",
                                       "scale0DBTickMarkColor",
                                       "scale0DBTickMarkHighlightColor",
                                       "scaleTickMarkColor",
                                       "scaleTickMarkHighlightColor",
                                       "emptySlotBGColor",
                                       "emptySlotSelectedBGColor",
                                       "emptySlotButtonLabelColor",
                                       "InputInstButtonTitleColor",
                                       "InputInstButtonTitleHighlightColor",
                                       "InputInstButtonBypassTitleColor",
                                       "InputInstButtonBypassHighlightTitleColor",
                                       "InputInstButtonDimTitleColor",
                                       "audioFXInsertButtonTitleColor",
                                       "audioFXInsertButtonTitleHighlightColor",
                                       "audioFXInsertButtonBypassTitleColor",
                                       "audioFXInsertButtonBypassHighlightTitleColor",
                                       "audioFXInsertButtonLowLatencyTitleColor",
                                       "audioFXInsertButtonLowLatencyTitleHighlightColor",
                                       "audioFXInsertButtonTitleDimColor",
                                       "sendButtonTitleColor",
                                       "sendButtonTitleHighlightColor",
                                       "sendButtonBypassTitleColor",
                                       "sendButtonBypassHighlightTitleColor",
                                       "sendButtonLowLatencyTitleColor",
                                       "sendButtonLowLatencyTitleHighlightColor",
                                       "settingButtonTitleColor",
                                       "settingOffButtonTitleColor",
                                       "outputButtonTitleColor",
                                       "inputButtonTitleColor",
                                       "automationReadTitleColor",
                                       "automationTouchTitleColor",
                                       "automationLatchTitleColor",
                                       "automationWriteTitleColor",
                                       "automationBypassColor",
                                       "componentsLabelColor",
                                       "componentsLabelBackgroundColor"};
    QString entries = QStringLiteral("<key>useImagesToDrawKnob</key><true/>");
    int n = 0;
    for (const char *key : keys) {
        // Counted from 1, so the first key gets {14, 197, 41} and the 52nd {218, 44, 92}. Red
        // grows fastest: a 62nd key would get 258, above 255, so a longer list needs smaller
        // steps.
        ++n;
        // The arg calls fill the markers one after another, the key first, so a key must not
        // itself contain a percent sign followed by a digit.
        entries += QStringLiteral("<key>%1</key><string>sRGBColor:{%2, %3, %4, 100}</string>")
                       .arg(QLatin1String(key))
                       .arg(10 + n * 4)
                       .arg(200 - n * 3)
                       .arg(40 + n);
    }
    return entries;
}

hostmodel::Song benchSong()
{
    hostmodel::Song song;
    song.name = QStringLiteral("Bench");
    const hostmodel::TrackKind kinds[] = {hostmodel::TrackKind::Audio, hostmodel::TrackKind::Instrument,
                                          hostmodel::TrackKind::Aux, hostmodel::TrackKind::Bus,
                                          hostmodel::TrackKind::Folder};
    for (int i = 0; i < 32; ++i) {
        hostmodel::MixerStrip strip;
        strip.name = QStringLiteral("Strip %1").arg(i + 1);
        // The divisor must match the length of kinds. Strips 0 to 4 get one of each kind, then the
        // sequence repeats.
        strip.kind = kinds[i % 5];
        strip.number = i + 1;
        // Stays within 0 to 23; strip 24 starts again at 0.
        strip.colorIndex = i % 24;
        // True for i = 3, 10, 17, 24 and 31, which are a bus, an audio, an aux, a folder and an
        // instrument strip, so one strip of each kind is drawn selected.
        strip.selected = i % 7 == 3;
        if (strip.kind == hostmodel::TrackKind::Instrument)
            strip.instrument = QStringLiteral("Synth");
        // Gives 0 to 3 inserts in turn, 48 over the 32 strips. For i = 3 they are FX 1, FX 2 and
        // FX 3, with the last field true, false, true.
        for (int k = 0; k < i % 4; ++k)
            strip.inserts.push_back({QStringLiteral("FX %1").arg(k + 1), 0x61756678,
                                     0x636f6d70u + unsigned(k), 0x4c6f6f70, k % 2 == 0});
        if (i % 2)
            strip.sends.push_back({QStringLiteral("Bus 1")});
        song.strips.push_back(strip);
    }
    return song;
}

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the stand-in host does
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // Comes before the first use of a standard path, so that the installation and the settings
    // below land under the temporary root.
    isolateBenchmark(root.path());
    // Must be set before the application object is constructed, because Qt picks its platform
    // plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString bundle = standinbench::installHost(QStringLiteral("11.0.1"), standardpaths::applications());
    if (bundle.isEmpty())
        return 1;
    hk::setMainBundlePath(bundle);
    // The settings are on disk before the host launches and before the colouring is installed, so
    // both start with the theme in place.
    if (!standinbench::writeThemeSettings(themeEntries()))
        return 1;
    // Declared after root and app, so it is destroyed before them: the host goes while the
    // application object and its files still exist.
    const std::unique_ptr<HostApplication> host = standinbench::launchWithSong(benchSong());
    if (!host)
        return 1;
    g_host = host.get();

    TimesReporter reporter;
    standinbench::runHostOwnFirst(reporter, "hostAlone");
    const double alone = reporter.time("hostAlone"), themed = reporter.time("withMixerTheme");
    // Requiring both times to be positive also keeps the division away from zero. With 5 ms alone
    // and 8 ms themed it prints 1.60x.
    if (alone > 0 && themed > 0)
        std::printf("mixer window (32 strips) with the theme / host alone: %.2fx\n", themed / alone);
    benchmark::Shutdown();
    // The ratio does not affect the exit code; 1 is returned only when the setup fails.
    return 0;
}
