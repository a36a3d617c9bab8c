#include "songfile.h"

#include "foundation/plistio.h"

#include <QFileInfo>

using namespace hostmodel;

namespace songfile {

namespace {

// Reading stops at the first entry of the wrong kind; the message names it.
class Reader final
{
public:
    // Empty means no failure so far, so a message put here must never be empty.
    QString error;

    bool ok() const { return error.isEmpty(); }

    QString text(const PlistDict &d, const char *key, const QString &fallback)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return fallback;
        // A failure is only recorded; the value returned after it does not matter, because read()
        // discards the whole song.
        if (!v.isString())
            fail(key);
        return v.toString();
    }
    // Written so that NaN, which compares false, lies outside every range too.
    double real(const PlistDict &d, const char *key, double fallback, double min, double max)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return fallback;
        if (!v.isNumber()) {
            fail(key);
            return fallback;
        }
        const double value = v.toDouble(fallback);
        // Both ends are allowed: with a range of 10 to 1000, the values 10 and 1000 pass and 9.9
        // fails.
        if (!(value >= min && value <= max)) {
            failWith(
                QStringLiteral("\"%1\" lies outside %2 to %3").arg(QLatin1String(key)).arg(min).arg(max));
            return fallback;
        }
        return value;
    }
    int integer(const PlistDict &d, const char *key, int fallback, int min, int max)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return fallback;
        // The range is checked before the cast to int, so a number too large for an int is refused
        // rather than cut down. A value out of range gets the same message as one of the wrong
        // kind: "Bars" of 0 fails this way, since its range starts at 1.
        if (!v.isInteger() || v.toInteger() < min || v.toInteger() > max)
            fail(key);
        return int(v.toInteger(fallback));
    }
    bool boolean(const PlistDict &d, const char *key, bool fallback)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return fallback;
        if (!v.isBool())
            fail(key);
        return v.toBool(fallback);
    }
    // Reads an unsigned 32-bit code, 0 when absent. integer() could not do this, as codes above
    // 2147483647 do not fit an int.
    std::uint32_t code(const PlistDict &d, const char *key)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return 0;
        // Without the lower bound, -1 would turn into 0xFFFFFFFF in the cast below.
        if (!v.isInteger() || v.toInteger() < 0 || v.toInteger() > 0xFFFFFFFFll)
            fail(key);
        return std::uint32_t(v.toInteger());
    }
    std::vector<QString> texts(const PlistDict &d, const char *key, int maxCount)
    {
        std::vector<QString> out;
        const PlistValue &v = d.value(QLatin1String(key));
        if (!v.isNull() && !v.isArray())
            fail(key);
        // Checked before anything is copied, so a list over the limit gives an empty result and an
        // error.
        if (!fitsCount(key, v, maxCount))
            return out;
        for (const PlistValue &item : v.toArray()) {
            if (!item.isString())
                fail(key);
            out.push_back(item.toString());
        }
        return out;
    }
    TrackKind kind(const PlistDict &d, TrackKind fallback)
    {
        const PlistValue &v = d.value(QStringLiteral("Kind"));
        // Starts as the fallback, which a missing entry leaves in place. A name that
        // kindFromName() does not know, such as "video", is a failure and does not fall back.
        TrackKind k = fallback;
        if (!v.isNull() && !kindFromName(v.toString(), &k))
            fail("Kind");
        return k;
    }
    // The defaults are taken by value because they are overwritten in place and returned. For 16
    // defaults of true, the list [false] gives false for element 0 and true for elements 1 to 15.
    std::vector<bool> flags(const PlistDict &d, const char *key, std::vector<bool> fallback)
    {
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return fallback;
        if (!v.isArray()) {
            fail(key);
            return fallback;
        }
        // Shorter lists keep the remaining defaults, so a document need only name what it changes.
        qsizetype i = 0;
        for (const PlistValue &item : v.toArray()) {
            if (!item.isBool()) {
                fail(key);
                break;
            }
            // Entries past the end of the defaults are still checked for their kind but then
            // ignored, so the result keeps the size of the defaults.
            if (i < qsizetype(fallback.size()))
                fallback[i] = item.toBool();
            ++i;
        }
        return fallback;
    }
    std::vector<PlistDict> dicts(const PlistDict &d, const char *key, int maxCount)
    {
        std::vector<PlistDict> out;
        const PlistValue &v = d.value(QLatin1String(key));
        if (v.isNull())
            return out;
        if (!v.isArray()) {
            fail(key);
            return out;
        }
        // Limits the list before its dictionaries are copied out, so an oversized document costs
        // no further work for its entries.
        if (!fitsCount(key, v, maxCount))
            return out;
        for (const PlistValue &item : v.toArray()) {
            if (!item.isDict()) {
                // Entries before the bad one are still returned, but the recorded error makes
                // read() refuse the document.
                fail(key);
                break;
            }
            out.push_back(item.toDict());
        }
        return out;
    }

