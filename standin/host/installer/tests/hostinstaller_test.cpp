/*
 * Runs the installer on the applications folder and inspects the result with the project's own
 * readers for bundles, property lists and asset storage. The fixture supplies that folder and the
 * built-in vocabulary but clears nothing, so an installation stays until a test or a later install
 * removes it. The first tests compare folders, asset lists, catalogues and preferences with what
 * the vocabulary gives for a release. The later ones cover replacement, refused targets, a failed
 * install, library lookup and the command line tool, partly through real child processes.
 */
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "common/hexstring.h"
#include "common/hostversion.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostcatalogue.h"
#include "hostinstaller.h"
#include "utility.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/keypath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The list has releases on both sides of the limits tested below, such as 10.7.0, where code 17
// begins, and 11.0.0, where the bundle name changes.
const char *const kVersions[] = {"10.5.0", "10.6.3", "10.7.0", "10.7.7", "10.7.8", "10.8.1",
                                 "11.0.0", "11.0.1", "11.1.0", "12.0.0", "12.0.1"};

QString resources(const QString &app, const char *framework)
{
    return app + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources")
                     .arg(QLatin1String(framework));
}

bool isDir(const QString &path)
{
    return QFileInfo(path).isDir();
}
bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// googletest builds a new fixture object for each test, so the folder is looked up again every
// time, while the vocabulary is one shared object.
class HostInstaller : public ::testing::Test
{
protected:
    QString applications = standardpaths::applications();
    const Vocabulary &v = Vocabulary::builtIn();

    // Installs under the default name and returns the bundle path, which is empty after a failure.
    // It uses EXPECT because googletest's ASSERT macros work only in functions that return void,
    // so a failed install is reported and the test goes on.
    QString installed(const char *version)
    {
        const hostinstaller::Result r = hostinstaller::install(QString::fromLatin1(version), applications);
        EXPECT_TRUE(r) << version << ": " << r.error.toStdString();
        return r.bundlePath;
    }
};

// Places 0, 1, 3 and 4 of each release, as the host path tables describe them.
TEST_F(HostInstaller, everyVersion_hasThePlacesOfItsRelease)
{
    for (const char *version : kVersions) {
        SCOPED_TRACE(version);
        // Several releases share a bundle name; starting from nothing keeps one release's folders
        // from satisfying the checks of the next.
        QDir(applications).removeRecursively();
        const QString app = installed(version);
        const int code = hostversion::codeForVersion(QString::fromLatin1(version));
        EXPECT_EQ(QFileInfo(app).fileName(),
                  code >= 29 ? QStringLiteral("Logic Pro.app") : QStringLiteral("Logic Pro X.app"));

        const std::optional<Bundle> bundle = Bundle::fromPath(app);
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->identifier(), QStringLiteral("com.apple.logic10"));
        EXPECT_EQ(bundle->shortVersion(), QString::fromLatin1(version));
        EXPECT_EQ(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")),
                  PlistValue("Logic Pro X"));
        // The host program, a copy of the built one (a real file, not a link).
        const QFileInfo program(app + QStringLiteral("/Contents/MacOS/Logic Pro X"));
        EXPECT_TRUE(program.isFile() && !program.isSymLink() && program.isExecutable());
        EXPECT_EQ(program.size(), QFileInfo(hostinstaller::programPath()).size());
        EXPECT_TRUE(isDir(app + QStringLiteral("/Contents/PlugIns/MIDI Device Plug-ins")));

        // 0: MAResources, its images in the framework folder itself.
        const QString res = resources(app, "MAResources");
        EXPECT_TRUE(isFile(res + QStringLiteral("/MAResourcesMapping.plist")));
        EXPECT_TRUE(isFile(res + QStringLiteral("/mixer_insert_audio.tif")));
        EXPECT_EQ(isFile(res + QStringLiteral("/Assets.car")), code > 16);
        // 1: MAGUI, images in Base.lproj.
        const QString gui = resources(app, "MAGUI");
        EXPECT_TRUE(isFile(gui + QStringLiteral("/MAGUIAssetMapping.plist")));
        EXPECT_FALSE(QDir(gui + QStringLiteral("/Base.lproj")).isEmpty());
        // 3: MAMixer from code 17, images in Base.lproj below code 25.
        const QString mixer = resources(app, "MAMixer");
        EXPECT_EQ(isDir(mixer), code > 16);
        EXPECT_EQ(isFile(mixer + QStringLiteral("/MAMixerAssetMapping.plist")), code > 16);
        // This image changes place twice: absent up to code 16, in Base.lproj from 17 to 24, and
        // in the framework's own folder from 25. Both places are checked for every release, so a
        // copy in the wrong one fails too.
        EXPECT_EQ(isFile(mixer + QStringLiteral("/Base.lproj/mixer_insert_audio_dot.tif")),
                  code > 16 && code < 25);
        EXPECT_EQ(isFile(mixer + QStringLiteral("/mixer_insert_audio_dot.tif")), code >= 25);
        EXPECT_EQ(isDir(mixer + QStringLiteral("/Base.lproj")), code > 16 && code < 25);
        // 4: MAGenerativeInstrumentsUI from code 29: a catalogue and no asset list.
        const QString gi = resources(app, "MAGenerativeInstrumentsUI");
        EXPECT_EQ(isDir(gi), code > 28);
        EXPECT_EQ(isFile(gi + QStringLiteral("/Assets.car")), code > 28);
        EXPECT_FALSE(isFile(gi + QStringLiteral("/NotAvailable.plist")));
        // No image the application adds is shipped.
        EXPECT_FALSE(isFile(res + QStringLiteral("/mute_button_segmented_matte_alternate_sm.tif")));
        // The frameworks say who they are; the shared resources by the host's longer identifier.
        const auto identifierOf = [](const QString &folder) {
            const std::optional<PlistValue> info = plist::readFile(folder + QStringLiteral("/Info.plist"));
            return info ? info->toDict().value(QStringLiteral("CFBundleIdentifier")).toString() : QString();
        };
        EXPECT_EQ(identifierOf(res), QStringLiteral("com.apple.music.apps.MAResources"));
        EXPECT_EQ(identifierOf(gui), QStringLiteral("com.apple.MAGUI"));
    }
}

