#include "song.h"

#include "vocabulary/vocabulary.h"

#include <array>
#include <utility>

namespace hostmodel {

namespace {

constexpr std::array<std::pair<TrackKind, const char *>, 7> kKindNames{{
    {TrackKind::Audio, "audio"},
    {TrackKind::Instrument, "instrument"},
    {TrackKind::Aux, "aux"},
    {TrackKind::Bus, "bus"},
    {TrackKind::StereoOut, "stereo_out"},
    {TrackKind::Master, "master"},
    {TrackKind::Folder, "folder"},
}};

// One of the host's built-in effects, named and coded as the vocabulary declares it.
PluginSlot effect(const char *name, bool on = true)
{
    const BuiltInPlugin *p = Vocabulary::builtIn().builtInPlugin(QString::fromLatin1(name));
    // In a build without assertions an effect the vocabulary does not declare keeps the given
    // name, with codes of 0.
    Q_ASSERT(p);
    PluginSlot slot;
    slot.name = p ? p->name : QString::fromLatin1(name);
    if (p) {
        slot.type = p->type;
        slot.subType = p->subtype;
        slot.manufacturer = p->manufacturer;
    }
    slot.on = on;
    return slot;
}

// A colorIndex of -1 leaves the region in its track's colour; muted is always false here.
Region region(const char *name, double start, double length, int colorIndex = -1, bool selected = false)
{
    return {QString::fromLatin1(name), start, length, colorIndex, selected, false};
}

} // namespace

QString kindName(TrackKind kind)
{
    for (const auto &[k, name] : kKindNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

bool kindFromName(const QString &name, TrackKind *kind)
{
    for (const auto &[k, n] : kKindNames) {
        if (name == QLatin1String(n)) {
            *kind = k;
            return true;
        }
    }
    // *kind is left untouched for an unknown name. The comparison is case-sensitive, so "Audio" is
    // unknown.
    return false;
}

std::vector<MixerStrip> Song::stripsForTracks(const std::vector<Track> &tracks)
{
    std::vector<MixerStrip> strips;
    int number = 0;
    for (const Track &t : tracks) {
        MixerStrip s;
        s.name = t.name;
        s.kind = t.kind;
        // Counts from 1 over the tracks, folders included; the aux, output and master below each
        // start again at 1.
        s.number = ++number;
        s.colorIndex = t.colorIndex;
        s.selected = t.selected;
        if (t.kind == TrackKind::Instrument)
            s.instrument = QStringLiteral("Synth");
        if (t.kind == TrackKind::Audio || t.kind == TrackKind::Instrument)
            s.sends = {SendSlot{QStringLiteral("Bus 1")}};
        strips.push_back(std::move(s));
    }
    const auto strip = [](const char *name, TrackKind kind, int colorIndex) {
        MixerStrip s;
        s.name = QLatin1String(name);
        s.kind = kind;
        s.number = 1;
        s.colorIndex = colorIndex;
        return s;
    };
    strips.push_back(strip("Aux 1", TrackKind::Aux, 13));
    // back() is the aux strip only until the next push, so its insert is set here.
    strips.back().inserts = {effect("Reverb")};
    strips.push_back(strip("Stereo Out", TrackKind::StereoOut, 10));
    strips.push_back(strip("Master", TrackKind::Master, 10));
    return strips;
}

Song Song::demo()
{
    Song song;
    song.name = QStringLiteral("Demo");
    song.cycleStartBar = 5;
    // The cycle ends where bar 9 begins, so it lasts 9 - 5 = 4 bars, the same span as "Beat B".
    song.cycleEndBar = 9;
    song.tracks = {
        {QStringLiteral("Drums"),
         TrackKind::Audio,
         1,
         false,
         44,
         {region("Beat A", 1, 4), region("Beat B", 5, 4), region("Fill", 9, 1.5, 3)}},
        {QStringLiteral("Bass"),
         TrackKind::Instrument,
         15,
         true,
         44,
         {region("Bass Line", 1, 8, -1, true), region("Bass Outro", 11, 4)}},
        {QStringLiteral("Strings"), TrackKind::Folder, 8, false, 44, {region("Strings", 3, 10)}},
        {QStringLiteral("Violins"), TrackKind::Instrument, 9, false, 44, {region("Violins", 3, 6)}},
        {QStringLiteral("Vocals"),
         TrackKind::Audio,
         20,
         false,
         60,
         {region("Verse", 2, 3.5), region("Chorus", 7, 4, 21)}},
    };
    song.strips = stripsForTracks(song.tracks);
    // Strips 0 and 4 belong to Drums and Vocals, the first and fifth tracks. Reordering the tracks
    // above would move these inserts to other strips.
    song.strips[0].inserts = {effect("EQ"), effect("Compressor", false)};
    song.strips[4].inserts = {effect("EQ"), effect("Delay")};
    return song;
}

} // namespace hostmodel
