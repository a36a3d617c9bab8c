// Every colour of the preview's key path list reaches the stand-in host's pixels: one theme per host
// release family gives each key a colour of its own (the colour encodes the key's position in the
// list), one apply writes it into a generated host, the host runs with the bundle and its windows
// are rendered once each; each key's colour must show in them, or the key is in the list of keys
// the stand-in does not draw (standin/host/README.md) for that release, with the reason.

#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "common/previewnames.h"
#include "common/versioncompare.h"
#include "control/hostprocess.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "model/songfile.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/hostfixture.h"
#include "testsupport/hostversionnames.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

using applyfixture::forEachLeaf;

// A colour of its own for each position of the list: no two positions share one, and none is a
// grey.
Color keyColour(qsizetype position)
{
    const int r = 32 + int(position % 16) * 12;
    const int g = 38 + int((position / 16) % 16) * 12;
    const int b = 44 + int(position / 256) * 18;
    return Color::srgb(r / 255.0, g / 255.0, b / 255.0);
}

QRgb rgbOf(const Color &c)
{
    return qRgb(int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)));
}

QStringList keyPathList()
{
    const std::optional<PlistValue> list = plist::readFile(
        Bundle::main().pathForResource(QStringLiteral("keyPathList"), QStringLiteral("plist")));
    QStringList keys;
    for (const PlistValue &entry : list ? list->toArray() : PlistArray())
        keys.append(entry.toString());
    return keys;
}

// The preview pages each key appears on, from the pages' sources.
std::map<QString, QSet<QString>> pagesOfKeys()
{
    static const QRegularExpression variable(QStringLiteral(R"(--\{([^}]*)\})"));
    std::map<QString, QSet<QString>> pages;
    const QDir folder(QStringLiteral(TINTORA_PREVIEW_PAGES));
    for (const QString &file : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(folder.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = variable.globalMatch(text); it.hasNext();)
            pages[it.next().captured(1)].insert(file.chopped(5));
    }
    return pages;
}

// One line of the README's table: a key (exact, a pattern with "*" for any text, or "page:<name>"
// for the host's own keys that only that preview page shows), the hosts it applies to and why.
struct Exception
{
    QString key;
    QString since;  // empty: from the oldest
    QString before; // empty: up to the newest
    QString reason;

    bool appliesTo(const QString &version) const
    {
        return (since.isEmpty() || CompareToVersion::isEqualOrNewerThanVersion(version, since)) &&
               (before.isEmpty() || CompareToVersion::isOlderThanVersion(version, before));
    }
    // A page names the host's own keys of a window the stand-in lacks; the bundle's keys are
    // listed one by one.
    bool matches(const QString &keyPath, const QSet<QString> &pages) const
    {
        if (key.startsWith(QLatin1String("page:")))
            return !keyPath.startsWith(QLatin1String("AudioPlugin.")) && !pages.isEmpty() &&
                   pages == QSet<QString>{key.mid(5)};
        if (key.contains(u'*')) {
            QStringList parts = key.split(u'*');
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))))
                .match(keyPath)
                .hasMatch();
        }
        return keyPath == key;
    }
};

// The table under "## Keys the stand-in does not draw": rows "| `key` | hosts | reason |", the hosts
// "all", "before X", "from X" or "from X before Y".
std::vector<Exception> readmeExceptions()
{
    QFile f(QStringLiteral(TINTORA_STANDIN_README));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    static const QRegularExpression row(
        QStringLiteral(R"(^\|\s*`([^`]+)`\s*\|\s*([^|]+?)\s*\|\s*(.+?)\s*\|\s*$)"));
    static const QRegularExpression hosts(QStringLiteral(R"(^(?:all|(?:from (\S+))?\s*(?:before (\S+))?)$)"));
    std::vector<Exception> out;
    bool inTable = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1String("## ")))
            inTable = line == QLatin1String("## Keys the stand-in does not draw");
        const QRegularExpressionMatch m = row.match(line);
        if (!inTable || !m.hasMatch())
            continue;
        const QRegularExpressionMatch h = hosts.match(m.captured(2));
        EXPECT_TRUE(h.hasMatch()) << "hosts of " << m.captured(1).toStdString();
        out.push_back({m.captured(1), h.captured(1), h.captured(2), m.captured(3)});
    }
    EXPECT_FALSE(out.empty()) << "no table of keys the stand-in does not draw";
    return out;
}

