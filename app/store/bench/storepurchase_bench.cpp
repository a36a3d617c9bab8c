// Finishing a purchase of eight themes whose downloads the test store delays by 200 ms each, against
// one such download in the same run: the downloads run together, so the purchase should take at most
// 1.5 times as long as the one download. The floor, bareDownloads, fetches the same downloads bare and
// all at once, each through a network access manager of its own set up as the store client's, so no
// per-host connection limit holds any of them back; eight bought against eight bare shows what our
// own code adds. One download is purchased too.
// Every case runs once untimed first, so the token, the store identity and the connections exist
// before timing starts. Run by hand, with the built bundle's themes:
// TINTORA_BUNDLE_DIR=$PWD/build/Tintora.app build/bench/store_purchase_bench
// Ratio: finishPurchase/8 over bareDownloads/1 (target 1.5x); finishPurchase/8 over bareDownloads/8.
#include "foundation/userdefaults.h"
#include "storeapi.h"
#include "storecart.h"
#include "storecartviewcontroller.h"
#include "teststore.h"
#include "teststoretrust.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDelayMs = 200;

TestStore *g_store = nullptr;

// Themes 1 to count on the store, owned, each download delayed; empty without the bundle's themes.
QList<TestStore::Theme> putThemesOnSale(int count)
{
    QList<TestStore::Theme> themes = g_store->themes();
    if (themes.isEmpty())
        return {};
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
    return themes;
}

void waitFor(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void finishPurchase(benchmark::State &state)
{
    const QList<TestStore::Theme> themes = putThemesOnSale(int(state.range(0)));
    if (themes.isEmpty()) {
        state.SkipWithError("no themes: set TINTORA_BUNDLE_DIR to the built bundle");
        return;
    }
    QList<qint64> ids;
    for (const TestStore::Theme &theme : themes)
        ids.append(theme.id);
    // One purchase: the cart filled, the paid themes downloaded, saved and taken out of the cart.
    const auto purchase = [&](const std::function<void()> &beforeStart) {
        StoreCart::shared().resetForTesting();
        for (const TestStore::Theme &theme : themes)
            StoreCart::shared().add({theme.id, theme.name, theme.vendor, theme.priceCents, theme.currency});
        StoreCartViewController cart;
        bool done = false;
        cart.onPurchaseCompleted = [&] {
            done = true;
        };
        beforeStart();
        cart.finishPurchase(ids, QStringLiteral("complete"));
        waitFor(done);
        return StoreCart::shared().items().isEmpty();
    };
    if (!purchase([] {})) {
        state.SkipWithError("a paid theme stayed in the cart");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool emptied = purchase([&] { state.ResumeTiming(); });
        if (!emptied)
            state.SkipWithError("a paid theme stayed in the cart");
    }
}
BENCHMARK(finishPurchase)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: the same downloads bare, started together, each on a manager of its own, their bodies
// only read.
void bareDownloads(benchmark::State &state)
{
    const int count = int(state.range(0));
    if (putThemesOnSale(count).isEmpty()) {
        state.SkipWithError("no themes: set TINTORA_BUNDLE_DIR to the built bundle");
        return;
    }
    // A token the store issued to the client.
    bool saved = false;
    StoreAPI::shared().downloadTheme(1, QStringLiteral("Token"),
                                     [&](const StoreResult<QString> &) { saved = true; });
    waitFor(saved);
    const QStringList tokens = g_store->issuedTokens();
    if (tokens.isEmpty()) {
        state.SkipWithError("no token");
        return;
    }
    const QString token = QString::fromLatin1(QUrl::toPercentEncoding(tokens.last()));
    // Set up as the store client's own managers, one for each download.
    std::vector<std::unique_ptr<QNetworkAccessManager>> sessions;
    for (int i = 0; i < count; ++i) {
        sessions.push_back(std::make_unique<QNetworkAccessManager>());
        sessions.back()->setTransferTimeout(60 * 1000);
        sessions.back()->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    const auto download = [&] {
        int pending = count;
        bool failed = false;
        for (int i = 1; i <= count; ++i) {
            QNetworkRequest request(QUrl(
                g_store->baseUrl() + QStringLiteral("/download.php?theme=%1&token=%2").arg(i).arg(token)));
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
            QNetworkReply *reply = sessions[std::size_t(i - 1)]->get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &pending, &failed] {
                failed = failed || reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty();
                reply->deleteLater();
                --pending;
            });
        }
        while (pending > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return !failed;
    };
    if (!download()) {
        state.SkipWithError("a download failed");
        return;
    }
    for (auto _ : state) {
        if (!download())
            state.SkipWithError("a download failed");
    }
}
BENCHMARK(bareDownloads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    if (!UserDefaults::standard().setObject(QStringLiteral("StoreAPIBaseURL"), store.baseUrl()))
        std::abort();
    if (!UserDefaults::standard().setObject(QStringLiteral("StoreTokenURL"), store.tokenUrl()))
        std::abort();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
