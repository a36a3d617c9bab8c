/*
 * Tests the project documents through real files in the home directory. Some tests write a song
 * and read it back; others build property lists by hand, to reach input that a song cannot
 * express, such as missing entries, wrong kinds and oversized lists. Refusal is tested with tables
 * of named cases, and a last test checks that the limits themselves are still accepted.
 */
#include "foundation/plistio.h"
#include "model/songfile.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace hostmodel;

namespace {

// Gives an absolute path in the home directory. Tests use different file names, so one does not
// read what another left behind.
QString docPath(const char *name)
{
    return QDir::home().filePath(QString::fromLatin1(name));
}

} // namespace

TEST(SongFile, roundTrip_keepsEverything)
{
    Song demo = Song::demo();
    // These changes differ from the defaults of Song. An entry lost on the way would come back as
    // its default and fail the comparison below.
    demo.headerConfig.elementsShown[TrackHeaderConfig::kColorBars] = false;
    demo.headerConfig.showTrackNumbers = false;
    demo.controlSurfaceBars = 2;
    // The largest 32-bit code; handled as a signed 32-bit number it would become -1.
    demo.strips[0].inserts[0].type = 0xFFFFFFFFu;
    const QString path = docPath("demo.logicx");
    ASSERT_TRUE(songfile::write(demo, path));

    const std::optional<Song> read = songfile::read(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, demo.name);
    // Compared with the path and not with demo.filePath, which is empty because the demo song was
    // never saved or opened.
    EXPECT_EQ(read->filePath, path);
    EXPECT_EQ(read->cycleStartBar, 5);
    EXPECT_EQ(read->controlSurfaceBars, 2);
    EXPECT_EQ(read->headerConfig.elementsShown, demo.headerConfig.elementsShown);
    EXPECT_FALSE(read->headerConfig.showTrackNumbers);
    // ASSERT, not EXPECT, because the loop indexes both lists and must not run when their sizes
    // differ.
    ASSERT_EQ(read->tracks.size(), demo.tracks.size());
    for (std::size_t i = 0; i < demo.tracks.size(); ++i) {
        EXPECT_EQ(read->tracks[i].name, demo.tracks[i].name);
        EXPECT_EQ(read->tracks[i].kind, demo.tracks[i].kind);
        EXPECT_EQ(read->tracks[i].colorIndex, demo.tracks[i].colorIndex);
        EXPECT_EQ(read->tracks[i].selected, demo.tracks[i].selected);
        ASSERT_EQ(read->tracks[i].regions.size(), demo.tracks[i].regions.size());
        // Index 0 exists, as every track of the demo song has at least one region and the sizes
        // were just found equal.
        EXPECT_EQ(read->tracks[i].regions[0].startBar, demo.tracks[i].regions[0].startBar);
    }
    ASSERT_EQ(read->strips.size(), demo.strips.size());
    EXPECT_EQ(read->strips[0].inserts[0].type, 0xFFFFFFFFu);
    // The second insert of the first strip is the Compressor, which Song::demo() switches off.
    EXPECT_EQ(read->strips[0].inserts[1].on, false);
    EXPECT_EQ(read->strips.back().kind, TrackKind::Master);
}

