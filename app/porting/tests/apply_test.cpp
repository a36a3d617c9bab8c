// The apply end to end on generated hosts, and its steps one by one.
#include "colorizethemehelper.h"
#include "coreconstants.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
#include "imagefile.h"
#include "testsupport/applyhostfixture.h"
#include "themetreefixture.h"

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using applyfixture::apply;
using applyfixture::snapshot;
using applyfixture::startGeneratedHost;
using applyfixture::writeFixtureTheme;

namespace {

// How long the image tasks may take to finish what they were given (a sanitized build on a busy
// machine is slow); only a fault waits that long.
constexpr int kPoolBoundMs = 120000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The first image of the host's root image folder that no step of an apply writes.
QString untouchedImage()
{
    Utility &u = Utility::sharedInstance();
    NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().defaultTree();
    ImageNodeMap nodes;
    AssetCarColorCollection collection;
    PlistDict d, svg;
    EXPECT_TRUE(ColorizeThemeHelper::UpdateColors(root.get(), &nodes, collection, d, {}, root.get(), svg));
    const QString folder = u.logicProFrameworkImagesPaths()[core::kMAResources];
    for (const QString &name : QDir(folder).entryList({"*.tif", "*.png"}, QDir::Files, QDir::Name)) {
        const ColorizeThemeHelper &h = ColorizeThemeHelper::sharedInstance();
        if (!ColorizeThemeHelper::findImageNodes(nodes, name) && !u.isCustomImage(name) &&
            !h.gradientImageCollection().contains(name) && !h.svgImageCollection().contains(name))
            return folder + "/" + name;
    }
    return {};
}

// A bundle of the test's own at TMPDIR/Own/Tintora.app: every entry of the built bundle linked,
// but the resources named in `ownResources`, which the test puts there itself. The built bundle is
// in use again when the returned guard goes.
auto useOwnBundle(const QStringList &ownResources)
{
    const QByteArray built = qgetenv("TINTORA_BUNDLE_DIR");
    auto restore = qScopeGuard([built] {
        qputenv("TINTORA_BUNDLE_DIR", built);
        ColorizeThemeHelper::resetSharedInstanceForTesting();
    });
    const QString from = Bundle::main().contentsPath();
    const QString to = QDir::tempPath() + "/Own/Tintora.app/Contents";
    EXPECT_TRUE(QDir().mkpath(to + "/Resources"));
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != "Resources") {
            EXPECT_TRUE(QFile::link(entry.absoluteFilePath(), to + "/" + entry.fileName()));
        }
    }
    for (const QFileInfo &entry :
         QDir(from + "/Resources").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!ownResources.contains(entry.fileName())) {
            EXPECT_TRUE(QFile::link(entry.absoluteFilePath(), to + "/Resources/" + entry.fileName()));
        }
    }
    qputenv("TINTORA_BUNDLE_DIR", QFile::encodeName(QDir::tempPath() + "/Own/Tintora.app"));
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    return restore;
}

} // namespace

TEST(ApplyTheme, aThemeIsWrittenIntoTheHostAndCompletesOnce)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    const auto before = snapshot();
    const ApplyOutcome outcome = apply("Fixture.qorvt");
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    EXPECT_TRUE(outcome.hostChanged);
    const auto after = snapshot();
    const QString assetList = u.logicFrameworkAssetPlistPaths()[core::kMAMixer];
    EXPECT_NE(before.at(assetList), after.at(assetList));
    EXPECT_TRUE(
        readPlist(u.logicFrameworkAssetPlistPaths()[core::kPluginHelper]).contains("PluginGroupMapV2"));
    qsizetype changedImages = 0;
    for (const auto &[path, bytes] : after) {
        if ((path.endsWith(".tif") || path.endsWith(".png")) && before.count(path) &&
            before.at(path) != bytes)
            ++changedImages;
    }
    EXPECT_GT(changedImages, 10);
    EXPECT_EQ(UserDefaults::standard().string("kLastSelectedThemeType"), "Theme");
}

