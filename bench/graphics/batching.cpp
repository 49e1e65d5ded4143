// Textured quads through the batcher into an off-screen 1920x1080 surface. The recording device
// draws nothing, so its figures are the CPU cost of batching alone; the OpenGL device (llvmpipe
// without a GPU) adds the device's cost. Each iteration is one whole frame, waited for by reading
// one pixel back, so queued work cannot leak into the next iteration; times are wall-clock.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench/support/renderer_start.h"

#include <string>
#include <vector>

#include "platform/gpu/recording.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {


// The renderer brought up on one device for one benchmark run, with a 256x256 page cut into 32x32
// sprites and a 1920x1080 target surface.
class Scene {
  public:
    explicit Scene(bool gl) : gl_(gl) {
        if (!BenchRenderer_Start(gl, 64, 64, &error_)) return;
        std::vector<uint32_t> px(256 * 256);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
        page_ = GR_Texture_AddFromPixels(256, 256, px.data(), px.size() * 4, 6);
        for (int16_t i = 0; i < 64; ++i) {
            int16_t x = static_cast<int16_t>(i % 8 * 32), y = static_cast<int16_t>(i / 8 * 32);
            entries_.push_back(TPageEntry{x, y, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page_)});
        }
        target_ = GR_Surface_Create(1920, 1080, -1, kFormatRGBA8);
        if (target_ < 0) error_ = "no 1920x1080 surface";
    }
    ~Scene() {
        if (error_.empty() || target_ >= 0) {
            End_Frame(false);
            GR_Surface_FreeAll();
            GR_Texture_FreeAll();
            GR_Shutdown();
        }
        GR_D3D_SetDeviceFactory(nullptr);
    }
    const std::string& Error() const { return error_; }

    // One frame: clear the target (OpenGL), draw `sprites` quads spread over it, present nothing, wait.
    void Frame(int32_t sprites) {
        Run([&] {
            for (int32_t i = 0; i < sprites; ++i) {
                float x = static_cast<float>((i * 97) % 1888), y = static_cast<float>((i * 61) % 1048);
                GR_TPE_DrawExt(&entries_[static_cast<size_t>(i) % entries_.size()], 0, 0, x, y, 1, 1, 0,
                               0xFFFFFF, 1);
            }
        });
    }

    // One frame of whatever `draw` draws into the target.
    template <typename Draw>
    void Run(Draw draw) {
        GR_Surface_SetTarget(0, target_, -1);
        // The recording device clears by filling its copy of the pixels, which is no batching cost.
        if (gl_) GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
        draw();
        GR_Surface_ResetTarget();
        End_Frame(false);
        Start_Frame();
        if (gl_) {
            uint8_t* px = GR_Surface_Screenshot_Part(target_, 0, 0, 1, 1);
            MemoryManager_Free(px, false);
        } else {
            static_cast<GpuRecordingDevice*>(DisplayDevice.device)->ClearLog();
        }
    }

  private:
    bool gl_;
    std::string error_;
    int32_t page_ = -1, target_ = -1;
    std::vector<TPageEntry> entries_;
};

// Args: device (0 recording, 1 OpenGL), sprites per frame.
void BM_SpriteFrame(benchmark::State& state) {
    Scene scene(state.range(0) == 1);
    if (!scene.Error().empty()) {
        state.SkipWithError(scene.Error().c_str());
        return;
    }
    const int32_t sprites = static_cast<int32_t>(state.range(1));
    scene.Frame(sprites);  // first use of the page uploads it
    for (auto _ : state) scene.Frame(sprites);
    state.SetItemsProcessed(state.iterations() * sprites);
    state.SetLabel(state.range(0) == 1 ? "opengl" : "recording");
}
BENCHMARK(BM_SpriteFrame)
    ->ArgNames({"gl", "sprites"})
    ->Args({0, 2000})
    ->Args({1, 0})  // the fixed cost of a frame: clear, submit, wait
    ->Args({1, 2000})
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();  // llvmpipe draws on its own threads

// Args: device (0 recording, 1 OpenGL). 100 lines of 100 characters of a run-time font per frame,
// every glyph already in the font's cache after the first frame: the cost of layout and batching.
void BM_TextFrame(benchmark::State& state) {
    Scene scene(state.range(0) == 1);
    if (!scene.Error().empty()) {
        state.SkipWithError(scene.Error().c_str());
        return;
    }
    Font_Init();
    const int32_t font = Font_Add("DejaVuSans.ttf", 9, false, false, 32, 127);
    if (font < 0) {
        state.SkipWithError("DejaVuSans.ttf is not in the system's fonts folder");
        return;
    }
    Text_SetFont(font);
    std::string line;
    for (int i = 0; i < 100; ++i) line += static_cast<char>('!' + i % 90);
    auto frame = [&] {
        scene.Run([&] {
            for (int i = 0; i < 100; ++i) Text_Draw(4, static_cast<float>(i * 10), line.c_str(), -1, -1);
        });
    };
    frame();  // renders every glyph into the cache
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel(state.range(0) == 1 ? "opengl" : "recording");
    Text_Shutdown();
    Font_Shutdown();
}
BENCHMARK(BM_TextFrame)->ArgNames({"gl"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
