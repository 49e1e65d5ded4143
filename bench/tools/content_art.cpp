// The drawn and sounded part of a content build: 300 sprites of two 64 x 64 frames drawn from shapes
// and packed as pages, and 50 one-second sounds encoded to Ogg Vorbis, written as the data file's
// audio chunks. From clean (an empty cache folder) and unchanged (every entry in the cache).
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/draw/draw.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/writer.h"
#include "tools/zvpack/ogg/ogg_encoder.h"

namespace {

constexpr int kSprites = 300, kSounds = 50, kSize = 64;

std::string SpriteFrames(int i) {
    char text[2048];
    const int r = 18 + i % 10, hue = (i * 37) % 200;
    std::snprintf(text, sizeof text, R"([
      {"shapes": [
        {"type": "circle", "radius": %d, "fill": {"gradient": "radial", "centre": [28, 28], "radius": %d,
          "stops": [[0, "#%02XAA55"], [1, "#20%02X40"]]}, "outline": {"width": 2, "colour": "#102030"},
          "highlight": {}, "shade": {}},
        {"type": "polygon", "points": [[32, 6], [40, 20], [24, 20]], "fill": "#FFFFFFC0"},
        {"type": "ring", "radius": %d, "inner": %d, "fill": "#00000040"}]},
      {"shapes": [
        {"type": "rectangle", "rect": [8, 8, 48, 48], "corner": 10, "fill": {"gradient": "linear",
          "from": [0, 8], "to": [0, 56], "stops": [[0, "#%02X8040"], [1, "#402080"]]},
          "outline": {"width": 3, "colour": "#FFFFFF"}, "highlight": {"at": [0, -0.6]}},
        {"type": "line", "points": [[12, 50], [52, 14]], "width": 2.5, "colour": "#FFEE00", "cap": "round"}]}])",
                  r, r + 4, 55 + hue, hue, r + 6, r + 3, hue);
    return text;
}

std::string SoundEntry(int i) {
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"wave": "%s", "frequency": %d, "seconds": 1.0, "attack": 0.01, "release": 0.3,
                      "format": "ogg"%s})",
                  i % 3 == 0   ? "square"
                  : i % 3 == 1 ? "sine"
                               : "saw",
                  220 + 13 * i, i % 10 == 0 ? R"(, "stream": true)" : "");
    return text;
}

struct Content {
    std::vector<json_object*> sprites, sounds;
    Content() {
        for (int i = 0; i < kSprites; ++i) sprites.push_back(json_tokener_parse(SpriteFrames(i).c_str()));
        for (int i = 0; i < kSounds; ++i) sounds.push_back(json_tokener_parse(SoundEntry(i).c_str()));
    }
    ~Content() {
        for (json_object* o : sprites) json_object_put(o);
        for (json_object* o : sounds) json_object_put(o);
    }
};

// Draws, packs and writes everything; false (with the reason in state) on a fault.
bool Build(const Content& content, ContentCache* cache, benchmark::State& state) {
    size_t pageBytes = 0;
    std::string error;
    for (json_object* frames : content.sprites) {
        std::vector<std::vector<uint8_t>> rgba;
        if (!Zvpack_DrawFramesCached(cache, frames, kSize, kSize, &rgba, &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        // The frames side by side on one page, as the content reader lays out a sprite.
        const int32_t width = kSize * static_cast<int32_t>(rgba.size());
        std::vector<uint8_t> strip(static_cast<size_t>(width) * kSize * 4);
        for (size_t f = 0; f < rgba.size(); ++f)
            for (int32_t y = 0; y < kSize; ++y)
                std::copy_n(&rgba[f][static_cast<size_t>(y) * kSize * 4], kSize * 4,
                            &strip[(static_cast<size_t>(y) * width + f * kSize) * 4]);
        pageBytes += Zvpack_EncodeQoif(strip.data(), width, kSize, false).size();
    }
    std::vector<std::optional<SoundInfo>> sounds;
    AudioGroupBlobs groups;
    for (size_t i = 0; i < content.sounds.size(); ++i) {
        PreparedSound prepared;
        const std::string name = "snd_" + std::to_string(i);
        if (!Zvpack_PrepareSound(content.sounds[i], "", name, {}, cache, &prepared, &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        SoundInfo info;
        info.name = name;
        info.kind = prepared.kind;
        info.duration = prepared.duration;
        info.fileName = prepared.fileName;
        if (prepared.fileName.empty()) info.groupSlot = groups.Add(0, std::move(prepared.data));
        sounds.push_back(info);
    }
    DataFileWriter writer;
    Zvpack_WriteSOND(writer, sounds);
    Zvpack_WriteAUDO(writer, groups.DataFileBlobs());
    benchmark::DoNotOptimize(writer.Build());
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
    return true;
}

std::string CacheFolder() {
    return (std::filesystem::temp_directory_path() / ("zv_bench_cache_" + std::to_string(::getpid())))
        .string();
}

void BM_ContentArt300Sprites50SoundsClean(benchmark::State& state) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    const Content content;
    const std::string folder = CacheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        ContentCache cache(folder);
        state.ResumeTiming();
        if (!Build(content, &cache, state)) break;
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ContentArt300Sprites50SoundsClean)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ContentArt300Sprites50SoundsUnchanged(benchmark::State& state) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    const Content content;
    const std::string folder = CacheFolder();
    std::filesystem::remove_all(folder);
    ContentCache cache(folder);
    if (!Build(content, &cache, state)) return;
    for (auto _ : state) {
        ContentCache warm(folder);
        if (!Build(content, &warm, state)) break;
        state.counters["cache_hits"] = static_cast<double>(warm.hits);
        state.counters["cache_misses"] = static_cast<double>(warm.misses);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ContentArt300Sprites50SoundsUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
