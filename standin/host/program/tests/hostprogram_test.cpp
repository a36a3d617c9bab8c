// The stand-in host program end to end: generated installations started as processes and driven
// through their control socket.

#include "control/hostprocess.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostcatalogue.h"
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "hostinstaller.h"
#include "model/songfile.h"
#include "testsupport/hostfixture.h"
#include "vocabulary/generatedresources.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Drives a generated host installation as a real process: the cases install a bundle, start it,
// send it JSON requests over its control socket and check the replies, the pixels of rendered
// windows or how it exits. The last case instead starts the bare program with no installation
// around it. Expected colours are mostly read from the asset lists of the same installation, so a
// probe compares what the host drew with what its files say. Installations, preferences and song
// files lie on disk; bundle and preference changes are made before the host under test starts.
QString install(const char *version)
{
    const hostinstaller::Result r =
        hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
    // A failure is recorded but does not end the case here, because a fatal gtest assertion needs
    // a function returning void. The cases stop at their own check of the start.
    EXPECT_TRUE(r) << r.error.toStdString();
    return r.bundlePath;
}

// A colour of the installation's root asset list, read here on its own (8-bit channels).
QColor listColor(const QString &app, const QString &keyPath)
{
    const std::optional<PlistDict> list = plist::readDictionaryFile(
        app +
        QStringLiteral(
            "/Contents/Frameworks/MAResources.framework/Versions/A/Resources/MAResourcesMapping.plist"));
    // The path is walked below "AssetSets": "Colors.Divider.Line3" steps into Colors, then
    // Divider, and leaves the text stored under Line3.
    PlistValue v = list ? list->value(QStringLiteral("AssetSets")) : PlistValue();
    for (const QString &part : keyPath.split(u'.'))
        v = v.toDict().value(part);
    // A text "sRGBColor:{10,20,30,255}" gives red 10, green 20 and blue 30. The fourth number has
    // to be there for the match but is not used.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("sRGBColor:\\{(\\d+),(\\d+),(\\d+),(\\d+)\\}")).match(v.toString());
    EXPECT_TRUE(m.hasMatch()) << keyPath.toStdString();
    return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// A request whose answer the case reads: a host that does not answer fails the case, and the
// case goes on with an empty answer rather than reading a missing one.
QJsonObject answer(HostProcess &host, const QString &command, QJsonObject arguments = {})
{
    const std::optional<QJsonObject> reply = host.request(command, std::move(arguments));
    if (!reply)
        ADD_FAILURE() << "the host did not answer " << command.toStdString();
    return reply.value_or(QJsonObject());
}

// Generous: a window of the largest document takes seconds to draw under the sanitizers on a busy
// machine; a host that answers returns at once.
QImage render(HostProcess &host, const char *window)
{
    const std::optional<QJsonObject> reply =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), window}}, 120000);
    EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool());
    // Without a reply the image is null, with width 0, so a case that goes on to probe pixels
    // should first assert the width or isNull().
    return reply ? controlclient::imageOf(*reply) : QImage();
}

// Pixels of a window image are given in the window's content, from its top-left corner.
QColor contentPixel(const QImage &window, int x, int y, int contentHeight)
{
    // The image may hold rows above the content, such as a title bar, and the height difference
    // skips them. With an image 588 high and content 560 high, y 10 reads row 38. Columns need no
    // such shift.
    return window.pixelColor(x, window.height() - contentHeight + y);
}

::testing::AssertionResult sameColor(const QColor &actual, const QColor &expected, int tolerance = 0)
{
    // The tolerance holds for each channel separately and includes its limit: expected 46 with
    // tolerance 1 accepts 45 to 47. Alpha is not compared.
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << actual.name().toStdString() << ", expected " << expected.name().toStdString();
}

// Content heights for contentPixel(). They must agree with the windows the host draws, or the
// probes of that window shift up or down by the difference.
constexpr int kArrangeHeight = 560;
constexpr int kMixerHeight = 520;

} // namespace

