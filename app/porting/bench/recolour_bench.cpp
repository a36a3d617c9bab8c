// Recolouring every image node's image of a full stand-in host, against decoding and re-encoding
// the same images unchanged (the floor). Args: scale (1: the stand-in's images; 4: four times their
// width and height, as real hosts' images are larger), worker threads. Prints the ratio at each
// scale and thread count, and the speed-up over one thread.
#include "bench/timesreporter.h"
#include "benchmain.h"
#include "colorizethemehelper.h"
#include "hostinstaller.h"
#include "imagefile.h"
#include "nstreenodeutility.h"
#include "utility.h"
#include "vocabulary/generatedresources.h"
#include "vtnodedata.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Borrowed from main, which sets it before the benchmarks run; standInWork() dereferences it
// unchecked, so nothing may call work() earlier.
QTemporaryDir *g_root = nullptr;

struct Work
{
    QString name;
    QByteArray bytes;
    VTNodeList nodes;
};

// Walks depth first, a node before its children, so each name's list keeps tree order. An image
// coloured by several nodes gets one entry holding them all, and is therefore recoloured once per
// pass.
void collect(const NSTreeNode *node, std::map<QString, VTNodeList> &images)
{
    if (const auto &data = node->representedObject(); data && data->isImageNode()) {
        for (const auto &[name, value] : *data->imageCollection()) {
            if (!name.startsWith(QLatin1String("LOGIC10_7:")))
                images[name].push_back(data);
        }
    }
    for (const auto &child : node->childNodes())
        collect(child.get(), images);
}

// Built on the first call and kept for the process, so the host is installed once and later calls
// return the same list.
const std::vector<Work> &standInWork()
{
    static const std::vector<Work> w = [] {
        const auto host = hostinstaller::install("12.0.1", g_root->path() + "/Applications");
        Utility &u = Utility::sharedInstance();
        u.isSupportedLogicProVersion(host.bundlePath);
        u.setLogicProApplicationPath(host.bundlePath);
        u.initializeFrameworkInfo();
        // Static, so the tree outlives this lambda, whose result keeps node data taken from it.
        static const NSTreeNode::Ptr tree =
            NSTreeNodeUtility::unflattenTree(generated::defaultTree(Vocabulary::builtIn()));
        std::map<QString, VTNodeList> images;
        collect(tree.get(), images);
        std::vector<Work> list;
        for (const auto &[name, nodes] : images) {
            const auto path = u.GetResourceImagePathForName(name);
            // A name without a path gives an empty file name, which fails to open, so that image
            // is left out just as an unreadable one is.
            QFile f(path.value_or(QString()));
            if (f.open(QIODevice::ReadOnly))
                list.push_back({name, f.readAll(), nodes});
        }
        return list;
    }();
    return w;
}

// The same images with every frame enlarged by pixel repetition, so their colours stay exact.
std::vector<Work> enlarged(int scale)
{
    std::vector<Work> list;
    for (const Work &item : standInWork()) {
        std::optional<imagefile::File> file = imagefile::decode(item.bytes);
        if (!file)
            continue;
        // Both sides are multiplied: a 20x10 frame at scale 4 becomes 80x40, which is 16 times the
        // pixels.
        for (imagefile::Frame &frame : file->frames)
            frame.image =
                frame.image.scaled(frame.image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (const std::optional<QByteArray> bytes = imagefile::encode(*file))
            list.push_back({item.name, *bytes, item.nodes});
    }
    return list;
}

const std::vector<Work> &work(int scale)
{
    if (scale == 1)
        return standInWork();
    // Adding a scale to a std::map leaves references to the other lists valid. There is no lock,
    // so call this from the benchmark's own thread, as runAll() does before it starts its tasks.
    static std::map<int, std::vector<Work>> byScale;
    auto it = byScale.find(scale);
    if (it == byScale.end())
        it = byScale.emplace(scale, enlarged(scale)).first;
    return it->second;
}

// Calls `each` once per item and returns when all are done. With more than one thread the calls
// overlap and their order is not fixed, so `each` must be safe to run concurrently.
template<typename F> void runAll(int scale, int threads, F &&each)
{
    const auto &items = work(scale);
    // The single-thread case bypasses the pool, so the baseline of the speed-up carries no
    // queueing or waiting cost.
    if (threads == 1) {
        for (const Work &item : items)
            each(item);
        return;
    }
    // One pool for the whole run, its threads kept, so thread start-up is not measured. The end is
    // waited for by a semaphore: QThreadPool::waitForDone() also ends the pool's threads, which
    // then started afresh on every iteration.
    static QThreadPool pool;
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(threads);
    // Tasks claim the next index rather than a fixed share, so one large image does not leave the
    // others idle. Each task stops at its first index past the end: 3 items on 2 threads leave the
    // counter at 5.
    std::atomic<size_t> next{0};
    QSemaphore finished;
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (size_t i = next++; i < items.size(); i = next++)
                each(items[i]);
            finished.release();
        });
    }
    // Each task releases once, so this waits for all of them. It must come before the return,
    // because the tasks hold references to `next`, `finished` and `each`.
    finished.acquire(threads);
}

