/*
 * Maps a window's raw value, which is also its tab position, to its title and HTML page name
 * through one table, with kNone and empty strings for values outside it.
 */
#include "windowtype.h"

#include <array>

namespace windowtype {

namespace {

struct Entry
{
    const char *title;
    const char *page;
};

// The order must match the constants in the header: entry 1 is kMixer, entry 15 is kPluginGroups.
// Adding a window means raising kNone too.
constexpr std::array<Entry, kNone> kEntries{{
    {"Arrange", "arrange"},
    {"Mixer", "mixer"},
    {"Color Palette", "comingSoon"},
    {"Smart Controls", "smartControls"},
    {"Piano Roll", "pianoRoll"},
    {"Score Editor", "scoreEditor"},
    {"Step Editor", "stepEditor"},
    {"Library", "library"},
    {"Step Sequencer", "stepSequencer"},
    {"Events", "events"},
    {"Loop Browser", "loopbrowser"},
    {"Toolbar", "toolbar"},
    {"Session Player", "sessionplayer"},
    {"Live Loops", "liveloops"},
    {"Global Tracks", "globaltracks"},
    {"Plugin Groups", "comingSoon"},
}};

} // namespace

quint8 fromIndex(qint64 index)
{
    // Index 15 gives 15, while -1 and 16 both give kNone.
    return index >= 0 && index < kNone ? quint8(index) : kNone;
}

QString title(quint8 type)
{
    return type < kNone ? QString::fromLatin1(kEntries[type].title) : QString();
}

QString pageName(quint8 type)
{
    return type < kNone ? QString::fromLatin1(kEntries[type].page) : QString();
}

} // namespace windowtype