TEST(StandInHost, launch_reportsItselfItsWindowsAndItsDocument)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    const std::optional<QJsonObject> state = host.request(QStringLiteral("state"));
    // The case reads the reply through the optional from here on, so a missing one has to end it.
    ASSERT_TRUE(state);
    EXPECT_EQ(state->value(QStringLiteral("version")).toString(), QStringLiteral("12.0.1"));
    // The dark mode swap case passes the same code 33 when it generates the catalogue for this
    // version.
    EXPECT_EQ(state->value(QStringLiteral("versionCode")).toInt(), 33);
    // Ties the answer to the process started here, not to some other host listening on a socket.
    EXPECT_EQ(state->value(QStringLiteral("pid")).toInteger(), host.pid());
    // Kept in the order the host reports, since the list comparison below is sensitive to order.
    // The documents case relies on the same order when it reads window 0 as the tracks window and
    // window 2 as the mixer.
    QStringList titles;
    for (const QJsonValue &w : state->value(QStringLiteral("windows")).toArray()) {
        EXPECT_EQ(w[QStringLiteral("class")].toString(), QStringLiteral("MAKitWindow"));
        EXPECT_TRUE(w[QStringLiteral("visible")].toBool());
        titles.append(w[QStringLiteral("title")].toString());
    }
    // From 11.1 the main window ("main", titled by the song) beside the arrange and mixer windows.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Demo - Tracks"), QStringLiteral("Demo"),
                                   QStringLiteral("Demo - Mixer")}));
    // filter() matches parts of a string, so an entry giving the library's full path counts too.
    const QStringList libraries = state->value(QStringLiteral("libraries")).toVariant().toStringList();
    EXPECT_FALSE(libraries.filter(QStringLiteral("libtintora_runtime.so")).isEmpty());
    EXPECT_TRUE(state->value(QStringLiteral("bundles")).toArray().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(host.socketPath()));
    EXPECT_TRUE(host.quit());
    EXPECT_EQ(host.exitCode(), 0);
}