// The images are recoloured while the tree is walked and the lists are made, yet none is written
// before the bundle's settings mark the host as themed: until then a backup could be taken from
// it, and the lists' own sweep of interrupted writes would take its temporary file away.
TEST(ApplyTheme, noImageIsWrittenBeforeTheSettingsMarkTheHostAsThemed)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    ASSERT_FALSE(u.hostCarriesTheme());
    const auto before = snapshot();
    // Tintora's own plug-in group images wait for the settings too, as the host's do.
    const auto changedImages = [&before](bool groupImages) {
        qsizetype changed = 0;
        for (const auto &[path, bytes] : snapshot()) {
            if ((path.endsWith(".tif") || path.endsWith(".png")) &&
                hostfiles::isPluginGroupImageName(QFileInfo(path).fileName()) == groupImages &&
                (!before.count(path) || before.at(path) != bytes))
                ++changed;
        }
        return changed;
    };
    // The catalogues are backed-up files too.
    const auto changedHostImages = [&] {
        qsizetype catalogues = 0;
        for (const auto &[path, bytes] : snapshot()) {
            if (path.endsWith("/Assets.car") && before.at(path) != bytes)
                ++catalogues;
        }
        return changedImages(false) + changedImages(true) + catalogues;
    };
    std::optional<qsizetype> changedBeforeTheLists;
    bool tasksDone = false;
    ColorizeThemeHelper::setStepObserverForTesting([&](ColorizeThemeHelper::Step step) {
        if (step == ColorizeThemeHelper::Step::AssetLists) {
            // The image tasks have recoloured everything they were given (none waits for the lists).
            tasksDone = QThreadPool::globalInstance()->waitForDone(kPoolBoundMs);
            changedBeforeTheLists = changedHostImages();
        }
    });
    const auto noObserver = qScopeGuard([] { ColorizeThemeHelper::setStepObserverForTesting({}); });
    const ApplyOutcome outcome = apply("Fixture.qorvt");
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    EXPECT_TRUE(tasksDone);
    EXPECT_EQ(changedBeforeTheLists, 0);
    EXPECT_GT(changedImages(false), 10);
    EXPECT_GT(changedImages(true), 0);
}

// On a host the settings already mark as themed, no backup is taken from it: the images go in as
// soon as the sweep of interrupted writes is done, without waiting for this apply's lists, and every
// one of them still lands.
TEST(ApplyTheme, onAHostAlreadyMarkedAsThemed_theImagesGoInBeforeTheLists_andAllLand)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    const auto shipped = snapshot();
    ASSERT_TRUE(apply("Fixture.qorvt").result);
    ASSERT_TRUE(u.hostCarriesTheme());
    const auto themed = snapshot();
    const auto isImage = [](const QString &path) {
        return path.endsWith(".tif") || path.endsWith(".png");
    };
    // The host's images as shipped again, its settings still marking it as themed, and a killed
    // image write's temporary beside them.
    qsizetype putBack = 0;
    for (const auto &[path, bytes] : shipped) {
        if (isImage(path) && themed.at(path) != bytes) {
            writeFile(path, bytes);
            ++putBack;
        }
    }
    ASSERT_GT(putBack, 10);
    QByteArray temporary =
        atomicfile::temporaryTemplate(u.logicProFrameworkImagesPaths()[core::kMAResources] + "/knob.tif");
    temporary.replace("XXXXXX", "killed");
    writeFile(QFile::decodeName(temporary), "half");

    std::optional<qsizetype> themedBeforeTheLists;
    bool tasksDone = false;
    ColorizeThemeHelper::setStepObserverForTesting([&](ColorizeThemeHelper::Step step) {
        if (step == ColorizeThemeHelper::Step::AssetLists) {
            // The image tasks have done everything they were given: written, unless held back.
            tasksDone = QThreadPool::globalInstance()->waitForDone(kPoolBoundMs);
            qsizetype count = 0;
            for (const auto &[path, bytes] : snapshot()) {
                if (isImage(path) && shipped.count(path) && bytes != shipped.at(path))
                    ++count;
            }
            themedBeforeTheLists = count;
        }
    });
    const auto noObserver = qScopeGuard([] { ColorizeThemeHelper::setStepObserverForTesting({}); });
    const ApplyOutcome outcome = apply("Fixture.qorvt");
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    EXPECT_TRUE(tasksDone);
    ASSERT_TRUE(themedBeforeTheLists);
    EXPECT_GT(*themedBeforeTheLists, 10);
    EXPECT_EQ(applyfixture::changedFiles(themed, snapshot()), std::vector<std::string>());
}

