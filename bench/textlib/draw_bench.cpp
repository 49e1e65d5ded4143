// Drawing text elements each frame on the layout fixture font: 200 cached elements of 40 glyphs
// (the game's usual vevizuri(text).draw(x, y)) beside the same glyphs through the runner's
// draw_text, in a 1920 x 1080 window and application surface. Each iteration is one frame; its time
// is that of the probe's Draw event, on the recording device (CPU only) or on llvmpipe, where it
// ends with a pixel read back from the target, so that it counts the device finishing the draws.
// "frame_ms" is the whole frame (every event, the application surface shown in the window), on
// llvmpipe again up to a finished device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "runner/graphics/device/graphics.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace {

using namespace zv;
using namespace zv::textlib;

enum class Way { Elements, DrawText };

constexpr int32_t kTexts = 200;
constexpr int32_t kWidth = 1920, kHeight = 1080;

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
    E2EOptions o = TextFixture_Options(nullptr, {.roomWidth = kWidth, .roomHeight = kHeight});
    o.realGpu = realGpu;
    E2EHarness h(o);
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    ScriptBuiltin drawText("draw_text"), drawSetFont("draw_set_font"), assetIndex("asset_get_index"),
        windowWidth("window_get_width"), windowHeight("window_get_height"),
        surfaceTarget("surface_get_target"), surfaceWidth("surface_get_width"),
        surfaceHeight("surface_get_height");
    for (ScriptBuiltin* b : {&drawText, &drawSetFont, &assetIndex, &windowWidth, &windowHeight,
                             &surfaceTarget, &surfaceWidth, &surfaceHeight})
        Function_FindIdByName(b->Name(), &b->entry.id);
    // Elements start in the fixture font.
    StepProbe_Run(h, [&](CInstance* self) {
        Script script("bench", self, self);
        Call(zvl_Script___vevizuri_get_state)[v___default_font] = textfixture::kFont;
    });
    // The window and the target the Draw event draws into (the application surface) are full size.
    bool fullSize = false;
    DrawProbe_Closure() = [&](CInstance* self) {
        Script script("bench size", self, self);
        const Value target = Call(surfaceTarget);
        fullSize = Call(windowWidth) == kWidth && Call(windowHeight) == kHeight &&
                   Call(surfaceWidth, target) == kWidth && Call(surfaceHeight, target) == kHeight;
    };
    h.RunFrames(1);
    if (!fullSize) {
        DrawProbe_Closure() = nullptr;
        state.SkipWithError("the window or the application surface is not 1920 x 1080");
        return;
    }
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
        if (realGpu) GR_ReadPixel(0, 0, nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    h.RunFrames(3);  // the cached elements' models are built in the first frame
    // The last text's first glyph, near the bottom right of the full-size frame, is drawn.
    uint32_t ink = 0;
    if (realGpu && (!h.Pixel(1202, 985, &ink) || (ink & 0xFFFFFF) != 0xFFFFFF)) {
        DrawProbe_Closure() = nullptr;
        state.SkipWithError("the frame shows no text at its far corner");
        return;
    }
    double frameSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        h.RunFrames(1);
        if (realGpu) GR_ReadPixel(0, 0, nullptr);
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    DrawProbe_Closure() = nullptr;
    state.counters["glyphs"] = kTexts * 40.0;
    state.counters["frame_ms"] = frameSeconds * 1000 / static_cast<double>(state.iterations());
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