// A song that shows every state the theme's keys name: plain, selected, folder and selected folder
// tracks with regions, a muted and a selected region, the playhead, a marquee and a name being
// edited; strips of each kind, selected and not, with instrument, insert, MIDI and send slots in
// each state, each automation mode on and off, track state buttons off, on and blinking, a pan
// knob, an inverse spread, input gain, a setting button off and a gain reduction meter off.
hostmodel::Song keyTableSong()
{
    using namespace hostmodel;
    Song s;
    s.name = QStringLiteral("Key Table");
    s.cycleStartBar = 1;
    s.cycleEndBar = 3;
    s.playheadBar = 6.5;
    s.marqueeStartBar = 8;
    s.marqueeEndBar = 10;
    s.editedTrack = 1;
    s.globalEvents = true;
    const auto track = [](const char *name, TrackKind kind, int colour, bool selected) {
        Track t;
        t.name = QLatin1String(name);
        t.kind = kind;
        t.colorIndex = colour;
        t.selected = selected;
        return t;
    };
    Track plain = track("Bass", TrackKind::Audio, 3, false);
    plain.regions = {{QStringLiteral("Riff"), 2, 3, -1, false, false},
                     {QStringLiteral("Muted"), 6, 1, -1, false, true}};
    Track selected = track("Keys", TrackKind::Instrument, 10, true);
    selected.regions = {{QStringLiteral("Chords"), 2, 2, -1, true, false}};
    s.tracks = {plain, selected, track("Drums", TrackKind::Folder, 20, false),
                track("Horns", TrackKind::Folder, 14, true)};
    const auto strip = [](const char *name, TrackKind kind, int number, bool selected) {
        MixerStrip m;
        m.name = QLatin1String(name);
        m.kind = kind;
        m.number = number;
        m.colorIndex = number * 3;
        m.selected = selected;
        return m;
    };
    const auto slot = [](bool on, bool lowLatency, bool dim) {
        PluginSlot p{QStringLiteral("EQ"), 0x61756678, 0x6571756c, 0x4c6f6f70, on, lowLatency, dim};
        return p;
    };
    const auto midi = [](bool on, bool dim) {
        PluginSlot p{QStringLiteral("Arp"), 0, 0, 0, on, false, dim};
        return p;
    };
    std::vector<MixerStrip> strips;
    for (const bool lit : {false, true}) {
        MixerStrip audio = strip("Audio", TrackKind::Audio, 1, lit);
        audio.inserts = {slot(true, false, false), slot(false, false, false), slot(true, true, false)};
        audio.sends = {{QStringLiteral("Bus 1"), true, 0, false}, {QStringLiteral("Bus 2"), false, 1, false}};
        audio.inputGain = true;
        audio.automation = AutomationMode::Read;
        audio.mute = StateButton::On;
        audio.solo = StateButton::Blinking;
        MixerStrip instrument = strip("Synth", TrackKind::Instrument, 2, lit);
        instrument.instrument = QStringLiteral("Synth");
        instrument.inserts = {slot(false, true, false), slot(true, false, true)};
        instrument.midiInserts = {midi(true, false), midi(false, false)};
        instrument.sends = {{QStringLiteral("Bus 1"), true, 2, true},
                            {QStringLiteral("Bus 2"), false, 2, false}};
        instrument.panKnob = true;
        instrument.automation = AutomationMode::Touch;
        instrument.mute = StateButton::Blinking;
        instrument.solo = StateButton::On;
        instrument.monitoring = StateButton::On;
        instrument.record = StateButton::Blinking;
        MixerStrip dimmed = strip("Dim", TrackKind::Instrument, 3, lit);
        dimmed.instrument = QStringLiteral("Piano");
        dimmed.instrumentDim = true;
        dimmed.midiInserts = {midi(true, true)};
        dimmed.inverseSpread = true;
        dimmed.automation = AutomationMode::Latch;
        dimmed.automationOn = false;
        dimmed.sends = {{QStringLiteral("Bus 1"), false, 0, false}};
        dimmed.settingOn = false;
        dimmed.gainReductionOn = false;
        dimmed.record = StateButton::Off;
        MixerStrip bypassed = strip("Off", TrackKind::Instrument, 4, lit);
        bypassed.instrument = QStringLiteral("Organ");
        bypassed.instrumentOn = false;
        bypassed.automation = AutomationMode::Write;
        MixerStrip writing = strip("Write", TrackKind::Audio, 5, lit);
        writing.automation = AutomationMode::Write;
        writing.automationOn = false;
        MixerStrip touch = strip("Touch", TrackKind::Audio, 6, lit);
        touch.automation = AutomationMode::Touch;
        touch.automationOn = false;
        MixerStrip latch = strip("Latch", TrackKind::Audio, 7, lit);
        latch.automation = AutomationMode::Latch;
        MixerStrip read = strip("Read", TrackKind::Audio, 8, lit);
        read.automationOn = false;
        for (MixerStrip *m : {&audio, &instrument, &dimmed, &bypassed, &writing, &touch, &latch, &read})
            strips.push_back(*m);
        strips.push_back(strip("Folder", TrackKind::Folder, 9, lit));
        strips.push_back(strip("Aux", TrackKind::Aux, 10, lit));
        strips.push_back(strip("Bus", TrackKind::Bus, 11, lit));
        strips.push_back(strip("Output", TrackKind::StereoOut, 12, lit));
        strips.push_back(strip("Master", TrackKind::Master, 13, lit));
    }
    s.strips = strips;
    return s;
}