// "Default" is a restore: no theme file is read, even one of that name in the theme folder.
TEST(ApplyTheme, defaultRestoresTheHostAtOnceWithoutReadingATheme)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme("Default.qorvt");
    const QString assetList = u.logicFrameworkAssetPlistPaths()[core::kMAMixer];
    const QByteArray shipped = readFile(assetList);
    // An earlier apply's traces: a changed list, a custom image, the "Skin" type.
    PlistDict changed = readPlist(assetList);
    changed.insert("Themed", PlistValue(true));
    writePlist(assetList, changed);
    const QString custom = *u.GetResourceImagePathForName(u.customImagesCollection().first());
    writeFile(custom, "custom");
    EXPECT_TRUE(UserDefaults::standard().setObject("kLastSelectedThemeType", PlistValue("Skin")));

    const ApplyOutcome outcome = apply("Default.qorvt");
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    EXPECT_EQ(readFile(assetList), shipped);
    EXPECT_FALSE(QFileInfo::exists(custom));
    EXPECT_EQ(UserDefaults::standard().string("kLastSelectedThemeType"), "Theme");
}

// "Skin" restores the host before the theme goes in; "Theme" does not. The last skin goes over
// the plug-in group images of the theme before it, which both the restore and the apply remove.
TEST(ApplyTheme, aSkinIsRestoredFirstAndATheme)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    const QString image = untouchedImage();
    ASSERT_FALSE(image.isEmpty());
    const QByteArray shipped = readFile(image);
    const QString groupImages = u.logicProFrameworkImagesPaths()[core::kMAMixer];
    const auto groupImageCount = [&] {
        qsizetype count = 0;
        for (const QString &name : QDir(groupImages).entryList(QDir::Files))
            count += hostfiles::isPluginGroupImageName(name) ? 1 : 0;
        return count;
    };
    for (const char *type : {"Skin", "Theme", "Skin"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(UserDefaults::standard().setObject("kLastSelectedThemeType", PlistValue(type)));
        writeFile(image, "left by a skin");
        const ApplyOutcome outcome = apply("Fixture.qorvt");
        EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
        EXPECT_EQ(readFile(image), QLatin1String(type) == "Skin" ? shipped : QByteArray("left by a skin"));
        EXPECT_EQ(UserDefaults::standard().string("kLastSelectedThemeType"), "Theme");
        EXPECT_GT(groupImageCount(), 0);
    }
}

// A refused run writes nothing to the host and still releases its caller, once.
TEST(ApplyTheme, aRefusedRunWritesNothingAndCompletesOnce)
{
    startGeneratedHost("12.0.1");
    const QString folder = Utility::sharedInstance().getThemeFolderPath();
    writeFixtureTheme();
    QDir().mkpath(folder + "/sub");
    writeFixtureTheme("sub/Nested.qorvt");
    writeFixtureTheme("Fixture.txt");
    ASSERT_TRUE(NSTreeNodeUtility::writeDictionary(PlistDict(), folder + "/Empty.qorvt"));
    writeFile(folder + "/Zero.qorvt", "");
    writeFile(folder + "/Garbage.qorvt", "not a theme");
    const QString names[] = {"Missing.qorvt",
                             "Empty.qorvt",
                             "Zero.qorvt",
                             "Garbage.qorvt",
                             "Fixture.txt",
                             "sub/Nested.qorvt",
                             "../ThemesV3_0/Fixture.qorvt",
                             ".",
                             "..",
                             "",
                             "Fixture"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(UserDefaults::standard().setObject("kLastSelectedThemeType", PlistValue("Skin")));
        const auto before = snapshot();
        const ApplyOutcome outcome = apply(name);
        EXPECT_FALSE(outcome.result);
        EXPECT_FALSE(outcome.hostChanged);
        EXPECT_TRUE(before == snapshot());
        EXPECT_EQ(UserDefaults::standard().string("kLastSelectedThemeType"), "Skin");
    }
}

