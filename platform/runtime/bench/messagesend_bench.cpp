// A message send against a C++ virtual call doing the same work, and the ratio of the two.

#include "counter.h"
#include "foundation/memoryreuse.h"
#include "runtime/runtime.h"

#include <algorithm>
#include <alloca.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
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

// The send in its two orders, alike but for the order, so that nothing else (inlining, code
// placement) differs between them: the method looked up before the argument array is written,
// and the argument array written first.
template<bool ArgumentsFirst, class R, class... A>
[[gnu::always_inline]] inline R sendInOrder(Id receiver, Sel selector, A &&...args)
{
    if (!receiver)
        return detail::convertResult<R>(Value());
    if constexpr (ArgumentsFirst) {
        const std::array<Value, sizeof...(A)> argv{Value(std::forward<A>(args))...};
        Imp imp = detail::findImp(receiver->isa(), selector);
        return detail::convertResult<R>(imp(receiver, selector, Args(argv)));
    } else {
        Imp imp = detail::findImp(receiver->isa(), selector);
        const std::array<Value, sizeof...(A)> argv{Value(std::forward<A>(args))...};
        return detail::convertResult<R>(imp(receiver, selector, Args(argv)));
    }
}

constexpr int kWarmSelectors = 64;

// The receiver's class answers next: and kWarmSelectors more, all doing the same.
Class *wideCounterClass()
{
    static Class *k = [] {
        static std::deque<std::string> names;
        ClassBuilder b("BenchWideCounter", rootClass());
        b.method(def<&next>("next:"));
        for (int i = 0; i < kWarmSelectors; ++i)
            b.method(def<&next>(names.emplace_back("wide" + std::to_string(i) + ":")));
        return b.registerClass();
    }();
    return k;
}

// A runtime as full as an application's: `classes` more classes of 16 methods each (selectors
// of their own), registered once; and the receiver's method cache holding every selector its
// class answers, not only the one measured.
void fillRuntime(int classes, Id receiver)
{
    static int registered = 0;
    static std::deque<std::string> names;
    for (; registered < classes; ++registered) {
        ClassBuilder b("BenchFiller" + std::to_string(registered), rootClass());
        for (int m = 0; m < 16; ++m)
            b.method(def<&next>(
                names.emplace_back("filler" + std::to_string(registered) + "_" + std::to_string(m) + ":")));
        Class *k = b.registerClass();
        Ref<Object> o = createInstance(k);
        send<std::int64_t>(o.get(), sel(names.back()), std::int64_t(0));
    }
    if (classes > 0) {
        for (int i = 0; i < kWarmSelectors; ++i)
            send<std::int64_t>(receiver, sel("wide" + std::to_string(i) + ":"), std::int64_t(0));
    }
}

// The send as it is (range(0) = 0) against the order it had before (1), in an empty runtime and
// in a full one (range(1) more classes); the full one comes second, as registration only adds.
void sendOrder(benchmark::State &state)
{
    Ref<Object> object = createInstance(wideCounterClass());
    Id receiver = object.get();
    fillRuntime(int(state.range(1)), receiver);
    std::int64_t v = 0;
    if (state.range(0) == 0) {
        for (auto _ : state) {
            v = sendInOrder<false, std::int64_t>(receiver, "next:"_sel, v);
            benchmark::DoNotOptimize(v);
        }
    } else {
        for (auto _ : state) {
            v = sendInOrder<true, std::int64_t>(receiver, "next:"_sel, v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetLabel(state.range(0) == 0 ? "lookup first" : "arguments first");
}
BENCHMARK(sendOrder)
    ->ArgNames({"argumentsFirst", "classes"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2000})
    ->Args({1, 2000});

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
        for (const char *classes : {"0", "2000"}) {
            const std::string suffix = std::string("/classes:") + classes;
            const double first = time("sendOrder/argumentsFirst:0" + suffix),
                         before = time("sendOrder/argumentsFirst:1" + suffix);
            if (v > 0 && first > 0 && before > 0)
                std::printf("%s more classes: lookup first %.2f ns (%.2fx the virtual call), arguments first "
                            "%.2f ns (%.2fx); lookup first / arguments first %.2fx\n",
                            classes, first, first / v, before, before / v, first / before);
        }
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
