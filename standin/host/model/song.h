#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The stand-in host's own model of a song: tracks with their regions, the ruler's bars and beats,
// and the mixer's channel strips. The views draw from it; nothing of it is the in-host code's to
// read except through the host's classes.
namespace hostmodel {

// Track and strip kinds; the numbers are the host's strip type codes (what typeOfStrip: answers).
enum class TrackKind : int {
    Audio = 0,
    Instrument = 1,
    Aux = 2,
    Bus = 3,
    StereoOut = 7,
    Master = 8,
    Folder = 100
};

// "audio", "instrument", "aux", "bus", "stereo_out", "master", "folder".
QString kindName(TrackKind kind);
bool kindFromName(const QString &name, TrackKind *kind);

// What a document may hold. Values outside these ranges make drawing or memory grow without
// bound (a row is drawn line by line; the mixer window is as wide as its strips), so documents
// beyond them are refused.
inline constexpr double kMinTrackHeight = 10;
inline constexpr double kMaxTrackHeight = 1000;
inline constexpr double kMaxBarPosition = 10000; // bars are at most 9999
inline constexpr int kMaxTracks = 1000;
inline constexpr int kMaxStrips = kMaxTracks + 100; // a strip per track, and auxes and outputs
inline constexpr int kMaxRegionsPerTrack = 1000;
inline constexpr int kMaxSlotsPerStrip = 64; // inserts, and sends

struct Region
{
    QString name{};
    double startBar = 1; // 1 is the song's first bar; fractions are positions inside a bar
    double lengthBars = 1;
    int colorIndex = -1; // -1: the track's colour
    bool selected = false;
    bool muted = false;
};

struct Track
{
    QString name{};
    TrackKind kind = TrackKind::Audio;
    int colorIndex = 0; // index into the host's colour palette
    bool selected = false;
    double height = 44; // points
    std::vector<Region> regions{};

    bool isFolder() const { return kind == TrackKind::Folder; }
};

struct PluginSlot
{
    QString name{};
    std::uint32_t type = 0;
    std::uint32_t subType = 0;
    std::uint32_t manufacturer = 0;
    bool on = true;
    // The host titles a slot in low latency mode, or one it is not running (dimmed), in colours of
    // their own; the others in greys.
    bool lowLatency = false;
    bool dim = false;
};

struct SendSlot
{
    QString bus{};
    bool on = true; // off: bypassed
    int type = 1;   // the host's send types: 0 pre-fader, 1 post-fader, 2 post-pan
    bool lowLatency = false;
};

// The automation mode a strip's automation button shows.
enum class AutomationMode : int { Read, Touch, Latch, Write };

// A track state button (mute, solo, input monitoring, record): off, on, or off with its glyph
// blinking in a colour.
enum class StateButton : int { Off, On, Blinking };

struct MixerStrip
{
    QString name{};
    TrackKind kind = TrackKind::Audio;
    int number = 0;
    int colorIndex = 0;
    bool selected = false;
    QString instrument{};              // the instrument slot's plug-in, instrument strips only
    bool instrumentOn = true;          // off: bypassed
    bool instrumentDim = false;        // shown dimmed
    std::vector<PluginSlot> inserts{}; // audio effect slots, top to bottom
    std::vector<SendSlot> sends{};
    std::vector<PluginSlot> midiInserts{}; // MIDI effect slots, shown in the last insert row
    AutomationMode automation = AutomationMode::Read;
    bool automationOn = true;
    bool panKnob = false;       // the pan control is a knob, not a stereo panner
    bool inverseSpread = false; // the stereo panner's spread runs from the sides inwards
    bool inputGain = false;     // an input gain knob beside the pan control
    bool settingOn = true;
    bool gainReductionOn = true; // off: the meter shows its empty background
    StateButton mute = StateButton::Off;
    StateButton solo = StateButton::Off;
    StateButton monitoring = StateButton::Blinking;
    StateButton record = StateButton::On;
};

// Which components of the track header are shown (the host's track header configuration).
struct TrackHeaderConfig
{
    static constexpr int kElementCount = 16;
    static constexpr int kColorBars = 12;
    static constexpr int kControlSurfaceBars = 14;
    std::vector<bool> elementsShown = std::vector<bool>(kElementCount, true);
    bool showTrackNumbers = true;
};

struct Song
{
    QString name = QStringLiteral("Untitled");
    QString filePath{}; // empty until saved or opened
    int bars = 16;
    int beatsPerBar = 4;
    int divisionsPerBeat = 4;
    double cycleStartBar = 0; // no cycle area when the end is not after the start
    double cycleEndBar = 0;
    int controlSurfaceBars = 0;
    double playheadBar = 0; // none before bar 1
    // The marquee selection over the first track, none when the end is not after the start.
    double marqueeStartBar = 0;
    double marqueeEndBar = 0;
    int editedTrack = -1;      // the track whose name is being edited in its header; -1: none
    bool globalEvents = false; // a marker, a signature change and a tempo change in the global tracks
    TrackHeaderConfig headerConfig;
    std::vector<bool> channelStripElementsShown = std::vector<bool>(48, true);
    std::vector<Track> tracks{};
    std::vector<MixerStrip> strips{};

    bool hasCycle() const { return cycleEndBar > cycleStartBar; }
    // One strip per track (folders included), then an aux, the stereo output and the master.
    static std::vector<MixerStrip> stripsForTracks(const std::vector<Track> &tracks);
    // The song the host shows when it starts without a document.
    static Song demo();
};

} // namespace hostmodel
