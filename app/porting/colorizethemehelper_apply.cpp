// The apply: one theme file written into the host, from the asset lists to the last image.
#include "colorizethemehelper.h"
#include "common/defaultskeys.h"
#include "common/hostversion.h"
#include "coreconstants.h"
#include "filelisting.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"
#include "referenceimages.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

const QString kThemeType = QLatin1String(defaultskeys::kLastSelectedThemeType);
const QLatin1String kThemeExtension(".qorvt");
std::atomic<bool> g_serialImages{false};
std::mutex g_observerMutex;
std::function<void(ColorizeThemeHelper::Step)> g_stepObserver;

// Calls the caller's completion once, whichever way the run ends.
class Completion
{
public:
    explicit Completion(std::function<void(ApplyOutcome)> f) : m_state(std::make_shared<State>(std::move(f)))
    {}
    void operator()(ApplyOutcome outcome) const
    {
        if (m_state->called.exchange(true))
            return;
        if (m_state->f)
            m_state->f(std::move(outcome));
    }

private:
    struct State
    {
        explicit State(std::function<void(ApplyOutcome)> fn) : f(std::move(fn)) {}
        std::function<void(ApplyOutcome)> f;
        std::atomic<bool> called{false};
    };
    std::shared_ptr<State> m_state;
};

Result<void> setThemeType()
{
    Result<void> stored = UserDefaults::standard().setObject(kThemeType, PlistValue("Theme"));
    if (!stored)
        qCWarning(lcPorting) << "cannot store the theme type in" << UserDefaults::standard().filePath();
    return stored;
}

// An apply that wrote nothing to the host.
ApplyOutcome refused(const QString &reason)
{
    return {Failure(reason), false};
}

// A killed apply can leave temporary files beside any file it writes; the next apply sweeps them
// before it writes there: beside the two files it writes outside the host and beside Tintora's own
// defaults (the theme's name and type). The host's own folders are swept once per apply, before
// the first file there that the backup holds is written.
void removeInterruptedPreferenceWrites()
{
    const QString preferences = ColorizeThemeHelper::hostPreferencesFile();
    if (!preferences.isEmpty())
        atomicfile::removeLeftoverTemporariesOf(preferences);
}

void removeInterruptedListAndDefaultsWrites()
{
    Utility &u = Utility::sharedInstance();
    atomicfile::removeLeftoverTemporariesOf(u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper));
    UserDefaults::standard().removeInterruptedWrites();
}

} // namespace

void ColorizeThemeHelper::waitOnPool(dispatch::Group &group)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const bool onPool = !dispatch::isMainThread();
    if (onPool)
        pool->releaseThread();
    group.wait();
    if (onPool)
        pool->reserveThread();
}

// The host's images being recoloured on the pool. Whatever returns early, the tasks are waited
// for before the maps and the tree they read go away.
struct ColorizeThemeHelper::StartedImages
{
    std::mutex mutex;
    ResultCollector failures;
    dispatch::Group group;
    // Every batch of image work, and the apply's other work on the pool (the sweep, the catalogues,
    // the earlier group images' removal), goes into one queue, drained by at most one task fewer
    // than the pool has threads however many batches are queued: the apply's thread keeps a
    // processor of its own for the walk.
    struct Batch
    {
        size_t count;
        size_t next = 0;
        std::shared_ptr<const std::function<void(size_t)>> work;
    };
    std::deque<Batch> batches; // under the mutex
    int runners = 0;           // under the mutex
    HeldWrites held;
    // The host's image folders and their backup copies as listed when the apply began: until the
    // images are done, only the images' own writes change them, and those replace files in place.
    std::optional<FileListing> hostFiles;
    bool opened = false; // by the sweep's task, or by the apply's thread once the sweep is waited for
    // The gradient images, drawn on the tasks once queued and written after every image here, as
    // a gradient may share its name with an image of the tree.
    bool gradientsQueued = false;
    VTNodeList gradientNodes;
    std::vector<HeldWrites::Write> gradients;
    ~StartedImages() { waitOnPool(group); }

    void fail(const Result<void> &image)
    {
        if (!image) {
            std::lock_guard lock(mutex);
            failures.add(image);
        }
    }
    // The images may be written from here on: the ones already recoloured are, on the pool.
    void open()
    {
        if (opened)
            return;
        opened = true;
        reached(Step::Images);
        auto writes = std::make_shared<std::vector<HeldWrites::Write>>(held.open());
        if (g_serialImages) {
            for (HeldWrites::Write &write : *writes)
                fail(write());
            return;
        }
        post(writes->size(), [this, writes](size_t at) { fail((*writes)[at]()); });
    }