// Each value set here differs from the default in song.h, so an expectation can hold only if the
// value itself came back. Keep to this when adding a field: one left at its default would pass
// even if it were never stored.
TEST(SongFile, roundTrip_keepsTheMixersAndArrangesStates)
{
    Song song = Song::demo();
    song.playheadBar = 3.5;
    song.marqueeStartBar = 2;
    song.marqueeEndBar = 4;
    song.editedTrack = 1;
    song.globalEvents = true;
    // Strip 1 belongs to Bass, an instrument track, so the instrument settings below suit its
    // kind.
    MixerStrip &strip = song.strips[1];
    strip.instrumentOn = false;
    strip.instrumentDim = true;
    PluginSlot arp;
    arp.name = QStringLiteral("Arp");
    arp.on = false;
    arp.dim = true;
    strip.midiInserts = {arp};
    PluginSlot eq;
    eq.name = QStringLiteral("EQ");
    eq.lowLatency = true;
    strip.inserts = {eq};
    // The values follow the order of SendSlot's members: bus, on, type, lowLatency. Type 2 is
    // post-pan, where the default 1 is post-fader.
    strip.sends = {{QStringLiteral("Bus 2"), false, 2, true}};
    strip.automation = AutomationMode::Latch;
    strip.automationOn = false;
    strip.panKnob = true;
    strip.inverseSpread = true;
    strip.inputGain = true;
    strip.settingOn = false;
    strip.gainReductionOn = false;
    strip.mute = StateButton::On;
    strip.solo = StateButton::Blinking;
    // Monitoring defaults to Blinking and record to On, unlike mute and solo, which default to
    // Off; hence the different values for these four.
    strip.monitoring = StateButton::Off;
    strip.record = StateButton::Blinking;
    const QString path = docPath("states.logicx");
    ASSERT_TRUE(songfile::write(song, path));

    const std::optional<Song> read = songfile::read(path);
    ASSERT_TRUE(read);
    // 3.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(read->playheadBar, 3.5);
    EXPECT_EQ(read->marqueeStartBar, 2);
    EXPECT_EQ(read->marqueeEndBar, 4);
    EXPECT_EQ(read->editedTrack, 1);
    EXPECT_TRUE(read->globalEvents);
    const MixerStrip &r = read->strips[1];
    EXPECT_FALSE(r.instrumentOn);
    EXPECT_TRUE(r.instrumentDim);
    // The size has to be right before element 0 is used, so a failure stops the test here.
    ASSERT_EQ(r.midiInserts.size(), 1u);
    EXPECT_EQ(r.midiInserts[0].name, QStringLiteral("Arp"));
    EXPECT_FALSE(r.midiInserts[0].on);
    EXPECT_TRUE(r.midiInserts[0].dim);
    ASSERT_EQ(r.inserts.size(), 1u);
    EXPECT_TRUE(r.inserts[0].lowLatency);
    ASSERT_EQ(r.sends.size(), 1u);
    EXPECT_EQ(r.sends[0].bus, QStringLiteral("Bus 2"));
    EXPECT_FALSE(r.sends[0].on);
    EXPECT_EQ(r.sends[0].type, 2);
    EXPECT_TRUE(r.sends[0].lowLatency);
    EXPECT_EQ(r.automation, AutomationMode::Latch);
    EXPECT_FALSE(r.automationOn);
    EXPECT_TRUE(r.panKnob);
    EXPECT_TRUE(r.inverseSpread);
    EXPECT_TRUE(r.inputGain);
    EXPECT_FALSE(r.settingOn);
    EXPECT_FALSE(r.gainReductionOn);
    EXPECT_EQ(r.mute, StateButton::On);
    EXPECT_EQ(r.solo, StateButton::Blinking);
    EXPECT_EQ(r.monitoring, StateButton::Off);
    EXPECT_EQ(r.record, StateButton::Blinking);
}

// Documents that name their sends by bus alone keep working: each is an active post-fader send.
TEST(SongFile, sendsGivenByBusName_areActivePostFaderSends)
{
    const QString path = docPath("sends.logicx");
    // Written as a raw property list, because songfile::write() starts from SendSlot objects and
    // this test needs plain bus names.
    ASSERT_TRUE(plist::writeFile(
        path, PlistValue(PlistDict{
                  {QStringLiteral("Strips"),
                   PlistArray{PlistDict{{QStringLiteral("Name"), QStringLiteral("One")},
                                        {QStringLiteral("Sends"), PlistArray{QStringLiteral("Bus 1")}}}}}})));
    const std::optional<Song> song = songfile::read(path);
    ASSERT_TRUE(song);
    // Exactly one: a document that lists strips gets no aux, output or master added.
    ASSERT_EQ(song->strips.size(), 1u);
    ASSERT_EQ(song->strips[0].sends.size(), 1u);
    EXPECT_EQ(song->strips[0].sends[0].bus, QStringLiteral("Bus 1"));
    EXPECT_TRUE(song->strips[0].sends[0].on);
    EXPECT_EQ(song->strips[0].sends[0].type, 1);
}

