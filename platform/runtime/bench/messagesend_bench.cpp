// A message send against a C++ virtual call doing the same work, and the ratio of the two.

#include "counter.h"
#include "foundation/memoryreuse.h"
#include "runtime/runtime.h"

#include <algorithm>
#include <alloca.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The send loop in a frame of its own, so the caller can move it.
[[gnu::noinline]] void sendLoop(benchmark::State &state, Id receiver)
{
    std::int64_t v = 0;
    for (auto _ : state) {
        v = send<std::int64_t>(receiver, "next:"_sel, v);
        benchmark::DoNotOptimize(v);
    }
}

// The same send with the stack moved by range(0) bytes: the argument array then lies at each
// offset within a page from the method cache, which lies where the heap put it. Address
// randomisation picks one of these offsets per run; a send whose time depends on it shows here.
void messageSendStackShifted(benchmark::State &state)
{
    Ref<Object> object = counterObject();
    auto *shift = static_cast<volatile char *>(alloca(std::size_t(state.range(0)) + 1));
    shift[0] = 0;
    sendLoop(state, object.get());
}
BENCHMARK(messageSendStackShifted)->DenseRange(0, 4064, 32);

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
        // CPU time: on a shared machine the wall clock also counts the time other programs ran.
        for (const Run &r : runs) {
            m_nanoseconds[r.benchmark_name()] = r.GetAdjustedCPUTime();
            if (r.run_name.function_name == "messageSendStackShifted" &&
                (r.run_type == Run::RT_Iteration ? r.repetitions <= 1 : r.aggregate_name == "median"))
                m_shifted.push_back(r.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // With --benchmark_repetitions the medians are compared.
    void printRatio() const
    {
        const double v = time("virtualCall");
        const double s = time("messageSend");
        if (v > 0 && s > 0)
            std::printf("message send / virtual call: %.2fx (target: within 5x)\n", s / v);
        if (v > 0 && !m_shifted.empty()) {
            std::vector<double> t = m_shifted;
            std::sort(t.begin(), t.end());
            const auto slow =
                std::count_if(t.begin(), t.end(), [&](double x) { return x > 1.3 * t.front(); });
            std::printf(
                "stack shifted over a page (%zu offsets): fastest %.2f ns, median %.2f ns, slowest %.2f ns, "
                "%td over 1.3x the fastest; median / virtual call %.2fx, slowest / virtual call %.2fx\n",
                t.size(), t.front(), t[t.size() / 2], t.back(), slow, t[t.size() / 2] / v, t.back() / v);
        }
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
    std::vector<double> m_shifted;
};

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