TEST(StandInHost, render_drawsInTheColoursOfItsAssetLists)
{
    // The path is kept because the expected colours are read from this same installation.
    const QString app = install("12.0.1");
    HostProcess host(app);
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();

    const QImage arrange = render(host, "arrange");
    // Stops the case for a null image as well, and keeps the probe columns, up to 900, inside the
    // picture.
    ASSERT_EQ(arrange.width(), 1000);
    // Positions are in content coordinates. Flat fills have to match exactly, while gradient tops
    // may differ by one step in a channel.
    const struct
    {
        const char *what;
        int x, y;
        QColor expected;
        int tolerance;
    } arrangeProbes[] = {
        {"content view in the top-left corner", 10, 10,
         listColor(app, QStringLiteral("Colors.Divider.Line3")), 0},
        {"header area below the tracks", 100, 500,
         listColor(app, QStringLiteral("Colors.TrackHeader.EmptyAreaBelow")), 0},
        {"first header row's gradient top", 100, 56,
         listColor(app, QStringLiteral("Colors.TrackHeader.GradientTop")), 1},
        {"selected row's gradient top", 100, 100,
         listColor(app, QStringLiteral("Colors.TrackHeader.SelectedGradientTop")), 1},
        {"the ruler's top", 700, 0, listColor(app, QStringLiteral("Colors.Ruler.GradientTop")), 1},
        {"global track content bar", 223, 44,
         listColor(app, QStringLiteral("Colors.GlobalTracks.ContentBar_BG")), 0},
        // The workspace is a catalogue colour of the host: 46/255 grey.
        {"workspace below the tracks", 900, 500, QColor(46, 46, 46), 0},
    };
    for (const auto &p : arrangeProbes)
        EXPECT_TRUE(sameColor(contentPixel(arrange, p.x, p.y, kArrangeHeight), p.expected, p.tolerance))
            << p.what;

    const QImage mixer = render(host, "mixer");
    const QString mixerList =
        app + QStringLiteral(
                  "/Contents/Frameworks/MAMixer.framework/Versions/A/Resources/MAMixerAssetMapping.plist");
    const std::optional<PlistDict> mixerDict = plist::readDictionaryFile(mixerList);
    // Must come before the lambda's data is built, as the dictionary is read through the optional.
    ASSERT_TRUE(mixerDict);
    const PlistDict colors = mixerDict->value(QStringLiteral("Colors")).toDict();
    // Cuts the text by position: the first 11 characters are "sRGBColor:{" and the last is the
    // closing brace, so "sRGBColor:{10,20,30,255}" leaves "10,20,30,255" to split. Unlike
    // listColor() it does no matching, so the key has to exist in the mixer's list in that form.
    const auto mixerColor = [&](const char *key) {
        const QStringList c = colors.value(QLatin1String(key)).toString().mid(11).chopped(1).split(u',');
        return QColor(c[0].toInt(), c[1].toInt(), c[2].toInt());
    };
    // The legend takes its colour from the general resource list, the strips theirs from the
    // mixer's own list. These are flat fills, compared with no tolerance.
    const struct
    {
        const char *what;
        int x, y;
        QColor expected;
    } mixerProbes[] = {
        {"legend background", 35, 150, listColor(app, QStringLiteral("Colors.Mixer.Background"))},
        {"a strip", 82, 270, mixerColor("ChannelStrip_BG")},
        {"the selected strip", 154, 270, mixerColor("ChannelStrip_SelectedBG")},
        {"a strip's border", 72, 270, mixerColor("ChannelStrip_Border")},
    };
    for (const auto &p : mixerProbes)
        EXPECT_TRUE(sameColor(contentPixel(mixer, p.x, p.y, kMixerHeight), p.expected)) << p.what;
}

namespace {

// The host's preference file, changed before the host starts; a null value removes the key.
void setPreferences(const std::vector<std::pair<const char *, PlistValue>> &values)
{
    const QString path = standardpaths::preferencesFile(QStringLiteral("com.apple.logic10"));
    // Starts from the stored preferences, so keys not named in the call survive; a missing or
    // unreadable file counts as empty.
    PlistDict prefs = plist::readDictionaryFile(path).value_or(PlistDict());
    for (const auto &[key, value] : values) {
        if (value.isNull())
            prefs.remove(QLatin1String(key));
        else
            prefs.insert(QLatin1String(key), value);
    }
    // A fatal failure here leaves only this function. The calling case records it and goes on.
    ASSERT_TRUE(plist::writeFile(path, PlistValue(prefs)));
}

// Starts a new host on each call, so that it runs with the preferences and catalogue written just
// before, and ends it before returning so that calls do not overlap. The position is the workspace
// probe of the render case, below the tracks.
QColor workspacePixel(const QString &app)
{
    HostProcess host(app);
    EXPECT_TRUE(host.start()) << host.standardError().toStdString();
    const QImage arrange = render(host, "arrange");
    EXPECT_TRUE(host.quit());
    return contentPixel(arrange, 900, 500, kArrangeHeight);
}

} // namespace