// Reading every asset-list key path through the application's own asset dictionary gives the
// vocabulary's value, and paths gated out of a release are absent from it.
TEST_F(HostInstaller, assetLists_giveTheVocabularysValues)
{
    // This list belongs to the running program's own bundle, not to the installed host, so it can
    // be checked once before any install.
    const QString pluginHelper =
        Bundle::main().pathForResource(QStringLiteral("PluginHelper/PluginHelper"), QStringLiteral("plist"));
    ASSERT_FALSE(pluginHelper.isEmpty());
    for (const char *version : {"10.6.3", "10.7.7", "12.0.1"}) {
        SCOPED_TRACE(version);
        const QString app = installed(version);
        const int code = hostversion::codeForVersion(QString::fromLatin1(version));
        Utility &u = Utility::sharedInstance();
        // Utility is a single shared instance, so what it holds from the previous release must go
        // before the next path is set. The order matters: the path first, then the framework
        // information, then the dictionary read from both.
        u.resetForTesting();
        ASSERT_TRUE(u.isSupportedLogicProVersion(app));
        u.setLogicProApplicationPath(app);
        u.initializeFrameworkInfo();
        const auto read = u.GetAssetDictionary();
        ASSERT_TRUE(read);
        const PlistDict &combined = *read;
        int checked = 0;
        for (const VocabularyNode *leaf : v.leaves()) {
            for (const GatedKeyPath &k : leaf->keyPaths) {
                // Paths with another home are skipped here; the catalogue colours have their own
                // test below.
                const keypath::Home home = keypath::homeOf(k.path);
                if (home != keypath::Home::AssetList && home != keypath::Home::PluginHelper)
                    continue;
                // A path that is not found becomes a null value, so one variable serves both the
                // absence check and the comparison.
                const PlistValue found = u.objectAtKeyPath(k.path, combined).value_or(PlistValue());
                // A path counts for a release only when its own gate, narrowed by the gate of its
                // place, admits the code. An ungated path in a place that starts at code 17 would
                // thus have to be absent at code 16.
                if (!k.gate.narrowedBy(keypath::placeGate(k.path)).admits(code)) {
                    EXPECT_TRUE(found.isNull()) << k.path.toStdString();
                    continue;
                }
                ++checked;
                // For base hue entries only the hue has to agree. Both strings are parsed and
                // compared in degrees, since their text may differ in the other parts of the
                // colour.
                if (keypath::isBaseHue(k.path)) {
                    const auto a = HexString::fromString(found.toString(), true);
                    const auto b = HexString::fromString(leaf->value.toString(), true);
                    ASSERT_TRUE(a && b) << k.path.toStdString();
                    EXPECT_EQ(generated::hueDegrees(*a), generated::hueDegrees(*b)) << k.path.toStdString();
                } else {
                    EXPECT_EQ(found, leaf->value) << k.path.toStdString();
                    // The type is checked separately, so a value written as another kind of
                    // property list entry is reported as that.
                    EXPECT_EQ(found.type(), leaf->value.type()) << k.path.toStdString();
                }
            }
        }
        // If the gates or homes filtered out nearly everything, the loop would pass without
        // comparing much; this bound prevents that.
        EXPECT_GT(checked, 300);
        // Values no node edits are there too.
        EXPECT_EQ(
            u.objectAtKeyPath(
                QStringLiteral("Colors.Mixer.ChannelStrip_LevelIndicatorLinearOutput.gradient.[4].location"),
                combined),
            PlistValue(1.0));
        // The same button set is found under MAGUI up to code 16 and under MAMixer from 17, with
        // an equal value in both.
        const QString set = code > 16 ? QStringLiteral("MAMixer.AssetSets.Buttons.AudioPlugIn.#SELF")
                                      : QStringLiteral("MAGUI.AssetSets.Buttons.AudioPlugIn.#SELF");
        EXPECT_EQ(u.objectAtKeyPath(set, combined), PlistValue("mixer_insert_audio"));
    }
}

