// A message send against a C++ virtual call doing the same work, and the ratio of the two.

#include "counter.h"
#include "runtime/runtime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace rt;

namespace {

std::int64_t next(Id, Sel, std::int64_t value)
{
    return value + 1;
}

std::int64_t identity(Id, Sel, Id)
{
    return 1;
}

Ref<Object> counterObject()
{
    static Class *k = ClassBuilder("BenchCounter", rootClass())
                          .method(def<&next>("next:"))
                          .method(def<&identity>("take:"))
                          .registerClass();
    return createInstance(k);
}

void virtualCall(benchmark::State &state)
{
    std::unique_ptr<Counter> counter = makeCounter();
    Counter *c = counter.get();
    std::int64_t v = 0;
    for (auto _ : state) {
        v = c->next(v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(virtualCall);

void messageSend(benchmark::State &state)
{
    Ref<Object> object = counterObject();
    Id receiver = object.get();
    std::int64_t v = 0;
    for (auto _ : state) {
        v = send<std::int64_t>(receiver, "next:"_sel, v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(messageSend);

// An object argument costs a retain and a release on top.
void messageSendObjectArgument(benchmark::State &state)
{
    Ref<Object> object = counterObject();
    Ref<Object> argument = counterObject();
    std::int64_t v = 0;
    for (auto _ : state) {
        v += send<std::int64_t>(object.get(), "take:"_sel, argument.get());
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(messageSendObjectArgument);

void respondsToSelectorCached(benchmark::State &state)
{
    Ref<Object> object = counterObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(respondsToSelector(object.get(), "missing:"_sel));
}
BENCHMARK(respondsToSelectorCached);

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            m_nanoseconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // With --benchmark_repetitions the medians are compared.
    void printRatio() const
    {
        const double v = time("virtualCall");
        const double s = time("messageSend");
        if (v > 0 && s > 0)
            std::printf("message send / virtual call: %.2fx (target: within 5x)\n", s / v);
    }

private:
    double time(const std::string &name) const
    {
        for (const std::string &key : {name + "_median", name})
            if (auto it = m_nanoseconds.find(key); it != m_nanoseconds.end())
                return it->second;
        return 0;
    }

    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