TEST(StandInHost, arrangeWorkspace_takesTheCatalogueSlotOfTracksBackgroundMode)
{
    // One installation serves all the modes; only the preference changes between the starts.
    const QString app = install("12.0.1");
    // The installation's catalogue holds the dark workspace 46/255 grey in "ArrangeWorkspaceColor"
    // and the bright one 178/255 in "ArrangeWorkspaceBrightColor"; the apply writes the mode as a
    // number or as the text "1".
    const struct
    {
        const char *what;
        PlistValue mode;
        QColor expected;
    } cases[] = {
        {"dark, a number", PlistValue(0), QColor(46, 46, 46)},
        {"bright, a number", PlistValue(1), QColor(178, 178, 178)},
        {"bright, a text", PlistValue("1"), QColor(178, 178, 178)},
        {"dark, a text", PlistValue("0"), QColor(46, 46, 46)},
        {"no mode stored", PlistValue(), QColor(46, 46, 46)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setPreferences({{"TracksBackgroundMode", c.mode}});
        // One step of tolerance cannot confuse the two slots, which lie at 46 and 178.
        EXPECT_TRUE(sameColor(workspacePixel(app), c.expected, 1));
    }
}

TEST(StandInHost, arrangeWorkspace_showsTheDarkModeSwapOfAnApply)
{
    // A theme in dark mode leaves the theme's dark colour in the bright slot, the content bar's
    // colour in the other one and the mode as the text "1".
    const QString app = install("12.0.1");
    // The whole set is generated and two entries are changed in it, because the catalogue file is
    // then written anew from this list.
    std::vector<generated::CatalogueColor> colors =
        generated::catalogueColors(Vocabulary::builtIn(), 33, generated::Catalogue::Resources);
    // Counts the changed entries, so that a renamed or duplicated rendition stops the case here
    // instead of showing up later as a puzzling pixel.
    int replaced = 0;
    for (generated::CatalogueColor &c : colors) {
        if (c.renditionName == QLatin1String("Colors/ArrangeWorkspaceBrightColor")) {
            // Channels are given from 0 to 1; dividing by 255 lets the pixel be compared with 20,
            // 60, 90 below.
            c.color = Color::srgb(20 / 255.0, 60 / 255.0, 90 / 255.0);
            ++replaced;
        } else if (c.renditionName == QLatin1String("Colors/ArrangeWorkspaceColor")) {
            c.color = Color::srgb(200 / 255.0, 30 / 255.0, 30 / 255.0);
            ++replaced;
        }
    }
    ASSERT_EQ(replaced, 2);
    ASSERT_TRUE(hostcatalogue::write(
        app + QStringLiteral("/Contents/Frameworks/MAResources.framework/Versions/A/Resources/Assets.car"),
        colors));
    setPreferences({{"TracksBackgroundMode", PlistValue("1")}});
    EXPECT_TRUE(sameColor(workspacePixel(app), QColor(20, 60, 90), 1));
    // The catalogue stays as written and only the mode changes, so the switch from blue to red
    // shows that the mode selects the slot.
    setPreferences({{"TracksBackgroundMode", PlistValue(0)}});
    EXPECT_TRUE(sameColor(workspacePixel(app), QColor(200, 30, 30), 1));
}

TEST(StandInHost, replacedArrangeGetter_changesThePixels)
{
    // A plug-in whose category replaces the content view's background colour, loaded by a host
    // that loads its plug-ins.
    const QString app = install("11.0.1");
    // The bundle has to be in place before the host starts, since plug-ins are expected to be
    // loaded by the time of the first state request.
    ASSERT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_GETTER_BUNDLE),
                                        app + QStringLiteral("/Contents/PlugIns/GetterCategory.bundle")));
    HostProcess host(app);
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    const QJsonArray plugIns =
        answer(host, QStringLiteral("state")).value(QStringLiteral("plugIns")).toArray();
    // Confirms the load before any pixel is read, which separates a plug-in that was not loaded
    // from one that had no effect.
    ASSERT_EQ(plugIns.size(), 1);

    const QImage arrange = render(host, "arrange");
    EXPECT_TRUE(sameColor(contentPixel(arrange, 10, 10, kArrangeHeight), QColor(255, 0, 255)));
    // The separator between the headers and the contents is the same view's background.
    EXPECT_TRUE(sameColor(contentPixel(arrange, 220, 300, kArrangeHeight), QColor(255, 0, 255)));
    // Everything else is drawn as before.
    EXPECT_TRUE(sameColor(contentPixel(arrange, 100, 500, kArrangeHeight),
                          listColor(app, QStringLiteral("Colors.TrackHeader.EmptyAreaBelow"))));
}

