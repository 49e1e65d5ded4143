// Collector cost with 100 000 live structs: a full collection, and the incremental steps of one
// adaptive pass, reporting the median and the longest step against the 100 microsecond per-frame
// budget (also with the freeing thread off); then the same steps over one array of 100 000 items and
// one struct of 100 000 members.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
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

// One array of 100 000 structs and one struct of 100 000 members, each member a struct.
void BuildLargeContainers() {
    GC_FreeAllObjects();
    KKObjectBase_FreeRecycledObjects();
    GC_Reset();
    auto* root = new GCObjectContainer();
    GC_SetRootContainer(root);
    KKObjectBase* owner = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_AddRoot(owner);
    RValue items;
    items.flags = 0;
    items.kind = VALUE_UNSET;
    Array_MakeValue(&items, kLiveStructs, [](RValue* cell, int32_t i) {
        KKObjectBase* obj = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        obj->AddNumber("hp", i, 7);
        SetValueToObject(cell, obj);
        GC_WriteBarrier(GC_GetWriteOwner(), obj);
    });
    owner->AddValue("items", &items, 7);
    FreeValueIfCounted(&items);
    KKObjectBase* wide = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    owner->AddObject("wide", wide, 7);
    char name[16];
    for (int i = 0; i < kLiveStructs; ++i) {
        std::snprintf(name, sizeof name, "m%d", i);
        KKObjectBase* obj = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        wide->AddObject(name, obj, 7);
    }
}

// The collector's clock, noting the longest time between two reads within a step.
int64_t g_LastRead = -1;
int64_t g_LongestGap = 0;
int64_t GapClock() {
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (g_LastRead >= 0) g_LongestGap = std::max(g_LongestGap, now - g_LastRead);
    g_LastRead = now;
    return now;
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

// Runs adaptive passes over the whole live set one step per iteration: each pass is started on
// generation 3, so every slice marks part of the live objects and the last ones dispose-check and
// sweep them. `garbage` objects are made between passes. Swept objects are freed off the frame, as
// in the runner, unless `threadOff`: then the steps free them.
void RunSteps(benchmark::State& state, int garbage, bool threadOff = false) {
    if (!threadOff) GC_StartThread();
    GC_CollectNow();
    g_GCState.nextGeneration = 3;
    std::vector<double> durations, cpuDurations;
    durations.reserve(static_cast<size_t>(state.max_iterations));
    cpuDurations.reserve(static_cast<size_t>(state.max_iterations));
    int64_t passes = 0;
    double worstCpu = -1.0, worstLessGap = 0.0;
    int64_t overLessGap = 0, overLessGapSwitched = 0;
    int64_t worstFaults = 0, worstGap = 0, worstSwitches = 0, over1ms = 0;
    GC_SetClock(GapClock);
    int32_t worstPhase = -1;
    for (auto _ : state) {
        const int32_t phase = static_cast<int32_t>(g_GCState.phase);
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ThreadCpuMicros();
        rusage usageStart;
        getrusage(RUSAGE_THREAD, &usageStart);
        g_LongestGap = 0;
        g_LastRead = -1;
        GC_Collect(-1);
        const double cpu = ThreadCpuMicros() - cpuStart;
        rusage usageEnd;
        getrusage(RUSAGE_THREAD, &usageEnd);
        cpuDurations.push_back(cpu);
        if (cpu > 1000.0) ++over1ms;
        const double lessGap = cpu - static_cast<double>(g_LongestGap);
        worstLessGap = std::max(worstLessGap, lessGap);
        if (lessGap > 1000.0) {
            ++overLessGap;
            if (usageEnd.ru_nivcsw > usageStart.ru_nivcsw) ++overLessGapSwitched;
        }
        double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        durations.push_back(us);
        if (cpu > worstCpu) {
            worstCpu = cpu;
            worstPhase = phase;
            worstFaults =
                usageEnd.ru_minflt - usageStart.ru_minflt + usageEnd.ru_majflt - usageStart.ru_majflt;
            worstGap = g_LongestGap;
            worstSwitches = usageEnd.ru_nivcsw - usageStart.ru_nivcsw;
        }
        if (g_GCState.phase == GCPhase::Idle) {
            ++passes;
            state.PauseTiming();
            MakeGarbage(garbage);
            g_GCState.nextGeneration = 3;
            state.ResumeTiming();
        }
    }
    // The longest wall step also catches the machine's own pauses; the thread's CPU time and the
    // high percentiles show the collector.
    std::sort(durations.begin(), durations.end());
    std::sort(cpuDurations.begin(), cpuDurations.end());
    auto at = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
    };
    state.counters["longest_step_cpu_us"] = at(cpuDurations, 1.0);
    state.counters["p999_step_cpu_us"] = at(cpuDurations, 0.999);
    state.counters["median_step_cpu_us"] = at(cpuDurations, 0.5);
    state.counters["longest_step_phase"] = worstPhase;  // the phase the longest step began in
    // What else the longest step held: page faults, involuntary switches, and the longest time
    // between two clock reads of the collector (it reads the clock every few microseconds of work).
    state.counters["longest_step_faults"] = static_cast<double>(worstFaults);
    state.counters["longest_step_switches"] = static_cast<double>(worstSwitches);
    state.counters["longest_step_clock_gap_us"] = static_cast<double>(worstGap);
    state.counters["steps_over_1ms_cpu"] = static_cast<double>(over1ms);
    // The most CPU time a step took besides its longest time between two clock reads: a step long
    // only by one such gap was paused by the machine (the collector reads the clock every few
    // microseconds of work).
    state.counters["longest_step_less_gap_cpu_us"] = worstLessGap;
    // Steps over 1 ms even so, and how many of them the system took the thread off its core in.
    state.counters["steps_over_1ms_less_gap"] = static_cast<double>(overLessGap);
    state.counters["steps_over_1ms_less_gap_switched"] = static_cast<double>(overLessGapSwitched);
    state.counters["longest_step_us"] = at(durations, 1.0);
    state.counters["p999_step_us"] = at(durations, 0.999);
    state.counters["p99_step_us"] = at(durations, 0.99);
    state.counters["median_step_us"] = at(durations, 0.5);
    state.counters["budget_us"] = static_cast<double>(g_GCSettings.timeBudget);
    state.counters["passes"] = static_cast<double>(passes);
    GC_SetClock(nullptr);
    GC_StopThread();
    GC_FreeAllObjects();
}

// 100 000 live structs; the argument is the garbage made between passes: a frame's worth, and a
// burst the sweep must spread.
void BM_IncrementalStep(benchmark::State& state) {
    BuildWorld();
    RunSteps(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_IncrementalStep)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Arg(100)->Arg(20000);

// The same with the freeing thread off: a burst's sweep is freed by the steps themselves.
void BM_IncrementalStepThreadOff(benchmark::State& state) {
    BuildWorld();
    RunSteps(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_IncrementalStepThreadOff)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Arg(20000);

// One array of 100 000 structs and one struct of 100 000 members: no step may scan either whole.
void BM_LargeContainerStep(benchmark::State& state) {
    BuildLargeContainers();
    RunSteps(state, 100);
}
BENCHMARK(BM_LargeContainerStep)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