struct Rendition
{
    QByteArray key;
    rendition::Fields fields;
};

// Decodes the RENDITIONS tree in iteration order, which the check of the first entry relies on. A
// file that cannot be opened fails the test and gives an empty list.
std::vector<Rendition> renditionsOf(const QString &path)
{
    std::vector<Rendition> out;
    std::unique_ptr<AssetStorage> storage = AssetStorage::open(path, AssetStorage::Mode::ReadOnly);
    EXPECT_TRUE(storage) << path.toStdString();
    if (!storage)
        return out;
    // Declared after the storage, so it is destroyed before the storage it was opened from.
    std::unique_ptr<AssetTree> tree =
        storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::ReadOnly);
    EXPECT_TRUE(tree);
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next())
        out.push_back({it.key(), *rendition::read(it.value(), it.valueSize())});
    return out;
}

// Looks up each expected colour by rendition name among all stored entries and counts its variants
// by component count: four for RGBA, two for grey. Exactly one of each must exist, so both a
// missing and a doubled rendition fail.
TEST_F(HostInstaller, catalogues_holdAnRGBAAndAGreyRenditionOfEveryCatalogueColour)
{
    const QString app = installed("12.0.1");
    const struct
    {
        const char *framework;
        generated::Catalogue which;
    } catalogues[] = {{"MAResources", generated::Catalogue::Resources},
                      {"MAGenerativeInstrumentsUI", generated::Catalogue::GenerativeInstruments}};
    for (const auto &cat : catalogues) {
        SCOPED_TRACE(cat.framework);
        const std::vector<Rendition> all =
            renditionsOf(resources(app, cat.framework) + QStringLiteral("/Assets.car"));
        // The code 33 has to fit the 12.0.1 installed above; change the two together.
        const auto colors = generated::catalogueColors(v, 33, cat.which);
        ASSERT_FALSE(colors.empty());
        bool sawP3 = false, sawExtension = false;
        for (const generated::CatalogueColor &c : colors) {
            int rgba = 0, grey = 0;
            for (const Rendition &r : all) {
                if (r.fields.name != c.renditionName)
                    continue;
                EXPECT_EQ(r.fields.kind, 0u);
                EXPECT_EQ(r.fields.layout, 1009);
                if (r.fields.componentCount == 4u) {
                    ++rgba;
                    // The raw components are taken over first, whatever colour space they are in.
                    // A Display P3 entry holds different numbers for the same colour, so it is
                    // converted back before the comparison.
                    Color stored = Color::srgb(r.fields.components[0], r.fields.components[1],
                                               r.fields.components[2], r.fields.components[3]);
                    if (r.fields.colorSpace == rendition::kDisplayP3) {
                        sawP3 = true;
                        stored = hostcatalogue::fromDisplayP3(stored);
                    }
                    // Conversion to another colour space and back leaves small rounding errors,
                    // hence the tolerance for red, green and blue. Alpha takes no part in it and
                    // must match exactly.
                    EXPECT_NEAR(stored.r, c.color.r, 1e-6) << c.keyPath.toStdString();
                    EXPECT_NEAR(stored.g, c.color.g, 1e-6);
                    EXPECT_NEAR(stored.b, c.color.b, 1e-6);
                    EXPECT_EQ(stored.a, c.color.a);
                    sawExtension = sawExtension || r.fields.extensionLength > 0;
                } else if (r.fields.componentCount == 2u) {
                    ++grey;
                    EXPECT_EQ(r.fields.colorSpace, rendition::kGrey);
                }
            }
            EXPECT_EQ(rgba, 1) << c.keyPath.toStdString();
            EXPECT_EQ(grey, 1) << c.keyPath.toStdString();
        }
        // One colour of each sort is enough here; which colours use Display P3 or carry an
        // extension is left open.
        EXPECT_TRUE(sawP3);
        EXPECT_TRUE(sawExtension);
        // The first entry in key order is an RGBA colour: the template a grey conversion needs.
        EXPECT_EQ(all.front().fields.componentCount, 4u);
        // Renditions of other kinds sit beside the colours.
        EXPECT_TRUE(
            std::any_of(all.begin(), all.end(), [](const Rendition &r) { return r.fields.kind != 0; }));
    }
}

