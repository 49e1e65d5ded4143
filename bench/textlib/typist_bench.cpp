// 50 typists ticking in one frame, each over its own element of 40 characters on the layout fixture
// font, at half a character per frame; a typist that has finished its page starts it again, so every
// frame does the same work. The game starts once; each iteration is one frame's ticks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kTypists = 50;

void BM_FiftyTypistsTickPerFrame(benchmark::State& state) {
    E2EHarness h(TextFixture_Options());
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    StepProbe_Run(h, [&](CInstance* self) {
        Script script("bench setup", self, self);
        Value typists = Value::Array({}), elements = Value::Array({});
        for (int32_t i = 0; i < kTypists; ++i) {
            std::string text = "Typist " + std::to_string(100 + i) + ": the quick brown fox jumps";
            text.resize(40, '.');
            Value element = Call(zvl_Script_vevizuri, text);
            SetMember(element, "__starting_font", textfixture::kFont);
            Value typist = Call(zvl_Script_vevizuri_typist);
            Invoke(typist, v_in, 0.5, 3);
            Call(f_array_push, typists, typist);
            Call(f_array_push, elements, element);
        }
        Call(f_variable_global_set, "bench_typists", typists);
        Call(f_variable_global_set, "bench_elements", elements);
    });
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            Script script("bench", self, self);
            Value typists = Call(f_variable_global_get, "bench_typists");
            Value elements = Call(f_variable_global_get, "bench_elements");
            const auto start = std::chrono::steady_clock::now();
            for (int32_t i = 0; i < kTypists; ++i) {
                Value typist = typists[i];
                Invoke(typist, v___tick, elements[i], Value());
                if (Invoke(typist, v_get_state) >= 1) Invoke(typist, v_reset);
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["typists"] = kTypists;
}
BENCHMARK(BM_FiftyTypistsTickPerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