    // Queues work for the runners without waking one: wake() does, once for all that is queued.
    // Work queued ahead goes before the images already waiting.
    void add(size_t count, std::function<void(size_t)> work, bool ahead = false)
    {
        if (count == 0)
            return;
        Batch batch{count, 0, std::make_shared<const std::function<void(size_t)>>(std::move(work))};
        std::lock_guard lock(mutex);
        if (ahead)
            batches.push_front(std::move(batch));
        else
            batches.push_back(std::move(batch));
    }
    void addAhead(std::function<void()> task)
    {
        auto once = [task = std::move(task)](size_t) {
            task();
        };
        add(1, std::move(once), true);
    }

    void wake()
    {
        const int most = std::max(QThreadPool::globalInstance()->maxThreadCount() - 1, 1);
        int wake = 0;
        {
            std::lock_guard lock(mutex);
            size_t waiting = 0;
            for (const Batch &batch : batches)
                waiting += batch.count - batch.next;
            wake = int(std::min<size_t>(size_t(std::max(most - runners, 0)), waiting));
            runners += wake;
        }
        if (wake == 0)
            return;
        // Waking a pool thread costs its waker much of a small image's time, so the calling thread
        // wakes one task and that task wakes the others.
        group.async([this, wake] {
            for (int i = 1; i < wake; ++i)
                group.async([this] { drain(); });
            drain();
        });
    }

    void post(size_t count, std::function<void(size_t)> work)
    {
        add(count, std::move(work));
        wake();
    }

    // Runs queued work until none is left. A runner counts itself out when it leaves; a thread
    // that only helps (the apply's, once its own work is done) does not count.
    void drain(bool runner = true)
    {
        for (;;) {
            std::shared_ptr<const std::function<void(size_t)>> work;
            size_t at = 0;
            {
                std::lock_guard lock(mutex);
                while (!batches.empty() && batches.front().next == batches.front().count)
                    batches.pop_front();
                if (batches.empty()) {
                    if (runner)
                        --runners;
                    return;
                }
                Batch &batch = batches.front();
                work = batch.work; // its batch may leave the queue while this item runs
                at = batch.next++;
            }
            (*work)(at);
        }
    }
};

bool ColorizeThemeHelper::isThemeFileName(const QString &themeFileName)
{
    return themeFileName.endsWith(kThemeExtension) && !themeFileName.contains(QLatin1Char('/')) &&
           !themeFileName.contains(QChar(0)) && themeFileName != QLatin1String(".") &&
           themeFileName != QLatin1String("..");
}

void ColorizeThemeHelper::setSerialImageStepForTesting(bool serial)
{
    g_serialImages = serial;
}

void ColorizeThemeHelper::setStepObserverForTesting(std::function<void(Step)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_stepObserver = std::move(observer);
}

void ColorizeThemeHelper::reached(Step step)
{
    std::function<void(Step)> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_stepObserver;
    }
    if (observer)
        observer(step);
}

Result<void> ColorizeThemeHelper::restoreDefault()
{
    Utility &u = Utility::sharedInstance();
    ResultCollector steps;
    steps.add(u.RestoreLogicState());
    steps.add(setThemeType());
    steps.add(u.removeCustomImages());
    return steps.result();
}

