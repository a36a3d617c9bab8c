// Decoding one full catalogue page (60 themes) into models, against parsing the same bytes into a
// JSON document alone; the decoding should cost at most twice the parse.
#include "storemodels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// Builds the same page on each call, so both benchmarks work on identical bytes. The ids run from
// 1000 to 1059.
QByteArray cataloguePage()
{
    QJsonArray items;
    for (int i = 0; i < 60; ++i) {
        const QString base = QStringLiteral("https://images.store.test/themes/%1/").arg(1000 + i);
        QJsonObject cover{{QStringLiteral("position"), 0},
                          {QStringLiteral("thumb_webp"), base + QStringLiteral("thumb.webp")},
                          {QStringLiteral("thumb_jpeg"), base + QStringLiteral("thumb.jpg")},
                          {QStringLiteral("full_webp"), base + QStringLiteral("full.webp")},
                          {QStringLiteral("full_jpeg"), base + QStringLiteral("full.jpg")},
                          {QStringLiteral("width"), 1920},
                          {QStringLiteral("height"), 1080}};
        // Values vary by index so that the items are not all alike: prices cycle from 199 to 999
        // and sales counts rise from 0 to 1003.
        items.append(QJsonObject{{QStringLiteral("id"), 1000 + i},
                                 {QStringLiteral("name"), QStringLiteral("Theme number %1").arg(i)},
                                 {QStringLiteral("vendor"), QStringLiteral("Studio %1").arg(i % 7)},
                                 {QStringLiteral("currency"), QStringLiteral("USD")},
                                 {QStringLiteral("cover"), cover},
                                 {QStringLiteral("price_cents"), 199 + 100 * (i % 9)},
                                 {QStringLiteral("sales_count"), 17 * i},
                                 {QStringLiteral("logic_versions"), QStringLiteral("10.7, 11, 12")},
                                 {QStringLiteral("created_at"), QStringLiteral("2026-03-01 12:00:00")}});
    }
    // A total of 245 at 60 per page makes this the first of five pages, and a full one.
    const QJsonObject page{{QStringLiteral("total"), 245},
                           {QStringLiteral("page"), 1},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("per_page"), 60}};
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

// The baseline: each pass parses the bytes and destroys the document, with no models built.
void BM_ParseJsonOnly(benchmark::State &state)
{
    const QByteArray bytes = cataloguePage();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(document);
    }
    // Reporting bytes gives a throughput that can be compared directly with the other benchmark.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseJsonOnly);

void BM_DecodeCataloguePage(benchmark::State &state)
{
    const QByteArray bytes = cataloguePage();
    // One decode before the timing starts proves that the page fits the model. Otherwise a decoder
    // that gave up early would be timed as a fast one.
    if (!storemodels::decode<StoreCatalogPage>(bytes)) {
        state.SkipWithError("the page does not decode");
        return;
    }
    for (auto _ : state) {
        // Decoding starts from the raw bytes, so this time includes the parsing that the baseline
        // measures alone.
        std::optional<StoreCatalogPage> page = storemodels::decode<StoreCatalogPage>(bytes);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeCataloguePage);

} // namespace

BENCHMARK_MAIN();