TEST(StandInHost, documents_openAndSave)
{
    hostmodel::Song song;
    song.name = QStringLiteral("Two Tracks");
    song.tracks = {{QStringLiteral("Keys"),
                    hostmodel::TrackKind::Instrument,
                    4,
                    true,
                    44,
                    {{QStringLiteral("A"), 1, 2}}},
                   {QStringLiteral("Guitar"), hostmodel::TrackKind::Audio, 7, false, 44, {}}};
    const QString first = QDir::home().filePath(QStringLiteral("first.logicx"));
    ASSERT_TRUE(songfile::write(song, first));

    HostProcess host(install("13.0"));
    HostProcess::Options options;
    // The path goes in as a launch argument, so the document is expected to be open by the first
    // state request.
    options.arguments = {first};
    ASSERT_TRUE(host.start(options)) << host.standardError().toStdString();
    QJsonObject state = answer(host, QStringLiteral("state"));
    EXPECT_EQ(state[QStringLiteral("documents")][0][QStringLiteral("path")].toString(), first);
    EXPECT_EQ(state[QStringLiteral("windows")][2][QStringLiteral("title")].toString(),
              QStringLiteral("Two Tracks - Mixer"));

    // The save keystroke writes the front document.
    QFile::remove(first);
    // The file was deleted just above, so the read that follows can succeed only if this save
    // wrote it again.
    EXPECT_TRUE(answer(host, QStringLiteral("save")).value(QStringLiteral("saved")).toBool());
    const std::optional<hostmodel::Song> saved = songfile::read(first);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tracks.size(), 2u);

    // The same tracks are reused under a new name, and the window titles tell the two documents
    // apart.
    song.name = QStringLiteral("Second");
    const QString second = QDir::home().filePath(QStringLiteral("second.logicx"));
    ASSERT_TRUE(songfile::write(song, second));
    EXPECT_TRUE(answer(host, QStringLiteral("open"), {{QStringLiteral("paths"), QJsonArray{second}}})
                    .value(QStringLiteral("ok"))
                    .toBool());
    state = answer(host, QStringLiteral("state"));
    // The document opened last is expected at the front, with its windows listed first.
    EXPECT_EQ(state[QStringLiteral("windows")][0][QStringLiteral("title")].toString(),
              QStringLiteral("Second - Tracks"));
    // Only the one save request counts; opening the second document must not add to it.
    EXPECT_EQ(state[QStringLiteral("saves")].toInt(), 1);

    // A file that does not exist must still get a reply, one with "ok" false, rather than silence.
    const std::optional<QJsonObject> missing =
        host.request(QStringLiteral("open"),
                     {{QStringLiteral("paths"), QJsonArray{QStringLiteral("/nonexistent.logicx")}}});
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->value(QStringLiteral("ok")).toBool());
}

TEST(StandInHost, settableStateAndBadRequests)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    // Advancing is refused as long as no uptime has been set, which is why the next requests set
    // it first.
    EXPECT_FALSE(answer(host, QStringLiteral("clock"), {{QStringLiteral("advance"), 1}})
                     .value(QStringLiteral("ok"))
                     .toBool());
    // These replies are not checked one by one; the state below shows their effect. The clock goes
    // to 100 and then by 2.5 to 102.5, a value a double holds exactly, so it can be compared for
    // equality.
    host.request(QStringLiteral("clock"), {{QStringLiteral("uptime"), 100}});
    host.request(QStringLiteral("clock"), {{QStringLiteral("advance"), 2.5}});
    host.request(QStringLiteral("mouse"), {{QStringLiteral("buttons"), 1}});
    host.request(QStringLiteral("activate"));
    const QJsonObject state = answer(host, QStringLiteral("state"));
    EXPECT_EQ(state[QStringLiteral("uptime")].toDouble(), 102.5);
    EXPECT_EQ(state[QStringLiteral("mouseButtons")].toInt(), 1);
    EXPECT_TRUE(state[QStringLiteral("active")].toBool());

    // A command the host does not know is answered with "ok" false, and so is a window name it
    // does not know, as the next check shows.
    const std::optional<QJsonObject> unknown = host.request(QStringLiteral("dance"));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer(host, QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("score")}})
                     .value(QStringLiteral("ok"))
                     .toBool());
}