void ColorizeThemeHelper::ApplyTheme(const QString &themeFileName,
                                     std::function<void(ApplyOutcome)> completion)
{
    const Completion done(std::move(completion));
    Utility &u = Utility::sharedInstance();
    const PlistDict backupDictionary = NSTreeNodeUtility::sharedInstance().dictFromBackup();

    if (themeFileName == QLatin1String("Default.qorvt")) {
        done({restoreDefault(), true});
        return;
    }
    // Only one plain file name of the theme folder: anything else could name a file elsewhere.
    if (!isThemeFileName(themeFileName)) {
        qCWarning(lcPorting) << "not a theme file name, nothing applied:" << themeFileName;
        done(refused(QStringLiteral("“%1” is not the name of a theme file.").arg(themeFileName)));
        return;
    }
    const QString themePath = u.getThemeFolderPath() + QLatin1Char('/') + themeFileName;
    // First: the tree waits for nothing longer than for the theme file.
    std::shared_ptr<NSTreeNodeUtility::ThemeRead> themeRead = NSTreeNodeUtility::beginThemeRead(themePath);
    // The host's lists, and the host versions its settings list, are read on the pool while this
    // thread builds the theme's tree. Only this apply writes the settings until it is done.
    std::optional<PlistDict> hostDictionary;
    Utility::ListsBeforehand beforehand;
    dispatch::Group hostRead;
    hostRead.async([&u, &hostDictionary] { hostDictionary = u.GetAssetDictionary(); });
    hostRead.async([&u, &beforehand] { beforehand.settingsVersions = u.settingsVersions(); });
    // Tintora's own images are looked for in several of its folders for each image: listed once.
    std::optional<ReferenceImages::Listing> ownImages;
    hostRead.async(
        [&ownImages] { ownImages.emplace(Bundle::main().resourcePath() + QLatin1String("/Images")); });
    // Whether each of the host's images and its backup copy are there is asked of every image. As
    // the file system answers: a folder in an image's place is there (and fails its write). Listed
    // once the backup is checked, as a check after a failed backup takes it again. The answer
    // counts once the theme has proved readable.
    std::optional<FileListing> hostFiles;
    std::optional<Result<void>> backup;
    hostRead.async([&u, &hostFiles, &backup] {
        backup = u.checkBackup();
        hostFiles.emplace(u.logicProFrameworkImagesPaths() + u.backupImagesFolderPaths(),
                          QDir::Files | QDir::Dirs | QDir::Hidden, false);
    });
    // Read once: the theme's tree and the host's reference colours are both built over it.
    const std::optional<PlistDict> defaultTree = NSTreeNodeUtility::readDefaultTreeDictionary();
    // The host's reference colours are the theme tree's own starting point, so the tree hands them
    // over when it was built from them.
    std::optional<PlistDict> reference;
    // What does not depend on the theme's values is done while the theme file is still being read.
    // The tree's references are resolved hundreds of times, on this thread and on the image tasks:
    // its key paths are indexed, and its image nodes listed, as the theme's values change neither.
    std::shared_ptr<const NSTreeNodeUtility::KeyPathIndex> keyPaths;
    ImageNodeMap imageNodes;
    const auto whileThemeIsRead = [&](const NSTreeNode::Ptr &tree) {
        keyPaths = std::make_shared<const NSTreeNodeUtility::KeyPathIndex>(tree);
        imageNodes = listImageNodes(tree.get());
        fixImageNodes(imageNodes);
    };
    NSTreeNode::Ptr rootTreeNode =
        defaultTree ? NSTreeNodeUtility::sharedInstance().treeFromTheme(std::move(themeRead), *defaultTree,
                                                                        &reference, whileThemeIsRead)
                    : nullptr;
    waitOnPool(hostRead);
    if (!hostDictionary) {
        qCWarning(lcPorting) << "cannot read the host's asset lists, nothing applied";
        done(refused(QStringLiteral("Logic Pro's asset lists cannot be read.")));
        return;
    }
    PlistDict dictionary = CreateMutableCopy(PlistValue(*hostDictionary)).toDict();
    if (!rootTreeNode || rootTreeNode->childNodes().empty()) {
        qCWarning(lcPorting) << "no theme to apply in" << themePath << "- nothing applied";
        done(refused(QStringLiteral("The theme file “%1” is missing or cannot be read.").arg(themePath)));
        return;
    }
    // Without a complete backup, Default could not put the host back afterwards.
    if (!*backup) {
        done(refused(backup->error()));
        return;
    }

    // Checked before anything is written, so a refused theme leaves the host as it was.
    if (const qsizetype groups = qsizetype(pluginGroupsOf(rootTreeNode.get()).size());
        groups > kMaxPluginGroups) {
        qCWarning(lcPorting) << "the theme" << themeFileName << "has" << groups << "plug-in groups, more than"
                             << kMaxPluginGroups << "- nothing applied";
        done(refused(QStringLiteral("The theme \"%1\" has %2 plug-in groups; Tintora applies themes with "
                                    "at most %3. Remove some of its groups, then colorize again.")
                         .arg(themeFileName.chopped(kThemeExtension.size()))
                         .arg(groups)
                         .arg(kMaxPluginGroups)));
        return;
    }

    // The host's images need the tree, their image nodes and the reference colours, none of which
    // changes from here on: they are recoloured on the pool while this thread walks the tree, does
    // the plug-in groups and writes the lists. The few that also need the walk's SVG key paths
    // follow the walk. Their writes wait until the bundle's settings mark the host as themed, and
    // the sweep is done. The sweep and the catalogues run on the same tasks, ahead of the images:
    // one wake-up starts them all, and nothing else competes with the walk for a processor.
    auto startedImages = std::make_unique<StartedImages>();
    const bool restoreFirst = UserDefaults::standard().string(kThemeType) == QLatin1String("Skin");
    // Settings that already list this host version mark the host as themed, so its images need
    // not wait for this apply's lists: only for the sweep, which would take their temporary files
    // away, and for a skin's restore, which would put the backed-up images back over them.
    const bool markedThemed = beforehand.settingsVersions &&
                              beforehand.settingsVersions->contains(PlistValue(u.getLogicProVersionStr()));
    const bool themedAlready = markedThemed && !restoreFirst;
    // The walk writes the host's preferences; the plug-in helper's list and the defaults are written
    // only once the sweep is waited for, so they are swept with it. Nothing is written in the
    // host's folders before the sweep.
    dispatch::Group sweep;
    sweep.enter();
    startedImages->addAhead([&u, &sweep, images = startedImages.get(), themedAlready] {
        removeInterruptedListAndDefaultsWrites();
        u.removeInterruptedWrites();
        if (themedAlready)
            images->open();
        sweep.leave();
    });
    PlistDict svgKeyPaths;
    dispatch::Group groupImagesRemoved;
    Result<void> previousGroupImages;
    const auto beginImages = [&] {
        // An earlier apply's plug-in group images are removed while the tree is walked, so the
        // groups wait only for the walk. After a skin's restore, which removes them too.
        groupImagesRemoved.enter();
        startedImages->addAhead([&] {
            previousGroupImages = removePreviousGroupImages();
            groupImagesRemoved.leave();
        });
        if (!reference)
            reference = referenceColours(*defaultTree, backupDictionary);
        // First, so the one long task is not the last to start.
        queueGradients(*startedImages, rootTreeNode.get(), backupDictionary, reference);
        queueImages(*startedImages, ImageBatch::WithoutSVGKeyPaths, imageNodes, rootTreeNode.get(),
                    svgKeyPaths, backupDictionary, reference);
    };
    if (!restoreFirst) {
        // A skin's restore puts images back, so after one the file system is asked.
        startedImages->hostFiles = std::move(hostFiles);
        beginImages();
    }
    startedImages->wake();
    removeInterruptedPreferenceWrites();
    ResultCollector steps;
    if (restoreFirst) {
        waitOnPool(sweep);
        steps.add(u.RestoreLogicState());
        beginImages();
        startedImages->wake();
    }

    AssetCarColorCollection assetCarColorCollection;
    updateCustomImagesData(dictionary, backupDictionary, rootTreeNode.get());
    steps.add(UpdateColors(rootTreeNode.get(), nullptr, assetCarColorCollection, dictionary, backupDictionary,
                           rootTreeNode.get(), svgKeyPaths));
    queueImages(*startedImages, ImageBatch::WithSVGKeyPaths, imageNodes, rootTreeNode.get(), svgKeyPaths,
                backupDictionary, reference);
    startedImages->wake();
    waitOnPool(sweep);
    beforehand.swept = true;
    // The catalogues have all their colours once the tree is walked. They are backed-up files, so
    // they are written on the image tasks, while this thread does the plug-in groups and the lists,
    // from the moment the images may be: once the settings mark the host as themed.
    dispatch::Group catalogues;
    Result<void> catalogued;
    const auto writeCatalogues = [&] {
        catalogues.enter();
        startedImages->addAhead([&] {
            reached(Step::Catalogues);
            catalogued = u.UpdateAssetCar(assetCarColorCollection);
            catalogues.leave();
        });
        startedImages->wake();
    };
    if (themedAlready)
        writeCatalogues();
    waitOnPool(groupImagesRemoved);
    steps.add(updatePluginGroups(imageNodes, rootTreeNode.get(), svgKeyPaths, dictionary, backupDictionary,
                                 startedImages.get(), &previousGroupImages));
    reached(Step::AssetLists);
    steps.add(u.UpdateAssetDictionary(
        dictionary,
        [&] {
            startedImages->open();
            if (!themedAlready)
                writeCatalogues();
        },
        beforehand));
    waitOnPool(catalogues);
    steps.add(catalogued);
    steps.add(setThemeType());
    finishImages(std::move(startedImages), rootTreeNode.get(), svgKeyPaths, imageNodes, backupDictionary,
                 reference, [steps, done](const Result<void> &images) mutable {
                     steps.add(images);
                     done({steps.result(), true});
                 });
    // The theme's tree and the apply's dictionaries are freed on the pool: freeing them is a
    // noticeable share of the apply, and nothing reads them once the images are done.
    dispatch::globalAsync([keyPaths = std::move(keyPaths), tree = std::move(rootTreeNode),
                           host = std::move(hostDictionary), dictionary = std::move(dictionary),
                           reference = std::move(reference), imageNodes = std::move(imageNodes),
                           svgKeyPaths = std::move(svgKeyPaths)] {});
}

