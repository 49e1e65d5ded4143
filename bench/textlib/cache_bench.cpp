// The element cache on the layout fixture font: 1 000 new texts of 40 characters per frame (each
// element found or made by vevizuri() and laid out), vevizuri_refresh_everything over 200 cached
// elements, as a language switch does, and one upkeep tick over 10 000 cached elements. Each iteration is one frame; the runner's upkeep and
// collections run between them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"

namespace {

// A cached element of a 40-character text, laid out in the fixture font.
zv::Value LaidOut(int64_t n) {
    std::string text = "text " + std::to_string(n) + " ";
    text.resize(40, 'x');
    zv::Value element = zv::Call(zvl_Script_vevizuri, text, zv::Value());
    SetMember(element, "__starting_font", textfixture::kFont);
    zv::textlib::Invoke(element, zv::textlib::v_build, false);
    return element;
}

bool Start(benchmark::State& state, E2EHarness& h) {
    if (h.Start()) return true;
    state.SkipWithError("the game did not start");
    return false;
}

void BM_ThousandNewTextsPerFrame(benchmark::State& state) {
    E2EHarness h(TextFixture_Options());
    if (!Start(state, h)) return;
    int64_t made = 0;
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 1000; ++i) LaidOut(made++);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ThousandNewTextsPerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RefreshEverything200(benchmark::State& state) {
    E2EHarness h(TextFixture_Options());
    if (!Start(state, h)) return;
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            // The same 200 texts every frame: they stay cached and keep their models.
            for (int i = 0; i < 200; ++i) {
                zv::Value element = LaidOut(i);
                SetMember(element, "__last_drawn",
                          zv::Call(zvl_Script___vevizuri_get_state)[zv::textlib::v___frames]);
            }
            const auto start = std::chrono::steady_clock::now();
            zv::Call(zvl_Script_vevizuri_refresh_everything);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_RefreshEverything200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UpkeepTick10000(benchmark::State& state) {
    E2EHarness h(TextFixture_Options());
    if (!Start(state, h)) return;
    std::vector<zv::Value> elements;
    StepProbe_Run(h, [&](CInstance* self) {
        zv::Script script("bench", self, self);
        for (int i = 0; i < 10000; ++i) elements.push_back(zv::Call(zvl_Script_vevizuri, "entry " + std::to_string(i)));
    });
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            // Drawn this frame, as far as the cache can tell: every entry stays.
            const zv::Value frames = zv::Call(zvl_Script___vevizuri_get_state)[zv::textlib::v___frames];
            for (zv::Value& element : elements) element[zv::textlib::v___last_drawn] = frames;
            const auto start = std::chrono::steady_clock::now();
            zv::Call(zvl_Script___vevizuri_tick);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["cached"] = static_cast<double>(
        zv::Call(zv::textlib::f_array_length, zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array]).Real());
}
BENCHMARK(BM_UpkeepTick10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