// A whole window drawn by a sanitized host on a busy machine can take longer than a request's usual
// ten seconds; the test is about colours, not speed.
constexpr int kRenderTimeoutMs = 60000;

const char *const kWindows[] = {"arrange",       "mixer",     "loopBrowser", "library", "fileBrowser",
                                "stepSequencer", "liveLoops", "actionBar",   "notes"};

class KeyTableEndToEnd : public ::testing::TestWithParam<const char *>
{
};

TEST_P(KeyTableEndToEnd, everyKeysColourShows_orTheKeyIsListedWithItsReason)
{
    const QString version = QString::fromLatin1(GetParam());
    Utility &u = applyfixture::startGeneratedHost(version);
    u.verifyAudioPlugin();

    const QStringList keys = keyPathList();
    ASSERT_FALSE(keys.isEmpty());
    // The theme: the default tree with every plain colour of a listed key in its own colour. Keys
    // whose default follows another key keep following it.
    NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().defaultTree();
    std::map<QString, QRgb> expected;
    forEachLeaf(root.get(), [&](VTNodeData &d) {
        const QString key = d.firstKeyPath().value_or(QString());
        const qsizetype position = keys.indexOf(key);
        const PlistValue value = d.colorNameRef();
        if (position < 0 || !value.isString() || !HexString::fromString(value.toString(), true))
            return;
        const Color c = keyColour(position);
        d.setColorNameRef(PlistValue(*HexString::toStringValue(c)));
        expected[key] = rgbOf(c);
    });
    // The track grid's workspace colour (dark mode) gets a colour of its own too. The preview's
    // lanes show a theme colour for them where the tree holds one, else this colour; either way the
    // host must show what the preview shows.
    if (NSTreeNode *grid =
            NSTreeNodeUtility::treeNodeForKeyPath(root.get(), QStringLiteral("Asset Sets:Track Grids"))) {
        const QString lanes = QLatin1String(previewnames::kGridBackground);
        const bool themeColour = expected.count(lanes) > 0;
        const Color c = keyColour(themeColour ? keys.size() : keys.indexOf(lanes));
        PlistDict settings = grid->representedObject()->trackGridSettings().value_or(PlistDict());
        settings.insert(QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(0)));
        settings.insert(QStringLiteral("arrangeWorkspaceDarkColor"),
                        PlistValue(*HexString::toStringValue(c)));
        grid->representedObject()->setTrackGridSettings(settings);
        if (!themeColour)
            expected[lanes] = rgbOf(c);
    }
    const QString themePath = u.getThemeFolderPath() + QStringLiteral("/Key Table.qorvt");
    ASSERT_TRUE(NSTreeNodeUtility::sharedInstance().saveTheme(root.get(), themePath, true));
    ASSERT_TRUE(applyfixture::apply(QStringLiteral("Key Table.qorvt")).result);
    ASSERT_TRUE(testsupport::selectTheme(QStringLiteral("Key Table")));

    const QString document = QDir::home().filePath(QStringLiteral("keytable.logicx"));
    ASSERT_TRUE(songfile::write(keyTableSong(), document));
    HostProcess host(u.logicProApplicationPath());
    HostProcess::Options options;
    options.arguments = {document};
    if (const std::optional<QString> loader = u.getMixerHelperDylibPath())
        options.preload = *loader;
    ASSERT_TRUE(host.start(options)) << host.standardError().toStdString();
    QHash<QRgb, int> shown; // pixels of each colour
    QStringList windows(std::begin(kWindows), std::end(kWindows));
    if (CompareToVersion::isEqualOrNewerThanVersion(version, QStringLiteral("11.1")))
        windows << QStringLiteral("main");
    for (const QString &window : windows) {
        const QImage image = testsupport::renderedImage(
            host.request(QStringLiteral("render"), {{QStringLiteral("window"), window}}, kRenderTimeoutMs));
        EXPECT_FALSE(image.isNull()) << window.toStdString();
        if (qEnvironmentVariableIsSet("KEYTABLE_DUMP"))
            image.save(
                QStringLiteral("%1/%2-%3.png").arg(qEnvironmentVariable("KEYTABLE_DUMP"), version, window));
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++shown[line[x] | 0xFF000000u];
        }
    }
    EXPECT_TRUE(host.quit());

    const std::vector<Exception> exceptions = readmeExceptions();
    const std::map<QString, QSet<QString>> pages = pagesOfKeys();
    QStringList missing;
    QStringList listedButShown;
    for (const auto &[key, rgb] : expected) {
        const auto pageIt = pages.find(key);
        const QSet<QString> onPages = pageIt != pages.end() ? pageIt->second : QSet<QString>();
        const Exception *listed = nullptr;
        for (const Exception &e : exceptions)
            if (e.appliesTo(version) && e.matches(key, onPages))
                listed = &e;
        const int pixels = shown.value(rgb);
        if (pixels > 0) {
            // A key listed by its exact path that clearly shows after all is listed wrongly (a few
            // pixels may be a blend at an edge that happens to meet a key's colour).
            if (listed && listed->key == key && pixels >= 12)
                listedButShown << key;
        } else if (!listed) {
            missing << key;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys neither show nor are listed:\n"
                                   << missing.join(u'\n').toStdString();
    EXPECT_TRUE(listedButShown.isEmpty()) << "listed, yet shown:\n"
                                          << listedButShown.join(u'\n').toStdString();
}

// One host of each release family the bundle's builds and the host's classes tell apart.
INSTANTIATE_TEST_SUITE_P(Families, KeyTableEndToEnd,
                         ::testing::Values("10.6.3", "10.7.9", "10.8.1", "11.0.1", "11.1.0", "11.2.0",
                                           "12.0.1", "12.3.0"),
                         testsupport::hostVersionCaseName);

} // namespace