void ColorizeThemeHelper::updateCustomImagesData(PlistDict &dictionary, const PlistDict &backupDict,
                                                 const NSTreeNode *rootTreeNode) const
{
    const PlistValue &mapping = m_referenceImageCollection.value(QStringLiteral("customImageDataMapping"));
    if (!mapping.isDict())
        return;
    for (const auto &[keyPath, value] : mapping.toDict())
        SetValueForKeyPath(keyPath, value, dictionary, backupDict, rootTreeNode, true);
}

void ColorizeThemeHelper::fixImageNodes(ImageNodeMap &imageNodes)
{
    // From 10.7.8 on the host draws the swap-locators glyph itself.
    if (Utility::sharedInstance().getLogicProversion() >= hostversion::k10_7_8)
        return;
    const VTNodeList *forward =
        findImageNodes(imageNodes, QStringLiteral("transport_button_glyph_forward.tif"));
    if (!forward || forward->empty() || !forward->front())
        return;
    const VTNodeList nodes = *forward;
    VTNodeData &first = *nodes.front();
    PlistDict collection = first.imageCollection().value_or(PlistDict());
    collection.insert(QStringLiteral("transport_button_glyph_swaplocs.tif"),
                      PlistValue("sRGBColor:{255,255,255,100}"));
    collection.insert(QStringLiteral("transport_button_glyph_swaplocs@2x.tif"),
                      PlistValue("sRGBColor:{255,255,255,100}"));
    collection.insert(QStringLiteral("LOGIC10_7:transport_button_glyph_swaplocs.tif"),
                      PlistValue("sRGBColor:{76,76,76,100}"));
    collection.insert(QStringLiteral("LOGIC10_7:transport_button_glyph_swaplocs@2x.tif"),
                      PlistValue("sRGBColor:{76,76,76,100}"));
    first.setImageCollection(collection);
    imageNodesFor(imageNodes, QStringLiteral("transport_button_glyph_swaplocs.tif")) = nodes;
    imageNodesFor(imageNodes, QStringLiteral("transport_button_glyph_swaplocs@2x.tif")) = nodes;
}