// Temporary files a killed write left beside the files an apply writes are gone after the next.
TEST(ApplyTheme, temporariesOfAKilledWriteAreRemovedByTheNextApply)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    testsupport::writeHostPreferences({{"TracksBackgroundMode", PlistValue(1)}});
    const QStringList beside{u.logicFrameworkAssetPlistPaths()[core::kPluginHelper],
                             ColorizeThemeHelper::hostPreferencesFile(),
                             u.logicFrameworkAssetPlistPaths()[core::kMAMixer],
                             u.logicProFrameworkImagesPaths()[core::kMAResources] + "/knob.tif"};
    QStringList temporaries;
    for (const QString &file : beside) {
        QByteArray name = atomicfile::temporaryTemplate(file);
        name.replace("XXXXXX", "killed");
        temporaries << QFile::decodeName(name);
        writeFile(temporaries.last(), "half");
        ASSERT_TRUE(atomicfile::isTemporaryName(QFileInfo(temporaries.last()).fileName()));
    }
    EXPECT_TRUE(apply("Fixture.qorvt").result);
    for (const QString &t : temporaries)
        EXPECT_FALSE(QFileInfo::exists(t)) << t.toStdString();
}

TEST(ApplyTheme, theSwapLocatorsGlyphTakesTheForwardGlyphsNodesUpToCode24)
{
    for (const char *version : {"10.7.7", "10.7.8"}) {
        SCOPED_TRACE(version);
        const bool fixed = QLatin1String(version) == "10.7.7";
        startWithHost(version);
        auto forward = themetree::leaf(
            {"Images.Forward"}, PlistValue("sRGBColor:{1,2,3,100}"),
            PlistDict{{"transport_button_glyph_forward.tif", PlistValue("sRGBColor:{9,9,9,100}")}});
        auto other = VTNodeData::create();
        ImageNodeMap nodes{{"transport_button_glyph_forward.tif", {forward->representedObject(), other}}};
        ColorizeThemeHelper::fixImageNodes(nodes);
        for (const char *name :
             {"transport_button_glyph_swaplocs.tif", "transport_button_glyph_swaplocs@2x.tif"}) {
            const VTNodeList *list = ColorizeThemeHelper::findImageNodes(nodes, name);
            EXPECT_EQ(list != nullptr, fixed);
            if (list) {
                EXPECT_EQ(*list, (VTNodeList{forward->representedObject(), other}));
            }
        }
        const PlistDict collection = *forward->representedObject()->imageCollection();
        EXPECT_EQ(collection.size(), fixed ? 5 : 1);
        if (fixed) {
            EXPECT_EQ(collection.value("transport_button_glyph_swaplocs@2x.tif"),
                      PlistValue("sRGBColor:{255,255,255,100}"));
            EXPECT_EQ(collection.value("LOGIC10_7:transport_button_glyph_swaplocs.tif"),
                      PlistValue("sRGBColor:{76,76,76,100}"));
        }
    }
}

// At code 16 the mixer framework does not exist: its images get no paths and are skipped, the
// others are still written.
TEST(ApplyTheme, aMixerImageIsSkippedAtCode16AndTheOthersAreWritten)
{
    Utility &u = startGeneratedHost("10.6.3");
    NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().treeFromTheme(writeFixtureTheme());
    ASSERT_TRUE(root);
    ImageNodeMap nodes;
    AssetCarColorCollection collection;
    PlistDict d = *u.GetAssetDictionary(), svg;
    const PlistDict backup = NSTreeNodeUtility::sharedInstance().dictFromBackup();
    EXPECT_TRUE(
        ColorizeThemeHelper::UpdateColors(root.get(), &nodes, collection, d, backup, root.get(), svg));
    const VTNodeList *insert = ColorizeThemeHelper::findImageNodes(nodes, "mixer_insert_audio.tif");
    ASSERT_TRUE(insert);
    const ImageNodeMap chosen{{"MAMixer:mixer_insert_audio.tif", *insert},
                              {"mixer_insert_audio.tif", *insert}};
    const QString live = *u.GetResourceImagePathForName("mixer_insert_audio.tif");
    const QByteArray shipped = readFile(live);
    EXPECT_FALSE(u.GetResourceImagePathForName("MAMixer:mixer_insert_audio.tif"));
    int completions = 0;
    const std::optional<PlistDict> reference = ColorizeThemeHelper::referenceColours(
        NSTreeNodeUtility::readDefaultTreeDictionary().value_or(PlistDict()), backup);
    ColorizeThemeHelper::sharedInstance().updateImages(
        chosen, root.get(), svg, backup, reference, [&](Result<void> images) {
            EXPECT_TRUE(images) << images.error().toStdString();
            ++completions;
        });
    EXPECT_EQ(completions, 1);
    EXPECT_NE(readFile(live), shipped);
}

