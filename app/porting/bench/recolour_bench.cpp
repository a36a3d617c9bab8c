// Recolouring every image node's image of a full stand-in host, against decoding and re-encoding
// the same images unchanged (the floor). Arg = worker threads.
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
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>

namespace {

QTemporaryDir *g_root = nullptr;

struct Work
{
    QString name;
    QByteArray bytes;
    VTNodeList nodes;
};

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

const std::vector<Work> &work()
{
    static const std::vector<Work> w = [] {
        const auto host = hostinstaller::install("12.0.1", g_root->path() + "/Applications");
        Utility &u = Utility::sharedInstance();
        u.isSupportedLogicProVersion(host.bundlePath);
        u.setLogicProApplicationPath(host.bundlePath);
        u.initializeFrameworkInfo();
        static const NSTreeNode::Ptr tree =
            NSTreeNodeUtility::unflattenTree(generated::defaultTree(Vocabulary::builtIn()));
        std::map<QString, VTNodeList> images;
        collect(tree.get(), images);
        std::vector<Work> list;
        for (const auto &[name, nodes] : images) {
            const auto path = u.GetResourceImagePathForName(name);
            QFile f(path.value_or(QString()));
            if (f.open(QIODevice::ReadOnly))
                list.push_back({name, f.readAll(), nodes});
        }
        return list;
    }();
    return w;
}

template <typename F>
void runAll(int threads, F &&each)
{
    const auto &items = work();
    if (threads == 1) {
        for (const Work &item : items)
            each(item);
        return;
    }
    // One pool for the whole run, so thread start-up is not measured.
    static QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<size_t> next{0};
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (size_t i = next++; i < items.size(); i = next++)
                each(items[i]);
        });
    }
    pool.waitForDone();
}

void BM_RecolourEveryImage(benchmark::State &state)
{
    const auto &helper = ColorizeThemeHelper::sharedInstance();
    for (auto _ : state) {
        runAll(int(state.range(0)), [&](const Work &w) {
            benchmark::DoNotOptimize(helper.applyTransformation(w.bytes, w.nodes, std::nullopt, w.name, false,
                                                                std::nullopt, std::nullopt, nullptr, {}));
        });
    }
    state.counters["images"] = double(work().size());
}
BENCHMARK(BM_RecolourEveryImage)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DecodeEncodeUnchanged(benchmark::State &state)
{
    for (auto _ : state) {
        runAll(int(state.range(0)), [](const Work &w) {
            auto file = imagefile::decode(w.bytes);
            benchmark::DoNotOptimize(imagefile::encode(*file));
        });
    }
    state.counters["images"] = double(work().size());
}
BENCHMARK(BM_DecodeEncodeUnchanged)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    g_root = &root;
    imagefile::retainFreedMemory(); // as the application does
    return runPortingBenchmarks(argc, argv, root);
}