private:
    void fail(const char *key)
    {
        failWith(QStringLiteral("\"%1\" has the wrong kind of value").arg(QLatin1String(key)));
    }
    void failWith(const QString &message)
    {
        // The first failure wins. Reading goes on after it, and later failures must not replace
        // the message about the entry that came first.
        if (error.isEmpty())
            error = message;
    }
    bool fitsCount(const char *key, const PlistValue &list, int maxCount)
    {
        // The limit itself is allowed: with a maximum of 64, a list of 64 entries passes and one
        // of 65 is refused.
        if (list.toArray().size() <= maxCount)
            return true;
        failWith(QStringLiteral("\"%1\" holds more than %2 entries").arg(QLatin1String(key)).arg(maxCount));
        return false;
    }
};

// Start may be as low as 0 although the default is bar 1, and a length of 0 is accepted. Start and
// length are limited separately, so a region may end beyond kMaxBarPosition.
Region readRegion(Reader &r, const PlistDict &d)
{
    Region g;
    g.name = r.text(d, "Name", QString());
    g.startBar = r.real(d, "Start", 1, 0, kMaxBarPosition);
    g.lengthBars = r.real(d, "Length", 1, 0, kMaxBarPosition);
    g.colorIndex = r.integer(d, "Color", -1, -1, 1000);
    g.selected = r.boolean(d, "Selected", false);
    g.muted = r.boolean(d, "Muted", false);
    return g;
}

// Takes the caller's Reader so that a failure inside a region or track reaches the check at the
// end of read().
Track readTrack(Reader &r, const PlistDict &d)
{
    Track t;
    t.name = r.text(d, "Name", QString());
    t.kind = r.kind(d, TrackKind::Audio);
    t.colorIndex = r.integer(d, "Color", 0, 0, 1000);
    t.selected = r.boolean(d, "Selected", false);
    t.height = r.real(d, "Height", 44, kMinTrackHeight, kMaxTrackHeight);
    for (const PlistDict &g : r.dicts(d, "Regions", kMaxRegionsPerTrack))
        t.regions.push_back(readRegion(r, g));
    return t;
}

MixerStrip readStrip(Reader &r, const PlistDict &d, int index)
{
    MixerStrip s;
    s.name = r.text(d, "Name", QString());
    s.kind = r.kind(d, TrackKind::Audio);
    // index counts from 0 and strip numbers from 1, so the third strip without a "Number" gets 3.
    s.number = r.integer(d, "Number", index + 1, 0, 10000);
    s.colorIndex = r.integer(d, "Color", 0, 0, 1000);
    s.selected = r.boolean(d, "Selected", false);
    s.instrument = r.text(d, "Instrument", QString());
    // The slot's entries are read from p, its own dictionary, not from the strip's d, which also
    // has a "Name".
    for (const PlistDict &p : r.dicts(d, "Inserts", kMaxSlotsPerStrip)) {
        PluginSlot slot;
        slot.name = r.text(p, "Name", QString());
        slot.type = r.code(p, "Type");
        slot.subType = r.code(p, "SubType");
        slot.manufacturer = r.code(p, "Manufacturer");
        slot.on = r.boolean(p, "On", true);
        s.inserts.push_back(slot);
    }
    s.sends = r.texts(d, "Sends", kMaxSlotsPerStrip);
    return s;
}

// Writes the form that Reader::flags() accepts. The loop variable is a plain bool because
// std::vector<bool> hands out proxy objects, and flags() refuses entries that are not booleans.
PlistArray flagArray(const std::vector<bool> &flags)
{
    PlistArray a;
    for (bool f : flags)
        a.append(f);
    return a;
}

} // namespace

std::optional<Song> read(const QString &path, QString *error)
{
    // Covers both a file that cannot be read and one that holds no dictionary; error may be null,
    // so it is tested before use.
    const std::optional<PlistDict> file = plist::readDictionaryFile(path);
    if (!file) {
        if (error)
            *error = QStringLiteral("%1 is no project document").arg(path);
        return std::nullopt;
    }
    Reader r;
    // Starts with the defaults of Song, and several reads below pass the current member as the
    // fallback. Changing an initializer in song.h therefore changes what a document without that
    // entry gets.
    Song song;
    song.filePath = QFileInfo(path).absoluteFilePath();
    // completeBaseName() drops only the last suffix: "my.song.logicx" is named "my.song".
    song.name = r.text(*file, "Name", QFileInfo(path).completeBaseName());
    song.bars = r.integer(*file, "Bars", song.bars, 1, 9999);
    song.beatsPerBar = r.integer(*file, "BeatsPerBar", song.beatsPerBar, 1, 32);
    song.divisionsPerBeat = r.integer(*file, "DivisionsPerBeat", song.divisionsPerBeat, 1, 32);
    // Start and end are checked separately. An end at or before the start is accepted and means no
    // cycle, as hasCycle() has it.
    song.cycleStartBar = r.real(*file, "CycleStart", 0, 0, kMaxBarPosition);
    song.cycleEndBar = r.real(*file, "CycleEnd", 0, 0, kMaxBarPosition);
    song.controlSurfaceBars = r.integer(*file, "ControlSurfaceBars", 0, 0, 4);
    // When the entry is missing, the reads from header find no keys and the defaults stay.
    const PlistDict header = file->value(QStringLiteral("TrackHeaderConfig")).toDict();
    song.headerConfig.elementsShown = r.flags(header, "trackelemShow", song.headerConfig.elementsShown);
    song.headerConfig.showTrackNumbers = r.boolean(header, "isshowtrnums", true);
    const PlistDict strip = file->value(QStringLiteral("ChannelStripConfig")).toDict();
    song.channelStripElementsShown = r.flags(strip, "isMixThing", song.channelStripElementsShown);
    for (const PlistDict &t : r.dicts(*file, "Tracks", kMaxTracks))
        song.tracks.push_back(readTrack(r, t));
    // kMaxStrips is kMaxTracks + 100, so a document with the most tracks still has room for their
    // strips and the three added by stripsForTracks().
    const std::vector<PlistDict> strips = r.dicts(*file, "Strips", kMaxStrips);
    for (std::size_t i = 0; i < strips.size(); ++i)
        song.strips.push_back(readStrip(r, strips[i], int(i)));
    // An empty "Strips" list counts as a missing one. This has to follow the loop over the tracks,
    // from which the strips are derived.
    if (strips.empty())
        song.strips = Song::stripsForTracks(song.tracks);
    // Failures above do not stop the reading, so song may be partly filled here. This check keeps
    // such a song from reaching the caller.
    if (!r.ok()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, r.error);
        return std::nullopt;
    }
    return song;
}