// The application's own values go in with force: over another kind of value and where the host
// has no value yet.
TEST(ApplyTheme, programSuppliedValuesAreWrittenWithForce)
{
    const QByteArray bundle = qgetenv("TINTORA_BUNDLE_DIR");
    const QString resources = useScratchBundle();
    writePlist(resources + "/ReferenceImageCollection.plist",
               PlistDict{{"customImageDataMapping",
                          PlistValue(PlistDict{
                              {"Colors.Number", PlistValue("sRGBColor:{1,2,3,100}")},
                              {"Colors.New", PlistValue("sRGBColor:{4,5,6,100}")},
                              {"Colors.NoSuchGroup.Value", PlistValue("sRGBColor:{7,8,9,100}")}})}});
    startWithHost("12.0.1");
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    const PlistDict host{
        {"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(PlistDict{{"Number", PlistValue(3)}})}})}};
    PlistDict d = host;
    ColorizeThemeHelper::sharedInstance().updateCustomImagesData(d, host, nullptr);
    qputenv("TINTORA_BUNDLE_DIR", bundle);
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    EXPECT_EQ(
        d,
        (PlistDict{{"AssetSets",
                    PlistValue(PlistDict{
                        {"Colors", PlistValue(PlistDict{{"Number", PlistValue("sRGBColor:{1,2,3,100}")},
                                                        {"New", PlistValue("sRGBColor:{4,5,6,100}")}})}})}}));
}

// The default tree "data.bin" is the largest file an apply reads: the theme's tree and the
// host's reference colours are both built from one reading of it, and later applies use that
// reading until the file changes.
TEST(ApplyTheme, theDefaultTreeIsReadOnceAndAgainOnlyWhenItChanges)
{
    // A bundle of this test's own whose data.bin no other process opens.
    const QString built = Bundle::main().resourcePath() + "/data.bin";
    const auto restore = useOwnBundle({"data.bin"});
    const QString to = Bundle::main().contentsPath();
    ASSERT_TRUE(QFile::copy(built, to + "/Resources/data.bin"));
    const QString dataBin = Bundle::main().pathForResource("data", "bin");
    ASSERT_EQ(dataBin, to + "/Resources/data.bin");
    startGeneratedHost("12.0.1");
    writeFixtureTheme();

    // Opens and closes alternate, so the kernel never merges two opens into one event. The watch
    // follows the path: a file put in its place is watched anew.
    auto opensDuringApply = [&] {
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watch, 0);
        const auto closeWatch = qScopeGuard([&] { ::close(watch); });
        EXPECT_GE(
            inotify_add_watch(watch, QFile::encodeName(dataBin).constData(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
        const ApplyOutcome outcome = apply("Fixture.qorvt");
        EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
            for (const char *p = events; p < events + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    };
    QFile original(dataBin);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    // Start-up may have read it already; an apply reads it at most once, the next one not at all.
    EXPECT_LE(opensDuringApply(), 1);
    EXPECT_EQ(opensDuringApply(), 0);

    // Another file put in its place (a new inode) is read again, once.
    const QString replacement = dataBin + ".new";
    {
        QFile f(replacement);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(dataBin).constData()),
              0);
    EXPECT_EQ(opensDuringApply(), 1);
    EXPECT_EQ(opensDuringApply(), 0);

    // The same file written again in place (a new modification time) is read again, once.
    QThread::msleep(20);
    {
        QFile f(dataBin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    EXPECT_EQ(opensDuringApply(), 1);
    EXPECT_EQ(opensDuringApply(), 0);
}

TEST(ApplyTheme, themeFileNamesAreOnePlainFileNameEndingInTheExtension)
{
    for (const char *name : {"Night.qorvt", "My Theme.qorvt", ".qorvt.qorvt"})
        EXPECT_TRUE(ColorizeThemeHelper::isThemeFileName(name)) << name;
    for (const char *name :
         {"Night", "Night.qorvt.bak", "a/Night.qorvt", "/tmp/Night.qorvt", "../Night.qorvt", ".", "..", ""})
        EXPECT_FALSE(ColorizeThemeHelper::isThemeFileName(name)) << name;
}

// A gradient image that is also an image of the theme's tree is recoloured and written with the
// host's images, then drawn over as the gradient: the gradient is what the host must end with.
// The host's image writes are slowed, so a gradient written before or beside them would lose.
TEST(ApplyTheme, aGradientImageThatIsAlsoATreeImageEndsAsTheGradient)
{
    Utility &u = startGeneratedHost("12.0.1");
    writeFixtureTheme();
    // The first plain image of the tree that the host, its backup and Tintora's images all have.
    const ColorizeThemeHelper &tables = ColorizeThemeHelper::sharedInstance();
    QString name, live;
    for (const auto &[image, nodes] :
         ColorizeThemeHelper::listImageNodes(NSTreeNodeUtility::sharedInstance().defaultTree().get())) {
        const std::optional<QString> own = u.GetImageResourcePath(image);
        const std::optional<QString> host = u.GetResourceImagePathForName(image);
        const std::optional<QString> backup = u.GetBackupImagePathForName(image);
        if (image.endsWith(".png") && !image.contains(':') && !tables.svgImageCollection().contains(image) &&
            !tables.multilayerImageCollection().contains(image) && !u.isCustomImage(image) && own &&
            QFileInfo::exists(*own) && host && QFileInfo::exists(*host) && backup &&
            QFileInfo::exists(*backup)) {
            name = image;
            live = *host;
            break;
        }
    }
    ASSERT_FALSE(name.isEmpty());
    // That image is also the one gradient, drawn without a rectangle: every pixel it had is cleared.
    const auto restore = useOwnBundle({"gradientImageCollection10_7.plist"});
    ASSERT_TRUE(plist::writeFile(Bundle::main().resourcePath() + "/gradientImageCollection10_7.plist",
                                 PlistValue(PlistDict{{name, PlistValue("")}})));
    ASSERT_EQ(ColorizeThemeHelper::sharedInstance().gradientImageCollection().keys(), QStringList{name});

    const auto mostAlpha = [](const QByteArray &bytes) {
        const std::optional<imagefile::File> file = imagefile::decode(bytes);
        if (!file)
            return -1;
        int most = 0;
        const QImage image = file->frames.front().image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, qAlpha(image.pixel(x, y)));
        }
        return most;
    };
    const QByteArray before = readFile(live);
    ASSERT_GT(mostAlpha(before), 0);
    std::optional<QByteArray> atGradients;
    ColorizeThemeHelper::setStepObserverForTesting([&](ColorizeThemeHelper::Step step) {
        if (step == ColorizeThemeHelper::Step::ImageWritten)
            QThread::msleep(5);
        if (step == ColorizeThemeHelper::Step::Gradients)
            atGradients = readFile(live);
    });
    const auto noObserver = qScopeGuard([] { ColorizeThemeHelper::setStepObserverForTesting({}); });
    const ApplyOutcome outcome = apply("Fixture.qorvt");
    EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    // When the gradients begin, the tree's recolouring of the image is there, whole.
    ASSERT_TRUE(atGradients);
    EXPECT_TRUE(*atGradients != before);
    EXPECT_GT(mostAlpha(*atGradients), 0);
    // Then the gradient lies over it.
    const QByteArray after = readFile(live);
    EXPECT_TRUE(after != *atGradients);
    EXPECT_EQ(mostAlpha(after), 0);
}

// The settings are shared by every host the user themes: an apply lists its host beside those
// listed before, once, whichever host it themed last.
TEST(ApplyTheme, theSettingsListEveryHostEverThemedOnce)
{
    writeFixtureTheme();
    const auto listed = [] {
        return readPlist(Utility::sharedInstance().logicFrameworkAssetPlistPaths()[core::kPluginHelper])
            .value("supportedVersions");
    };
    for (const char *version : {"10.8.1", "12.0.1", "12.0.1", "10.8.1"}) {
        SCOPED_TRACE(version);
        startGeneratedHost(version);
        const ApplyOutcome outcome = apply("Fixture.qorvt");
        EXPECT_TRUE(outcome.result) << outcome.result.error().toStdString();
    }
    EXPECT_EQ(listed(), PlistValue(PlistArray{PlistValue("10.8.1"), PlistValue("12.0.1")}));
}
