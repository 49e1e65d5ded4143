// One frame of a 1920x1080 room: a full-screen tilemap of 32-pixel tiles under 2 000 sprite
// elements, seen through two views side by side, each showing half of the room. The runner runs
// in-process through the end-to-end harness with an injected clock.
// - BM_RoomFrame on OpenGL (llvmpipe without a GPU): the wall-clock time of a frame with the GPU
//   finished (one pixel read back after it) and the CPU time of the main thread.
// - BM_RoomFrame on the recording device: the runner's CPU time without a GPU driver, and the device
//   draw calls of a frame (the "draws" counter) counted from its log.
// The tileset argument picks the tiles' path: 0 untrimmed on its page (batched quads), 1 trimmed
// (one textured quad per tile through the page-entry drawer).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/recording.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace {

constexpr int32_t kRoomW = 1920, kRoomH = 1080, kTile = 32, kSprites = 2000;

// A 256 x 128 page: eight 32-pixel tiles in the top row (tile 0 clear), four 32-pixel sprites below.
std::vector<uint8_t> PagePixels() {
    constexpr int32_t w = 256, h = 128;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t cell = x / 32 + (y / 32) * 8;
            if (y < 32 && cell == 0) continue;
            if (y >= 64) continue;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(40 * cell);
            p[1] = static_cast<uint8_t>(255 - 30 * cell);
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return rgba;
}

std::vector<uint8_t> BuildRoom(bool trimmedTileset) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "room draw bench";
    g.roomOrder = {0};
    g.windowWidth = kRoomW;
    g.windowHeight = kRoomH;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    const std::vector<uint8_t> rgba = PagePixels();
    TexturePageInfo page;
    page.width = 256;
    page.height = 128;
    page.data = Zvpack_EncodeQoif(rgba.data(), 256, 128, false);
    Zvpack_WriteTXTR(w, {page});
    std::vector<TexturePageEntry> entries;
    // The tileset's image: whole, or trimmed by the clear tile 0's columns.
    entries.push_back(trimmedTileset ? TexturePageEntry{32, 0, 224, 32, 32, 0, 224, 32, 256, 32, 0}
                                     : TexturePageEntry{0, 0, 256, 32, 0, 0, 256, 32, 256, 32, 0});
    for (int16_t i = 0; i < 4; ++i)
        entries.push_back({static_cast<int16_t>(i * 32), 32, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
    std::vector<std::optional<SpriteInfo>> sprites;
    for (int i = 0; i < 4; ++i) {
        SpriteInfo s;
        s.name = "spr_" + std::to_string(i);
        s.width = s.height = 32;
        s.bboxRight = s.bboxBottom = 31;
        s.frames = {{"TPAG", at[static_cast<size_t>(1 + i)]}};
        sprites.push_back(s);
    }
    Zvpack_WriteSPRT(w, sprites);
    BackgroundInfo tileset;
    tileset.name = "ts_ground";
    tileset.entry = {"TPAG", at[0]};
    tileset.tileWidth = tileset.tileHeight = kTile;
    tileset.tileColumns = 8;
    tileset.tileCount = 8;
    Zvpack_WriteBGND(w, {tileset});

    RoomInfo room;
    room.name = "rm_bench";
    room.width = kRoomW;
    room.height = kRoomH;
    constexpr int32_t half = kRoomW / 2;
    RoomViewRecord left, right;
    left.fields = {1, 0, 0, half, kRoomH, 0, 0, half, kRoomH, 0, 0, -1, -1, -1};
    right.fields = {1, half, 0, half, kRoomH, half, 0, half, kRoomH, 0, 0, -1, -1, -1};
    room.views = {left, right};
    room.flags |= 1;
    LayerInfo assets;
    assets.name = "Sprites";
    assets.id = 1;
    assets.type = 3;
    for (int i = 0; i < kSprites; ++i) {
        LayerSpriteInfo s;
        s.sprite = i % 4;
        s.x = (i * 97) % (kRoomW - 32);
        s.y = (i * 61) % (kRoomH - 32);
        assets.sprites.push_back(s);
    }
    LayerInfo tiles;
    tiles.name = "Tiles";
    tiles.id = 2;
    tiles.type = 4;
    tiles.depth = 100;
    tiles.tileset = 0;
    tiles.tilemapWidth = kRoomW / kTile;
    tiles.tilemapHeight = (kRoomH + kTile - 1) / kTile;
    for (int32_t i = 0; i < tiles.tilemapWidth * tiles.tilemapHeight; ++i)
        tiles.cells.push_back(static_cast<uint32_t>(1 + i % 7));
    room.layers = {assets, tiles};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

// Args: device (0 recording, 1 OpenGL), tileset (0 untrimmed, 1 trimmed).
void BM_RoomFrame(benchmark::State& state) {
    const bool gl = state.range(0) == 1;
    E2EOptions options;
    options.dataFile = BuildRoom(state.range(1) == 1);
    options.realGpu = gl;
    E2EHarness harness(std::move(options));
    if (!harness.Start() || harness.RunFrames(2) != 2) {
        state.SkipWithError("the room did not start");
        return;
    }
    auto* recording = gl ? nullptr : static_cast<GpuRecordingDevice*>(DisplayDevice.device);
    int64_t draws = 0, batches = 0;
    for (auto _ : state) {
        if (recording) recording->ClearLog();
        const int32_t batchesBefore = VertexBuilder_BatchCount();
        harness.RunFrames(1);
        batches += VertexBuilder_BatchCount() - batchesBefore;
        if (recording) {
            draws += static_cast<int64_t>(recording->CountOf(GpuOp::Draw) +
                                          recording->CountOf(GpuOp::DrawIndexed));
        } else {
            uint32_t pixel = 0;
            harness.Pixel(0, 0, &pixel);  // waits for the GPU to finish the frame
        }
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["batches"] = static_cast<double>(batches) / frames;
    if (recording) state.counters["draws"] = static_cast<double>(draws) / frames;
    state.SetLabel(std::string(gl ? "opengl" : "recording") +
                   (state.range(1) == 1 ? " trimmed" : " untrimmed"));
}
BENCHMARK(BM_RoomFrame)
    ->ArgNames({"gl", "trimmed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
