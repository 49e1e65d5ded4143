// 200 animated skeletons of 30 bones (a chain, one region per bone, every bone keyed) stepped by a
// frame and drawn each iteration. The step figure is CPU only; the draw figure on the recording device
// is the CPU cost of posing and batching, on the OpenGL device (llvmpipe) the drawing is added.
#include <benchmark/benchmark.h>

#include "bench/support/renderer_start.h"

#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/skeleton/skeleton.h"

namespace {

constexpr int kBones = 30, kSkeletons = 200;

std::string ChainJson() {
    std::string bones = "{\"name\": \"b0\"}", slots, skin, keys;
    for (int i = 1; i < kBones; ++i)
        bones += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) +
                 "\", \"x\": 6, \"rotation\": 4}";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n +
                 "\", \"attachment\": \"r\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"r\": {\"width\": 8, \"height\": 8}}";
        keys += std::string(i ? ", " : "") + "\"b" + n +
                "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 20}, {\"time\": "
                "1, \"angle\": 0}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots +
           "], \"skins\": [{\"name\": \"default\", \"attachments\": {" + skin +
           "}}], \"animations\": {\"wave\": {\"bones\": {" + keys + "}}}}";
}

struct Scene {
    std::unique_ptr<CSkeletonSprite> sprite;
    std::vector<std::unique_ptr<CSkeletonInstance>> skeletons;
    bool Make(bool withTexture) {
        Skeleton_Install();
        skl::SetYDown(true);
        sprite = std::make_unique<CSkeletonSprite>();
        const std::string atlas = "chain.png\nsize: 8,8\nr\n  xy: 0, 0\n  size: 8, 8\n";
        sprite->atlas = skl::Atlas::Read(atlas.data(), atlas.size(), "", nullptr, &sprite->error);
        if (!sprite->atlas) return false;
        if (withTexture) {
            std::vector<uint32_t> px(64, 0xFFFFFFFFu);
            const int32_t tex = GR_Texture_AddFromPixels(8, 8, px.data(), px.size() * 4, 6);
            sprite->atlas->Pages()[0]->rendererObject = new SkeletonPageTexture{nullptr, tex, false};
        }
        const std::string json = ChainJson();
        sprite->data = skl::ReadSkeletonJson(json.data(), json.size(), *sprite->atlas, &sprite->error);
        if (!sprite->data) return false;
        for (int i = 0; i < kSkeletons; ++i)
            skeletons.push_back(std::make_unique<CSkeletonInstance>(sprite.get()));
        return true;
    }
    void Step(float frame) {
        for (size_t i = 0; i < skeletons.size(); ++i)
            skeletons[i]->Update(frame + static_cast<float>(i % 30), static_cast<float>(40 + (i % 20) * 90),
                                 static_cast<float>(100 + (i / 20) * 95), 1, 1, 0, nullptr, nullptr);
    }
    void Draw() {
        for (const auto& s : skeletons)
            Skeleton_DrawSkeleton(sprite.get(), *s->skeleton, 0xFFFFFF, 1, 0, s->skeleton->x, s->skeleton->y);
    }
    ~Scene() {
        skeletons.clear();
        sprite.reset();
    }
};

void BM_SkeletonStep(benchmark::State& state) {
    Scene scene;
    if (!scene.Make(false)) {
        state.SkipWithError(scene.sprite->error.c_str());
        return;
    }
    float frame = 0;
    for (auto _ : state) scene.Step(frame += 1);
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(BM_SkeletonStep)->Unit(benchmark::kMicrosecond);

// Arg: device (0 recording, 1 OpenGL).
void BM_SkeletonStepAndDraw(benchmark::State& state) {
    const bool gl = state.range(0) == 1;
    std::string error;
    if (!BenchRenderer_Start(gl, 1920, 1080, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        Scene scene;
        if (!scene.Make(true)) {
            state.SkipWithError(scene.sprite->error.c_str());
        } else {
            float frame = 0;
            for (auto _ : state) {
                scene.Step(frame += 1);
                scene.Draw();
                BenchRenderer_NextFrame(gl);
            }
            state.SetItemsProcessed(state.iterations() * kSkeletons);
            state.SetLabel(gl ? "opengl" : "recording");
        }
    }
    BenchRenderer_Stop();
}
BENCHMARK(BM_SkeletonStepAndDraw)
    ->ArgName("gl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
