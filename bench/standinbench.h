#pragma once

// Set-up shared by the benchmarks that draw a stand-in host's windows in this process: a generated
// host of one release, the settings a themed host reads, and a song open at launch. Call after
// isolateBenchmark, so that all of it goes below the benchmark's temporary root.

#include "common/exchangepaths.h"
#include "hostapplication.h"
#include "hostinstaller.h"
#include "hostkit/testing.h"
#include "model/songfile.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace standinbench {

// The bundle path of a stand-in host of `version` generated in `folder`; empty, after saying why on
// stderr, when it cannot be made.
inline QString installHost(const QString &version, const QString &folder)
{
    const hostinstaller::Result installed = hostinstaller::install(version, folder);
    if (!installed) {
        std::fprintf(stderr, "cannot install a stand-in host: %s\n", qPrintable(installed.error));
        return {};
    }
    return installed.bundlePath;
}

// Selects the theme "Night" and gives the plug-in helper's settings `helperEntries` (plist entries).
inline bool writeThemeSettings(const QString &helperEntries)
{
    return testsupport::writePlistEntries(
               exchange::applicationPreferencesFile(),
               QStringLiteral("<key>kLastSelectedTheme</key><string>Night</string>")) &&
           testsupport::writePlistEntries(exchange::pluginHelperFile(), helperEntries);
}

// 20 tracks of 24 points with colours cycling and the fourth selected; each holds region "A" (three
// bars from bar 1 to 4) and, with `secondRegion`, region "B" (four bars from bar 6 to 8).
inline hostmodel::Song arrangeSong(bool secondRegion)
{
    hostmodel::Song song;
    song.name = QStringLiteral("Bench");
    song.bars = 16;
    for (int t = 0; t < 20; ++t) {
        hostmodel::Track track;
        track.name = QStringLiteral("Track %1").arg(t + 1);
        track.colorIndex = t % 24;
        track.height = 24;
        track.selected = t == 3;
        track.regions.push_back({QStringLiteral("A"), 1.0 + (t % 4), 3});
        if (secondRegion)
            track.regions.push_back({QStringLiteral("B"), 6.0 + (t % 3), 4});
        song.tracks.push_back(track);
    }
    song.strips = hostmodel::Song::stripsForTracks(song.tracks);
    return song;
}

// A host started in this process with `song` open and its launch work run; null when the song
// cannot be written or the host does not start.
inline std::unique_ptr<HostApplication> launchWithSong(const hostmodel::Song &song)
{
    const QString document = QDir::home().filePath(QStringLiteral("bench.logicx"));
    if (!songfile::write(song, document)) {
        std::fprintf(stderr, "cannot write the song %s\n", qPrintable(document));
        return nullptr;
    }
    HostApplication::Options options;
    options.documents = {document};
    auto host = std::make_unique<HostApplication>(options);
    if (!host->launch())
        return nullptr;
    hk::testing::drainMainQueue();
    return host;
}

// Runs the benchmarks `hostOwn` matches (a pattern of whole names: the host's own drawing), then
// every other one. The bundle's replacements, once installed, stay for the process, so the host's
// own drawing is timed first whatever order (random interleaving included) the command line asks
// for. A filter given on the command line is run as it stands.
inline void runHostOwnFirst(benchmark::BenchmarkReporter &reporter, const std::string &hostOwn)
{
    if (const std::string asked = benchmark::GetBenchmarkFilter();
        !asked.empty() && asked != "." && asked != "all") {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        return;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter, "^(" + hostOwn + ")$");
    benchmark::RunSpecifiedBenchmarks(&reporter, "-^(" + hostOwn + ")$");
}

} // namespace standinbench