// 11.0.0 is the earliest release in the list above that has this catalogue. Running the real tool
// covers its exit code and its printed text as well as the reading.
TEST_F(HostInstaller, catalogueDumpTool_printsTheRenditions)
{
    const QString app = installed("11.0.0");
    QProcess dump;
    dump.start(QStringLiteral(TINTORA_CATALOGUE_DUMP_TOOL),
               {resources(app, "MAGenerativeInstrumentsUI") + QStringLiteral("/Assets.car")});
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0);
    const QString text = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("tree RENDITIONS")));
    EXPECT_TRUE(text.contains(QStringLiteral("name \"GIEditorControlFill\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("layout 1009")));
}

// The first install creates the file, the second finds it already there. It must fill in missing
// keys and leave present ones alone.
TEST_F(HostInstaller, preferences_areWrittenOnceAndKeepChangedValues)
{
    installed("12.0.1");
    // The file lies in the user's Preferences folder, outside the bundle, so replacing the bundle
    // does not remove it.
    const QString path = standardpaths::preferencesFile(QStringLiteral("com.apple.logic10"));
    PlistDict prefs = *plist::readDictionaryFile(path);
    EXPECT_EQ(prefs, generated::hostPreferences(v));
    // Property lists keep booleans, integers and reals apart, so the stored kind is checked as
    // well as the value.
    EXPECT_TRUE(prefs.value(QStringLiteral("TracksGridAutomatic")).isBool());
    EXPECT_TRUE(prefs.value(QStringLiteral("TracksBackgroundCustomBrightness")).isReal());

    // One changed and one removed key test both rules: the mode must stay 2, and PianoRollColor
    // must come back as 1.
    prefs.insert(QStringLiteral("TracksBackgroundMode"), PlistValue(2));
    prefs.remove(QStringLiteral("PianoRollColor"));
    EXPECT_TRUE(plist::writeFile(path, PlistValue(prefs)));
    installed("12.0.1");
    const PlistDict again = *plist::readDictionaryFile(path);
    EXPECT_EQ(again.value(QStringLiteral("TracksBackgroundMode")), PlistValue(2));
    EXPECT_EQ(again.value(QStringLiteral("PianoRollColor")), PlistValue(1));
}

TEST_F(HostInstaller, reinstall_replacesAStandInButNoOtherFolder)
{
    const QString app = installed("12.0.1");
    // The extra file tells a full replacement from writing over the old folder: only a replacement
    // makes it disappear.
    const QString stray = app + QStringLiteral("/Contents/stray.txt");
    QFile(stray).open(QIODevice::WriteOnly);
    // 11.1.0 and 12.0.1 share a default name, so this install meets the first bundle, and app then
    // leads to the new one.
    EXPECT_EQ(installed("11.1.0"), QDir(applications).absoluteFilePath(QStringLiteral("Logic Pro.app")));
    EXPECT_FALSE(isFile(stray));
    EXPECT_EQ(Bundle::fromPath(app)->shortVersion(), QStringLiteral("11.1.0"));

    const QString other = QDir(applications).absoluteFilePath(QStringLiteral("Other.app"));
    QDir().mkpath(other + QStringLiteral("/Contents"));
    QFile(other + QStringLiteral("/Contents/keep.txt")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(hostinstaller::install(QStringLiteral("12.0.1"), applications, QStringLiteral("Other.app")));
    EXPECT_TRUE(isFile(other + QStringLiteral("/Contents/keep.txt")));

    // A free name ending in .app is accepted and used instead of the default name for 10.8.1.
    const hostinstaller::Result named =
        hostinstaller::install(QStringLiteral("10.8.1"), applications, QStringLiteral("Second.app"));
    ASSERT_TRUE(named);
    EXPECT_TRUE(named.bundlePath.endsWith(QStringLiteral("/Second.app")));
}

// Each case puts something else at the target path and runs the command line tool on it. The tool
// must exit with 1, give the fitting reason, name the path once and leave the target and its
// surroundings as they were.
TEST_F(HostInstaller, targetThatIsNoStandIn_isLeftAloneAndReportedOnce)
{
    // What a link points to must survive: the old installer emptied it before failing.
    const QString elsewhere = QDir::home().filePath(QStringLiteral("Precious"));
    const struct
    {
        const char *name;
        std::function<void(const QString &app)> make;
        const char *why;
    } cases[] = {
        {"a link to a folder", [&](const QString &app) { QFile::link(elsewhere, app); }, "symbolic link"},
        {"a link to a stand-in host",
         [&](const QString &app) {
             QFile::link(hostinstaller::install(QStringLiteral("12.0.1"), elsewhere).bundlePath, app);
         },
         "symbolic link"},
        {"a dangling link",
         [&](const QString &app) { QFile::link(QDir::home().filePath(QStringLiteral("absent")), app); },
         "symbolic link"},
        {"a file",
         [](const QString &app) {
             // The local QFile closes when the function returns, so its content is written before
             // the tool starts.
             QFile file(app);
             file.open(QIODevice::WriteOnly);
             file.write("keep");
         },
         "is a file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left. removeRecursively deletes a symbolic link without
        // following it, so the folder behind it needs its own call. Both folders are then made
        // again because the link functions create no parents.
        QDir(applications).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(applications);
        QDir().mkpath(elsewhere);
        // This file is the witness: if the installer emptied the folder behind the link, it would
        // be gone at the end of the case.
        QFile keep(elsewhere + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.close();
        // The tool is given no bundle name, so the obstacle must have the default name for 12.0.1
        // to be in its way.
        const QString app = QDir(applications).absoluteFilePath(QStringLiteral("Logic Pro.app"));
        c.make(app);

        QProcess tool;
        tool.start(QStringLiteral(TINTORA_HOST_INSTALL_TOOL), {QStringLiteral("12.0.1"), applications});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 1);
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
        // The installer returns its error without logging it and the tool prints it. A second
        // mention of the path would mean the failure was reported twice.
        EXPECT_EQ(error.count(app), 1) << error.toStdString();
        EXPECT_TRUE(isFile(elsewhere + QStringLiteral("/keep.txt")));
        // The filter also shows hidden entries, such as a leftover work folder. QDir leaves out
        // broken links unless System is set, which the dangling link case needs.
        EXPECT_EQ(QDir(applications)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Logic Pro.app")});
    }
    QDir(elsewhere).removeRecursively();
    QDir(applications).removeRecursively();
}

// Makes an install fail after it has begun and checks that the finished installation at the same
// path is still complete.
TEST_F(HostInstaller, failedReinstall_leavesTheOldInstallationWhole)
{
    QDir(applications).removeRecursively();
    const QString app = installed("12.0.1");
    // Read before the variable is changed, because programPath() depends on it. Writing this path
    // back later names the same program even if the variable was unset at the start.
    const QString program = hostinstaller::programPath();
    // The program to copy is missing halfway through writing the replacement.
    qputenv("TINTORA_STANDIN_HOST",
            QFile::encodeName(QDir::home().filePath(QStringLiteral("missing-program"))));
    // 11.1.0 has the same default name as the installed 12.0.1, so success would have replaced it.
    const hostinstaller::Result r = hostinstaller::install(QStringLiteral("11.1.0"), applications);
    // Put back before the checks, so that later tests in this process find the program again.
    qputenv("TINTORA_STANDIN_HOST", QFile::encodeName(program));
    EXPECT_FALSE(r);
    EXPECT_EQ(Bundle::fromPath(app)->shortVersion(), QStringLiteral("12.0.1"));
    EXPECT_TRUE(isFile(app + QStringLiteral("/Contents/MacOS/Logic Pro X")));
    EXPECT_TRUE(isFile(resources(app, "MAResources") + QStringLiteral("/MAResourcesMapping.plist")));
    // Nothing is left beside it.
    EXPECT_EQ(
        QDir(applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Logic Pro.app")});
    QDir(applications).removeRecursively();
}

TEST_F(HostInstaller, installedProgram_loadsTheProjectsLibrariesFromItsInstallation)
{
    QDir(applications).removeRecursively();
    const QString app = installed("12.0.1");
    // The dynamic loader lists where each library would come from, without running the program.
    QProcess program;
    // Starts from the full environment of the test run, so that only the two variables changed
    // below differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    // What the program itself needs, not what this test run preloads into every process.
    environment.remove(QStringLiteral("LD_PRELOAD"));
    program.setProcessEnvironment(environment);
    program.start(app + QStringLiteral("/Contents/MacOS/Logic Pro X"), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split(u'\n');
    int projectLibraries = 0;
    for (const QString &line : lines) {
        if (!line.contains(QStringLiteral("libtintora_")))
            continue;
        // The loader prints lines of the form "libtintora_a.so => /folder/libtintora_a.so
        // (0x1000)". The text after the arrow must begin with the installation's own lib folder,
        // so a library found in a build folder fails.
        ++projectLibraries;
        EXPECT_TRUE(line.contains(QStringLiteral("=> ") + app + QStringLiteral("/Contents/MacOS/lib/")))
            << line.toStdString();
    }
    // Without a minimum, empty output or a changed library prefix would pass with no line checked.
    EXPECT_GE(projectLibraries, 2);
}

TEST_F(HostInstaller, badArguments_areRefused)
{
    // The cases are an empty text, a release older than the first one listed above, a text without
    // numbers, a valid version followed by a line break, and too many parts.
    for (const char *version : {"", "10.4.9", "abc", "12.0.1\n", "1.2.3.4.5"})
        EXPECT_FALSE(hostinstaller::install(QString::fromLatin1(version), applications)) << version;
    // The first name would lead out of the applications folder, the second lacks the suffix and
    // the third has nothing before it.
    for (const char *name : {"../Escape.app", "NoSuffix", ".app"})
        EXPECT_FALSE(
            hostinstaller::install(QStringLiteral("12.0.1"), applications, QString::fromLatin1(name)))
            << name;
    // A refusal has to come before anything is written, so not even a work folder may remain.
    EXPECT_TRUE(QDir(applications).isEmpty());
}

TEST_F(HostInstaller, tool_installsAndPrintsThePath)
{
    QProcess tool;
    tool.start(QStringLiteral(TINTORA_HOST_INSTALL_TOOL), {QStringLiteral("10.7.0"), applications});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Standard output must hold nothing but the path, so a script can use it directly; trimmed()
    // drops the line end.
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
              QDir(applications).absoluteFilePath(QStringLiteral("Logic Pro X.app")));

    // Without the folder argument the tool ends with 2, which sets wrong usage apart from the 1 of
    // a refused install.
    QProcess usage;
    usage.start(QStringLiteral(TINTORA_HOST_INSTALL_TOOL), {QStringLiteral("10.7.0")});
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_EQ(usage.exitCode(), 2);
}

} // namespace