std::optional<PlistDict> ColorizeThemeHelper::referenceColours(const PlistDict &defaultTreeDictionary,
                                                               const PlistDict &backupDictionary)
{
    const NSTreeNode::Ptr tree = NSTreeNodeUtility::unflattenTree(defaultTreeDictionary);
    if (!tree)
        return std::nullopt;
    NSTreeNodeUtility::reloadColorForTheme(tree.get(), backupDictionary);
    // Only the leaves' colour texts are ever compared, so the walk skips the dictionary form.
    PlistDict collection;
    NSTreeNodeUtility::getAllColorsForTheme(tree.get(), collection);
    return collection;
}

std::unique_ptr<ColorizeThemeHelper::StartedImages>
ColorizeThemeHelper::startImages(const ImageNodeMap &imageNodes, const NSTreeNode *rootTreeNode,
                                 const PlistDict &svgKeyPaths, const PlistDict &backupDictionary,
                                 const std::optional<PlistDict> &reference, bool holdWrites) const
{
    auto started = std::make_unique<StartedImages>();
    if (!holdWrites)
        started->open();
    queueImages(*started, ImageBatch::All, imageNodes, rootTreeNode, svgKeyPaths, backupDictionary,
                reference);
    return started;
}

void ColorizeThemeHelper::queueImages(StartedImages &run, ImageBatch batch, const ImageNodeMap &imageNodes,
                                      const NSTreeNode *rootTreeNode, const PlistDict &svgKeyPaths,
                                      const PlistDict &backupDictionary,
                                      const std::optional<PlistDict> &reference) const
{
    auto entries = std::make_shared<std::vector<const ImageNodeMap::value_type *>>();
    for (const auto &entry : imageNodes) {
        const bool svgListed = m_svgImageCollection.contains(entry.first);
        if (batch == ImageBatch::All || svgListed == (batch == ImageBatch::WithSVGKeyPaths))
            entries->push_back(&entry);
    }
    // Each task writes only its own image's files; the maps do not change while they run.
    queueImageWork(
        run, entries->size(),
        [this, entries, rootTreeNode, &svgKeyPaths, &backupDictionary, &reference,
         files = run.hostFiles ? &*run.hostFiles : nullptr](size_t at, HeldWrites *held) -> Result<void> {
            const auto &[name, nodes] = *(*entries)[at];
            Utility &u = Utility::sharedInstance();
            const std::optional<QString> backup = u.GetBackupImagePathForName(name);
            const std::optional<QString> live = u.GetResourceImagePathForName(name);
            // A framework part the host lacks gives no paths: that image is skipped.
            if (!backup || !live)
                return {};
            return updateImage(name, nodes, reference, *live, *backup, svgKeyPaths, rootTreeNode,
                               backupDictionary, false, held, files);
        });
}