// Returns false when the file could not be written. Limits are not checked here: a track with a
// height of 5 is written, but read() refuses it because kMinTrackHeight is 10. The song's filePath
// is not stored; read() sets it from the path it is given.
bool write(const Song &song, const QString &path)
{
    PlistArray tracks;
    for (const Track &t : song.tracks) {
        PlistArray regions;
        for (const Region &g : t.regions) {
            regions.append(PlistDict{{QStringLiteral("Name"), g.name},
                                     {QStringLiteral("Start"), g.startBar},
                                     {QStringLiteral("Length"), g.lengthBars},
                                     {QStringLiteral("Color"), g.colorIndex},
                                     {QStringLiteral("Selected"), g.selected},
                                     {QStringLiteral("Muted"), g.muted}});
        }
        // The kind is stored by name, so the numbers of TrackKind can change without affecting
        // saved documents.
        tracks.append(PlistDict{{QStringLiteral("Name"), t.name},
                                {QStringLiteral("Kind"), kindName(t.kind)},
                                {QStringLiteral("Color"), t.colorIndex},
                                {QStringLiteral("Selected"), t.selected},
                                {QStringLiteral("Height"), t.height},
                                {QStringLiteral("Regions"), regions}});
    }
    PlistArray strips;
    for (const MixerStrip &s : song.strips) {
        PlistArray inserts;
        for (const PluginSlot &p : s.inserts) {
            // The codes are widened to a signed 64-bit number so that 0xFFFFFFFF is stored as
            // 4294967295 and not as -1, which Reader::code() refuses.
            inserts.append(PlistDict{{QStringLiteral("Name"), p.name},
                                     {QStringLiteral("Type"), qint64(p.type)},
                                     {QStringLiteral("SubType"), qint64(p.subType)},
                                     {QStringLiteral("Manufacturer"), qint64(p.manufacturer)},
                                     {QStringLiteral("On"), p.on}});
        }
        PlistArray sends;
        for (const QString &b : s.sends)
            sends.append(b);
        strips.append(PlistDict{{QStringLiteral("Name"), s.name},
                                {QStringLiteral("Kind"), kindName(s.kind)},
                                {QStringLiteral("Number"), s.number},
                                {QStringLiteral("Color"), s.colorIndex},
                                {QStringLiteral("Selected"), s.selected},
                                {QStringLiteral("Instrument"), s.instrument},
                                {QStringLiteral("Inserts"), inserts},
                                {QStringLiteral("Sends"), sends}});
    }
    // A key renamed here but not in read() would go unnoticed at run time, since read() takes a
    // missing entry as its default.
    const PlistDict file{
        {QStringLiteral("Name"), song.name},
        {QStringLiteral("Bars"), song.bars},
        {QStringLiteral("BeatsPerBar"), song.beatsPerBar},
        {QStringLiteral("DivisionsPerBeat"), song.divisionsPerBeat},
        {QStringLiteral("CycleStart"), song.cycleStartBar},
        {QStringLiteral("CycleEnd"), song.cycleEndBar},
        {QStringLiteral("ControlSurfaceBars"), song.controlSurfaceBars},
        {QStringLiteral("TrackHeaderConfig"),
         PlistDict{{QStringLiteral("trackelemShow"), flagArray(song.headerConfig.elementsShown)},
                   {QStringLiteral("isshowtrnums"), song.headerConfig.showTrackNumbers}}},
        {QStringLiteral("ChannelStripConfig"),
         PlistDict{{QStringLiteral("isMixThing"), flagArray(song.channelStripElementsShown)}}},
        {QStringLiteral("Tracks"), tracks},
        {QStringLiteral("Strips"), strips},
    };
    return plist::writeFile(path, PlistValue(file)).hasValue();
}

} // namespace songfile