TEST(StandInHost, documentsOutsideSaneRanges_areRefusedAndTheHostStaysResponsive)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    // A row a million points high was drawn line by line: the render and the socket hung.
    hostmodel::Song tall;
    tall.tracks = {{QStringLiteral("Tall"), hostmodel::TrackKind::Audio, 0, false, 1e6, {}}};
    const QString tallPath = QDir::home().filePath(QStringLiteral("tall.logicx"));
    ASSERT_TRUE(songfile::write(tall, tallPath));
    const std::optional<QJsonObject> opened =
        host.request(QStringLiteral("open"), {{QStringLiteral("paths"), QJsonArray{tallPath}}});
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->value(QStringLiteral("ok")).toBool());
    // After the refusal the host must still be able to draw a window.
    EXPECT_FALSE(render(host, "arrange").isNull());

    // The most tracks a document may hold, as high as they may be: the mixer window stays within
    // its bound and both windows draw.
    hostmodel::Song many;
    // Uses both limits themselves, so the largest permitted values have to be accepted. The
    // remainder keeps the third track field between 0 and 23: track 25 gets 1.
    for (int i = 0; i < hostmodel::kMaxTracks; ++i)
        many.tracks.push_back({QStringLiteral("T%1").arg(i),
                               hostmodel::TrackKind::Audio,
                               i % 24,
                               false,
                               hostmodel::kMaxTrackHeight,
                               {{QStringLiteral("R"), 1, 2}}});
    // Derived from the finished track list, so it has to follow the loop.
    many.strips = hostmodel::Song::stripsForTracks(many.tracks);
    const QString manyPath = QDir::home().filePath(QStringLiteral("many.logicx"));
    ASSERT_TRUE(songfile::write(many, manyPath));
    // Laying out that many tracks takes a sanitized host on a busy machine well over the usual bound.
    const std::optional<QJsonObject> openedMany =
        host.request(QStringLiteral("open"), {{QStringLiteral("paths"), QJsonArray{manyPath}}}, 120000);
    ASSERT_TRUE(openedMany);
    // Fatal, because the widths below say something about the limit only if this document is the
    // one open.
    ASSERT_TRUE(openedMany->value(QStringLiteral("ok")).toBool());
    const QImage mixer = render(host, "mixer");
    ASSERT_FALSE(mixer.isNull());
    EXPECT_LE(mixer.width(), 8192);
    EXPECT_GE(mixer.width(), 1000);
    EXPECT_FALSE(render(host, "arrange").isNull());
}

TEST(StandInHost, sigterm_quitsCleanly)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    // Taken while the host runs, for the check after its end that the socket file is gone.
    const QString socket = host.socketPath();
    EXPECT_TRUE(host.terminate());
    // QProcess reports a crash exit for a process killed by a signal, so a normal one shows that
    // the host handled SIGTERM and left by itself.
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
}

TEST(StandInHost, activate_isCountedEvenWhenAlreadyActive)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    QJsonObject state = answer(host, QStringLiteral("state"));
    EXPECT_FALSE(state[QStringLiteral("active")].toBool());
    // The default of -1 keeps a missing field from passing as a count of zero.
    EXPECT_EQ(state[QStringLiteral("activations")].toInt(-1), 0);

    host.request(QStringLiteral("activate"));
    host.request(QStringLiteral("activate"));
    state = answer(host, QStringLiteral("state"));
    EXPECT_TRUE(state[QStringLiteral("active")].toBool());
    // The second request finds the host active already and must count all the same.
    EXPECT_EQ(state[QStringLiteral("activations")].toInt(), 2);
}