void ColorizeThemeHelper::queueGradients(StartedImages &run, const NSTreeNode *rootTreeNode,
                                         const PlistDict &backupDictionary,
                                         const std::optional<PlistDict> &reference) const
{
    run.gradientsQueued = true;
    run.gradientNodes = gradientNodesOf(rootTreeNode);
    auto names = std::make_shared<QStringList>();
    for (const auto &entry : m_gradientImageCollection)
        names->append(entry.first);
    run.gradients.resize(size_t(names->size()));
    const auto task = [this, &run, names, rootTreeNode, &backupDictionary, &reference](size_t at) {
        run.gradients[at] = prepareGradientImage((*names)[qsizetype(at)], run.gradientNodes, reference,
                                                 rootTreeNode, backupDictionary);
    };
    if (g_serialImages) {
        for (size_t at = 0; at < run.gradients.size(); ++at)
            task(at);
        return;
    }
    run.add(run.gradients.size(), task); // woken with the images queued next
}

void ColorizeThemeHelper::queueImageWork(StartedImages &run, size_t count,
                                         std::function<Result<void>(size_t, HeldWrites *)> work)
{
    const auto task = [&run, work = std::move(work)](size_t at) {
        run.fail(work(at, &run.held));
    };
    if (g_serialImages) {
        for (size_t at = 0; at < count; ++at)
            task(at);
        return;
    }
    run.post(count, task);
}

void ColorizeThemeHelper::finishImages(std::unique_ptr<StartedImages> started, const NSTreeNode *rootTreeNode,
                                       const PlistDict &svgKeyPaths, const ImageNodeMap &imageNodes,
                                       const PlistDict &backupDictionary,
                                       const std::optional<PlistDict> &reference,
                                       std::function<void(Result<void>)> completion) const
{
    if (!started)
        started = startImages(imageNodes, rootTreeNode, svgKeyPaths, backupDictionary, reference);
    started->open();
    started->wake(); // whatever was queued without waking a task
    started->drain(false);
    waitOnPool(started->group);
    ResultCollector images = started->failures;
    const bool gradientsDrawn = started->gradientsQueued;
    std::vector<HeldWrites::Write> gradients = std::move(started->gradients);
    started.reset();

    images.add(gradientsDrawn ? writeGradientImages(std::move(gradients))
                              : updateGradientImages(gradientNodesOf(rootTreeNode), reference, rootTreeNode,
                                                     backupDictionary));
    applyTransformationToSVGImages(
        reference, svgKeyPaths, imageNodes,
        [images, completion = std::move(completion)](const Result<void> &templates) mutable {
            images.add(templates);
            if (completion)
                completion(images.result());
        });
}

void ColorizeThemeHelper::updateImages(const ImageNodeMap &imageNodes, const NSTreeNode *rootTreeNode,
                                       const PlistDict &svgKeyPaths, const PlistDict &backupDictionary,
                                       const std::optional<PlistDict> &reference,
                                       std::function<void(Result<void>)> completion) const
{
    finishImages(startImages(imageNodes, rootTreeNode, svgKeyPaths, backupDictionary, reference),
                 rootTreeNode, svgKeyPaths, imageNodes, backupDictionary, reference, std::move(completion));
}