// The document holds one track with two entries and a single header flag, so everything else has
// to come from defaults.
TEST(SongFile, missingEntries_takeDefaults)
{
    const QString path = docPath("small.logicx");
    ASSERT_TRUE(plist::writeFile(
        path, PlistValue(PlistDict{
                  {QStringLiteral("Tracks"),
                   PlistArray{PlistDict{{QStringLiteral("Name"), QStringLiteral("One")},
                                        {QStringLiteral("Kind"), QStringLiteral("folder")}}}},
                  {QStringLiteral("TrackHeaderConfig"),
                   PlistDict{{QStringLiteral("trackelemShow"), PlistArray{false}}}},
              })));
    const std::optional<Song> song = songfile::read(path);
    ASSERT_TRUE(song);
    // Without a "Name" the song is called after its file, small.logicx.
    EXPECT_EQ(song->name, QStringLiteral("small"));
    EXPECT_EQ(song->bars, 16);
    ASSERT_EQ(song->tracks.size(), 1u);
    EXPECT_TRUE(song->tracks[0].isFolder());
    EXPECT_EQ(song->tracks[0].height, 44);
    // A short list changes only the elements it names.
    EXPECT_FALSE(song->headerConfig.elementsShown[0]);
    EXPECT_TRUE(song->headerConfig.elementsShown[TrackHeaderConfig::kColorBars]);
    // Without strips the mixer shows one per track, an aux, the output and the master.
    ASSERT_EQ(song->strips.size(), 4u);
    // The order is folder track, aux, stereo output, master, which puts the master at index 3.
    EXPECT_EQ(song->strips[0].kind, TrackKind::Folder);
    EXPECT_EQ(song->strips[3].kind, TrackKind::Master);
}

