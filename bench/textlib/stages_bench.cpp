// The layout stages over Latin text wrapped at 600 pixels: 1 000 and 10 000 characters of words of
// 2 to 9 letters (10 wide) between spaces (5 wide), the glyph grid filled as the parser leaves it.
// Each iteration times stages 1, 3, 4, 5 and 6 one by one (3 and 5 return at once for such text);
// the counters give milliseconds per stage, so the growth from 1 000 to 10 000 shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/textlib/stages_build.h"
#include "tests/textlib/textlib_game.h"

namespace {

using namespace zv;
using namespace zv::textlib;

std::u32string LatinText(int32_t length) {
    std::u32string text;
    uint32_t seed = 12345;
    while (static_cast<int32_t>(text.size()) < length) {
        seed = seed * 1103515245u + 12345u;
        const int32_t letters = 2 + static_cast<int32_t>((seed >> 16) % 8);
        for (int32_t i = 0; i < letters; ++i) text += static_cast<char32_t>(U'a' + (seed >> (i + 3)) % 26);
        text += U' ';
    }
    text.resize(static_cast<size_t>(length));
    return text;
}

void BM_LayoutStages(benchmark::State& state) {
    const std::u32string text = LatinText(static_cast<int32_t>(state.range(0)));
    E2EHarness h(TextlibProbe_Options());
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    const CompiledFunction stages[] = {
        zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves, zvl_Script___vevizuri_gen_3_devanagari,
        zvl_Script___vevizuri_gen_4_build_words, zvl_Script___vevizuri_gen_5_finalize_bidi,
        zvl_Script___vevizuri_gen_6_build_lines};
    const char* names[] = {"stage1_ms", "stage3_ms", "stage4_ms", "stage5_ms", "stage6_ms"};
    double totals[5] = {};
    double lines = 0;
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            Script script("bench", self, self);
            Build b;
            b.element[v___wrap_max_width] = 600;
            b.Text(text);
            b.End();
            With(b.model, [&] {
                for (int32_t i = 0; i < 5; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    Call(stages[i]);
                    const double s =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    totals[i] += s;
                    seconds += s;
                }
            });
            lines = b.LineCount();
        });
        state.SetIterationTime(seconds);
    }
    for (int32_t i = 0; i < 5; ++i)
        state.counters[names[i]] = 1000 * totals[i] / static_cast<double>(state.iterations());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_LayoutStages)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
