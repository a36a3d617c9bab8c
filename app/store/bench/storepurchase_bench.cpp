// Finishing a purchase of eight themes whose downloads the test store delays by 200 ms each,
// against one such download: the downloads run together, so eight should take at most 1.5 times
// as long as one. Run by hand, with the built bundle's themes:
// TINTORA_BUNDLE_DIR=$PWD/build/Tintora.app build/bench/store_purchase_bench --benchmark_repetitions=5
#include "foundation/userdefaults.h"
#include "storeapi.h"
#include "storecart.h"
#include "storecartviewcontroller.h"
#include "teststore.h"
#include "teststoretrust.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kDelayMs = 200;

TestStore *g_store = nullptr;

void finishPurchase(benchmark::State &state)
{
    const int count = int(state.range(0));
    QList<TestStore::Theme> themes = g_store->themes();
    if (themes.isEmpty()) {
        state.SkipWithError("no themes: set TINTORA_BUNDLE_DIR to the built bundle");
        return;
    }
    const TestStore::Theme model = themes.first();
    themes.clear();
    for (int i = 1; i <= count; ++i) {
        TestStore::Theme theme = model;
        theme.id = i;
        theme.name = QStringLiteral("Bench %1").arg(i);
        theme.vendor = QStringLiteral("Vendor %1").arg(i % 2);
        theme.owned = true;
        theme.downloadDelayMs = kDelayMs;
        themes.append(theme);
    }
    g_store->setThemes(themes);
    QList<qint64> ids;
    for (const TestStore::Theme &theme : std::as_const(themes))
        ids.append(theme.id);
    for (auto _ : state) {
        state.PauseTiming();
        StoreCart::shared().resetForTesting();
        for (const TestStore::Theme &theme : std::as_const(themes))
            StoreCart::shared().add({theme.id, theme.name, theme.vendor, theme.priceCents, theme.currency});
        StoreCartViewController cart;
        bool done = false;
        cart.onPurchaseCompleted = [&] {
            done = true;
        };
        state.ResumeTiming();
        cart.finishPurchase(ids, QStringLiteral("complete"));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!StoreCart::shared().items().isEmpty())
            state.SkipWithError("a paid theme stayed in the cart");
    }
}
BENCHMARK(finishPurchase)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the downloads and the store identity are written below it.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(name, home.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!teststore::trustAuthority())
        return 1;
    TestStore store;
    if (!store.start())
        return 1;
    g_store = &store;
    UserDefaults::standard().setObject(QStringLiteral("StoreAPIBaseURL"), store.baseUrl());
    UserDefaults::standard().setObject(QStringLiteral("StoreTokenURL"), store.tokenUrl());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