TEST(StandInHost, holdQuit_ignoresQuitAndSigtermUntilReleased)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    EXPECT_FALSE(answer(host, QStringLiteral("holdQuit")).value(QStringLiteral("ok")).toBool())
        << "hold must be given";
    // A text is no substitute for a boolean: "yes" is refused just like a missing value.
    EXPECT_FALSE(answer(host, QStringLiteral("holdQuit"), {{QStringLiteral("hold"), QStringLiteral("yes")}})
                     .value(QStringLiteral("ok"))
                     .toBool());
    ASSERT_TRUE(answer(host, QStringLiteral("holdQuit"), {{QStringLiteral("hold"), true}})
                    .value(QStringLiteral("ok"))
                    .toBool());

    const std::optional<QJsonObject> quit = host.request(QStringLiteral("quit"));
    ASSERT_TRUE(quit);
    EXPECT_TRUE(quit->value(QStringLiteral("ok")).toBool());
    // While held, the request is accepted but does not start quitting. The default of true makes a
    // reply without the field fail.
    EXPECT_FALSE(quit->value(QStringLiteral("quitting")).toBool(true));
    ::kill(pid_t(host.pid()), SIGTERM);

    // The signal reaches the host's loop some time after kill(); its count says it was seen.
    QJsonObject state;
    // Polls for up to 200 rounds with 50 ms between them, about 10 seconds plus the time of the
    // requests. Two ignored quits are awaited, the quit request and the signal.
    for (int i = 0; i < 200; ++i) {
        state = host.request(QStringLiteral("state")).value_or(QJsonObject());
        if (state[QStringLiteral("ignoredQuits")].toInt() >= 2)
            break;
        QThread::msleep(50);
    }
    // The loop stops at two or more; this check also catches one quit being counted twice.
    EXPECT_EQ(state[QStringLiteral("ignoredQuits")].toInt(), 2);
    EXPECT_TRUE(state[QStringLiteral("holdQuit")].toBool());
    EXPECT_TRUE(host.isRunning());

    // Released, a quit request ends it as usual.
    ASSERT_TRUE(answer(host, QStringLiteral("holdQuit"), {{QStringLiteral("hold"), false}})
                    .value(QStringLiteral("ok"))
                    .toBool());
    // The default of true makes a missing field fail instead of reading as released.
    EXPECT_FALSE(answer(host, QStringLiteral("state")).value(QStringLiteral("holdQuit")).toBool(true));
    // Ends the host in the same way as the SIGTERM case; the quit request after a release has a
    // case of its own below.
    EXPECT_TRUE(host.terminate());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

TEST(StandInHost, holdQuitReleased_quitRequestQuits)
{
    HostProcess host(install("12.0.1"));
    ASSERT_TRUE(host.start()) << host.standardError().toStdString();
    host.request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), true}});
    host.request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), false}});
    const std::optional<QJsonObject> quit = host.request(QStringLiteral("quit"));
    ASSERT_TRUE(quit);
    // The counterpart of the held case, where the same request answered false.
    EXPECT_TRUE(quit->value(QStringLiteral("quitting")).toBool());
    // The reply comes before the process has ended, so the exit code can be read only after this
    // wait.
    EXPECT_TRUE(host.waitForExit());
    EXPECT_EQ(host.exitCode(), 0);
}

TEST(StandInHost, outsideAnInstallation_refusesToRun)
{
    QProcess program;
    // Runs the program from where it lies, without a bundle around it and without HostProcess, as
    // there should be no socket to talk to.
    program.start(hostinstaller::programPath(), {});
    // Waits at most 20 seconds; a program that kept running instead of refusing would fail here.
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("host installation"));
}
