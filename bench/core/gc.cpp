// Collector cost with 100 000 live structs: a full collection, and the incremental steps of one
// adaptive pass, reporting the longest step against the 100 microsecond per-frame budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"

namespace {

constexpr int kLiveStructs = 100000;
constexpr int kPerGroup = 100;

// 1 000 rooted groups of 100 structs, each struct holding a number and the next struct.
void BuildWorld() {
    GC_FreeAllObjects();
    KKObjectBase_FreeRecycledObjects();
    GC_Reset();
    auto* root = new GCObjectContainer();
    GC_SetRootContainer(root);
    for (int g = 0; g < kLiveStructs / kPerGroup; ++g) {
        KKObjectBase* head = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GC_AddRoot(head);
        KKObjectBase* tail = head;
        for (int i = 1; i < kPerGroup; ++i) {
            KKObjectBase* next = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
            next->AddNumber("hp", i, 7);
            tail->AddObject("next", next, 7);
            tail = next;
        }
    }
}

// CPU time of this thread: the step's own work, without the pauses of a busy machine.
double ThreadCpuMicros() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void MakeGarbage(int n) {
    for (int i = 0; i < n; ++i) {
        KKObjectBase* obj = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        obj->AddNumber("hp", i, 7);
    }
}

void BM_FullCollection(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        state.PauseTiming();
        MakeGarbage(1000);
        state.ResumeTiming();
        GC_CollectNow();
    }
    state.counters["live"] = GC_LiveObjectCount();
    GC_FreeAllObjects();
}
BENCHMARK(BM_FullCollection)->Unit(benchmark::kMillisecond);

// Steps of adaptive passes over the whole live set: each pass is started on generation 3, so every
// slice marks part of the 100 000 structs and the last ones dispose-check and sweep them. The
// argument is the garbage made between passes: a frame's worth, and a burst the sweep must spread.
void BM_IncrementalStep(benchmark::State& state) {
    BuildWorld();
    GC_StartThread();  // swept objects are freed off the frame, as in the runner
    GC_CollectNow();
    g_GCState.nextGeneration = 3;
    std::vector<double> durations, cpuDurations;
    durations.reserve(static_cast<size_t>(state.max_iterations));
    cpuDurations.reserve(static_cast<size_t>(state.max_iterations));
    int64_t passes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ThreadCpuMicros();
        GC_Collect(-1);
        cpuDurations.push_back(ThreadCpuMicros() - cpuStart);
        double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        durations.push_back(us);
        if (g_GCState.phase == 0) {
            ++passes;
            state.PauseTiming();
            MakeGarbage(static_cast<int>(state.range(0)));
            g_GCState.nextGeneration = 3;
            state.ResumeTiming();
        }
    }
    // The longest step also catches the machine's own pauses; the high percentiles show the collector.
    std::sort(durations.begin(), durations.end());
    std::sort(cpuDurations.begin(), cpuDurations.end());
    state.counters["longest_step_cpu_us"] = cpuDurations.empty() ? 0.0 : cpuDurations.back();
    state.counters["p999_step_cpu_us"] =
        cpuDurations.empty() ? 0.0 : cpuDurations[(cpuDurations.size() - 1) * 999 / 1000];
    auto at = [&](double q) {
        return durations.empty()
                   ? 0.0
                   : durations[static_cast<size_t>(q * static_cast<double>(durations.size() - 1))];
    };
    state.counters["longest_step_us"] = at(1.0);
    state.counters["p999_step_us"] = at(0.999);
    state.counters["p99_step_us"] = at(0.99);
    state.counters["median_step_us"] = at(0.5);
    state.counters["budget_us"] = static_cast<double>(g_GCSettings.timeBudget);
    state.counters["passes"] = static_cast<double>(passes);
    GC_StopThread();
    GC_FreeAllObjects();
}
BENCHMARK(BM_IncrementalStep)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Arg(100)->Arg(20000);

}  // namespace