TEST(SongFile, brokenDocuments_areRefused)
{
    // Each case has one fault, so a refusal can be put down to it. The flag case uses the number
    // 1, which must not pass for true.
    const struct
    {
        const char *name;
        PlistDict content;
    } cases[] = {
        {"bars as text", {{QStringLiteral("Bars"), QStringLiteral("16")}}},
        {"bars out of range", {{QStringLiteral("Bars"), 0}}},
        {"unknown kind",
         {{QStringLiteral("Tracks"),
           PlistArray{PlistDict{{QStringLiteral("Kind"), QStringLiteral("video")}}}}}},
        {"track not a dictionary", {{QStringLiteral("Tracks"), PlistArray{QStringLiteral("Drums")}}}},
        {"flag not a boolean",
         {{QStringLiteral("TrackHeaderConfig"),
           PlistDict{{QStringLiteral("trackelemShow"), PlistArray{1}}}}}},
        {"plug-in code negative",
         {{QStringLiteral("Strips"),
           PlistArray{PlistDict{
               {QStringLiteral("Inserts"), PlistArray{PlistDict{{QStringLiteral("Type"), -1}}}}}}}}},
    };
    // Every case writes the same file, and the name printed on failure tells which one it was.
    for (const auto &c : cases) {
        const QString path = docPath("broken.logicx");
        ASSERT_TRUE(plist::writeFile(path, PlistValue(c.content)));
        QString error;
        EXPECT_FALSE(songfile::read(path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }

    // A file that exists but is no property list, followed by one that does not exist. Both reads
    // leave out the error argument, so they also cover a null pointer there.
    QFile text(docPath("text.logicx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a document");
    text.close();
    EXPECT_FALSE(songfile::read(text.fileName()));
    EXPECT_FALSE(songfile::read(docPath("absent.logicx")));
}

namespace {

// The names run from T0 upwards, and every track gets the same height.
PlistArray tracks(int count, double height = 44)
{
    PlistArray list;
    for (int i = 0; i < count; ++i)
        list.append(PlistDict{{QStringLiteral("Name"), QStringLiteral("T%1").arg(i)},
                              {QStringLiteral("Height"), height}});
    return list;
}

// Makes lists whose entries are valid in themselves, so that only their number can cause a
// refusal.
PlistArray repeated(int count, const PlistValue &value)
{
    PlistArray list;
    for (int i = 0; i < count; ++i)
        list.append(value);
    return list;
}

// Builds a document of one track with one entry. The rest takes defaults, so only the entry under
// test can be refused.
PlistDict trackWith(const char *key, const PlistValue &value)
{
    return {{QStringLiteral("Tracks"), PlistArray{PlistDict{{QLatin1String(key), value}}}}};
}

} // namespace

// The limits come from song.h. Examples: a height of 1e6 exceeds 1000, 20,000 tracks exceed 1000,
// kMaxStrips + 1 is 1101, and 1000 inserts exceed 64. The not-a-number case passes only while
// Reader::real() tests for being inside the range, as every comparison with NaN is false.
TEST(SongFile, valuesOutsideSaneRanges_areRefused)
{
    const struct
    {
        const char *name;
        PlistDict content;
    } cases[] = {
        // A row is drawn line by line: a million points stop the host; 3e9 does not fit an int.
        {"track height 1e6", trackWith("Height", 1e6)},
        {"track height 3e9", trackWith("Height", 3e9)},
        {"track height negative", trackWith("Height", -44.0)},
        {"track height zero", trackWith("Height", 0.0)},
        {"track height not a number", trackWith("Height", std::nan(""))},
        {"track height infinite", trackWith("Height", HUGE_VAL)},
        // The mixer window is as wide as its strips.
        {"20,000 tracks", {{QStringLiteral("Tracks"), tracks(20000)}}},
        {"one strip too many",
         {{QStringLiteral("Strips"),
           repeated(kMaxStrips + 1, PlistDict{{QStringLiteral("Name"), QStringLiteral("S")}})}}},
        {"region far beyond the last bar",
         trackWith("Regions", PlistArray{PlistDict{{QStringLiteral("Start"), 1e12}}})},
        {"region length infinite",
         trackWith("Regions", PlistArray{PlistDict{{QStringLiteral("Length"), HUGE_VAL}}})},
        {"cycle end beyond the last bar", {{QStringLiteral("CycleEnd"), 1e9}}},
        {"a thousand inserts",
         {{QStringLiteral("Strips"),
           PlistArray{PlistDict{{QStringLiteral("Inserts"), repeated(1000, PlistDict())}}}}}},
    };
    for (const auto &c : cases) {
        // Adds the case's name to failures in this scope, including those from the ASSERT below.
        SCOPED_TRACE(c.name);
        const QString path = docPath("outside.logicx");
        ASSERT_TRUE(plist::writeFile(path, PlistValue(c.content)));
        QString error;
        EXPECT_FALSE(songfile::read(path, &error));
        // A refusal must also leave a message for the caller to show.
        EXPECT_FALSE(error.isEmpty());
    }
}

// The counterpart of the test above: it fails if a limit is made exclusive by mistake.
TEST(SongFile, valuesAtTheEdgesOfTheRanges_areRead)
{
    const QString path = docPath("edges.logicx");
    // Uses the greatest number of tracks and the greatest height together; the first track is then
    // given the smallest height.
    PlistArray list = tracks(kMaxTracks, kMaxTrackHeight);
    // This is a copy, so the changed dictionary has to be put back into the list.
    PlistDict first = list[0].toDict();
    first.insert(QStringLiteral("Height"), kMinTrackHeight);
    list[0] = first;
    ASSERT_TRUE(plist::writeFile(path, PlistValue(PlistDict{{QStringLiteral("Tracks"), list}})));
    QString error;
    const std::optional<Song> song = songfile::read(path, &error);
    // Prints the reader's message on failure, which names the refused entry.
    ASSERT_TRUE(song) << error.toStdString();
    ASSERT_EQ(song->tracks.size(), std::size_t(kMaxTracks));
    EXPECT_EQ(song->tracks.front().height, kMinTrackHeight);
    EXPECT_EQ(song->tracks.back().height, kMaxTrackHeight);
}