constexpr int kScales[] = {1, 4};
// Keep 1 in this list: printRatios() takes its speed-up baseline from that run.
constexpr int kThreads[] = {1, 2, 4, 8};

// The order of the arguments matters: scale becomes range(0) and threads range(1), and both appear
// in that order in the names printRatios() looks up.
void scalesAndThreads(benchmark::internal::Benchmark *b)
{
    for (const int scale : kScales)
        for (const int threads : kThreads)
            b->Args({scale, threads});
}

// Called after the timing loop, so the decoding here is not measured. Every frame of a file counts
// towards the pixels.
void countPixels(benchmark::State &state)
{
    const auto &items = work(int(state.range(0)));
    double pixels = 0;
    for (const Work &item : items) {
        if (const std::optional<imagefile::File> file = imagefile::decode(item.bytes))
            for (const imagefile::Frame &frame : file->frames)
                pixels += double(frame.image.width()) * frame.image.height();
    }
    state.counters["images"] = double(items.size());
    // The rate flag divides by the elapsed seconds and the invert flag turns the result over. With
    // 2,000,000 pixels, 10 iterations and 0.1 s, 0.02 / 0.1 = 0.2, inverted to 5 ns per pixel.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(pixels * double(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecolourEveryImage(benchmark::State &state)
{
    // Fetched before the loop, so loading the recolouring tables on first use is not timed.
    const auto &helper = ColorizeThemeHelper::sharedInstance();
    for (auto _ : state) {
        runAll(int(state.range(0)), int(state.range(1)), [&](const Work &w) {
            benchmark::DoNotOptimize(helper.applyTransformation(w.bytes, w.nodes, std::nullopt, w.name, false,
                                                                std::nullopt, std::nullopt, nullptr, {}));
        });
    }
    countPixels(state);
}
BENCHMARK(BM_RecolourEveryImage)->Apply(scalesAndThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DecodeEncodeUnchanged(benchmark::State &state)
{
    for (auto _ : state) {
        runAll(int(state.range(0)), int(state.range(1)), [](const Work &w) {
            auto file = imagefile::decode(w.bytes);
            benchmark::DoNotOptimize(imagefile::encode(*file));
        });
    }
    countPixels(state);
}
BENCHMARK(BM_DecodeEncodeUnchanged)->Apply(scalesAndThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

void printRatios(const TimesReporter &reporter)
{
    // Rebuilds the name the library gives a run, such as "BM_RecolourEveryImage/4/8/real_time";
    // the suffix comes from UseRealTime(), so dropping that there would break the lookup.
    const auto time = [&](const char *name, int scale, int threads) {
        return reporter.time(std::string(name) + "/" + std::to_string(scale) + "/" + std::to_string(threads) +
                             "/real_time");
    };
    for (const int scale : kScales) {
        for (const int threads : kThreads) {
            const double recolour = time("BM_RecolourEveryImage", scale, threads);
            const double floor = time("BM_DecodeEncodeUnchanged", scale, threads);
            const double single = time("BM_RecolourEveryImage", scale, 1);
            // Prints only when all three times are positive, which also rules out dividing by
            // zero. Times of 30, 24 and 90 give a ratio of 1.25x and a speed-up of 3.00x.
            if (recolour > 0 && floor > 0 && single > 0)
                std::printf("scale %d, %d threads: recolour / decode+encode %.2fx (target: within 1.5x), "
                            "speed-up over one thread %.2fx\n",
                            scale, threads, recolour / floor, single / recolour);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Lives until main returns, so the installed host stays on disk for the whole run and is
    // removed afterwards.
    QTemporaryDir root;
    g_root = &root;
    TimesReporter reporter;
    // Fills the lists of both scales, so the benchmarks that follow find them ready.
    const auto prepare = [] {
        for (const int scale : kScales)
            work(scale);
    };
    return runPortingBenchmarks(argc, argv, root, {prepare, &reporter, [&] {
                                                       printRatios(reporter);
                                                   }});
}
