// Sprites drawn through the sprite drawing entry (frame choice, culling, the frame's page entry into
// the batch): 10 000 sprites whose frames all lie on one 256x256 texture page, per frame, into the
// 1920x1080 screen. On the recording device the figure is the CPU cost of batching alone; on the
// OpenGL device (llvmpipe without a GPU) each frame is waited for by reading a pixel back. Also the
// precise collision test of two 64x64 masks, per check. Times are wall-clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/renderer_start.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"

namespace {

// One sprite of 64 frames, 32x32 each, cut from one page.
struct PagedSprite {
    int32_t page = -1;
    std::vector<TPageEntry> entries;
    CSprite* sprite = nullptr;

    PagedSprite() {
        std::vector<uint32_t> px(256 * 256);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
        page = GR_Texture_AddFromPixels(256, 256, px.data(), px.size() * 4, 6);
        for (int16_t i = 0; i < 64; ++i) {
            const auto x = static_cast<int16_t>(i % 8 * 32), y = static_cast<int16_t>(i / 8 * 32);
            entries.push_back(TPageEntry{x, y, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page)});
        }
        Sprite_InitTable();
        sprite = Sprite_Data(Sprite_CreateNew());
        for (TPageEntry& e : entries) sprite->fileFrames.push_back(&e);
        sprite->frames = sprite->fileFrames.data();
        sprite->frameCount = 64;
        sprite->width = sprite->height = 32;
        sprite->originX = sprite->originY = 16;
        sprite->bboxRight = sprite->bboxBottom = 31;
        sprite->ComputeMaxRadius();
    }
    ~PagedSprite() {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
    }
};

// Args: device (0 recording, 1 OpenGL), turned (0 plain, 1 every sprite rotated and scaled).
void BM_SpriteFrame(benchmark::State& state) {
    const bool gl = state.range(0) == 1, turned = state.range(1) == 1;
    std::string error;
    if (!BenchRenderer_Start(gl, 1920, 1080, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int32_t kSprites = 10000;
    {
        PagedSprite paged;
        auto frame = [&] {
            for (int32_t i = 0; i < kSprites; ++i) {
                const auto x = static_cast<float>(16 + (i * 97) % 1888),
                           y = static_cast<float>(16 + (i * 61) % 1048);
                const float scale = turned ? 0.75f + static_cast<float>(i % 5) * 0.125f : 1.0f;
                paged.sprite->Draw(static_cast<float>(i), x, y, scale, scale,
                                   turned ? static_cast<float>(i % 360) : 0.0f, 0xFFFFFF, 1);
            }
            BenchRenderer_NextFrame(gl);
        };
        frame();  // the first use of the page uploads it
        for (auto _ : state) frame();
        state.SetItemsProcessed(state.iterations() * kSprites);
        state.SetLabel(gl ? "opengl" : "recording");
    }
    BenchRenderer_Stop();
}
BENCHMARK(BM_SpriteFrame)
    ->ArgNames({"gl", "turned"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();  // llvmpipe draws on its own threads

// A 64x64 sprite with a precise mask of a disc of radius 31 about its centre, the origin at (32, 32).
struct DiscSprite {
    CSprite sprite;
    DiscSprite() {
        sprite.frameCount = 1;
        sprite.width = sprite.height = 64;
        sprite.originX = sprite.originY = 32;
        sprite.bboxRight = sprite.bboxBottom = 63;
        sprite.collisionKind = kCollisionPrecise;
        SpriteMask m;
        m.size = static_cast<int32_t>(sprite.MaskBytes());
        m.bits = new uint8_t[sprite.MaskBytes()]();
        const uint32_t stride = sprite.MaskStride();
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if ((x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f) <= 31.0f * 31.0f)
                    m.bits[size_t(y) * stride + size_t(x >> 3)] |= static_cast<uint8_t>(0x80u >> (x & 7));
        sprite.masks.push_back(m);
        sprite.masksOwned = true;
    }
};

// The room box of the sprite placed at (x, y): its four box corners through the scale and turn.
SpriteBox RoomBox(const CSprite& s, float x, float y, float scale, float angle) {
    float b[4];
    s.GetTransformedBBox(b, scale, scale);
    const float c = std::cos(angle * 3.1415927f / 180.0f), sn = std::sin(angle * 3.1415927f / 180.0f);
    SpriteBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (float cx : {b[0], b[2]})
        for (float cy : {b[1], b[3]}) {
            // Angles turn counter-clockwise on a screen whose y grows downwards.
            const float rx = x + cx * c + cy * sn, ry = y - cx * sn + cy * c;
            box = SpriteBox{std::min(box.left, rx), std::min(box.top, ry), std::max(box.right, rx),
                            std::max(box.bottom, ry)};
        }
    return box;
}

// Args: case (0 boxes overlap by 14x14 in a corner the discs miss: the whole overlap is scanned;
// 1 the discs overlap: the first samples hit; 2 the corner case with the second disc turned 30
// degrees and scaled by 1.5).
void BM_PreciseCollision(benchmark::State& state) {
    DiscSprite a, b;
    const int64_t which = state.range(0);
    const float scale = which == 2 ? 1.5f : 1.0f, angle = which == 2 ? 30.0f : 0.0f;
    const float ox = which == 1 ? 140.0f : which == 2 ? 166.0f : 150.0f;
    const SpriteBox boxA = RoomBox(a.sprite, 100, 100, 1, 0), boxB = RoomBox(b.sprite, ox, ox, scale, angle);
    const bool expected = which == 1;
    if (a.sprite.CollideSprite(0, boxA, 100, 100, 1, 1, 0, &b.sprite, 0, boxB, ox, ox, scale, scale, angle) !=
        expected) {
        state.SkipWithError("the set-up does not give the expected answer");
        return;
    }
    for (auto _ : state) {
        const bool hit = a.sprite.CollideSprite(0, boxA, 100, 100, 1, 1, 0, &b.sprite, 0, boxB, ox, ox, scale,
                                                scale, angle);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(which == 0 ? "corner miss" : which == 1 ? "overlap hit" : "turned, scaled corner miss");
}
BENCHMARK(BM_PreciseCollision)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
