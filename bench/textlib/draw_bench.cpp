// Drawing text elements each frame on the layout fixture font: 200 cached elements of 40 glyphs
// (the game's usual vevizuri(text).draw(x, y)) beside the same glyphs through the runner's
// draw_text. Each iteration is one frame; its time is that of the probe's Draw event, on the
// recording device (CPU only) or on llvmpipe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace {

using namespace zv;
using namespace zv::textlib;

enum class Way { Elements, DrawText };

constexpr int32_t kTexts = 200;

// Forty glyphs and a number, so every text is its own element.
std::string Text(int32_t i) {
    std::string text = "Lorem ipsum dolor sit amet tempor " + std::to_string(100000 + i);
    return text.substr(0, 40);
}

void BM_DrawFrame(benchmark::State& state) {
    const auto way = static_cast<Way>(state.range(0));
    const bool realGpu = state.range(1) != 0;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < kTexts; ++i) texts.push_back(Text(i));
    E2EOptions o = TextFixture_Options();
    o.realGpu = realGpu;
    E2EHarness h(o);
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Elements start in the fixture font.
    StepProbe_Run(h, [&](CInstance* self) {
        Script script("bench", self, self);
        Call(zvl_Script___vevizuri_get_state)[v___default_font] = textfixture::kFont;
    });
    ScriptBuiltin drawText("draw_text"), drawSetFont("draw_set_font"), assetIndex("asset_get_index");
    for (ScriptBuiltin* b : {&drawText, &drawSetFont, &assetIndex})
        Function_FindIdByName(b->Name(), &b->entry.id);

    double seconds = 0;
    DrawProbe_Closure() = [&](CInstance* self) {
        Script script("bench draw", self, self);
        const auto start = std::chrono::steady_clock::now();
        if (way == Way::DrawText) Call(drawSetFont, Call(assetIndex, textfixture::kFont));
        for (int32_t i = 0; i < kTexts; ++i) {
            const double x = (i % 4) * 400, y = (i / 4) * 20 % 1000;
            if (way == Way::DrawText) {
                Call(drawText, x, y, texts[i]);
                continue;
            }
            Invoke(Call(zvl_Script_vevizuri, texts[i]), v_draw, x, y);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    h.RunFrames(3);  // the cached elements' models are built in the first frame
    for (auto _ : state) {
        h.RunFrames(1);
        state.SetIterationTime(seconds);
    }
    DrawProbe_Closure() = nullptr;
    state.counters["glyphs"] = kTexts * 40.0;
}
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"way", "gpu"})
    ->Args({static_cast<int>(Way::Elements), 0})
    ->Args({static_cast<int>(Way::DrawText), 0})
    ->Args({static_cast<int>(Way::Elements), 1})
    ->Args({static_cast<int>(Way::DrawText), 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
